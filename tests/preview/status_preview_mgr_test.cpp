// The preview manager: rows of one look stacked below each other with the buttons' looks given back,
// the visible part of a rendered window copied into a device context, and the 20 ms tick on the test
// clock.
#include "preview/status_preview_mgr.h"

#include <gtest/gtest.h>

#include "preview/candidate_win.h"
#include "preview/status_win.h"
#include "preview_support.h"
#include "support/test_clock.h"
#include "uifw/button.h"

using namespace preview;
using namespace preview_test;
using testsupport::Rgba;

namespace {

// A device context with a cleared bitmap of its own, as a panel's back buffer.
struct Target {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    Target(int w, int h) : bitmap(Bmp32_Create(dc, w, h, nullptr)) { SelectObject(dc, bitmap); }
    ~Target() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    DWORD Pixel(int x, int y) const {
        BITMAP view;
        GetObjectW(bitmap, sizeof(view), &view);
        DWORD c = 0;
        Bmp32_GetPixel(&view, x, y, &c);
        return c;
    }
};

struct CountingPanel : IPreviewHostPanel {
    int invalidations = 0;
    void InvalidatePreview() override { ++invalidations; }
};

struct StatusBar {
    MemorySkin skin;
    uifw::ElementPtr owner;
    CStatusWin* win = new CStatusWin();
    StatusBar() {
        owner.reset(win);
        skin.entries[L"\\status.xml"] = ReadFixture("status.xml");
        EXPECT_EQ(win->LoadSkin(skin.File()), S_OK);
        EXPECT_EQ(win->CreateHostWindow(nullptr), S_OK);
    }
    std::pair<int, int> Look(const wchar_t* name) const {
        int set = 0, state = 0;
        win->GetButtonLook(win->FindChildButton(name), &set, &state);
        return {set, state};
    }
};

}  // namespace

TEST(StatusPreviewMgr, StateRowsStackTwentyBelowEachOtherAndGiveTheLooksBack) {
    StatusBar bar;
    bar.win->SetButtonLook(bar.win->FindChildButton(L"BtnHalf"), 3, 2);
    CountingPanel panel;
    CStatusPreviewMgr mgr(&panel, L"/skins/a.qsk");
    Target target(200, 200);
    ASSERT_EQ(mgr.Start(target.dc, bar.win, nullptr, 0), S_OK);
    RECT accum{0, 0, 0, 0};
    // Set 1 shows both buttons in blue, set 3 BtnHalf in red, set 2 BtnCn in red; a button without a
    // picture in the set fills its plain colour over the bar: by default the system's face colour with
    // opacity 0, which the drawing onto the clear target adds to its black.
    constexpr DWORD kFace = Rgba(240, 240, 240, 0);
    struct Row {
        int set, state;
        RECT expected;
        DWORD cn, half;
    } rows[] = {{1, 0, RECT{40, 20, 160, 50}, Rgba(40, 40, 200), Rgba(40, 40, 200)},
                {3, 0, RECT{40, 70, 160, 100}, kFace, Rgba(200, 40, 40)},
                {2, 0, RECT{40, 120, 160, 150}, Rgba(200, 40, 40), kFace}};
    for (const Row& r : rows) {
        const RECT before = accum;
        ASSERT_EQ(mgr.PaintStateRow(target.dc, false, &accum, r.set, r.state), S_OK);
        EXPECT_EQ(mgr.LastRect(), before);
        EXPECT_EQ(accum, (RECT{40, 20, 160, r.expected.bottom}));
        // The row's pixels: BtnCn at 5,8 and BtnHalf at 100,5 inside the bar.
        EXPECT_EQ(target.Pixel(r.expected.left + 5 + 2, r.expected.top + 8 + 2), r.cn) << r.set;
        EXPECT_EQ(target.Pixel(r.expected.left + 100 + 2, r.expected.top + 5 + 2), r.half) << r.set;
        EXPECT_EQ(bar.Look(L"BtnCn"), (std::pair{2, 0}));
        EXPECT_EQ(bar.Look(L"BtnHalf"), (std::pair{3, 2}));
        EXPECT_EQ(target.Pixel(r.expected.left - 1, r.expected.top + 10), 0u);
    }
    // Measuring only moves the rectangle and draws nothing.
    RECT measured = accum;
    Target untouched(200, 300);
    ASSERT_EQ(mgr.PaintStateRow(untouched.dc, true, &measured, 1, 0), S_OK);
    EXPECT_EQ(measured.bottom, 150 + 20 + 30);
    EXPECT_EQ(untouched.Pixel(50, 180), 0u);
}

TEST(StatusPreviewMgr, PaintPreviewCopiesTheVisiblePartFromTheSourceOffset) {
    StatusBar bar;
    CountingPanel panel;
    CStatusPreviewMgr mgr(&panel, L"");
    Target target(100, 60);
    mgr.Start(target.dc, bar.win, nullptr, 0);
    // From source 90,0 the BtnHalf (at 100,5) lands at 10 + 10, 20 + 5.
    ASSERT_EQ(mgr.PaintPreview(target.dc, false, RECT{10, 20, 90, 50}, RECT{90, 0, 120, 30}), S_OK);
    EXPECT_EQ(mgr.LastRect(), (RECT{10, 20, 90, 50}));
    EXPECT_EQ(target.Pixel(10 + 10 + 1, 20 + 5 + 1), Rgba(40, 40, 200));
    EXPECT_EQ(target.Pixel(10 + 9, 20 + 5 + 1), Rgba(236, 240, 250));
    EXPECT_EQ(target.Pixel(10 + 30, 30), 0u);  // the source ends 30 pixels in
    // A window that cannot render draws nothing but still moves the last rectangle.
    CStatusPreviewMgr none(&panel, L"");
    none.Start(target.dc, nullptr, nullptr, 1);
    EXPECT_EQ(none.PaintPreview(target.dc, false, RECT{0, 0, 5, 5}, RECT{0, 0, 5, 5}), E_FAIL);
    EXPECT_EQ(none.LastRect(), (RECT{0, 0, 5, 5}));
    EXPECT_EQ(target.Pixel(1, 1), 0u);
    RECT accum{0, 0, 0, 0};
    EXPECT_EQ(none.PaintStateRow(target.dc, false, &accum, 1, 0), E_FAIL);
    EXPECT_EQ(accum, (RECT{0, 0, 0, 0}));
}

TEST(StatusPreviewMgr, TicksEveryTwentyMillisecondsWhileStartedAndInvalidatesTheHostOnce) {
    testsupport::TestClock clock;
    StatusBar bar;
    CountingPanel panel;
    CStatusPreviewMgr mgr(&panel, L"");
    Target target(10, 10);
    win32::RunMessageLoopUntilIdle();
    ASSERT_EQ(mgr.Start(target.dc, bar.win, nullptr, 0), S_OK);
    EXPECT_TRUE(mgr.IsActive());
    for (int i = 0; i < 5; ++i) {
        clock.Advance(kStatusPreviewPeriodMs);
        win32::RunMessageLoopUntilIdle();
    }
    EXPECT_EQ(mgr.TickCount(), 5);
    EXPECT_EQ(panel.invalidations, 5);
    // The tick draws nothing into the context remembered from Start.
    EXPECT_EQ(target.Pixel(5, 5), 0u);
    ASSERT_EQ(mgr.Stop(), S_OK);
    EXPECT_FALSE(mgr.IsActive());
    for (int i = 0; i < 3; ++i) {
        clock.Advance(kStatusPreviewPeriodMs);
        win32::RunMessageLoopUntilIdle();
    }
    EXPECT_EQ(mgr.TickCount(), 5);
    EXPECT_EQ(panel.invalidations, 5);
}
