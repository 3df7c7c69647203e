// The candidate pages' rules without widgets: stretch modes and draw styles, fixed edges and stretch areas,
// typed margins, line and rectangle drags, alignment offsets, the bands stretching would smear, and the
// edits (groups, runs, the split line, dragged buttons) on the default skin's candidate window.
#include "skin/candidate_edit.h"

#include <gtest/gtest.h>

#include <vector>

#include "open_skin.h"
#include "preview/candidate_win.h"
#include "skin/status_edit.h"
#include "uifw/button.h"
#include "uifw/image.h"
#include "uifw/property_map.h"

using namespace candedit;

namespace {

// Compares all four edges.
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Formats a rectangle as left,top,right,bottom for failure messages.
std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

}  // namespace

// Draw styles 1 to 4 map to (horizontal, vertical) mode pairs: 1 stretches both ways, 2 tiles both
// ways, 3 tiles across and stretches down, and 4 stretches across and tiles down. Styles 0, 5, -1
// and 6 have no pair. Only the four mapped styles are checked in the reverse direction.
TEST(CandidateEditTest, DrawStylesAndStretchModesGoBothWays) {
    struct Row {
        int style;
        std::optional<StretchModes> modes;
    };
    const Row rows[] = {{1, StretchModes{kStretch, kStretch}},
                        {2, StretchModes{kTile, kTile}},
                        {3, StretchModes{kTile, kStretch}},
                        {4, StretchModes{kStretch, kTile}},
                        {0, std::nullopt},
                        {5, std::nullopt},
                        {-1, std::nullopt},
                        {6, std::nullopt}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.style);
        EXPECT_EQ(ModesFromDrawStyle(row.style), row.modes);
        if (row.modes) {
            EXPECT_EQ(DrawStyleFromModes(row.modes->horizontal, row.modes->vertical), row.style);
        }
    }
    // A list without a selection gives 1 whatever the other says.
    EXPECT_EQ(DrawStyleFromModes(-1, kTile), 1);
    EXPECT_EQ(DrawStyleFromModes(kTile, -1), 1);
    EXPECT_EQ(DrawStyleFromModes(-1, -1), 1);
}

// For a 100 by 40 picture with the area 10,5,90,35, the fixed edges are left 10, top 5, right 100
// - 90 = 10 and bottom 40 - 35 = 5. Each range is the largest value that edge may take while the
// area keeps one pixel: left 90 - 1 = 89, top 35 - 1 = 34, right 100 - 10 - 1 = 89 and bottom 40 -
// 5 - 1 = 34.
TEST(CandidateEditTest, FixedEdgesFollowTheStretchAreaAndItsPicture) {
    const SIZE size{100, 40};
    const RECT area{10, 5, 90, 35};
    EXPECT_EQ(FixedFromArea(size, area), (FixedEdges{10, 5, 10, 5}));
    const FixedRanges ranges = RangesFromArea(size, area);
    EXPECT_EQ(ranges, (FixedRanges{89, 34, 89, 34}));
    struct Row {
        FixedEdges typed;
        RECT area;
    };
    // Typed edges past their range are held there. A left edge of 95 becomes 89. A right edge of
    // 95 would put the line at 5, but it is held at 11. Zero on every edge gives the whole
    // picture.
    const Row rows[] = {
        {{10, 5, 10, 5}, {10, 5, 90, 35}},    // unchanged
        {{95, 5, 10, 5}, {89, 5, 90, 35}},    // left held one pixel before the right line
        {{10, 5, 95, 5}, {10, 5, 11, 35}},    // right held one pixel after the left line
        {{10, 40, 10, 5}, {10, 34, 90, 35}},  // top
        {{10, 5, 10, 39}, {10, 5, 90, 6}},    // bottom
        {{0, 0, 0, 0}, {0, 0, 100, 40}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Text(row.area));
        EXPECT_TRUE(Same(AreaFromFixed(size, row.typed, ranges), row.area))
            << Text(AreaFromFixed(size, row.typed, ranges));
    }
    // An area at the picture's very edge gives ranges that never go below 0.
    EXPECT_EQ(RangesFromArea(SIZE{10, 10}, RECT{0, 0, 0, 0}), (FixedRanges{0, 0, 9, 9}));
}

// Values up to 500 pass unchanged; anything larger becomes 500.
TEST(CandidateEditTest, TypedMarginsStopAt500) {
    for (const auto& [typed, kept] : {std::pair{0, 0}, {499, 499}, {500, 500}, {501, 500}, {900, 500}}) {
        EXPECT_EQ(ClampTypedMargin(typed), kept) << typed;
    }
}

// For the rectangle 10,10,50,30, a point is on a line within three pixels of it. (13,100) still
// hits the left line, so that line is matched on x alone. (11,11) is near both the left and the
// top lines, and left wins because it is tested first. A point inside but away from every line
// gives a move, and one far outside gives none.
TEST(CandidateEditTest, LinesAreFoundInTheirOrderWithinThreePixels) {
    const RECT r{10, 10, 50, 30};
    struct Row {
        POINT p;
        int mode;
    };
    const Row rows[] = {{{13, 100}, kDragLeft}, {{14, 100}, kDragNone},  {{7, 12}, kDragLeft},
                        {{30, 7}, kDragTop},    {{30, 33}, kDragBottom}, {{47, 20}, kDragRight},
                        {{30, 20}, kDragMove},  {{60, 60}, kDragNone},   {{11, 11}, kDragLeft}};
    for (const Row& row : rows) EXPECT_EQ(HitTestLines(r, row.p), row.mode) << row.p.x << "," << row.p.y;
}

// The area stays inside the 100 by 40 picture. An edge stops one pixel short of its opposite line
// or at the picture's edge. A move keeps the area's size: moving right by 30 would give 40..120,
// so the area is pushed back to 20..100. Moving by -30,-30 gives 0,0,80,30. kDragNone leaves the
// area as it was.
TEST(CandidateEditTest, StretchAreaDragsStayInsideThePicture) {
    const SIZE size{100, 40};
    const RECT area{10, 5, 90, 35};
    struct Row {
        int mode, dx, dy;
        RECT want;
    };
    const Row rows[] = {
        {kDragLeft, 200, 0, {89, 5, 90, 35}},    // stops one pixel before the right line
        {kDragLeft, -50, 0, {0, 5, 90, 35}},     // and at the picture's left edge
        {kDragRight, -200, 0, {10, 5, 11, 35}},  // one pixel after the left line
        {kDragRight, 50, 0, {10, 5, 100, 35}},   // at the picture's right edge
        {kDragTop, 0, 50, {10, 34, 90, 35}},    {kDragBottom, 0, -50, {10, 5, 90, 6}},
        {kDragBottom, 0, 50, {10, 5, 90, 40}},  {kDragTop, 0, -50, {10, 0, 90, 35}},
        {kDragMove, 30, 0, {20, 5, 100, 35}},   // past the right edge: keeps its width, ends on it
        {kDragMove, -30, -30, {0, 0, 80, 30}},  // past the left and top edges
        {kDragMove, 3, 2, {13, 7, 93, 37}},     {kDragNone, 5, 5, {10, 5, 90, 35}},
    };
    for (const Row& row : rows) {
        const RECT got = DragStretchArea(area, size, row.mode, row.dx, row.dy);
        EXPECT_TRUE(Same(got, row.want))
            << row.mode << " " << row.dx << "," << row.dy << " gave " << Text(got);
    }
}

// There is no picture here to bound the drag: a move may go negative to -5. Only the edges are
// kept one pixel apart, so a left edge dragged by +40 stops at 29.
TEST(CandidateEditTest, ButtonRectangleEdgesNeverCross) {
    const RECT r{10, 10, 30, 20};
    struct Row {
        int mode, dx, dy;
        RECT want;
    };
    const Row rows[] = {{kDragMove, -15, 4, {-5, 14, 15, 24}},
                        {kDragLeft, 40, 0, {29, 10, 30, 20}},
                        {kDragTop, 0, 40, {10, 19, 30, 20}},
                        {kDragRight, -40, 0, {10, 10, 11, 20}},
                        {kDragBottom, 0, -40, {10, 10, 30, 11}}};
    for (const Row& row : rows) {
        const RECT got = skinedit::DragSelection(r, row.mode, row.dx, row.dy);
        EXPECT_TRUE(Same(got, row.want)) << row.mode << " gave " << Text(got);
    }
}

// The offset is the drop point relative to the anchor that the type names. The spare width is 100
// - 20 = 80 and the spare height is 40 - 10 = 30. Type 1 (top middle) gives x 10 - 40 = -30, and
// type 2 gives 10 - 80 = -70. Type 3 gives y 4 - 15 = -11, and type 4 gives y 4 - 30 = -26. Type 9
// gives the same offsets as type 0.
TEST(CandidateEditTest, AlignmentOffsetsPutTheButtonWhereItWasDropped) {
    // A button 20×10 dropped at (10, 4) in a parent 100×40.
    const RECT parent{0, 0, 100, 40};
    const SIZE size{20, 10};
    struct Row {
        int type;
        POINT offset;
    };
    const Row rows[] = {{0, {10, 4}},    {1, {-30, 4}},  {2, {-70, 4}},  {3, {-70, -11}}, {4, {-70, -26}},
                        {5, {-30, -26}}, {6, {10, -26}}, {7, {10, -11}}, {8, {-30, -11}}, {9, {10, 4}}};
    for (const Row& row : rows) {
        const POINT got = skinedit::AlignmentOffsetFor(row.type, size, parent, POINT{10, 4});
        EXPECT_EQ(got.x, row.offset.x) << row.type;
        EXPECT_EQ(got.y, row.offset.y) << row.type;
    }
}

// A picture 12 wide and 8 high, with the stretch area covering columns 4..7 and rows 2..5.
TEST(CandidateEditTest, BadBandsAreThoseThatChangeAlongTheStretch) {
    constexpr int W = 12, H = 8;
    const RECT area{4, 2, 8, 6};
    auto make = [&](auto pixel) {
        std::vector<uint32_t> p(W * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) p[y * W + x] = pixel(x, y);
        return p;
    };
    // One colour per row, varying downwards only in the fixed rows: stretching smears nothing.
    const auto rows = make([](int, int y) { return 0xFF000000u | (y < 2 || y >= 6 ? y * 40 : 0x80); });
    // A sideways gradient through the middle column.
    const auto sideways = make([](int x, int) { return 0xFF000000u | (x * 20); });
    // A downwards gradient through the middle row.
    const auto downwards = make([](int, int y) { return 0xFF000000u | (y * 20) << 8; });
    // Noise within the tolerance.
    const auto noisy = make([](int x, int y) { return 0xFF808080u + ((x + y) % 2); });
    struct Row {
        const char* what;
        const std::vector<uint32_t>* pixels;
        int style;
        BadBands want;
    };
    // The first flag reports change across the area, the second change down it. A stretching
    // direction flags a band that changes along it, while tiling does not. Styles 0 and 5 have no
    // modes and flag nothing. The noise adds at most 1 to the low byte, which is tolerated.
    const Row table[] = {
        {"rows, stretched", &rows, 1, {false, false}},
        {"sideways, stretched", &sideways, 1, {true, false}},
        {"sideways, tiled sideways", &sideways, 3, {false, false}},
        {"sideways, stretched sideways", &sideways, 4, {true, false}},
        {"downwards, stretched", &downwards, 1, {false, true}},
        {"downwards, tiled downwards", &downwards, 4, {false, false}},
        {"downwards, style 0", &downwards, 0, {false, false}},
        {"downwards, style 5", &downwards, 5, {false, false}},
        {"noise", &noisy, 1, {false, false}},
    };
    for (const Row& row : table) {
        EXPECT_EQ(FindBadBands(row.pixels->data(), W, H, W, area, row.style), row.want) << row.what;
    }
    // A one-pixel band cannot change; nothing read out of an area larger than the picture.
    EXPECT_EQ(FindBadBands(sideways.data(), W, H, W, RECT{4, 2, 5, 3}, 1), (BadBands{}));
    EXPECT_EQ(FindBadBands(sideways.data(), W, H, W, RECT{-5, -5, 50, 50}, 1), (BadBands{true, false}));
    EXPECT_EQ(FindBadBands(nullptr, W, H, W, area, 1), (BadBands{}));
}

// Horizontal uses layout mode 1 and the H_ prefix; vertical uses mode 2 and V_. Their split
// margins are capped at 400 and 200.
TEST(CandidateEditTest, OrientationsDifferOnlyInTheirTable) {
    const CandidateOrientation& h = Orientation(false);
    const CandidateOrientation& v = Orientation(true);
    EXPECT_EQ(h.layoutMode, 1);
    EXPECT_EQ(v.layoutMode, 2);
    EXPECT_EQ(std::wstring(h.prefix), L"H_");
    EXPECT_EQ(std::wstring(v.prefix), L"V_");
    EXPECT_EQ(std::string(h.backgroundAttribute), "bkgroundH");
    EXPECT_EQ(std::string(v.marginAttribute), "marginV");
    EXPECT_EQ(std::string(v.compMarginAttribute), "compMarginV");
    EXPECT_EQ(h.splitMarginMax, 400);
    EXPECT_EQ(v.splitMarginMax, 200);
}

// ---- edits on the default skin ----

using skintest::Attribute;

TEST(CandidateEditTest, SplitColourIsOneStepOverThreeColours) {
    skintest::OpenSkin open;
    uifw::CKXButton* line = open.skin.GetCandidateWin()->FindChildButton(L"H_BtnLine");
    ASSERT_NE(line, nullptr);
    const std::wstring before[] = {Attribute(line, "normalColor"), Attribute(line, "overColor"),
                                   Attribute(line, "downColor")};
    // As a Windows colour, 0x00332211 gives red 17, green 34 and blue 51, and all three attributes
    // are written with alpha 255.
    auto edit = MakeSetSplitColor(line, 0x00332211u);  // Windows colour: red 0x11, green 0x22, blue 0x33
    ASSERT_EQ(edit->Apply(open.skin), S_OK);
    for (const char* name : {"normalColor", "overColor", "downColor"})
        EXPECT_EQ(Attribute(line, name), L"17,34,51,255") << name;
    EXPECT_EQ(edit->Parts(), skinedit::kPartCandidate);
    ASSERT_EQ(edit->Revert(open.skin), S_OK);
    EXPECT_EQ(Attribute(line, "normalColor"), before[0]);
    EXPECT_EQ(Attribute(line, "overColor"), before[1]);
    EXPECT_EQ(Attribute(line, "downColor"), before[2]);
    // A group with a part that cannot apply changes nothing.
    std::vector<std::unique_ptr<skinedit::CSkinEdit>> parts;
    // The second part has no button, so the group's Apply fails, and afterwards the line's unseen
    // attribute still reads true.
    parts.push_back(MakeSetSplitVisible(line, true));
    parts.push_back(MakeSetSplitVisible(nullptr, true));
    auto broken = MakeGroup(std::move(parts), L"x");
    EXPECT_TRUE(FAILED(broken->Apply(open.skin)));
    EXPECT_EQ(Attribute(line, "unseen"), L"true");
}

TEST(CandidateEditTest, SplitMarginKeepsTopAndBottom) {
    skintest::OpenSkin open;
    uifw::CKXButton* line = open.skin.GetCandidateWin()->FindChildButton(L"V_BtnLine");
    ASSERT_NE(line, nullptr);
    // Only the left and right sides change: 7 and 9 replace the 12s, and top 3 and bottom 4 are
    // kept.
    ASSERT_EQ(line->SetMargin(RECT{12, 3, 12, 4}), S_OK);
    auto edit = MakeSetSplitMargin(line, 7, 9);
    ASSERT_EQ(edit->Apply(open.skin), S_OK);
    EXPECT_EQ(Attribute(line, "margin"), L"7,3,9,4");
    edit->Revert(open.skin);
    EXPECT_EQ(Attribute(line, "margin"), L"12,3,12,4");
}

TEST(CandidateEditTest, RunsMergeOnlyWithinOneRun) {
    skintest::OpenSkin open;
    uifw::CKXImage* picture = open.skin.GetCandidateWin()->GetOrientationBackground(false);
    ASSERT_NE(picture, nullptr);
    // Steps merge only when they share a run token and set the same attribute. A new token or the
    // draw style keeps a step apart.
    const uint64_t drag = NewRun();
    auto first = MakeRun(MakeSetStretchArea(picture, RECT{24, 8, 125, 48}), drag);
    auto second = MakeRun(MakeSetStretchArea(picture, RECT{25, 8, 125, 48}), drag);
    auto otherDrag = MakeRun(MakeSetStretchArea(picture, RECT{26, 8, 125, 48}), NewRun());
    auto otherAttribute = MakeRun(MakeSetDrawStyle(picture, 2), drag);
    ASSERT_EQ(first->Apply(open.skin), S_OK);
    ASSERT_EQ(second->Apply(open.skin), S_OK);
    EXPECT_TRUE(first->MergeWith(*second));
    EXPECT_FALSE(first->MergeWith(*otherDrag));
    EXPECT_FALSE(first->MergeWith(*otherAttribute));
    // The merged step reverts both moves at once.
    first->Revert(open.skin);
    // The merged step goes back to the value held before its first move.
    EXPECT_EQ(Attribute(picture, "stretchArea"), L"23,8,125,48");
}

TEST(CandidateEditTest, DraggedButtonsGetAnOffsetOrAPosition) {
    skintest::OpenSkin open;
    preview::CCandidateWin* window = open.skin.GetCandidateWin();
    window->SetLayoutMode(1);
    // H_BtnSearch is aligned to the top right (type 2) with offset −8,5.
    uifw::CKXButton* search = window->FindChildButton(L"H_BtnSearch");
    ASSERT_NE(search, nullptr);
    RECT parent{};
    window->GetWindowRect(&parent);
    auto moved = MakeDraggedPosition(search, 30, 7);
    ASSERT_EQ(moved->Apply(open.skin), S_OK);
    // By the type 2 rule tested above, the x offset is 30 minus the spare width, parent.right -
    // 18. The y offset for a top anchor is simply 7.
    EXPECT_EQ(Attribute(search, "autoAlignOffset"), std::to_wstring(18 + 30 - parent.right) + L",7");
    RECT now{};
    search->GetWindowRect(&now);
    EXPECT_EQ(now.left, 30);
    EXPECT_EQ(now.top, 7);
    moved->Revert(open.skin);
    EXPECT_EQ(Attribute(search, "autoAlignOffset"), L"-8,5");
    // A button that is not aligned gets its position.
    uifw::CKXButton* left = window->FindChildButton(L"H_BtnLeft");
    ASSERT_NE(left, nullptr);
    auto placed = MakeDraggedPosition(left, 3, 4);
    ASSERT_EQ(placed->Apply(open.skin), S_OK);
    EXPECT_EQ(Attribute(left, "position"), L"3,4");
    // With no button, no edit is made.
    EXPECT_EQ(MakeDraggedPosition(nullptr, 1, 1), nullptr);
}
