// The quality-check scenes painted from the built-in default skin: which rows each scene stacks and
// with what content, that measuring and drawing agree and stay inside the extent, the status bar's
// forced looks in scene 3, and scene 1's background cycle on the test clock.
#include "preview/scene_painter.h"

#include <gtest/gtest.h>

#include "imaging/bitmap32.h"
#include "imaging/pixel_routines.h"
#include "platform/win32/user32.h"
#include "preview/candidate_win.h"
#include "preview/sample_texts.h"
#include "preview/status_preview_mgr.h"
#include "preview/status_win.h"
#include "skin/skin.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "text/freetype_engine.h"
#include "uifw/button.h"

using namespace preview;

namespace {

// A device context over a cleared bitmap of its own.
struct Target {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    BITMAP view{};
    Target(int w, int h) : bitmap(Bmp32_Create(dc, w, h, nullptr)) {
        SelectObject(dc, bitmap);
        GetObjectW(bitmap, sizeof(view), &view);
    }
    ~Target() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    DWORD Pixel(int x, int y) const {
        DWORD c = 0;
        Bmp32_GetPixel(&view, x, y, &c);
        return c;
    }
    // Whether a pixel of the rectangle is opaque and dark in red (the default skin's candidate text is
    // near black, its highlighted candidate blue, its window background near white).
    bool HasInk(const RECT& r) const {
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) {
                const DWORD c = Pixel(x, y);
                if ((c >> 24) == 255 && (c & 0xFF) < 128) return true;
            }
        return false;
    }
};

struct CountingHost : IPreviewHostPanel {
    int repaints = 0;
    void InvalidatePreview() override { ++repaints; }
};

class ScenePainter : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FTEnigne_Initialize(); }
    void SetUp() override {
        skin_.SetTempFolder(temp_.WPath());
        std::wstring path;
        ASSERT_EQ(skin_.NewFromDefault(temp_.WPath(), &path), S_OK);
        ASSERT_NE(skin_.GetStatusWin(), nullptr);
        ASSERT_NE(skin_.GetCandidateWin(), nullptr);
    }
    std::pair<int, int> Look(const wchar_t* name) {
        CStatusWin* bar = skin_.GetStatusWin();
        int set = 0, state = 0;
        bar->GetButtonLook(bar->FindChildButton(name), &set, &state);
        return {set, state};
    }
    void SetLook(const wchar_t* name, int set, int state) {
        CStatusWin* bar = skin_.GetStatusWin();
        bar->SetButtonLook(bar->FindChildButton(name), set, state);
    }

    testsupport::TempDir temp_;
    CSkin skin_;
};

RECT Offset(RECT r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// How many pixels of `picture` differ from the target's at `at` (which must have the picture's size);
// the picture is deleted. -1 when there is no picture or the sizes differ.
int Differences(const Target& target, const RECT& at, HBITMAP picture) {
    if (!picture) return -1;
    BITMAP view{};
    GetObjectW(picture, sizeof(view), &view);
    int count = 0;
    if (at.right - at.left != view.bmWidth || at.bottom - at.top != view.bmHeight) count = -1;
    for (LONG y = 0; count >= 0 && y < view.bmHeight; ++y)
        for (LONG x = 0; x < view.bmWidth; ++x) {
            DWORD c = 0;
            Bmp32_GetPixel(&view, x, y, &c);
            count += target.Pixel(at.left + x, at.top + y) != c;
        }
    DeleteObject(picture);
    return count;
}

}  // namespace

TEST_F(ScenePainter, EachSceneStacksItsRowsAndMeasuringAgreesWithDrawing) {
    CScenePainter painter(skin_.GetStatusWin(), skin_.GetCandidateWin());
    const SIZE bar = skin_.GetStatusPreviewSize();
    skin_.SetPreviewCandidateCount(5, true);
    const CandidateData before = skin_.GetCandidateWin()->Data();
    // Rows: (which, layout mode, number of candidates); the current sample has five.
    struct Expected {
        int scene;
        std::vector<std::tuple<int, int, size_t>> rows;
    } scenes[] = {
        {1, {{0, 0, 0}, {1, 1, 5}, {1, 2, 5}}},
        {2, {{1, 1, 5}, {1, 2, 5}}},
        {3, std::vector<std::tuple<int, int, size_t>>(9, {0, 0, 0})},
        {4, {{1, 1, 3}, {1, 2, 3}}},
        {5, {{1, 1, 3}, {1, 2, 3}}},
        {6, {{1, 2, 9}}},
    };
    for (const Expected& e : scenes) {
        SCOPED_TRACE(e.scene);
        painter.SetScene(e.scene);
        RECT measured{0, 0, 0, 0};
        Target scratch(1, 1);
        painter.PaintScene(scratch.dc, true, &measured);
        EXPECT_EQ(scratch.Pixel(0, 0), 0u);
        const std::vector<SceneRow> measuredRows = painter.Rows();

        // Drawn into a target larger than the scene on every side, moved by the viewport origin.
        const LONG margin = 30;
        Target target(measured.right + 2 * margin, measured.bottom + 2 * margin);
        SetViewportOrgEx(target.dc, margin, margin, nullptr);
        RECT drawn{0, 0, 0, 0};
        painter.PaintScene(target.dc, false, &drawn);
        EXPECT_EQ(drawn, measured);
        const std::vector<SceneRow>& rows = painter.Rows();
        ASSERT_EQ(rows.size(), e.rows.size());
        ASSERT_EQ(measuredRows.size(), rows.size());
        LONG nextTop = 20, right = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& [which, mode, count] = e.rows[i];
            EXPECT_EQ(rows[i].which, which);
            EXPECT_EQ(rows[i].layoutMode, mode);
            EXPECT_EQ(rows[i].candidates.size(), count);
            EXPECT_EQ(rows[i].rect, measuredRows[i].rect);
            EXPECT_EQ(rows[i].rect.left, 40);
            EXPECT_EQ(rows[i].rect.top, nextTop);
            if (which == 0) {
                EXPECT_EQ(rows[i].rect.right - rows[i].rect.left, bar.cx);
                EXPECT_EQ(rows[i].rect.bottom - rows[i].rect.top, bar.cy);
            }
            nextTop = rows[i].rect.bottom + 20;
            right = std::max(right, rows[i].rect.right);
            // Every candidate the layout placed shows its text in the picture.
            for (const RECT& c : rows[i].candidates)
                EXPECT_TRUE(target.HasInk(Offset(c, rows[i].rect.left + margin, rows[i].rect.top + margin)))
                    << c.left << "," << c.top;
        }
        EXPECT_EQ(measured, (RECT{40, 20, right, nextTop - 20}));
        // Nothing lands outside the extent.
        const RECT inside = Offset(measured, margin, margin);
        for (LONG y = 0; y < target.view.bmHeight; ++y)
            for (LONG x = 0; x < target.view.bmWidth; ++x) {
                if (x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom) continue;
                ASSERT_EQ(target.Pixel(x, y), 0u) << x << "," << y;
            }
        // The window's own content is back.
        const CandidateData& after = skin_.GetCandidateWin()->Data();
        EXPECT_EQ(after.composition, before.composition);
        EXPECT_EQ(after.candidates.size(), before.candidates.size());
        EXPECT_EQ(after.canPageUp, before.canPageUp);
    }
}

TEST_F(ScenePainter, ScenesWithContentOfTheirOwnShowTheSampleTexts) {
    CScenePainter painter(skin_.GetStatusWin(), skin_.GetCandidateWin());
    CCandidateWin* window = skin_.GetCandidateWin();
    struct Case {
        int scene;
        std::wstring converted, composition, candidates;
        int count;
    } cases[] = {
        {4, L"", L"s", L"是 时 谁", 3},
        {5, L"", L"ma ma shuo jiu suan ni shu ru de zai duo brimo shu ru fa dou neng gou hen jing que",
         L"妈妈 麻麻 麻木", 3},
        {6, L"Brimo", L"Brimopin yin", L"拼音 拼 品 频 聘 嫔 姘 贫 颦", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        painter.SetScene(c.scene);
        RECT extent{0, 0, 0, 0};
        Target scratch(1, 1);
        painter.PaintScene(scratch.dc, true, &extent);
        Target target(extent.right, extent.bottom);
        extent = RECT{0, 0, 0, 0};
        painter.PaintScene(target.dc, false, &extent);
        // The same content given to the window here: caret at the end, first candidate highlighted, the
        // paging state left as a fresh content has it.
        CandidateData data;
        data.converted = c.converted;
        data.composition = c.composition;
        data.caret = static_cast<int>(c.composition.size());
        data.highlight = 0;
        for (const std::wstring& word : SplitCandidates(c.candidates))
            data.candidates.push_back(CandidateItem{word, L"", -1, 0, 0});
        ASSERT_EQ(data.candidates.size(), static_cast<size_t>(c.count));
        const CandidateData saved = window->Data();
        for (const SceneRow& row : painter.Rows()) {
            SCOPED_TRACE(row.layoutMode);
            // Given in the row's orientation, the content sets that orientation's page buttons.
            window->SetLayoutMode(row.layoutMode);
            window->SetCandidateData(data);
            HBITMAP own = row.layoutMode == 1 ? skin_.RenderCandidateH() : skin_.RenderCandidateV();
            EXPECT_EQ(Differences(target, row.rect, own), 0);
        }
        window->SetCandidateData(saved);
    }
}

TEST_F(ScenePainter, SceneThreeForcesTheLooksOfEachRowAndGivesThemBack) {
    // Looks of the buttons before the scene, none of them one of the scene's.
    SetLook(L"BtnCn", 1, 3);
    SetLook(L"BtnHalf", 2, 3);
    SetLook(L"BtnSetting", 1, 3);
    CScenePainter painter(skin_.GetStatusWin(), skin_.GetCandidateWin());
    painter.SetScene(3);
    RECT extent{0, 0, 0, 0};
    Target target(400, 600);
    painter.PaintScene(target.dc, false, &extent);
    ASSERT_EQ(painter.Rows().size(), 9u);
    EXPECT_EQ(Look(L"BtnCn"), (std::pair{1, 3}));
    EXPECT_EQ(Look(L"BtnHalf"), (std::pair{2, 3}));
    EXPECT_EQ(Look(L"BtnSymbol"), (std::pair{1, 0}));
    EXPECT_EQ(Look(L"BtnSetting"), (std::pair{1, 3}));

    // Rows compared with the status bar rendered here with the looks set by hand.
    struct Row {
        size_t index;
        int cn[2], half[2], symbol[2], login[2], setting[2];
    } rows[] = {
        {0, {2, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}},
        {4, {1, 1}, {2, 1}, {2, 1}, {2, 1}, {1, 1}},
        {8, {3, 2}, {2, 2}, {2, 2}, {2, 2}, {1, 2}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        SetLook(L"BtnCn", r.cn[0], r.cn[1]);
        SetLook(L"BtnHalf", r.half[0], r.half[1]);
        SetLook(L"BtnSymbol", r.symbol[0], r.symbol[1]);
        SetLook(L"BtnLogin", r.login[0], r.login[1]);
        SetLook(L"BtnSetting", r.setting[0], r.setting[1]);
        EXPECT_EQ(Differences(target, painter.Rows()[r.index].rect, skin_.RenderStatusBar()), 0);
    }
    // The rows do differ from each other where the buttons are.
    int differences = 0;
    const RECT first = painter.Rows()[0].rect, caps = painter.Rows()[6].rect;
    for (LONG x = 0; x < first.right - first.left; ++x)
        differences +=
            target.Pixel(first.left + x, first.top + 13) != target.Pixel(caps.left + x, caps.top + 13);
    EXPECT_GT(differences, 0);
}

TEST_F(ScenePainter, SceneOneCyclesTheBackgroundAndOtherScenesResetItToWhite) {
    testsupport::TestClock clock;
    win32::RunMessageLoopUntilIdle();
    CountingHost host;
    CScenePainter painter(skin_.GetStatusWin(), skin_.GetCandidateWin());
    painter.SetHost(&host, L"");
    painter.ShowScene(1);
    EXPECT_EQ(host.repaints, 1);
    const SIZE content = painter.ContentSize();
    RECT extent{0, 0, 0, 0};
    Target scratch(1, 1);
    painter.PaintScene(scratch.dc, true, &extent);
    EXPECT_EQ(content.cx, extent.right);
    EXPECT_EQ(content.cy, extent.bottom);

    auto advance = [&](DWORD ms) {
        clock.Advance(ms);
        win32::RunMessageLoopUntilIdle();
    };
    // White for the first ten seconds (the first tick shows the first colour), then the cycle.
    const COLORREF expected[] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(128, 128, 128), RGB(204, 0, 0)};
    EXPECT_EQ(painter.Background(), expected[0]);
    for (int i = 1; i < 4; ++i) {
        advance(kSceneCyclePeriodMs);
        EXPECT_EQ(painter.Background(), expected[i]) << i;
    }
    advance(kSceneCyclePeriodMs / 2);
    EXPECT_EQ(painter.Background(), RGB(204, 0, 0));
    // Mid-cycle to scene 2: white at once, and no more ticks.
    painter.ShowScene(2);
    EXPECT_EQ(painter.Scene(), 2);
    EXPECT_EQ(painter.Background(), RGB(255, 255, 255));
    const int repaints = host.repaints;
    for (int i = 0; i < 3; ++i) advance(kSceneCyclePeriodMs);
    EXPECT_EQ(painter.Background(), RGB(255, 255, 255));
    EXPECT_EQ(host.repaints, repaints);
    // Back in scene 1 the cycle goes on where it stopped.
    painter.ShowScene(1);
    advance(kSceneCyclePeriodMs);
    EXPECT_EQ(painter.Background(), RGB(153, 204, 0));
    advance(kSceneCyclePeriodMs);
    EXPECT_EQ(painter.Background(), RGB(0, 0, 0));
    advance(kSceneCyclePeriodMs);
    EXPECT_EQ(painter.Background(), RGB(255, 255, 255));
}

TEST_F(ScenePainter, AHostedPainterDrawsThroughThePreviewManagersUntilSceneThree) {
    CountingHost host;
    CScenePainter painter(skin_.GetStatusWin(), skin_.GetCandidateWin());
    painter.SetHost(&host, L"/skins/default.qsk");
    painter.ShowScene(1);
    // Measuring makes no manager; the first paint makes both.
    EXPECT_EQ(painter.StatusManager(), nullptr);
    RECT straight{0, 0, 0, 0};
    Target scratch(1, 1);
    painter.PaintScene(scratch.dc, true, &straight);
    Target target(400, 400);
    RECT managed{0, 0, 0, 0};
    painter.PaintScene(target.dc, false, &managed);
    ASSERT_NE(painter.StatusManager(), nullptr);
    ASSERT_NE(painter.CandidateManager(), nullptr);
    EXPECT_EQ(managed, straight);
    EXPECT_TRUE(painter.StatusManager()->IsActive());
    EXPECT_TRUE(painter.CandidateManager()->IsActive());
    EXPECT_EQ(painter.StatusManager()->SkinPath(), L"/skins/default.qsk");
    // The manager's row shows the state buttons in the plain look and gives BtnCn its own back.
    EXPECT_EQ(Look(L"BtnCn"), (std::pair{2, 0}));
    SetLook(L"BtnCn", 1, 0);
    HBITMAP plain = skin_.RenderStatusBar();
    SetLook(L"BtnCn", 2, 0);
    EXPECT_EQ(Differences(target, painter.Rows()[0].rect, plain), 0);

    painter.ShowScene(3);
    EXPECT_FALSE(painter.StatusManager()->IsActive());
    EXPECT_FALSE(painter.CandidateManager()->IsActive());
    painter.ShowScene(2);
    painter.PaintScene(target.dc, false, &managed);
    EXPECT_TRUE(painter.CandidateManager()->IsActive());
    painter.StopPreviews();
    EXPECT_FALSE(painter.CandidateManager()->IsActive());
}

TEST_F(ScenePainter, WithoutAHostTheRowsAreTheSameAndTheManagersStopAfterThePaint) {
    // The command line's sheet: no view, yet scene 1's status bar is drawn through the manager's row, with
    // the state buttons in their plain look, as the view draws it.
    CountingHost host;
    CScenePainter hosted(skin_.GetStatusWin(), skin_.GetCandidateWin());
    hosted.SetHost(&host, L"");
    CScenePainter alone(skin_.GetStatusWin(), skin_.GetCandidateWin());
    for (int scene = 1; scene <= kSceneCount; ++scene) {
        SCOPED_TRACE(scene);
        hosted.SetScene(scene);
        alone.SetScene(scene);
        RECT extent{0, 0, 0, 0};
        Target scratch(1, 1);
        alone.PaintScene(scratch.dc, true, &extent);
        Target a(extent.right + 20, extent.bottom + 20), b(extent.right + 20, extent.bottom + 20);
        alone.PaintView(a.dc, RECT{0, 0, extent.right + 20, extent.bottom + 20}, POINT{0, 0});
        hosted.PaintView(b.dc, RECT{0, 0, extent.right + 20, extent.bottom + 20}, POINT{0, 0});
        int differing = 0;
        for (LONG y = 0; y < extent.bottom + 20; ++y)
            for (LONG x = 0; x < extent.right + 20; ++x) differing += a.Pixel(x, y) != b.Pixel(x, y);
        EXPECT_EQ(differing, 0);
        // Outside the rows the view's white background, opaque.
        EXPECT_EQ(a.Pixel(5, 5), 0xFFFFFFFFu);
        if (scene == 3) continue;
        ASSERT_NE(alone.StatusManager(), nullptr);
        EXPECT_FALSE(alone.StatusManager()->IsActive());
        EXPECT_FALSE(alone.CandidateManager()->IsActive());
        EXPECT_TRUE(hosted.CandidateManager()->IsActive());
    }
    alone.SetScene(1);
    RECT extent{0, 0, 0, 0};
    Target target(400, 400);
    alone.PaintScene(target.dc, false, &extent);
    SetLook(L"BtnCn", 1, 0);
    EXPECT_EQ(Differences(target, alone.Rows()[0].rect, skin_.RenderStatusBar()), 0);
    SetLook(L"BtnCn", 2, 0);
    // The rows enable and disable the page buttons of each orientation for their content; a paint gives
    // every page button its state back (the states are attributes a save writes).
    const wchar_t* pageButtons[] = {L"H_BtnLeft", L"H_BtnRight", L"V_BtnLeft", L"V_BtnRight"};
    auto enabled = [&] {
        std::vector<BOOL> states;
        for (const wchar_t* name : pageButtons) {
            BOOL on = 2;
            skin_.GetCandidateWin()->FindChildButton(name)->GetEnable(&on);
            states.push_back(on);
        }
        return states;
    };
    const std::vector<BOOL> before = enabled();
    EXPECT_NE(before,
              (std::vector<BOOL>{FALSE, TRUE, FALSE, TRUE}));  // the vertical ones are not the sample's
    for (int scene : {4, 6, 1}) {
        alone.SetScene(scene);
        extent = RECT{0, 0, 0, 0};
        alone.PaintScene(target.dc, false, &extent);
        EXPECT_EQ(enabled(), before) << scene;
    }
    // Other windows: the managers that drew the old ones go; the scene stays.
    alone.SetWindows(nullptr, skin_.GetCandidateWin());
    EXPECT_EQ(alone.StatusManager(), nullptr);
    EXPECT_EQ(alone.CandidateManager(), nullptr);
    EXPECT_EQ(alone.Scene(), 1);
    extent = RECT{0, 0, 0, 0};
    alone.PaintScene(target.dc, true, &extent);
    EXPECT_EQ(alone.Rows().size(), 2u);
}
