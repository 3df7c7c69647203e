// The rules of editing a window's buttons: the alignment list and the offsets a dragged button gets, what
// typed coordinates and a new alignment change, how coordinate text is taken, the bounds tips (on the
// rectangle the button is drawn at), and the selection a preview panel drags.
#include "skin/status_edit.h"

#include <gtest/gtest.h>

#include "open_skin.h"
#include "preview/status_win.h"
#include "uifw/button.h"
#include "uifw/property_map.h"

using namespace skinedit;

namespace {

using skintest::Attribute;

}  // namespace

// Row i must carry type i and AlignmentIndex must map type i back to row i, so the list order and
// the types 0 to 8 are one numbering; type 9 lies past the end and gets −1.
TEST(StatusEditTest, AlignmentListHasTheNineTypesInOrder) {
    std::wstring labels;
    for (size_t i = 0; i < AlignmentRows().size(); ++i) {
        labels += AlignmentRows()[i].label;
        EXPECT_EQ(AlignmentRows()[i].type, static_cast<int>(i));
        EXPECT_EQ(AlignmentIndex(static_cast<int>(i)), static_cast<int>(i));
    }
    // The labels are joined in row order, so any reordering of AlignmentRows changes this string.
    EXPECT_EQ(labels, L"左上中上右上右中右下中下左下左中中中");
    EXPECT_EQ(AlignmentIndex(9), -1);
}

// The cases trace the derivation from the 20×10 frame at (10, 4): right-anchored x is 10 + 20 −
// 105 = −75, bottom-anchored y is 4 + 10 − 32 = −18, and middle y is 4 + 5 − 17 = −8. Type 0 and
// the unknown type 42 both return the drop point unchanged.
TEST(StatusEditTest, DraggedOffsetsFollowTheAlignmentTable) {
    // A 20×10 frame dropped at (10, 4) in a parent 5,2,105,32 (centre 55, 17).
    const RECT parent{5, 2, 105, 32};
    const SIZE size{20, 10};
    struct Case {
        int type;
        POINT offset;
    } cases[] = {
        {0, {10, 4}},    {1, {20 - 55, 2}}, {2, {-75, 2}}, {3, {-75, (10 + 8) / 2 - 17}},
        {4, {-75, -18}}, {5, {-35, -18}},   {6, {5, -18}}, {7, {5, -8}},
        {8, {-35, -8}},  {42, {10, 4}},
    };
    for (const Case& c : cases) {
        // The type is traced so that a failing case names its row.
        SCOPED_TRACE(c.type);
        const POINT got = AlignmentOffsetFor(c.type, size, parent, {10, 4});
        EXPECT_EQ(got.x, c.offset.x);
        EXPECT_EQ(got.y, c.offset.y);
    }
    // Halves truncate toward zero: an odd width dropped left of the centre.
    EXPECT_EQ(AlignmentOffsetFor(1, SIZE{21, 10}, RECT{0, 0, 100, 28}, POINT{-7, 0}).x, (21 - 14) / 2 - 50);
}

TEST(StatusEditTest, DraggingAnAlignedButtonStoresTheOffsetThatKeepsItThere) {
    skintest::OpenSkin t;
    preview::CStatusWin* bar = t.skin.GetStatusWin();
    // The bar is 100 wide here, so the centre that the "中上" offset is measured from is x = 50.
    ASSERT_EQ(bar->SetSize(100, 28), S_OK);
    uifw::CKXButton* cn = bar->FindChildButton(L"BtnCn");
    ASSERT_NE(cn, nullptr);
    // Without auto-align the position is what changes.
    AttributeValue change;
    // With auto-align off, the change is a plain "position" attribute holding the drop point.
    ASSERT_EQ(DraggedPositionChange(cn, 7, 2, &change), S_OK);
    EXPECT_EQ(change, (AttributeValue{"position", L"7,2"}));
    // "中上", 20 wide, dropped at x = 10 of a bar 100 wide: 10 + 10 − 50 = −30, and it stays where dropped.
    cn->SetAutoAlignType(1);
    cn->SetAutoAlign(TRUE);
    // Type 1 anchors to the top, so the y of 3 passes through and only x becomes relative to the
    // centre.
    ASSERT_EQ(DraggedPositionChange(cn, 10, 3, &change), S_OK);
    EXPECT_EQ(change, (AttributeValue{"autoAlignOffset", L"-30,3"}));
    // Applying the change writes the attribute, and the button's drawn rectangle stays at the drop
    // point, (10, 3).
    ASSERT_EQ(ApplyDraggedPosition(cn, 10, 3), S_OK);
    EXPECT_EQ(Attribute(cn, "autoAlignOffset"), L"-30,3");
    EXPECT_EQ(cn->GetWindowRectValue().left, 10);
    EXPECT_EQ(cn->GetWindowRectValue().top, 3);
    EXPECT_EQ(ApplyDraggedPosition(nullptr, 1, 1), E_INVALIDARG);
}

// Each function returns only the attribute writes that differ from the button's current state.
TEST(StatusEditTest, TypedCoordinatesAndAlignmentWriteOnlyWhatChanges) {
    skintest::OpenSkin t;
    uifw::CKXButton* cn = t.skin.GetStatusWin()->FindChildButton(L"BtnCn");
    ASSERT_NE(cn, nullptr);
    // The default skin's buttons are placed by their rectangles: shown at their left and top.
    EXPECT_EQ(ShownCoordinates(cn).x, 26);
    EXPECT_EQ(ShownCoordinates(cn).y, 3);
    // Typing on an unaligned button switches auto-align on and stores the typed point as the
    // offset; no "position" is written.
    EXPECT_EQ(TypedCoordinateChanges(cn, 30, 3),
              (std::vector<AttributeValue>{{"autoAlign", L"true"}, {"autoAlignOffset", L"30,3"}}));
    // Choosing "右中" keeps the shown coordinates as the offset from the new anchor.
    EXPECT_EQ(AlignmentChanges(cn, 3),
              (std::vector<AttributeValue>{
                  {"autoAlign", L"true"}, {"autoAlignType", L"3"}, {"autoAlignOffset", L"26,3"}}));
    // Once aligned, the shown coordinates come from the offset instead of the rectangle.
    cn->SetAutoAlign(TRUE);
    cn->SetAutoAlignOffset(-4, 0);
    EXPECT_EQ(ShownCoordinates(cn).x, -4);
    // Typing the coordinates already shown produces no writes at all.
    EXPECT_TRUE(TypedCoordinateChanges(cn, -4, 0).empty());
    EXPECT_EQ(TypedCoordinateChanges(cn, -5, 0), (std::vector<AttributeValue>{{"autoAlignOffset", L"-5,0"}}));
    // The button is already aligned, and the shown offset is kept, so only the type changes.
    EXPECT_EQ(AlignmentChanges(cn, 2), (std::vector<AttributeValue>{{"autoAlignType", L"2"}}));
}

// Incomplete text waits, with no value and no shown text. Accepted text is normalised and clamped
// to ±1000: "007" shows as "7", "-0" as "0", and "1500" as "1000". An overflowing run of digits
// clamps to 1000 as well. Rejected text shows the last good text again.
TEST(StatusEditTest, CoordinateTextIsTakenAsTyped) {
    using A = CoordinateTyping::Action;
    struct Case {
        const wchar_t* text;
        const wchar_t* last;
        A action;
        int value;
        const wchar_t* shown;
    } cases[] = {
        {L"", L"5", A::Wait, 0, L""},
        {L"-", L"5", A::Wait, 0, L""},
        {L"5", L"5", A::Wait, 0, L""},
        {L"-3", L"", A::Accept, -3, L"-3"},
        {L"007", L"", A::Accept, 7, L"7"},
        {L"1500", L"150", A::Accept, 1000, L"1000"},
        {L"-1001", L"-100", A::Accept, -1000, L"-1000"},
        {L"99999999999999999999", L"", A::Accept, 1000, L"1000"},
        {L"-0", L"", A::Accept, 0, L"0"},
        {L"1a", L"1", A::Reject, 0, L"1"},
        {L"--1", L"-1", A::Reject, 0, L"-1"},
        {L"1-", L"1", A::Reject, 0, L"1"},
        {L" 1", L"", A::Reject, 0, L""},
        {L"+1", L"", A::Reject, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << c.text);
        const CoordinateTyping got = CheckCoordinateText(c.text, c.last);
        EXPECT_EQ(got.action, c.action);
        // The value means something only when the text is accepted.
        if (c.action == A::Accept) {
            EXPECT_EQ(got.value, c.value);
        }
        // A waiting result leaves the field as typed, so its text is not checked.
        if (c.action != A::Wait) {
            EXPECT_EQ(got.text, c.shown);
        }
    }
}

TEST(StatusEditTest, BoundsTipsComeFromTheCatalogAndTheDrawnRectangle) {
    std::vector<int> keys;
    for (const BoundsTip& tip : BoundsTipsOf(L"BtnCn")) keys.push_back(tip.key);
    // Each button name has its own list of tip keys in catalog order; some buttons have none.
    EXPECT_EQ(keys, (std::vector<int>{311, 312, 313}));
    EXPECT_EQ(BoundsTipsOf(L"BtnCn")[0].text, L"【提示】 英文按钮超出背景边界");
    EXPECT_EQ(BoundsTipsOf(L"BtnSetting").size(), 1u);
    EXPECT_EQ(BoundsTipsOf(L"BtnSetting")[0].key, 351);
    EXPECT_EQ(BoundsTipsOf(L"BtnLogin")[1].text, L"【提示】 未登录按钮超出背景边界");
    EXPECT_TRUE(BoundsTipsOf(L"BtnSoftkbd").empty());
    EXPECT_TRUE(BoundsTipsOf(L"BtnUser").empty());
    const SIZE bar{173, 28};
    // A rectangle equal to the bar's bounds stays inside. Any edge past them counts as leaving:
    // left or top at −1, right at 174 or bottom at 29.
    EXPECT_FALSE(LeavesWindow(RECT{0, 0, 173, 28}, bar));
    EXPECT_TRUE(LeavesWindow(RECT{-1, 0, 19, 20}, bar));
    EXPECT_TRUE(LeavesWindow(RECT{0, -1, 20, 19}, bar));
    EXPECT_TRUE(LeavesWindow(RECT{154, 3, 174, 23}, bar));
    EXPECT_TRUE(LeavesWindow(RECT{10, 9, 30, 29}, bar));
    // A button aligned "右中" with offset −4 is drawn inside the bar: no tip (the offsets are no positions).
    skintest::OpenSkin t;
    uifw::CKXButton* setting = t.skin.GetStatusWin()->FindChildButton(L"BtnSetting");
    setting->SetAutoAlignType(3);
    setting->SetAutoAlignOffset(-4, 0);
    setting->SetAutoAlign(TRUE);
    // Right-middle with offset −4 draws the right edge at 173 − 4 = 169, inside the bar.
    EXPECT_EQ(setting->GetWindowRectValue().right, 173 - 4);
    EXPECT_FALSE(LeavesWindow(setting->GetWindowRectValue(), bar));
}

// With r = 20,10,40,30 the grips are bands 3 pixels either side of an edge, so x from 17 to 23
// grips the left edge. A left band point wins at any y, as (17, 200) shows, and a top band point
// wins at any x, as (−50, 13) shows.
TEST(StatusEditTest, SelectionGripsAndDrags) {
    const RECT r{20, 10, 40, 30};
    struct Case {
        POINT p;
        int grip;
    } cases[] = {
        {{17, 200}, kGripLeft}, {{23, 20}, kGripLeft},   {{30, 7}, kGripTop},   {{-50, 13}, kGripTop},
        {{43, 20}, kGripRight}, {{30, 33}, kGripBottom}, {{30, 20}, kGripMove}, {{10, 20}, kGripNone},
        {{50, 50}, kGripNone},  {{16, 20}, kGripNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(HitTestSelection(r, c.p), c.grip);
    }
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    EXPECT_TRUE(same(DragSelection(r, kGripMove, 5, -2), RECT{25, 8, 45, 28}));
    // A left edge dragged past the right stops at right − 1 = 39, keeping the width at least 1.
    EXPECT_TRUE(same(DragSelection(r, kGripLeft, 50, 0), RECT{39, 10, 40, 30}));
    EXPECT_TRUE(same(DragSelection(r, kGripTop, 0, -3), RECT{20, 7, 40, 30}));
    // A right edge dragged past the left likewise stops at left + 1 = 21.
    EXPECT_TRUE(same(DragSelection(r, kGripRight, -50, 0), RECT{20, 10, 21, 30}));
    EXPECT_TRUE(same(DragSelection(r, kGripBottom, 9, 4), RECT{20, 10, 40, 34}));
    // With no grip, the drag returns the rectangle unchanged.
    EXPECT_TRUE(same(DragSelection(r, kGripNone, 9, 4), r));
}

// The choices are the bar's ten button names. A current value already among them adds nothing, and
// any other value is added once, so the skin's setting stays selectable.
TEST(StatusEditTest, ClickEventsOfferTheBarsButtonsAndKeepTheSkinsValue) {
    const std::vector<std::wstring> plain = ClickEventChoices(L"");
    EXPECT_EQ(plain, (std::vector<std::wstring>{L"BtnCn", L"BtnHalf", L"BtnLogin", L"BtnSCTC", L"BtnSearch",
                                                L"BtnSetting", L"BtnShuangPin", L"BtnSkinBox", L"BtnSoftkbd",
                                                L"BtnSymbol"}));
    EXPECT_EQ(ClickEventChoices(L"BtnHalf"), plain);
    const std::vector<std::wstring> kept = ClickEventChoices(L"OpenHelp");
    EXPECT_EQ(kept.size(), plain.size() + 1);
    EXPECT_NE(std::find(kept.begin(), kept.end(), L"OpenHelp"), kept.end());
}
