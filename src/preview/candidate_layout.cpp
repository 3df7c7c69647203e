// CCandidateWin: the layout of composition, candidates, split line and page buttons, and the painting
// of the text on top of the framework's drawing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <limits>

#include "preview/candidate_win.h"
#include "preview/window_render.h"
#include "uifw/button.h"
#include "uifw/image.h"
#include "uifw/paint_context.h"
#include "uifw/win32_paint_context.h"

namespace preview {

using namespace uifw;

namespace {

// Widens an operand to double, so that sums of LONG, int and float parts are done in double before
// TruncToInt cuts them.
constexpr double D(double v) { return v; }

// The gap between vertical candidates for a font height: the entry whose height is nearest (the earlier
// one on a tie).
int DefaultCandidateGap(int64_t height) {
    static constexpr int kTable[][2] = {{14, 4}, {16, 4}, {18, 5}, {20, 5}, {24, 6},
                                        {28, 6}, {32, 6}, {36, 7}, {42, 8}};
    int best = kTable[0][1];
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (const auto& entry : kTable) {
        // The strict comparison keeps the earlier entry on a tie: height 22 is 2 away from both 20
        // and 24, so it gets 5. Height 100 is nearest 42 and gets 8, and height 0 is nearest 14
        // and gets 4.
        const int64_t d = height > entry[0] ? height - entry[0] : entry[0] - height;
        if (d < bestDistance) {
            bestDistance = d;
            best = entry[1];
        }
    }
    return best;
}

// The double coordinates are narrowed to float here. Every rectangle in the layout is built this
// way.
FloatRect Make(double l, double t, double r, double b) {
    FloatRect f;
    f.Set(static_cast<float>(l), static_cast<float>(t), static_cast<float>(r), static_cast<float>(b));
    return f;
}

void Move(FloatRect& r, double dx, double dy) {
    r = Make(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}

// The bounding rectangle; an empty side (width or height at most 0.000001) does not count.
FloatRect Union(const FloatRect& a, const FloatRect& b) {
    // An empty operand adds nothing, so the result is the other rectangle unchanged, even when
    // that one is empty too.
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return Make(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom));
}

SIZE Measure(CWin32PaintContext& context, const std::wstring& text, size_t length) {
    SIZE s{0, 0};
    // The length is capped at the text's size, so asking for more characters than exist measures
    // the whole text.
    context.MeasureText(&s, text.c_str(), static_cast<int>(std::min(length, text.size())));
    return s;
}

// The candidate's text as the window shows it: its number, a dot and the text, cut to `limit`
// characters.
std::wstring NumberedText(size_t index, const std::wstring& text, size_t limit) {
    // The number counts against the limit: index 0 with text L"ab" gives L"1.ab", and a limit of 3
    // cuts it to L"1.a".
    std::wstring s = std::to_wstring(index + 1) + L"." + text;
    if (s.size() > limit) s.resize(limit);
    return s;
}

RECT WholePixels(const FloatRect& r) {
    return RECT{TruncToInt(r.left), TruncToInt(r.top), TruncToInt(r.right), TruncToInt(r.bottom)};
}

}  // namespace

// Builds every rectangle in a fixed order: font metrics, gaps, composition, candidates at local
// origin, then the shift by the margins, page buttons, window size, split band width, tile
// backgrounds and finally SetSize. Later steps read earlier results. While layoutLocked_ is set it
// changes nothing and returns 0; otherwise it returns 1.
int CCandidateWin::Relayout() {
    if (layoutLocked_) return 0;
    CWin32PaintContext& candMeasure = Measurer(CandidateFont::Cand);
    CWin32PaintContext& compMeasure = Measurer(CandidateFont::Comp);
    TEXTMETRICW tmC, tmP;
    candMeasure.GetTextMetrics(&tmC);
    compMeasure.GetTextMetrics(&tmP);
    // H and A are the taller height and ascent of the two fonts, so both fonts share one baseline
    // at A.
    const LONG H = std::max(tmC.tmHeight, tmP.tmHeight);
    const LONG A = std::max(tmC.tmAscent, tmP.tmAscent);
    records_.clear();

    // A negative gap component means none is set. The horizontal default is 0.7 of the candidate
    // font's cell height (20 gives 14). The vertical default comes from the table by |lfHeight|.
    // Both are then held to 0..30, and usedGaps_ keeps what was applied.
    int gapX = candidateGap_.x >= 0 ? candidateGap_.x : TruncToInt(0.7 * tmC.tmHeight);
    int gapY =
        candidateGap_.y >= 0 ? candidateGap_.y : DefaultCandidateGap(std::llabs(int64_t{candFont_.lfHeight}));
    gapX = std::clamp(gapX, 0, 30);
    gapY = std::clamp(gapY, 0, 30);
    usedGaps_ = POINT{gapX, gapY};

    if (GetWindowHandle()) StopWindowTimer(298);
    // cloudIndex_ is reset only when no candidate is marked cloud (isCloud == 1); otherwise it is
    // kept.
    if (std::none_of(data_.candidates.begin(), data_.candidates.end(),
                     [](const CandidateItem& c) { return c.isCloud == 1; })) {
        cloudIndex_ = -1;
    }

    // Composition: the converted part in the candidate font, then the syllables in the composition font.
    const size_t convertedLength = data_.converted.size();
    // The syllables are whatever follows the converted prefix; a converted part longer than the
    // composition leaves them empty instead of throwing.
    const std::wstring pinyin = data_.composition.substr(std::min(convertedLength, data_.composition.size()));
    const SIZE rc = Measure(candMeasure, data_.converted, data_.converted.size());
    const SIZE rp = Measure(compMeasure, pinyin, pinyin.size());
    convertedRect_ = Make(0, 0, rc.cx, rc.cy);
    pinyinRect_ = Make(rc.cx, 0, D(rc.cx) + rp.cx, rp.cy);
    // A caret inside the converted part, including the default -1, is moved after the last
    // syllable and data_.caret is set to the composition's length. In this branch both parts stay
    // at top 0.
    if (data_.caret < static_cast<int64_t>(convertedLength)) {
        caretRect_ = Make(pinyinRect_.right, 0, D(pinyinRect_.right) + 1, H - 1);
        data_.caret =
            static_cast<int>(std::min<size_t>(data_.composition.size(), std::numeric_limits<int>::max()));
    } else {
        // For example, converted length 2 and caret 5 measure the first 3 syllable characters.
        // Measure caps a caret past the end at the syllables' length.
        const size_t typed = static_cast<size_t>(data_.caret) - convertedLength;
        const SIZE w = Measure(compMeasure, pinyin, typed);
        // Both parts are shifted down so that their ascents end on the common baseline A.
        convertedRect_ =
            Make(convertedRect_.left, A - tmC.tmAscent, convertedRect_.right, D(A) - tmC.tmAscent + rc.cy);
        pinyinRect_ =
            Make(pinyinRect_.left, A - tmP.tmAscent, pinyinRect_.right, D(A) - tmP.tmAscent + rp.cy);
        const double x = D(pinyinRect_.left) + w.cx;
        caretRect_ = Make(x, 0, x + 1, H - 1);
    }

    // Candidates, one after the other: along x in mode 1, along y in mode 2.
    double x = 0, y = 0;
    // Candidates are placed so their ascent also ends on A.
    const LONG candTop = A - tmC.tmAscent;
    for (size_t i = 0; i < data_.candidates.size(); ++i) {
        const std::wstring text = NumberedText(i, data_.candidates[i].text, 259);
        const SIZE s = Measure(candMeasure, text, text.size());
        CandLayoutRecord record;
        record.text = Make(x, D(candTop) + y, D(s.cx) + x, D(candTop) + s.cy + y);
        // end is a zero-width rectangle at the text's right edge; the page buttons are placed from
        // it.
        record.end = Make(D(s.cx) + x, D(candTop) + y, D(s.cx) + x, D(candTop) + s.cy + y);
        // Text right 40 with gapX 5 puts the next candidate at x 45. For any other mode, every
        // candidate stays at the origin.
        if (layoutMode_ == 1) x = TruncToInt(D(record.text.right) + gapX);
        if (layoutMode_ == 2) y = TruncToInt(D(record.text.bottom) + gapY);
        records_.push_back(record);
    }

    // Margins follow the font when the background does.
    const int scale = EffectiveScale();
    // The scale is in thousandths: 1000 keeps a margin, and 1500 turns 10 into 15.
    auto scaled = [&](const RECT& r) {
        return RECT{MulDiv(r.left, scale, 1000), MulDiv(r.top, scale, 1000), MulDiv(r.right, scale, 1000),
                    MulDiv(r.bottom, scale, 1000)};
    };
    const RECT cm = scaled(style_.compMargin);
    const RECT m = scaled(style_.candMargin);

    CKXButton* line = SplitLineButton();
    // The split line takes room only when its button exists and is visible.
    const int thickness = line && line->IsVisible() ? splitThickness_ : 0;
    // The band sits below the composition's margins and one line of height H. Its width of 1 is
    // widened to the window width once that is known.
    const double splitTop = D(cm.top) + H + cm.bottom;
    splitBand_ = Make(0, splitTop, 1, splitTop + thickness);

    Move(convertedRect_, cm.left, cm.top);
    Move(pinyinRect_, cm.left, cm.top);
    Move(caretRect_, cm.left, cm.top);
    FloatRect compBlock = Union(convertedRect_, pinyinRect_);
    // Left and top already carry the margin from Move, so only right and bottom are added.
    compBlock =
        Make(compBlock.left, compBlock.top, D(compBlock.right) + cm.right, D(compBlock.bottom) + cm.bottom);

    const double candidatesTop = D(TruncToInt(splitBand_.bottom)) + m.top;
    FloatRect candBlock;
    for (CandLayoutRecord& r : records_) {
        for (FloatRect* f : {&r.text, &r.end, &r.background}) Move(*f, m.left, candidatesTop);
        candBlock = Union(candBlock, r.text);
    }
    // Without candidates, a zero-width block one line high keeps room for a candidate row below
    // the split band.
    if (records_.empty()) {
        const double top = D(splitBand_.bottom) + m.top;
        candBlock = Make(m.left, top, m.left, top + H);
    }
    candBlock =
        Make(candBlock.left, candBlock.top, D(candBlock.right) + m.right, D(candBlock.bottom) + m.bottom);
    FloatRect whole = Union(compBlock, candBlock);

    // Page buttons after the last candidate.
    CKXButton* previous = PageButton(false);
    CKXButton* next = PageButton(true);
    SIZE sizeL{0, 0}, sizeR{0, 0};
    if (previous) previous->GetSize(&sizeL);
    if (next) next->GetSize(&sizeR);
    RECT rectL{0, 0, sizeL.cx, sizeL.cy};
    RECT rectR{0, 0, sizeR.cx, sizeR.cy};
    if (!records_.empty()) {
        const CandLayoutRecord& last = records_.back();
        // The explicit gap along the layout axis is used if non-negative. Otherwise the mean of
        // the two buttons' sizes is used, so widths 16 and 20 give 18. The result is capped at 30.
        int64_t p = layoutMode_ == 2 ? pageButtonGap_.y : pageButtonGap_.x;
        if (p < 0) {
            p = layoutMode_ == 2 ? (int64_t{sizeL.cy} + sizeR.cy) / 2 : (int64_t{sizeL.cx} + sizeR.cx) / 2;
            if (p < 0) p = 0;
        }
        p = std::min<int64_t>(p, 30);
        POINT at{0, 0};
        // Vertically, the previous button goes below the last candidate, gapY down and centred on
        // the taller button. Otherwise it goes gapX right of the candidate's end, centred on its
        // line: top 10, bottom 30 and height 16 give y 12.
        if (layoutMode_ == 2) {
            at = POINT{
                TruncToInt(last.text.left),
                TruncToInt(D(last.text.bottom) + gapY + std::max(sizeL.cy, sizeR.cy) / 2 - sizeL.cy / 2)};
        } else {
            at = POINT{TruncToInt(D(last.end.right) + gapX),
                       TruncToInt((D(last.end.top) + last.end.bottom) * 0.5 - sizeL.cy / 2)};
        }
        rectL = RECT{at.x, at.y, TruncToInt(D(at.x) + sizeL.cx), TruncToInt(D(at.y) + sizeL.cy)};
        // The next button always follows the previous one to the right by p and is centred on it
        // vertically.
        const int nx = TruncToInt(D(rectL.right) + static_cast<double>(p));
        const int ny = TruncToInt((D(rectL.top) + rectL.bottom) / 2 - sizeR.cy / 2);
        rectR = RECT{nx, ny, TruncToInt(D(nx) + sizeR.cx), TruncToInt(D(ny) + sizeR.cy)};
    }
    FloatRect buttons;
    if (previous) buttons = Union(buttons, Make(rectL.left, rectL.top, rectL.right, rectL.bottom));
    if (next) buttons = Union(buttons, Make(rectR.left, rectR.top, rectR.right, rectR.bottom));
    if (previous || next) {
        // The button block gets the candidate margins on its right and bottom before it widens the
        // window.
        buttons = Make(buttons.left, buttons.top, D(buttons.right) + m.right, D(buttons.bottom) + m.bottom);
        whole = Union(whole, buttons);
    }
    for (auto [button, rect] : {std::pair{previous, rectL}, std::pair{next, rectR}}) {
        if (!button) continue;
        button->SetPosition(rect.left, rect.top);
        // Without candidates, both buttons stay at the origin and are marked unseen.
        button->SetUnseen(records_.empty() ? TRUE : FALSE);
    }

    // The window's size, at least the (scaled) background's, within the rendering bounds.
    int64_t width = TruncToInt(
        std::max<double>(TruncToInt(whole.right), std::max(convertedRect_.right, pinyinRect_.right)));
    int64_t height = TruncToInt(whole.bottom);
    // The background's draw size, scaled like the margins, is a minimum size. A failed query
    // leaves the size as laid out.
    if (CKXImage* background = CurrentBackground()) {
        SIZE drawn{0, 0};
        if (SUCCEEDED(background->GetDrawSize(&drawn))) {
            width = std::max<int64_t>(width, MulDiv(drawn.cx, scale, 1000));
            height = std::max<int64_t>(height, MulDiv(drawn.cy, scale, 1000));
        }
    }
    width = std::clamp<int64_t>(width, 0, kMaxPreviewSide);
    height = std::clamp<int64_t>(height, 0, kMaxPreviewSide);
    // The area cap lowers only the height, to kMaxPreviewPixels / width with integer division.
    if (width > 0 && width * height > kMaxPreviewPixels) height = kMaxPreviewPixels / width;

    // The split band now spans the final width, and only then is the line placed.
    splitBand_ = Make(0, splitBand_.top, static_cast<double>(width), splitBand_.bottom);
    PlaceSplitLine();

    for (CandLayoutRecord& r : records_) {
        r.background = r.text;
        // Without tiles, a candidate's background is just its text rectangle.
        if (!style_.tiles) continue;
        if (layoutMode_ == 1) {
            // Each column reaches half a gap to each side, from 2 pixels below the split band to 2
            // above the bottom, and stays 2 pixels inside the sides. Text from 10 to 50 with gapX
            // 6 gives 7 to 53.
            r.background = Make(std::max(D(r.text.left) - gapX / 2.0, 2.0), D(splitBand_.bottom) + 2,
                                std::min(D(r.text.right) + gapX / 2.0, static_cast<double>(width) - 2),
                                static_cast<double>(height) - 2);
        } else if (layoutMode_ == 2) {
            r.background = Make(2, std::max(D(r.text.top) - gapY / 2.0, D(splitBand_.bottom) + 2),
                                static_cast<double>(width) - 2,
                                std::min(D(r.text.bottom) + gapY / 2.0, static_cast<double>(height) - 2));
        }
    }
    SetSize(static_cast<int>(width), static_cast<int>(height));
    return 1;
}

// Draws with the rectangles of the last Relayout, shifted by dx and dy. The count is the smaller
// of records_ and the candidates, so data changed since the layout cannot index past either list.
void CCandidateWin::PaintContentAt(IPaintContext* context, int dx, int dy) {
    if (!context) return;
    if (!data_.composition.empty()) {
        const size_t convertedLength = std::min(data_.converted.size(), data_.composition.size());
        const std::wstring pinyin = data_.composition.substr(convertedLength);
        context->SetFont(candFont_);
        // The converted part uses the half colour and the syllables the composition colour; OR-ing
        // 0xFF000000 makes both opaque.
        context->DrawTextAt(TruncToInt(convertedRect_.left) + dx, TruncToInt(convertedRect_.top) + dy,
                            data_.converted.c_str(), static_cast<int>(data_.converted.size()),
                            style_.half | 0xFF000000u);
        context->SetFont(compFont_);
        context->DrawTextAt(TruncToInt(pinyinRect_.left) + dx, TruncToInt(pinyinRect_.top) + dy,
                            pinyin.c_str(), static_cast<int>(pinyin.size()), style_.comp | 0xFF000000u);
    }
    context->SetFont(candFont_);
    const size_t count = std::min(records_.size(), data_.candidates.size());
    for (size_t i = 0; i < count; ++i) {
        const CandLayoutRecord& r = records_[i];
        const std::wstring text = NumberedText(i, data_.candidates[i].text, 127);
        // A highlight of -1 matches no index, so every candidate takes the normal colour.
        const DWORD colour = static_cast<int64_t>(i) == data_.highlight ? style_.hilightCand : style_.cand;
        const DWORD background = style_.candBkNormal;
        // The background is filled only when its alpha byte is non-zero, and with that alpha.
        if ((background >> 24) != 0) {
            const RECT b = WholePixels(r.background);
            context->AlphaFillRect(b.left + dx, b.top + dy, b.right - b.left, b.bottom - b.top, background,
                                   static_cast<BYTE>(background >> 24));
        }
        context->DrawTextAt(TruncToInt(r.text.left) + dx, TruncToInt(r.text.top) + dy, text.c_str(),
                            static_cast<int>(text.size()), colour | 0xFF000000u);
    }
    if (caretVisible_) {
        // The caret is a 1-pixel line at the horizontal middle of its rectangle, with the colour's
        // low 24 bits at alpha 255.
        const int x = TruncToInt((D(caretRect_.left) + caretRect_.right) * 0.5) + dx;
        context->DrawLine(1, style_.caret & 0x00FFFFFFu, 255, x, TruncToInt(caretRect_.top) + dy, x,
                          TruncToInt(caretRect_.bottom) + dy);
    }
}

}  // namespace preview
