/*
 * Works out the edits a skin editor makes to a window's buttons. The alignment math turns a
 * dropped or typed point into either a plain position or an `autoAlignOffset` counted from one of
 * nine anchors. The change builders return attribute/value pairs that hold only what differs from
 * the frame's current state. ApplyDraggedPosition is the one function here that sets values on a
 * frame directly; MakeSetButtonPicture builds a deferred edit instead. The rest checks typed
 * coordinate text, placement outside the window, catalog-driven tips and click-event lists, and
 * hit-tests and drags a preview selection rectangle.
 */
#include "skin/status_edit.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <optional>

#include "preview/button_catalog.h"
#include "skin/skin.h"
#include "uifw/button.h"
#include "uifw/coord_math.h"
#include "uifw/frame.h"
#include "uifw/iimage.h"
#include "uifw/image.h"
#include "uifw/property_map.h"

namespace skinedit {

const std::vector<AlignmentRow>& AlignmentRows() {
    // The table is built once, on the first call. Each row's type equals its index, so
    // AlignmentIndex(t) == t for 0..8.
    static const std::vector<AlignmentRow> rows{{L"左上", 0}, {L"中上", 1}, {L"右上", 2},
                                                {L"右中", 3}, {L"右下", 4}, {L"中下", 5},
                                                {L"左下", 6}, {L"左中", 7}, {L"中中", 8}};
    return rows;
}

// This is a linear search, so a type outside 0..8, for example 9, gives -1.
int AlignmentIndex(int type) {
    const std::vector<AlignmentRow>& rows = AlignmentRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].type == type) return static_cast<int>(i);
    }
    return -1;
}

POINT AlignmentOffsetFor(int type, SIZE size, const RECT& p, POINT at) {
    // Integer division truncates toward zero, as the alignment itself halves.
    const LONG centreX = (size.cx + 2 * at.x) / 2 - (p.left + p.right) / 2;
    const LONG centreY = (size.cy + 2 * at.y) / 2 - (p.top + p.bottom) / 2;
    const LONG right = size.cx + at.x - p.right;
    const LONG bottom = size.cy + at.y - p.bottom;
    const LONG left = at.x - p.left;
    const LONG top = at.y - p.top;
    switch (type) {
        case 1:
            return {centreX, top};
        case 2:
            return {right, top};
        case 3:
            return {right, centreY};
        case 4:
            return {right, bottom};
        case 5:
            return {centreX, bottom};
        case 6:
            return {left, bottom};
        case 7:
            return {left, centreY};
        case 8:
            return {centreX, centreY};
        // Type 0 returns `at` unchanged and is not taken relative to p.left, unlike types 6 and 7.
        default:
            return at;
    }
}

namespace {

bool AutoAligned(uifw::CKXFrame* frame) {
    BOOL on = FALSE;
    // A failed query counts as off.
    return SUCCEEDED(frame->GetAutoAlign(&on)) && on;
}

std::optional<POINT> AlignOffset(uifw::CKXFrame* frame) {
    POINT offset{0, 0};
    // nullopt on failure keeps "no offset" apart from a real (0, 0).
    if (FAILED(frame->GetAutoAlignOffset(&offset))) return std::nullopt;
    return offset;
}

int AlignType(uifw::CKXFrame* frame) {
    // The HRESULT is ignored, so 0 is what comes back whenever the getter leaves `type` untouched.
    int type = 0;
    frame->GetAutoAlignType(&type);
    return type;
}

std::wstring PointText(POINT p) { return uifw::FormatPoint(p); }

}  // namespace

HRESULT DraggedPositionChange(uifw::CKXFrame* frame, int x, int y, AttributeValue* out) {
    if (frame == nullptr || out == nullptr) return E_INVALIDARG;
    uifw::CKXFrame* parent = nullptr;
    // A plain position is written for a frame that has no parent or has auto-align off. Otherwise
    // the offset is measured against the parent's window rectangle.
    if (SUCCEEDED(frame->GetParentFrame(&parent)) && parent != nullptr && AutoAligned(frame)) {
        SIZE size{0, 0};
        frame->GetSize(&size);
        const POINT offset = AlignmentOffsetFor(AlignType(frame), size, parent->GetWindowRectValue(), {x, y});
        *out = {"autoAlignOffset", PointText(offset)};
        return S_OK;
    }
    *out = {"position", PointText({x, y})};
    return S_OK;
}

HRESULT ApplyDraggedPosition(uifw::CKXFrame* frame, int x, int y) {
    AttributeValue change;
    const HRESULT hr = DraggedPositionChange(frame, x, y, &change);
    if (FAILED(hr)) return hr;
    // The value makes a round trip through text, with (x, y) passed to ParsePoint as the fallback.
    const POINT p = uifw::ParsePoint(change.value, POINT{x, y});
    // The setter is chosen by attribute name, so this string must match what DraggedPositionChange
    // writes.
    return change.attribute == "autoAlignOffset" ? frame->SetAutoAlignOffset(p.x, p.y)
                                                 : frame->SetPosition(p.x, p.y);
}

POINT ShownCoordinates(uifw::CKXFrame* frame) {
    if (frame == nullptr) return {0, 0};
    if (AutoAligned(frame)) {
        // If the offset query fails, the rectangle's corner is shown even while auto-align is on.
        if (const std::optional<POINT> offset = AlignOffset(frame)) return *offset;
    }
    const RECT r = frame->GetRectValue();
    return {r.left, r.top};
}

namespace {

// Auto-align on and the offset `offset`, each only when the frame does not have it already.
void AddAlignedOffset(uifw::CKXFrame* frame, POINT offset, std::vector<AttributeValue>* changes) {
    // Each pair is added only when it differs, so a frame that already matches yields an empty
    // list.
    if (!AutoAligned(frame)) changes->push_back({"autoAlign", L"true"});
    const std::optional<POINT> current = AlignOffset(frame);
    if (!current || current->x != offset.x || current->y != offset.y)
        changes->push_back({"autoAlignOffset", PointText(offset)});
}

}  // namespace

std::vector<AttributeValue> TypedCoordinateChanges(uifw::CKXFrame* frame, int x, int y) {
    std::vector<AttributeValue> changes;
    if (frame == nullptr) return changes;
    // Typed values are stored as offsets as they are, with no conversion through
    // AlignmentOffsetFor.
    AddAlignedOffset(frame, POINT{x, y}, &changes);
    return changes;
}

std::vector<AttributeValue> AlignmentChanges(uifw::CKXFrame* frame, int type) {
    std::vector<AttributeValue> changes;
    if (frame == nullptr) return changes;
    // The shown coordinates are read before anything changes. Example: an unaligned frame at rect
    // corner (12, 5) gets offset (12, 5) under the new type.
    const POINT shown = ShownCoordinates(frame);
    if (!AutoAligned(frame)) changes.push_back({"autoAlign", L"true"});
    if (AlignType(frame) != type) changes.push_back({"autoAlignType", std::to_wstring(type)});
    const std::optional<POINT> current = AlignOffset(frame);
    if (!current || current->x != shown.x || current->y != shown.y)
        changes.push_back({"autoAlignOffset", PointText(shown)});
    return changes;
}

std::unique_ptr<CSkinEdit> MakeSetButtonPicture(uifw::CKXButton* button, int kind, int state,
                                                std::wstring sourcePath, unsigned parts) {
    std::unique_ptr<CSkinEdit> edit = MakeReplaceButtonPicture(button, kind, state, std::move(sourcePath));
    // Only state 0 resizes the button; other states stop after the picture is replaced.
    if (state != 0) return edit;
    return MakeSequence(
        std::move(edit),
        [button, kind, parts](CSkin&) -> std::unique_ptr<CSkinEdit> {
            uifw::CKXImage* picture = CSkin::GetButtonPicture(button, kind, 0);
            uifw::IImage* image = picture ? picture->GetPicture() : nullptr;
            int width = 0;
            int height = 0;
            if (image == nullptr || FAILED(image->GetSize(&width, &height)) || width <= 0 || height <= 0)
                return nullptr;
            std::vector<AttributeValue> values{
                {"size", std::to_wstring(width) + L"," + std::to_wstring(height)}};
            // autoAlign is written again alongside the size so that an aligned button aligns with
            // the new size.
            if (AutoAligned(button)) values.push_back({"autoAlign", L"true"});
            return MakeSetAttributes(button, std::move(values), parts, L"", NewMergeKey());
        },
        L"更换按钮图片");
}

CoordinateTyping CheckCoordinateText(const std::wstring& text, const std::wstring& lastAccepted, int limit) {
    CoordinateTyping result;
    // These are the Wait cases: empty text, a lone "-", or unchanged text.
    if (text.empty() || text == L"-" || text == lastAccepted) return result;
    // Holds 1 when a leading minus is present, and serves as the index where digits start.
    const size_t digits = text[0] == L'-' ? 1 : 0;
    const bool integer =
        text.size() > digits && std::all_of(text.begin() + static_cast<long>(digits), text.end(),
                                            [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    if (!integer) {
        result.action = CoordinateTyping::Reject;
        result.text = lastAccepted;
        return result;
    }
    // Any number of digits: what lies beyond the limit is the limit.
    const std::wstring magnitude = text.substr(digits);
    // Leading zeros are stripped so "0000000012" counts as two digits. All zeros leave an empty
    // string, which wcstol reads as 0.
    const size_t firstNonZero = magnitude.find_first_not_of(L'0');
    const std::wstring significant =
        firstNonZero == std::wstring::npos ? L"" : magnitude.substr(firstNonZero);
    long value =
        significant.size() > 9 ? static_cast<long>(limit) + 1 : std::wcstol(significant.c_str(), nullptr, 10);
    if (digits) value = -value;
    result.action = CoordinateTyping::Accept;
    // Example: "-12345" becomes -12345, clamped to -1000, text "-1000". The input "-0" becomes
    // "0".
    result.value = static_cast<int>(std::clamp<long>(value, -limit, limit));
    result.text = std::to_wstring(result.value);
    return result;
}

bool LeavesWindow(const RECT& drawn, SIZE window) {
    // A right edge equal to window.cx is still inside.
    return drawn.left < 0 || drawn.top < 0 || drawn.right > window.cx || drawn.bottom > window.cy;
}

std::vector<BoundsTip> BoundsTipsOf(const std::wstring& buttonName) {
    std::vector<BoundsTip> tips;
    const preview::ButtonEntry* entry = preview::FindButtonEntry(buttonName.c_str());
    // Unknown buttons and buttons not on the status bar give no tips.
    if (entry == nullptr || !entry->statusBar) return tips;
    for (const preview::ButtonSetEntry& set : entry->sets) {
        // Entries with key 0 or no text are skipped. Duplicate keys are kept, and the list is
        // sorted by key.
        if (set.boundsTipKey != 0 && set.boundsTip != nullptr)
            tips.push_back({set.boundsTipKey, set.boundsTip});
    }
    std::sort(tips.begin(), tips.end(), [](const BoundsTip& a, const BoundsTip& b) { return a.key < b.key; });
    return tips;
}

std::vector<std::wstring> ClickEventChoices(const std::wstring& current) {
    std::vector<std::wstring> choices;
    for (const preview::ButtonEntry& entry : preview::ButtonCatalog()) {
        // Only catalog entries with a tree label offer their name.
        if (entry.treeLabel != nullptr) choices.emplace_back(entry.name);
    }
    // `current` is added only when absent, then sorted in among the catalog names.
    if (!current.empty() && std::find(choices.begin(), choices.end(), current) == choices.end())
        choices.push_back(current);
    std::sort(choices.begin(), choices.end());
    return choices;
}

int HitTestSelection(const RECT& r, POINT p, int band) {
    // Edge lines are tested along their whole length and in this order. With r.left=10, point (12,
    // 500) and band 3, the result is kGripLeft however far below the rectangle the point is.
    if (std::abs(p.x - r.left) <= band) return kGripLeft;
    if (std::abs(p.y - r.top) <= band) return kGripTop;
    if (std::abs(p.x - r.right) <= band) return kGripRight;
    if (std::abs(p.y - r.bottom) <= band) return kGripBottom;
    // The interior is half-open: a point exactly on right or bottom beyond the band misses.
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return kGripMove;
    return kGripNone;
}

RECT DragSelection(const RECT& r, int grip, int dx, int dy) {
    RECT out = r;
    switch (grip) {
        case kGripMove:
            out = uifw::OffsetRectBy(r, dx, dy);
            break;
        case kGripLeft:
            // Each edge keeps at least one pixel of width or height. For example, left 10, right
            // 20 and dx=50 give left=19.
            out.left = std::min<LONG>(r.left + dx, r.right - 1);
            break;
        case kGripTop:
            out.top = std::min<LONG>(r.top + dy, r.bottom - 1);
            break;
        case kGripRight:
            out.right = std::max<LONG>(r.right + dx, r.left + 1);
            break;
        case kGripBottom:
            out.bottom = std::max<LONG>(r.bottom + dy, r.top + 1);
            break;
        // kGripNone and unknown grips return the rectangle unchanged.
        default:
            break;
    }
    return out;
}

}  // namespace skinedit
