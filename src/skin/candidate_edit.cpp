/*
 * Widget-free rules behind the candidate window pages. They cover the orientation constants, the
 * mapping between a background's draw style and its two stretch-mode selections, and the
 * conversion between a stretch area and its fixed edge widths and spin ranges. They also handle
 * dragging of stretch-area lines and a scan for picture bands that stretching would smear. The
 * undoable edits the pages push are built on skinedit attribute setters: a group applies several
 * edits as one step, and a run wrapper lets consecutive edits of one drag or typing run merge. The
 * only shared state is the process-wide run counter.
 */
#include "skin/candidate_edit.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "preview/candidate_win.h"
#include "skin/skin.h"
#include "skin/status_edit.h"
#include "uifw/frame.h"
#include "uifw/image.h"
#include "uifw/property_map.h"

namespace candedit {

const CandidateOrientation& Orientation(bool vertical) {
    // Function-local statics are built once, so callers can keep the returned reference.
    static const CandidateOrientation kHorizontal{
        false, 1, L"H_", "bkgroundH", "compMarginH", "marginH", SkinBackground::CandidateH, 400};
    static const CandidateOrientation kVertical{
        true, 2, L"V_", "bkgroundV", "compMarginV", "marginV", SkinBackground::CandidateV, 200};
    return vertical ? kVertical : kHorizontal;
}

// ---- stretch modes ----

std::optional<StretchModes> ModesFromDrawStyle(int drawStyle) {
    // Styles 1 to 4 map one-to-one to the four tile and stretch pairs, so DrawStyleFromModes
    // reverses this for them.
    switch (drawStyle) {
        case 1:
            return StretchModes{kStretch, kStretch};
        case 2:
            return StretchModes{kTile, kTile};
        case 3:
            return StretchModes{kTile, kStretch};
        case 4:
            return StretchModes{kStretch, kTile};
        default:
            return std::nullopt;
    }
}

int DrawStyleFromModes(int horizontal, int vertical) {
    // Any pair with a −1 or unknown entry falls through to 1 (stretch both ways).
    if (horizontal == kTile && vertical == kTile) return 2;
    if (horizontal == kTile && vertical == kStretch) return 3;
    if (horizontal == kStretch && vertical == kTile) return 4;
    return 1;
}

// ---- fixed edges ----

FixedEdges FixedFromArea(SIZE size, const RECT& area) {
    // Example: a 40 x 30 picture with area {5, 4, 35, 26} gives edges 5, 4, 5, 4.
    return FixedEdges{area.left, area.top, size.cx - area.right, size.cy - area.bottom};
}

FixedRanges RangesFromArea(SIZE size, const RECT& area) {
    auto upTo = [](long v) { return static_cast<int>(std::max<long>(v, 0)); };
    // Same example: left up to 34, top up to 25, right up to 34, bottom up to 25. This keeps each
    // fixed edge short of the opposite edge of the area. The long arithmetic avoids overflow
    // before the clamp at 0.
    return FixedRanges{upTo(long{area.right} - 1), upTo(long{area.bottom} - 1),
                       upTo(long{size.cx} - area.left - 1), upTo(long{size.cy} - area.top - 1)};
}

RECT AreaFromFixed(SIZE size, const FixedEdges& fixed, const FixedRanges& ranges) {
    // Ranges come from the current area, so an edge typed past its range stops at it: fixed left
    // 50 with range 34 gives left 34.
    const int left = std::min(fixed.left, ranges.left);
    const int top = std::min(fixed.top, ranges.top);
    const int right = std::min(fixed.right, ranges.right);
    const int bottom = std::min(fixed.bottom, ranges.bottom);
    return RECT{left, top, size.cx - right, size.cy - bottom};
}

// Only the upper end is bounded; negative values pass unchanged.
int ClampTypedMargin(int value) { return std::min(value, kMarginLimit); }

// ---- dragging ----

int HitTestLines(const RECT& r, POINT p, int band) { return skinedit::HitTestSelection(r, p, band); }

namespace {

// Moves the span [low, high) back into [0, limit) without changing its length: first off the far edge,
// then off the near one.
void PushInside(LONG& low, LONG& high, LONG limit) {
    // Example with limit 10: [8, 14) becomes [4, 10). [-3, 2) becomes [0, 5) in the second step. A
    // span longer than the limit ends at 0 and still overruns the far edge.
    if (high > limit) {
        low -= high - limit;
        high = limit;
    }
    if (low < 0) {
        high -= low;
        low = 0;
    }
}

}  // namespace

RECT DragStretchArea(const RECT& area, SIZE size, int mode, int dx, int dy) {
    RECT r = area;
    switch (mode) {
        case kDragMove: {
            r = RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
            // Pushed back inside: the area keeps its size and lands on the edge it passed.
            PushInside(r.left, r.right, size.cx);
            PushInside(r.top, r.bottom, size.cy);
            break;
        }
        case kDragLeft:
            // Example: right 20, left 5, dx 30 gives min(35, 19), so left stops at 19. A negative
            // result stops at 0.
            r.left = std::min<LONG>(std::max<LONG>(r.left + dx, 0), r.right - 1);
            break;
        case kDragTop:
            r.top = std::min<LONG>(std::max<LONG>(r.top + dy, 0), r.bottom - 1);
            break;
        case kDragRight:
            // The right line stays within the picture and at least one pixel right of the left
            // line; the bottom line follows the same rule.
            r.right = std::max<LONG>(std::min<LONG>(r.right + dx, size.cx), r.left + 1);
            break;
        case kDragBottom:
            r.bottom = std::max<LONG>(std::min<LONG>(r.bottom + dy, size.cy), r.top + 1);
            break;
        // kDragNone and unknown modes leave the area unchanged.
        default:
            break;
    }
    return r;
}

// ---- bad bands ----

namespace {

bool Near(uint32_t a, uint32_t b, int tolerance) {
    if (a == b) return true;
    // All four bytes are compared, alpha included. A negative tolerance makes only identical
    // pixels near.
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

}  // namespace

BadBands FindBadBands(const uint32_t* pixels, int width, int height, int stride, const RECT& area,
                      int drawStyle, int tolerance) {
    BadBands bad;
    // Stride counts pixels, not bytes, and must cover a full row.
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width) return bad;
    const std::optional<StretchModes> modes = ModesFromDrawStyle(drawStyle);
    // Styles outside 1 to 4 judge nothing. Style 2 (tile both) passes, because both checks below
    // need kStretch.
    if (!modes) return bad;
    // The area is held inside the picture, so a partly outside area is judged only where it
    // overlaps.
    const int left = std::clamp<int>(area.left, 0, width);
    const int right = std::clamp<int>(area.right, 0, width);
    const int top = std::clamp<int>(area.top, 0, height);
    const int bottom = std::clamp<int>(area.bottom, 0, height);
    // The middle column is stretched sideways over the picture's whole height: every row of it must hold
    // one colour.
    if (modes->horizontal == kStretch && right - left > 1) {
        for (int y = 0; y < height && !bad.horizontal; ++y) {
            const uint32_t* row = pixels + static_cast<size_t>(y) * stride;
            // Each row's columns left + 1 to right − 1 are compared with its own column left; the
            // first mismatch stops the whole scan.
            for (int x = left + 1; x < right; ++x) {
                if (!Near(row[x], row[left], tolerance)) {
                    bad.horizontal = true;
                    break;
                }
            }
        }
    }
    // The middle row is stretched downwards over the picture's whole width: each of its rows must repeat
    // its first row.
    if (modes->vertical == kStretch && bottom - top > 1) {
        const uint32_t* first = pixels + static_cast<size_t>(top) * stride;
        // Each row from top + 1 to bottom − 1 is compared, across the full width, with row top.
        for (int y = top + 1; y < bottom && !bad.vertical; ++y) {
            const uint32_t* row = pixels + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                if (!Near(row[x], first[x], tolerance)) {
                    bad.vertical = true;
                    break;
                }
            }
        }
    }
    return bad;
}

// ---- edits ----

namespace {

using skinedit::CSkinEdit;

class CGroupEdit : public CSkinEdit {
public:
    CGroupEdit(std::vector<std::unique_ptr<CSkinEdit>> edits, std::wstring label)
        : edits_(std::move(edits)), label_(std::move(label)) {}

    HRESULT Apply(CSkin& skin) override {
        // An empty group fails instead of becoming a step that changes nothing.
        if (edits_.empty()) return E_INVALIDARG;
        for (size_t i = 0; i < edits_.size(); ++i) {
            // A null entry counts as a failing part.
            const HRESULT hr = edits_[i] ? edits_[i]->Apply(skin) : E_INVALIDARG;
            // Only the parts already applied are reverted, newest first; the failing part is not.
            if (FAILED(hr)) {
                while (i-- > 0) edits_[i]->Revert(skin);
                return hr;
            }
        }
        return S_OK;
    }
    HRESULT Revert(CSkin& skin) override {
        HRESULT result = S_OK;
        // Every part is reverted even after a failure, and any single failure makes the result
        // E_FAIL.
        for (size_t i = edits_.size(); i-- > 0;) {
            if (FAILED(edits_[i]->Revert(skin))) result = E_FAIL;
        }
        return result;
    }
    std::wstring Label() const override { return label_; }
    unsigned Parts() const override {
        unsigned parts = 0;
        // Null entries add no parts.
        for (const auto& e : edits_) parts |= e ? e->Parts() : 0;
        return parts;
    }

private:
    std::vector<std::unique_ptr<CSkinEdit>> edits_;
    std::wstring label_;
};

class CRunEdit : public CSkinEdit {
public:
    CRunEdit(std::unique_ptr<CSkinEdit> edit, uint64_t run) : edit_(std::move(edit)), run_(run) {}

    HRESULT Apply(CSkin& skin) override { return edit_ ? edit_->Apply(skin) : E_INVALIDARG; }
    // Reverting a missing edit reports S_FALSE: nothing to undo, but not an error.
    HRESULT Revert(CSkin& skin) override { return edit_ ? edit_->Revert(skin) : S_FALSE; }
    bool MergeWith(const CSkinEdit& next) override {
        const auto* other = dynamic_cast<const CRunEdit*>(&next);
        // A merge needs the same run, both inner edits present and the inner edits' own consent,
        // so edits of different runs never merge.
        return other != nullptr && other->run_ == run_ && edit_ && other->edit_ &&
               edit_->MergeWith(*other->edit_);
    }
    std::wstring Label() const override { return edit_ ? edit_->Label() : std::wstring(); }
    unsigned Parts() const override { return edit_ ? edit_->Parts() : 0; }

private:
    std::unique_ptr<CSkinEdit> edit_;
    uint64_t run_;
};

std::wstring RectText(LONG l, LONG t, LONG r, LONG b) { return uifw::FormatRect(RECT{l, t, r, b}); }

}  // namespace

std::unique_ptr<CSkinEdit> MakeGroup(std::vector<std::unique_ptr<CSkinEdit>> edits, std::wstring label) {
    return std::make_unique<CGroupEdit>(std::move(edits), std::move(label));
}

std::unique_ptr<CSkinEdit> MakeRun(std::unique_ptr<CSkinEdit> edit, uint64_t run) {
    return std::make_unique<CRunEdit>(std::move(edit), run);
}

uint64_t NewRun() {
    // The counter starts at 1 and the post-increment returns the old value, so 0 is never handed
    // out. Being atomic, it stays unique across threads.
    static std::atomic<uint64_t> next{1};
    return next++;
}

std::unique_ptr<CSkinEdit> MakeSetStretchArea(uifw::CKXImage* picture, const RECT& area) {
    return skinedit::MakeSetAttribute(picture, "stretchArea", uifw::FormatRect(area),
                                      skinedit::kPartCandidate, L"修改拉伸区域");
}

std::unique_ptr<CSkinEdit> MakeSetDrawStyle(uifw::CKXImage* picture, int drawStyle) {
    return skinedit::MakeSetAttribute(picture, "drawStyle", std::to_wstring(drawStyle),
                                      skinedit::kPartCandidate, L"修改拉伸方式");
}

std::unique_ptr<CSkinEdit> MakeSetWindowMargin(preview::CCandidateWin* window, const char* attribute,
                                               const RECT& margin) {
    // rfind at position 0 is a starts-with test: "compMarginH" gets the input string label and
    // "marginV" the candidate label.
    const bool composition = std::string(attribute).rfind("compMargin", 0) == 0;
    return skinedit::MakeSetAttribute(window, attribute, uifw::FormatRect(margin), skinedit::kPartCandidate,
                                      composition ? L"修改输入串位置" : L"修改候选词位置");
}

std::unique_ptr<CSkinEdit> MakeSetSplitVisible(uifw::CKXFrame* line, bool visible) {
    // The attribute is inverted: visible writes "unseen" as "false".
    return skinedit::MakeSetAttribute(line, "unseen", visible ? L"false" : L"true", skinedit::kPartCandidate,
                                      visible ? L"启用分割线" : L"停用分割线");
}

std::unique_ptr<CSkinEdit> MakeSetSplitMargin(uifw::CKXFrame* line, int left, int right) {
    RECT margin{0, 0, 0, 0};
    // Top and bottom keep their current values; without a line they are written as 0.
    if (line) line->GetMargin(&margin);
    return skinedit::MakeSetAttribute(line, "margin", RectText(left, margin.top, right, margin.bottom),
                                      skinedit::kPartCandidate, L"修改分割线边距");
}

std::unique_ptr<CSkinEdit> MakeSetSplitColor(uifw::CKXFrame* line, uint32_t rgb) {
    // Example: 0x123456 is written as 0xFF123456; any alpha bits in `rgb` are dropped.
    const std::wstring colour = uifw::FormatColor((rgb & 0x00FFFFFFu) | 0xFF000000u);
    std::vector<std::unique_ptr<CSkinEdit>> edits;
    for (const char* attribute : {"normalColor", "downColor", "overColor"})
        edits.push_back(skinedit::MakeSetAttribute(line, attribute, colour, skinedit::kPartCandidate, L""));
    // The three unlabelled attribute edits undo as one labelled step.
    return MakeGroup(std::move(edits), L"修改分割线颜色");
}

std::unique_ptr<CSkinEdit> MakeSetButtonVisible(uifw::CKXFrame* button, bool visible) {
    return skinedit::MakeSetAttribute(button, "unseen", visible ? L"false" : L"true",
                                      skinedit::kPartCandidate, visible ? L"显示按钮" : L"隐藏按钮");
}

std::unique_ptr<CSkinEdit> MakeDraggedPosition(uifw::CKXFrame* button, int x, int y) {
    skinedit::AttributeValue change;
    // A failed offset computation gives no edit rather than an edit that changes nothing.
    if (FAILED(skinedit::DraggedPositionChange(button, x, y, &change))) return nullptr;
    return skinedit::MakeSetAttributes(button, {std::move(change)}, skinedit::kPartCandidate, L"移动按钮");
}

}  // namespace candedit
