// The candidate window model: its attributes read and written as skins hold them, fonts and gaps,
// the upgrade of old skins, the orientation switch, page buttons, tiles, failures and hostile sizes.
#include "preview/candidate_win.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>

#include "preview_support.h"
#include "uifw/button.h"
#include "uifw/element_xml.h"

using namespace preview;
using namespace preview_test;

namespace {

// Looks a child button up by name through the window's own search; callers that dereference the
// result rely on the skin having a button of that name.
uifw::CKXButton* Button(CandidateWindow& w, const wchar_t* name) { return w.win->FindChildButton(name); }

// Reads the button's unseen flag through its out-parameter and turns the Win32 BOOL into a bool,
// so any nonzero value counts as unseen.
bool Unseen(uifw::CKXButton* b) {
    BOOL v = FALSE;
    b->GetUnseen(&v);
    return v != FALSE;
}

}  // namespace

// Skin font sizes outside 12 to 48 are clamped only for display: 60 shows as 48 and 8 as 12, while
// the reported size and the saved attribute text keep the skin's own number.
TEST(CandidateWin, FontSizeOfTheSkinIsKeptWhileTheDisplayFontsStayWithin12To48) {
    struct Case {
        int size;
        LONG shown;
    } cases[] = {{60, 48}, {8, 12}, {20, 20}};
    for (const Case& c : cases) {
        // All three fonts get the same face and size, written as the quoted "face,size,style" text
        // a skin holds.
        const std::string font = "\"Arial," + std::to_string(c.size) + ",0\"";
        CandidateWindow w(CandidateXml("fontCand=" + font + " fontComp=" + font + " fontNum=" + font));
        ASSERT_EQ(w.loaded, S_OK);
        // A negative lfHeight asks for that character height in the Win32 font convention, so size
        // 60 is expected as -48.
        EXPECT_EQ(w.win->GetDisplayFont(CandidateFont::Cand).lfHeight, -c.shown) << c.size;
        EXPECT_EQ(w.win->GetDisplayFont(CandidateFont::Comp).lfHeight, -c.shown) << c.size;
        EXPECT_EQ(w.win->GetFontSize(), c.size);
        const std::wstring saved = L"Arial," + std::to_wstring(c.size) + L",0";
        // The saved text drops the quotes but keeps the unclamped size, so saving after a preview
        // does not write 48 back into the skin.
        EXPECT_EQ(w.Attribute("fontCand"), saved);
        EXPECT_EQ(w.Attribute("fontNum"), saved);
        // The candidates are measured in the display font.
        w.win->SetCandidateData(SampleContent(1));
        FontProbe shown = CandFontProbe(-c.shown);
        // The first record's text height must match the display font measured on the label as
        // drawn, with its number and dot, not the skin's size.
        EXPECT_EQ(w.win->CandidateRecords()[0].text.Height(), shown.Measure(L"1.发现").cy) << c.size;
        // The scale compares the display cell with the skin's.
        const LONG base = std::max(CandFontProbe(-c.size).tm.tmHeight, CompFontProbe(-c.size).tm.tmHeight);
        const LONG cell = std::max(shown.tm.tmHeight, CompFontProbe(-c.shown).tm.tmHeight);
        // The ratio is in thousandths, computed in 64 bits, with the base floored at 6 so it never
        // divides by zero. For size 20 both cells are equal and the scale is 1000; for 60 the cell
        // is the 48 one, so the scale falls below 1000.
        const int scale = static_cast<int>(int64_t{cell} * 1000 / std::max<LONG>(base, 6));
        // A computed scale under 101 is expected to read as 100.
        EXPECT_EQ(w.win->GetFontScale(), scale >= 101 ? scale : 100) << c.size;
    }
}

// Without CandSpace the horizontal gap is 0.7 of the candidate cell height capped at 30, and the
// vertical gap steps with font size: 4 at 16, 5 at 22, 7 at 39, 8 at 48. A skin's 45,45 is capped
// to 30,30; a negative part falls back to the font-derived value, so -1,7 keeps only the 7 and
// 3,-2 at size 14 gives 3,4.
TEST(CandidateWin, GapsComeFromTheSkinOrFromTheFontHeight) {
    struct Case {
        const char* candSpace;  // null: absent
        int size;
        int gapX;  // -1: 0.7 of the candidate cell height
        int gapY;
    } cases[] = {
        {nullptr, 16, -1, 4}, {"45,45", 16, 30, 30}, {nullptr, 22, -1, 5},  // 22 is as near 20 as 24
        {nullptr, 39, -1, 7}, {nullptr, 48, -1, 8},  {"-1,7", 16, -1, 7},  {"3,-2", 14, 3, 4},
    };
    for (const Case& c : cases) {
        const std::string font = "\"Arial," + std::to_string(c.size) + ",0\"";
        std::string attributes = "fontCand=" + font + " fontComp=" + font + " fontNum=" + font;
        // CandSpace is added only for the cases that give it, so the others exercise the fallback.
        if (c.candSpace) attributes += std::string(" CandSpace=\"") + c.candSpace + "\"";
        CandidateWindow w(CandidateXml(attributes));
        w.win->SetCandidateData(SampleContent(2));
        // The cast truncates toward zero: a cell 18 high gives 12, not 12.6.
        const int gapX =
            c.gapX >= 0 ? c.gapX : std::min(30, static_cast<int>(0.7 * CandFontProbe(-c.size).tm.tmHeight));
        EXPECT_EQ(w.win->UsedGaps().x, gapX) << c.size;
        EXPECT_EQ(w.win->UsedGaps().y, c.gapY) << c.size;
        // The horizontal gap separates the candidates.
        const auto& r = w.win->CandidateRecords();
        // Positions are floats; the next text starts at the previous right edge plus the gap,
        // truncated.
        EXPECT_EQ(r[1].text.left, std::trunc(r[0].text.right + gapX)) << c.size;
    }
}

// With empty data both page buttons are hidden yet still counted in the window size; adding one
// candidate shows them again and widens the window past that empty width.
TEST(CandidateWin, WithoutCandidatesThePageButtonsAreUnseenButKeepTheirRoom) {
    const std::string children = ButtonXml("H_BtnLeft", "page_left.png", "size=\"10,12\"") +
                                 ButtonXml("H_BtnRight", "page_right.png", "size=\"10,30\"");
    CandidateWindow w(CandidateXml("marginH=\"0,0,50,0\" compMarginH=\"0,0,0,0\"", children));
    w.win->SetCandidateData(CandidateData{});
    EXPECT_TRUE(Unseen(Button(w, L"H_BtnLeft")));
    EXPECT_TRUE(Unseen(Button(w, L"H_BtnRight")));
    // The candidate block is 50 wide; both buttons at 0,0 plus the right margin make it 60, and the
    // taller one makes the window 30 high.
    EXPECT_EQ(w.Size().cx, 60);
    // The button 30 high decides the height even though it is hidden.
    EXPECT_GE(w.Size().cy, 30);
    w.win->SetCandidateData(SampleContent(1));
    EXPECT_FALSE(Unseen(Button(w, L"H_BtnLeft")));
    EXPECT_GT(w.Size().cx, 60);
}

// Caret 1 lies inside the converted "输入" and -1 is negative; both are moved to the end. Caret 2
// sits at the start of the pinyin, 4 after "fa", and 99 is kept in the data while the caret is
// drawn after all of "fa'xian".
TEST(CandidateWin, CaretPlacement) {
    FontProbe comp = CompFontProbe();
    FontProbe cand = CandFontProbe();
    // The shared ascent is the larger of the two fonts' ascents; it is the baseline both parts
    // align on when the caret stays in the pinyin.
    const LONG ascent = std::max(cand.tm.tmAscent, comp.tm.tmAscent);
    struct Case {
        int caret;
        bool toEnd;            // caret inside the converted part: moved to the end of the composition
        const wchar_t* typed;  // syllables before the caret otherwise
    } cases[] = {
        {1, true, L""}, {-1, true, L""}, {2, false, L""}, {4, false, L"fa"}, {99, false, L"fa'xian"}};
    for (const Case& c : cases) {
        // The composition margin places the line at left 5 and top 3.
        CandidateWindow w(CandidateXml("compMarginH=\"5,3,0,0\""));
        w.win->SetCandidateData(SampleContent(1, c.caret));
        const FloatRect& rc = w.win->ConvertedRect();
        const FloatRect& rp = w.win->PinyinRect();
        const FloatRect& caret = w.win->CaretRect();
        EXPECT_EQ(rc.left, 5) << c.caret;
        // The pinyin starts where the converted text ends, with no gap between them.
        EXPECT_EQ(rp.left, rc.right) << c.caret;
        if (c.toEnd) {
            // 9 is the length of "输入fa'xian": two converted characters and seven typed ones.
            EXPECT_EQ(w.win->Data().caret, 9) << c.caret;
            EXPECT_EQ(caret.left, rp.right) << c.caret;
            EXPECT_EQ(rc.top, 3);  // measured tops, not aligned on the baseline
            EXPECT_EQ(rp.top, 3);
        } else {
            EXPECT_EQ(w.win->Data().caret, c.caret);
            // The caret stands after the width of the typed syllables in the bold composition
            // font; for caret 4 that is the width of "fa".
            EXPECT_EQ(caret.left, rp.left + comp.Measure(c.typed).cx) << c.caret;
            // Each part is pushed down by the difference between the shared ascent and its own, so
            // both baselines fall at 3 plus the shared ascent.
            EXPECT_EQ(rc.top, 3 + ascent - cand.tm.tmAscent);
            EXPECT_EQ(rp.top, 3 + ascent - comp.tm.tmAscent);
        }
        // In every case the caret is one unit wide and starts at the margin top.
        EXPECT_EQ(caret.right - caret.left, 1);
        EXPECT_EQ(caret.top, 3);
    }
}

// An old skin's single BtnSearch and BtnLeft are upgraded into H_ and V_ copies. logoUnseenH and
// logoUnseenV decide which copy is hidden; "TRUE" and "True" both read as hidden, and "no" reads
// as shown.
TEST(CandidateWin, OldSearchAndPageButtonsAreSplitPerOrientation) {
    struct Case {
        const char* flags;
        bool hUnseen, vUnseen;
    } cases[] = {{"logoUnseenH=\"TRUE\"", true, false},
                 {"logoUnseenH=\"no\" logoUnseenV=\"True\"", false, true}};
    for (const Case& c : cases) {
        const std::string children =
            ButtonXml("BtnSearch", "page_left.png", "size=\"10,12\" margin=\"0,3,7,0\"") +
            "<CKXButton name=\"BtnLeft\" size=\"10,12\"><Properties><normalImg2><CKXImage "
            "file=\"\\page_off.png\" "
            "/></normalImg2></Properties></CKXButton>";
        CandidateWindow w(CandidateXml(c.flags, children));
        ASSERT_EQ(w.loaded, S_OK);
        auto* h = Button(w, L"H_BtnSearch");
        auto* v = Button(w, L"V_BtnSearch");
        ASSERT_TRUE(h && v);
        // The old button itself stays in the tree but is hidden.
        EXPECT_TRUE(Unseen(Button(w, L"BtnSearch")));
        EXPECT_EQ(Unseen(h), c.hUnseen);
        EXPECT_EQ(Unseen(v), c.vUnseen);
        // Both copies auto-align with type 2 and an offset taken from the margin "0,3,7,0": the
        // right margin 7 becomes -7 in x, and the top 3 stays 3 in y.
        for (uifw::CKXButton* b : {h, v}) {
            BOOL align = FALSE;
            int type = 0;
            POINT offset{};
            b->GetAutoAlign(&align);
            b->GetAutoAlignType(&type);
            b->GetAutoAlignOffset(&offset);
            EXPECT_TRUE(align);
            EXPECT_EQ(type, 2);
            EXPECT_EQ(offset, (POINT{-7, 3}));
            std::wstring tip;
            b->GetToolText(&tip);
            EXPECT_EQ(tip, L"TOOLTIP_BUTTON_SEARCH");
        }
        // The old page button gives its second picture to the new ones as their disabled look.
        auto* oldLeft = Button(w, L"BtnLeft");
        uifw::CKXImage* second = nullptr;
        // The old button's second picture is cleared there and shows up as the disabled picture of
        // both new page buttons.
        oldLeft->GetNormalImg2(&second);
        EXPECT_EQ(second, nullptr);
        EXPECT_TRUE(Unseen(oldLeft));
        for (const wchar_t* name : {L"H_BtnLeft", L"V_BtnLeft"}) {
            uifw::CKXImage* disabled = nullptr;
            ASSERT_TRUE(Button(w, name)) << name;
            Button(w, name)->GetDisableImg(&disabled);
            ASSERT_TRUE(disabled);
            std::wstring file;
            disabled->GetFile(&file);
            EXPECT_EQ(file, L"\\page_off.png");
        }
        // Split lines are made when the skin has none.
        SIZE line{};
        // A split line is made for each orientation; the vertical one is expected to be 2 units
        // high.
        ASSERT_TRUE(Button(w, L"H_BtnLine"));
        Button(w, L"V_BtnLine")->GetSize(&line);
        EXPECT_EQ(line.cy, 2);
    }
}

// The helper window starts in mode 1, where the H_ buttons show; mode 2 shows the V_ ones and
// hides every H_ one, H_BtnUser included.
TEST(CandidateWin, SwitchingOrientationShowsThatOrientationsButtons) {
    const std::string children =
        ButtonXml("H_BtnCn") + ButtonXml("V_BtnCn") + ButtonXml("H_BtnUser") + ButtonXml("V_BtnUser");
    CandidateWindow w(CandidateXml("", children));
    auto shown = [&](const wchar_t* name) { return Button(w, name)->GetShown(); };
    EXPECT_TRUE(shown(L"H_BtnCn"));
    EXPECT_FALSE(shown(L"V_BtnCn"));
    w.win->SetLayoutMode(2);
    EXPECT_FALSE(shown(L"H_BtnCn"));
    EXPECT_TRUE(shown(L"V_BtnCn"));
    EXPECT_FALSE(shown(L"H_BtnUser"));
    std::vector<uifw::CKXButton*> users;
    // FindChildButtons collects every button of that name, so the count checks there is exactly
    // one V_BtnUser.
    w.win->FindChildButtons(L"V_BtnUser", &users);
    ASSERT_EQ(users.size(), 1u);
    for (auto* b : users) EXPECT_TRUE(b->GetShown());
    // The same mode again is no change: a button shown by hand stays shown.
    Button(w, L"H_BtnCn")->SetShown(TRUE);
    w.win->SetLayoutMode(2);
    EXPECT_TRUE(shown(L"H_BtnCn"));
    EXPECT_EQ(w.win->GetLayoutMode(), 2);
}

// A background colour whose fourth value is 0 is neither saved nor painted; with 255 it is saved
// as given and green pixels appear.
TEST(CandidateWin, CandidateBackgroundIsWrittenAndFilledOnlyWhenItShows) {
    struct Case {
        const char* colour;
        const wchar_t* written;
        bool filled;
    } cases[] = {{"0,200,0,0", L"<absent>", false}, {"0,200,0,255", L"0,200,0,255", true}};
    for (const Case& c : cases) {
        CandidateWindow w(CandidateXml(std::string("clrCandBKNormal=\"") + c.colour + "\""));
        EXPECT_EQ(w.Attribute("clrCandBKNormal"), c.written);
        w.win->SetCandidateData(SampleContent(3));
        auto picture = w.win->RenderToImage(255);
        ASSERT_TRUE(picture);
        int green = 0;
        const SIZE s = SizeOf(*picture);
        for (int y = 0; y < s.cy; ++y) {
            for (int x = 0; x < s.cx; ++x)
                green += PixelAt(*picture, x, y) == testsupport::Rgba(0, 200, 0) ? 1 : 0;
        }
        EXPECT_EQ(green > 0, c.filled) << c.colour;
    }
}

// With tiles on, the CandSpace of 13 is split so each background reaches 6.5 into the gap and
// meets its neighbour. In both layout modes the tiles start 2 below the split band and stop 2
// inside the window edges.
TEST(CandidateWin, TiledBackgroundsMeetHalfwayAndStopTwoPixelsInside) {
    for (int mode : {1, 2}) {
        CandidateWindow w(
            CandidateXml("tiles=\"true\" CandSpace=\"13,5\" marginH=\"4,2,4,4\" marginV=\"4,2,4,4\""));
        w.win->SetLayoutMode(mode);
        w.win->SetCandidateData(SampleContent(3));
        const auto& r = w.win->CandidateRecords();
        const SIZE s = w.Size();
        const float splitBottom = w.win->SplitBand().bottom;
        ASSERT_EQ(r.size(), 3u);
        for (size_t i = 0; i + 1 < r.size(); ++i) {
            if (mode == 1) {
                EXPECT_EQ(r[i].background.right, r[i + 1].background.left);
                // Horizontal tiles reach 13 / 2 = 6.5 past the text's right edge.
                EXPECT_EQ(r[i].background.right, r[i].text.right + 6.5f);
            } else {
                EXPECT_EQ(r[i].background.bottom, r[i + 1].background.top);
            }
        }
        if (mode == 1) {
            EXPECT_EQ(r[0].background.left, 2);  // 4 - 6.5 is outside
            EXPECT_EQ(r[0].background.top, splitBottom + 2);
            // The last tile ends 2 above the bottom and not past 2 inside the right edge.
            EXPECT_EQ(r[2].background.bottom, s.cy - 2);
            EXPECT_LE(r[2].background.right, s.cx - 2);
        } else {
            EXPECT_EQ(r[0].background.left, 2);
            EXPECT_EQ(r[0].background.right, s.cx - 2);
            EXPECT_EQ(r[0].background.top, splitBottom + 2);
            EXPECT_LE(r[2].background.bottom, s.cy - 2);
        }
    }
}

// Each broken or missing candidate.xml makes a reload fail, clears the children already loaded,
// and logs 0x80004005, the value of E_FAIL. The window left behind can still be hosted, laid out
// and rendered.
TEST(CandidateWin, BrokenCandidateXmlFailsWithALogLineAndLeavesAnEmptyWindow) {
    struct Case {
        const char* xml;  // null: no entry
    } cases[] = {
        {nullptr}, {""}, {"not xml <"}, {"<UI version=\"1.0\"><CCandidateWin name=\"Other\" /></UI>"}};
    for (const Case& c : cases) {
        // The window is first loaded from a good skin with one child and no host, so the failure
        // has a child to remove.
        CandidateWindow w(CandidateXml("", ButtonXml("H_BtnLeft")), false);
        ASSERT_EQ(w.loaded, S_OK);
        ASSERT_GT(w.win->GetChildFrameCount(), 0);
        if (c.xml) {
            // The entry is replaced with the broken text, or removed for the missing case.
            w.skin.entries[L"\\candidate.xml"] = c.xml;
        } else {
            w.skin.entries.erase(L"\\candidate.xml");
        }
        // The log double is emptied so the check below sees only this reload.
        LogRecords().clear();
        EXPECT_TRUE(FAILED(w.win->LoadSkin(w.skin.File()))) << (c.xml ? c.xml : "none");
        EXPECT_EQ(w.win->GetChildFrameCount(), 0);
        EXPECT_TRUE(Logged(L"HR=0X80004005")) << (c.xml ? c.xml : "none");
        // The empty window still lays out and renders without children.
        ASSERT_EQ(w.win->CreateHostWindow(nullptr), S_OK);
        w.win->SetCandidateData(SampleContent(2));
        EXPECT_TRUE(w.win->RenderToImage(255));
    }
}

// Fields that fail to parse read as 0. In "5,x,7,8" the fields after the bad one read 0 as well,
// and short lists are padded with zeros.
TEST(CandidateWin, NumbersThatDoNotParseReadAsZero) {
    struct Case {
        const char* attributes;
        const char* name;
        const wchar_t* written;
    } cases[] = {
        {"marginH=\"5,x,7,8\"", "marginH", L"5,0,0,0"},
        {"clrCand=\"10,20\"", "clrCand", L"10,20,0,0"},
        {"CandSpace=\"abc\"", "CandSpace", L"0,0"},
        {"fontCand=\"Tahoma\"", "fontCand", L"Tahoma,0,0"},
        {"fontCand=\"Tahoma\"", "fontComp", L"Arial,0,0"},  // the three share one size
        {"hotSpotV=\"9\"", "hotSpotV", L"9,0"},
        {"interval=\"x\"", "interval", L"0"},
        {"keepCandSpace=\"TRUE\"", "keepCandSpace", L"false"},
    };
    for (const Case& c : cases) {
        CandidateWindow w(CandidateXml(c.attributes), false);
        EXPECT_EQ(w.Attribute(c.name), c.written) << c.attributes;
    }
    // A version packs the major number in the high 16 bits and the minor in the low 16. "2.3"
    // gives 0x00020003 and "7" gives 0x00070000. "x.1" gives 0 in all, and "1.-1" leaves -1 as
    // 0xFFFF in the low half.
    for (auto [version, expected] : {std::pair{"2.3", 0x00020003}, std::pair{"x.1", 0},
                                     std::pair{"7", 0x00070000}, std::pair{"1.-1", 0x0001FFFF}}) {
        CandidateWindow w(CandidateXml("", "", version), false);
        EXPECT_EQ(w.win->GetSkinVersion(), expected) << version;
    }
}

TEST(CandidateWin, GettersOfAbsentValuesSayWhy) {
    CandidateWindow w(CandidateXml("hotSpotH=\"3,4\""), false);
    POINT p{};
    // false selects the horizontal hot spot, which the skin gives as 3,4.
    EXPECT_EQ(w.win->GetHotSpot(false, &p), S_OK);
    EXPECT_EQ(p, (POINT{3, 4}));
    EXPECT_EQ(w.win->GetHotSpot(true, &p), E_ACCESSDENIED);
    EXPECT_EQ(w.win->GetCandidateGap(&p), E_FAIL);
    EXPECT_EQ(w.win->GetPageButtonGap(&p), E_FAIL);
    EXPECT_EQ(w.Attribute("hotSpotV"), L"<absent>");
    EXPECT_EQ(w.Attribute("CandSpace"), L"<absent>");
    // Setting the gap makes it present; it is written as given, negative part included.
    w.win->SetCandidateGap(POINT{-1, 3});
    EXPECT_EQ(w.win->GetCandidateGap(&p), S_OK);
    EXPECT_EQ(w.Attribute("CandSpace"), L"-1,3");
}

// With extreme margins and font sizes, the window stays within the preview side and pixel bounds,
// and the candidate font shows at 48.
TEST(CandidateWin, HostileSizesAreHeldAtTheRenderingBounds) {
    CandidateWindow w(
        CandidateXml("marginH=\"0,0,2000000000,2000000000\" compMarginH=\"-2147483648,2147483647,5,5\" "
                     "fontCand=\"Arial,2147483647,0\" fontComp=\"Arial,-2147483648,0\""));
    w.win->SetCandidateData(SampleContent(3));
    const SIZE s = w.Size();
    EXPECT_LE(s.cx, kMaxPreviewSide);
    EXPECT_LE(s.cy, kMaxPreviewSide);
    EXPECT_LE(int64_t{s.cx} * s.cy, kMaxPreviewPixels);
    EXPECT_EQ(w.win->GetDisplayFont(CandidateFont::Cand).lfHeight, -48);
    // A size set from outside beyond the bounds is refused by rendering.
    w.win->SetSize(kMaxPreviewSide + 1, 10);
    EXPECT_FALSE(w.win->RenderToImage(255));
    // A square 2050 on each side (4,202,500 pixels) is refused as well.
    w.win->SetSize(2050, 2050);
    EXPECT_FALSE(w.win->RenderToImage(128));
}

TEST(CandidateWin, EveryStyleAttributeSurvivesSavingAndLoadingByteForByte) {
    const std::string xml = ReadFixture("candidate_full.xml");
    CandidateWindow first(xml, false);
    ASSERT_EQ(first.loaded, S_OK);
    std::string saved;
    ASSERT_EQ(uifw::SaveElementTreeToString(first.win, &saved), S_OK);

    // Each attribute the skin gives comes back with the same text.
    TiXmlDocument given, written;
    given.Parse(xml.c_str());
    written.Parse(saved.c_str());
    const TiXmlElement* in = given.RootElement()->FirstChildElement("CCandidateWin");
    const TiXmlElement* out = written.RootElement()->FirstChildElement("CCandidateWin");
    ASSERT_TRUE(in && out);
    int compared = 0;
    // Each attribute of the given element is looked up in the written one and compared as exact
    // text.
    for (const TiXmlAttribute* a = in->FirstAttribute(); a; a = a->Next()) {
        const char* back = out->Attribute(a->Name());
        ASSERT_TRUE(back) << a->Name();
        EXPECT_STREQ(back, a->Value()) << a->Name();
        ++compared;
    }
    // At least 28 attributes must be compared, so a thin fixture cannot pass.
    EXPECT_GE(compared, 28);
    // Both background pictures are written as a CKXImage under Properties.
    for (const char* picture : {"bkgroundH", "bkgroundV"}) {
        const TiXmlElement* p = out->FirstChildElement("Properties")->FirstChildElement(picture);
        ASSERT_TRUE(p && p->FirstChildElement("CKXImage")) << picture;
    }

    // Loading what was written writes it again unchanged.
    CandidateWindow second(saved, false);
    ASSERT_EQ(second.loaded, S_OK);
    std::string again;
    ASSERT_EQ(uifw::SaveElementTreeToString(second.win, &again), S_OK);
    // A second save of the reloaded tree must match the first byte for byte.
    EXPECT_EQ(again, saved);
}

// Each orientation has its own page buttons and the content is one: after an orientation switch the
// buttons of the orientation shown follow the content, not what it was when that orientation was last
// laid out.
TEST(CandidateWin, PageButtonsOfTheOrientationSwitchedToFollowTheContent) {
    CandidateWindow w(CandidateXml("", ButtonXml("H_BtnLeft") + ButtonXml("H_BtnRight") +
                                           ButtonXml("V_BtnLeft") + ButtonXml("V_BtnRight")));
    ASSERT_EQ(w.loaded, S_OK);
    for (const bool firstPage : {true, false}) {
        SCOPED_TRACE(firstPage);
        preview::CandidateData data = SampleContent(3);
        // On the first page, canPageUp 0 and isLastPage 0 leave the left buttons disabled and the
        // right ones enabled. The other pass sets both to 1 and flips that.
        data.canPageUp = firstPage ? 0 : 1;
        data.isLastPage = firstPage ? 0 : 1;
        // Content is set while mode 1 shows, then the mode is switched. The V_ buttons were never
        // laid out with this content, so they must take it up on the switch.
        w.win->SetLayoutMode(1);
        w.win->SetCandidateData(data);
        w.win->SetLayoutMode(2);
        auto enabled = [&](const wchar_t* name) {
            BOOL on = FALSE;
            Button(w, name)->GetEnable(&on);
            return on != FALSE;
        };
        for (const wchar_t* name : {L"H_BtnLeft", L"V_BtnLeft"}) EXPECT_EQ(enabled(name), !firstPage) << name;
        for (const wchar_t* name : {L"H_BtnRight", L"V_BtnRight"})
            EXPECT_EQ(enabled(name), firstPage) << name;
    }
}
