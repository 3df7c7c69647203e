// The rules of the font and colour page that need no widget: which list entry shows a value, the font
// and colour attribute texts, the installed face lists, and the page's edits (one step each, reverted to
// exactly the skin that was there, the preview's drawing size kept or set as the edit says).
#include "skin/font_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "open_skin.h"
#include "platform/win32/gdi_font.h"
#include "preview/candidate_win.h"
#include "skin/skin.h"
#include "uifw/element_xml.h"

using namespace skinedit;

namespace {

using skintest::Attribute;

using skintest::OpenSkin;

// Layout mode 1 is set before every save, so the before-and-after snapshots are written under the
// same mode.
std::string CandidateXml(CSkin& skin) {
    std::string text;
    skin.GetCandidateWin()->SetLayoutMode(1);
    uifw::SaveElementTreeToString(skin.GetCandidateWin(), &text);
    return text;
}

// The candidate window's own attributes as Save writes them, without the window's laid-out rectangle,
// which depends on what was drawn last.
std::map<std::string, std::wstring> SkinAttributes(CSkin& skin) {
    // Only plain text properties are kept; properties holding an element are dropped, as are size
    // and position alongside rect.
    uifw::PropertyMap map;
    skin.GetCandidateWin()->GetProperties(map);
    std::map<std::string, std::wstring> texts;
    for (const auto& [name, value] : map) {
        if (value.element == nullptr && name != "rect" && name != "size" && name != "position")
            texts[name] = value.text;
    }
    return texts;
}

}  // namespace

TEST(FontSettingsTest, ListEntriesAreFoundByPrefixIgnoringCase) {
    const std::vector<std::wstring> entries{L"Arial Black", L"Liberation Sans", L"Liberation Sans Narrow",
                                            L"Noto Sans CJK SC"};
    const struct {
        const wchar_t* text;
        int index;
    } cases[] = {
        {L"Arial", 0},           {L"arial", 0},      {L"ARIAL BLACK", 0},
        {L"liberation sans", 1}, {L"Liberation", 1}, {L"Liberation Sans N", 2},
        {L"宋体", -1},           {L"", -1},          {L"Arial Black Wide", -1},
        {L"Noto Sans CJK", 3},
    };
    // Matching is a case-insensitive prefix test that returns the first hit. "Liberation" gives 1
    // before "Liberation Sans Narrow" at 2. Empty text, or text longer than every entry, gives -1.
    for (const auto& c : cases) EXPECT_EQ(FindEntryByPrefix(entries, c.text), c.index) << c.text;
}

TEST(FontSettingsTest, FontAttributeFieldsReadAndWrite) {
    const struct {
        const wchar_t* text;
        FontAttribute font;
        const wchar_t* written;
    } cases[] = {
        {L"宋体,24,0", {L"宋体", 24, 0}, L"宋体,24,0"},
        {L"Arial,12,7", {L"Arial", 12, 7}, L"Arial,12,7"},
        {L"Arial,15", {L"Arial", 15, 0}, L"Arial,15,0"},
        {L"Tahoma", {L"Tahoma", 0, 0}, L"Tahoma,0,0"},
        {L",60,1", {L"", 60, 1}, L",60,1"},
    };
    for (const auto& c : cases) {
        // Missing fields parse as 0 and an empty face is allowed. Writing always gives three
        // fields, so "Arial,15" comes back as "Arial,15,0".
        const FontAttribute font = ParseFontAttribute(c.text);
        EXPECT_EQ(font.face, c.font.face) << c.text;
        EXPECT_EQ(font.size, c.font.size) << c.text;
        EXPECT_EQ(font.third, c.font.third) << c.text;
        EXPECT_EQ(FontAttributeText(font), c.written);
    }
}

TEST(FontSettingsTest, PickedColoursAreWrittenOpaque) {
    // A COLORREF holds red in its low byte, so 0x7F0000FF reads as red 255. The top byte 0x7F is
    // ignored, because the alpha written is always 255.
    EXPECT_EQ(OpaqueColorText(RGB(1, 2, 3)), L"1,2,3,255");
    EXPECT_EQ(OpaqueColorText(0x7F0000FFu), L"255,0,0,255");
}

TEST(FontSettingsTest, FaceListsHoldInstalledFamiliesOfEachCharacterSet) {
    // A CJK face appears only in the GB2312 list and a Latin face only in the ANSI list. Names
    // beginning with '@' are left out.
    const std::vector<std::wstring> chinese = InstalledFaces(GB2312_CHARSET);
    const std::vector<std::wstring> english = InstalledFaces(ANSI_CHARSET);
    auto has = [](const std::vector<std::wstring>& list, const wchar_t* face) {
        return std::find(list.begin(), list.end(), face) != list.end();
    };
    EXPECT_TRUE(has(chinese, L"Noto Sans CJK SC"));
    EXPECT_FALSE(has(chinese, L"Liberation Sans"));
    EXPECT_TRUE(has(english, L"Liberation Sans"));
    for (const auto* list : {&chinese, &english}) {
        for (size_t i = 0; i < list->size(); ++i) {
            EXPECT_FALSE((*list)[i].empty());
            EXPECT_NE((*list)[i][0], L'@');
            // Each name once, sorted as a sorted list box sorts them (ignoring case).
            if (i > 0) {
                EXPECT_NE((*list)[i - 1], (*list)[i]);
            }
        }
        EXPECT_TRUE(std::is_sorted(list->begin(), list->end(), [](std::wstring a, std::wstring b) {
            for (auto* s : {&a, &b}) {
                // Only ASCII capitals are lowered before comparing; other characters compare by
                // code unit.
                for (wchar_t& c : *s) c = (c >= L'A' && c <= L'Z') ? wchar_t(c + 32) : c;
            }
            return a < b;
        }));
    }
}

TEST(FontSettingsTest, FontSizeEditCarriesTheSizeInAllThreeFontsAndReverts) {
    OpenSkin t;
    preview::CCandidateWin* win = t.skin.GetCandidateWin();
    const std::string before = CandidateXml(t.skin);
    // The drawing size is saved first, to show that the revert restores the preview size as well
    // as the XML.
    const LONG drawSize = win->GetFontSize();
    auto edit = MakeSetSkinFontSize(win, 24);
    ASSERT_EQ(edit->Apply(t.skin), S_OK);
    EXPECT_EQ(edit->Label(), L"修改字体大小");
    EXPECT_EQ(edit->Parts(), unsigned(kPartCandidate));
    // Faces stay what the skin had; only the size changes, and the preview draws at it.
    for (const char* name : {"fontCand", "fontComp", "fontNum"})
        EXPECT_EQ(Attribute(win, name), L"微软雅黑,24,0");
    EXPECT_EQ(win->GetSkinFontSize(), 24);
    EXPECT_EQ(win->GetFontSize(), 24);
    const std::string after = CandidateXml(t.skin);
    // Reverting restores the exact original text. Applying again must reproduce the exact edited
    // text, so one edit can be redone after an undo.
    ASSERT_EQ(edit->Revert(t.skin), S_OK);
    EXPECT_EQ(CandidateXml(t.skin), before);
    EXPECT_EQ(win->GetFontSize(), drawSize);
    ASSERT_EQ(edit->Apply(t.skin), S_OK);
    EXPECT_EQ(CandidateXml(t.skin), after);
}

TEST(FontSettingsTest, FaceEditsKeepSizesAndThePreviewSize) {
    OpenSkin t;
    preview::CCandidateWin* win = t.skin.GetCandidateWin();
    const std::string before = CandidateXml(t.skin);
    const auto attributes = SkinAttributes(t.skin);
    auto previewSize = MakeSetPreviewFontSize(win, 36);
    ASSERT_EQ(previewSize->Apply(t.skin), S_OK);
    // The preview size is no attribute of the skin.
    EXPECT_EQ(SkinAttributes(t.skin), attributes);
    EXPECT_EQ(win->GetFontSize(), 36);

    auto chinese = MakeSetChineseFace(win, L"Noto Serif CJK SC");
    ASSERT_EQ(chinese->Apply(t.skin), S_OK);
    // The Chinese face goes to fontCand and fontNum, and the English face to fontComp. Every size
    // stays at the skin's 16, separate from the preview's 36.
    EXPECT_EQ(Attribute(win, "fontCand"), L"Noto Serif CJK SC,16,0");
    EXPECT_EQ(Attribute(win, "fontNum"), L"Noto Serif CJK SC,16,0");
    EXPECT_EQ(Attribute(win, "fontComp"), L"微软雅黑,16,0");
    EXPECT_EQ(win->GetFontSize(), 36);
    auto english = MakeSetEnglishFace(win, L"Liberation Sans");
    ASSERT_EQ(english->Apply(t.skin), S_OK);
    EXPECT_EQ(Attribute(win, "fontComp"), L"Liberation Sans,16,0");
    EXPECT_EQ(Attribute(win, "fontCand"), L"Noto Serif CJK SC,16,0");
    EXPECT_EQ(win->GetFontSize(), 36);

    // Edits are reverted newest first. The preview size stays 36 until its own edit is reverted,
    // which returns it to the skin's 16.
    english->Revert(t.skin);
    chinese->Revert(t.skin);
    EXPECT_EQ(win->GetFontSize(), 36);
    previewSize->Revert(t.skin);
    EXPECT_EQ(win->GetFontSize(), 16);
    EXPECT_EQ(CandidateXml(t.skin), before);
}

TEST(FontSettingsTest, ListRunsMergeIntoOneStepColourPicksAndClicksDoNot) {
    OpenSkin t;
    preview::CCandidateWin* win = t.skin.GetCandidateWin();
    const std::string before = CandidateXml(t.skin);
    auto first = MakeSetSkinFontSize(win, 18);
    ASSERT_EQ(first->Apply(t.skin), S_OK);
    auto second = MakeSetSkinFontSize(win, 20);
    ASSERT_EQ(second->Apply(t.skin), S_OK);
    // Consecutive size edits merge into one step, so reverting the merged edit returns to the
    // state before both 18 and 20. An edit of another kind does not merge.
    EXPECT_TRUE(first->MergeWith(*second));
    EXPECT_FALSE(first->MergeWith(*MakeSetChineseFace(win, L"x")));
    first->Revert(t.skin);
    EXPECT_EQ(CandidateXml(t.skin), before);

    auto red = MakeSetCandidateAttributes(win, {{"clrCand", L"255,0,0,255"}}, std::nullopt,
                                          L"修改非焦点候选词", false);
    auto blue = MakeSetCandidateAttributes(win, {{"clrCand", L"0,0,255,255"}}, std::nullopt,
                                           L"修改非焦点候选词", false);
    // Two colour picks with the same label stay separate steps, while preview-size and
    // preview-count edits merge.
    EXPECT_FALSE(red->MergeWith(*blue));
    auto a = MakeSetPreviewFontSize(win, 30);
    EXPECT_TRUE(a->MergeWith(*MakeSetPreviewFontSize(win, 40)));
    auto c = MakeSetPreviewCandidateCount(3);
    EXPECT_TRUE(c->MergeWith(*MakeSetPreviewCandidateCount(7)));
}

TEST(FontSettingsTest, CompositionColourWritesTheHalfWidthColourToo) {
    OpenSkin t;
    preview::CCandidateWin* win = t.skin.GetCandidateWin();
    const std::string before = CandidateXml(t.skin);
    const std::wstring text = OpaqueColorText(RGB(10, 20, 30));
    auto edit = MakeSetCandidateAttributes(win, {{"clrComp", text}, {"clrHalf", text}}, std::nullopt,
                                           L"修改拼音颜色", false);
    ASSERT_EQ(edit->Apply(t.skin), S_OK);
    DWORD comp = 0, half = 0;
    win->GetColor(preview::CandidateColor::Comp, &comp);
    win->GetColor(preview::CandidateColor::Half, &half);
    // RGB(10,20,30) is stored as alpha FF, then 0x1E (30), 0x14 (20) and 0x0A (10), so red sits in
    // bits 16 to 23.
    EXPECT_EQ(comp, 0xFF1E140Au);
    EXPECT_EQ(half, 0xFF1E140Au);
    edit->Revert(t.skin);
    EXPECT_EQ(CandidateXml(t.skin), before);
}

TEST(FontSettingsTest, PreviewCountChangesOnlyThePreview) {
    OpenSkin t;
    const std::string before = CandidateXml(t.skin);
    const auto attributes = SkinAttributes(t.skin);
    ASSERT_EQ(t.skin.PreviewCandidateCount(), 5);
    auto edit = MakeSetPreviewCandidateCount(8);
    ASSERT_EQ(edit->Apply(t.skin), S_OK);
    EXPECT_EQ(t.skin.PreviewCandidateCount(), 8);
    EXPECT_EQ(t.skin.GetCandidateWin()->Data().candidates.size(), 8u);
    EXPECT_EQ(SkinAttributes(t.skin), attributes);
    edit->Revert(t.skin);
    EXPECT_EQ(t.skin.PreviewCandidateCount(), 5);
    EXPECT_EQ(CandidateXml(t.skin), before);
    // A count of 0 is rejected by the edit with E_INVALIDARG, whereas SetPreviewCandidateCount
    // clamps it to 1.
    EXPECT_EQ(MakeSetPreviewCandidateCount(0)->Apply(t.skin), E_INVALIDARG);
}
