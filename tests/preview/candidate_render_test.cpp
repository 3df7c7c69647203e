// The candidate window drawn end to end from a small skin (tests/fixtures/preview): every rectangle of
// the layout against the test's own computation from the font metrics, then the rendered picture's
// pixels: background where its nine cells put it, ink only inside the text rectangles, the caret column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "preview/candidate_win.h"
#include "preview_support.h"
#include "uifw/button.h"

using namespace preview;
using namespace preview_test;
using testsupport::Rgba;

namespace {

// Right and bottom are exclusive; slack widens all four sides, so Contains(x, y, 1) accepts one
// pixel of antialiasing spill around text.
struct Box {
    double l, t, r, b;
    bool Contains(int x, int y, double slack = 0) const {
        return x >= l - slack && x < r + slack && y >= t - slack && y < b + slack;
    }
};

// Compared exactly as doubles, so the window's layout and Compute must truncate at the same steps.
void ExpectRect(const FloatRect& got, const Box& want, const char* what) {
    EXPECT_EQ(got.left, want.l) << what;
    EXPECT_EQ(got.top, want.t) << what;
    EXPECT_EQ(got.right, want.r) << what;
    EXPECT_EQ(got.bottom, want.b) << what;
}

// What the fixture skin sets: composition margin 6,4,6,2, candidate margin 6,4,6,6, gaps 12,4, page buttons
// 10 x 12, a 48 x 36 background with 3 x 3 transparent corners, Arial 16 everywhere.
struct Expected {
    Box converted, pinyin, caret, split;
    std::vector<Box> candidates;
    RECT previous, next;
    LONG width, height;
};

// Builds the expected layout on its own from the fixture's numbers and the measured fonts: mode 1
// lays candidates left to right, mode 2 top to bottom. The composition row puts the converted text
// and then the rest of the composition on one baseline set by the larger ascent A; the 1-pixel
// split line follows, then the candidates, then the page buttons after the last one. The size is
// the furthest edge plus margin, but at least 48 x 36 in mode 1 and 36 x 48 in mode 2.
Expected Compute(int mode, const CandidateData& data) {
    FontProbe cand = CandFontProbe();
    FontProbe comp = CompFontProbe();
    const double H = std::max(cand.tm.tmHeight, comp.tm.tmHeight);
    const double A = std::max(cand.tm.tmAscent, comp.tm.tmAscent);
    const int gapX = 12, gapY = 4;
    const double cmL = 6, cmT = 4, cmR = 6, cmB = 2, mL = 6, mT = 4, mR = 6, mB = 6;
    Expected e;
    const SIZE rc = cand.Measure(data.converted);
    const SIZE rp = comp.Measure(data.composition.substr(data.converted.size()));
    const SIZE typed =
        comp.Measure(data.composition.substr(data.converted.size(), data.caret - data.converted.size()));
    // Each run moves down by A minus its own ascent so both share a baseline: with ascents 15 and
    // 14 and cmT 4, ct is 4 and pt is 5.
    const double ct = cmT + A - cand.tm.tmAscent, pt = cmT + A - comp.tm.tmAscent;
    e.converted = {cmL, ct, cmL + rc.cx, ct + rc.cy};
    e.pinyin = {cmL + rc.cx, pt, cmL + rc.cx + rp.cx, pt + rp.cy};
    // The caret is one pixel wide, placed after the typed part, which runs from the end of the
    // converted text up to data.caret, and it spans from the row top to H - 1 below it.
    e.caret = {cmL + rc.cx + typed.cx, cmT, cmL + rc.cx + typed.cx + 1, cmT + H - 1};
    const double splitTop = cmT + H + cmB;  // the split line button is there and visible: 1 thick
    // Below the split line come the candidate top margin and the same baseline shift.
    const double top = splitTop + 1 + mT + A - cand.tm.tmAscent;
    // x and y are running offsets; right and bottom start from the composition row's extent.
    double x = 0, y = 0, right = e.pinyin.r + cmR, bottom = std::max(e.converted.b, e.pinyin.b) + cmB;
    for (size_t i = 0; i < data.candidates.size(); ++i) {
        // A candidate's measured text is its 1-based number, a dot, then its text.
        const SIZE s = cand.Measure(std::to_wstring(i + 1) + L"." + data.candidates[i].text);
        const Box b{mL + x, top + y, mL + x + s.cx, top + y + s.cy};
        e.candidates.push_back(b);
        // The advance is truncated, so fractional widths never pile up: x at 0, a width of 40.6
        // and gap 12 give 52.
        if (mode == 1) x = std::trunc(x + s.cx + gapX);
        if (mode == 2) y = std::trunc(y + s.cy + gapY);
        right = std::max(right, b.r + mR);
        bottom = std::max(bottom, b.b + mB);
    }
    const Box& last = e.candidates.back();
    if (mode == 1) {
        // Horizontal: previous sits gapX after the last candidate, centred on it by taking half
        // its 12-pixel height; next follows its 10-pixel width plus a spacing of 10.
        const LONG px = static_cast<LONG>(std::trunc(last.r + gapX)),
                   py = static_cast<LONG>(std::trunc((last.t + last.b) * 0.5 - 6));
        e.previous = RECT{px, py, px + 10, py + 12};
        e.next = RECT{px + 10 + 10, py, px + 20 + 10, py + 12};  // spacing (10 + 10) / 2
    } else {
        // Vertical: previous sits left-aligned under the last candidate, gapY below it; next
        // follows its 10-pixel width plus a spacing of 12.
        const LONG px = static_cast<LONG>(last.l), py = static_cast<LONG>(std::trunc(last.b + gapY + 6 - 6));
        e.previous = RECT{px, py, px + 10, py + 12};
        e.next = RECT{px + 10 + 12, py, px + 22 + 10, py + 12};  // spacing (12 + 12) / 2
    }
    // The page buttons can stretch the window past the candidates.
    right = std::max<double>(right, e.next.right + mR);
    bottom = std::max<double>(bottom, e.next.bottom + mB);
    e.width = std::max<LONG>(static_cast<LONG>(right), mode == 1 ? 48 : 36);
    e.height = std::max<LONG>(static_cast<LONG>(bottom), mode == 1 ? 36 : 48);
    e.split = {0, splitTop, static_cast<double>(e.width), splitTop + 1};
    return e;
}

}  // namespace

TEST(CandidateRender, LayoutAndPixelsMatchAnIndependentComputation) {
    CandidateWindow w(ReadFixture("candidate.xml"));
    ASSERT_EQ(w.loaded, S_OK);
    const CandidateData data = SampleContent(5);
    // Indexed by mode - 1: one background colour per layout.
    const DWORD kBackground[] = {Rgba(236, 240, 250), Rgba(250, 244, 230)};
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        // One window serves both modes, so switching mode and setting the data again must redo the
        // whole layout.
        w.win->SetLayoutMode(mode);
        ASSERT_EQ(w.win->SetCandidateData(data), S_OK);
        const Expected e = Compute(mode, data);

        ExpectRect(w.win->ConvertedRect(), e.converted, "converted");
        ExpectRect(w.win->PinyinRect(), e.pinyin, "pinyin");
        ExpectRect(w.win->CaretRect(), e.caret, "caret");
        ExpectRect(w.win->SplitBand(), e.split, "split band");
        ASSERT_EQ(w.win->CandidateRecords().size(), e.candidates.size());
        for (size_t i = 0; i < e.candidates.size(); ++i)
            ExpectRect(w.win->CandidateRecords()[i].text, e.candidates[i], "candidate");
        const wchar_t* prefix = mode == 1 ? L"H_" : L"V_";
        RECT previous{}, next{}, line{};
        w.win->FindChildButton(prefix + std::wstring(L"BtnLeft"))->GetRect(&previous);
        w.win->FindChildButton(prefix + std::wstring(L"BtnRight"))->GetRect(&next);
        w.win->FindChildButton(prefix + std::wstring(L"BtnLine"))->GetRect(&line);
        EXPECT_EQ(previous, e.previous);
        EXPECT_EQ(next, e.next);
        // The split line button spans the band inset by 20 pixels at each side.
        EXPECT_EQ(line, (RECT{20, static_cast<LONG>(e.split.t), e.width - 20, static_cast<LONG>(e.split.b)}));
        ASSERT_EQ(w.Size(), (SIZE{e.width, e.height}));

        auto picture = w.win->RenderToImage(255);
        ASSERT_TRUE(picture);
        KeepForEye(*picture, mode == 1 ? "candidate_h" : "candidate_v");
        ASSERT_EQ(SizeOf(*picture), (SIZE{e.width, e.height}));
        std::vector<Box> inked{e.converted, e.pinyin, e.split};
        inked.insert(inked.end(), e.candidates.begin(), e.candidates.end());
        for (const RECT& r : {e.previous, e.next})
            inked.push_back(Box{double(r.left), double(r.top), double(r.right), double(r.bottom)});
        std::vector<int> inkIn(e.candidates.size(), 0);
        bool highlightShown = false;
        for (int y = 0; y < e.height; ++y) {
            for (int x = 0; x < e.width; ++x) {
                const DWORD c = PixelAt(*picture, x, y);
                // The background's corners (3 x 3, transparent) stay where the corner cells put them.
                const bool corner = (x < 3 || x >= e.width - 3) && (y < 3 || y >= e.height - 3);
                if (corner) {
                    EXPECT_EQ(c >> 24, 0u) << x << "," << y;
                    continue;
                }
                // Every other pixel is opaque at alpha 255; ASSERT stops at the first miss instead
                // of reporting thousands.
                ASSERT_EQ(c >> 24, 255u) << x << "," << y;
                if (x == static_cast<int>(e.caret.l) && e.caret.Contains(x, y)) {
                    EXPECT_EQ(c, Rgba(0, 160, 0)) << "caret " << x << "," << y;
                    continue;
                }
                // Plain background pixels need no further check.
                if (c == kBackground[mode - 1]) continue;
                // Ink only inside the rectangles that were laid out (antialiasing may touch one pixel
                // beyond).
                const bool inside = std::any_of(inked.begin(), inked.end(),
                                                [&](const Box& b) { return b.Contains(x, y, 1); });
                EXPECT_TRUE(inside) << "ink at " << x << "," << y;
                // Counts ink strictly inside each candidate; more than 20 pixels each shows that
                // every laid-out candidate was drawn.
                for (size_t i = 0; i < e.candidates.size(); ++i)
                    inkIn[i] += e.candidates[i].Contains(x, y) ? 1 : 0;
                // The highlighted candidate is drawn in its own colour (full strokes come out near it).
                const int red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
                // Only the first candidate is checked for the strong red-magenta colour of the
                // highlight.
                highlightShown |=
                    e.candidates[0].Contains(x, y) && red > 200 && green < 40 && blue > 80 && blue < 140;
            }
        }
        for (size_t i = 0; i < inkIn.size(); ++i) EXPECT_GT(inkIn[i], 20) << "candidate " << i;
        EXPECT_TRUE(highlightShown);
    }
}

TEST(CandidateRender, TranslucentRenderingDimsTheWindowButNotTheText) {
    CandidateWindow w(ReadFixture("candidate.xml"));
    w.win->SetCandidateData(SampleContent(3));
    auto opaque = w.win->RenderToImage(255);
    auto dimmed = w.win->RenderToImage(128);
    ASSERT_TRUE(opaque && dimmed);
    KeepForEye(*dimmed, "candidate_h_alpha128");
    const FloatRect caret = w.win->CaretRect();
    // Two pixels below the caret's top, so the sample lands on the caret column.
    const int cx = static_cast<int>(caret.left), cy = static_cast<int>(caret.top) + 2;
    // Background: its colour at half opacity (premultiplied); the caret stays opaque.
    EXPECT_EQ(PixelAt(*dimmed, 10, 3) >> 24, 128u);
    EXPECT_EQ(PixelAt(*opaque, 10, 3) >> 24, 255u);
    EXPECT_EQ(PixelAt(*dimmed, cx, cy), Rgba(0, 160, 0));
    // Drawing into another context puts the same picture there.
    const SIZE s = w.Size();
    // The target is 10 pixels larger each way and drawn at offset 10,10, so the caret pixel moves
    // by 10 on both axes.
    uifw::CWin32PaintContext target(s.cx + 10, s.cy + 10);
    ASSERT_EQ(w.win->DrawTo(&target, RECT{10, 10, 10 + s.cx, 10 + s.cy}), S_OK);
    DWORD c = 0;
    target.ReadPixel(cx + 10, cy + 10, &c);
    EXPECT_EQ(c, Rgba(0, 160, 0));
}
