// The status bar model: its two attributes, the version, loading with tool tips and the initial look,
// auto-aligned buttons on the rendered picture, the preview picture, failures and hostile sizes.
#include "preview/status_win.h"

#include <gtest/gtest.h>

#include "preview_support.h"
#include "uifw/button.h"
#include "uifw/element_registry.h"
#include "uifw/element_xml.h"
#include "uifw/image.h"

using namespace preview;
using namespace preview_test;
using testsupport::Rgba;

namespace {

// Builds a one-window skin document: rootAttributes go on the UI root (so a case can vary or
// misspell Version), attributes go on the CStatusWin element, and children fill its Children list,
// which is empty unless given.
std::string StatusXml(const std::string& rootAttributes, const std::string& attributes,
                      const std::string& children = "") {
    return "<?xml version=\"1.0\" ?><UI " + rootAttributes + "><CStatusWin name=\"StatusWin\" " + attributes +
           "><Children>" + children + "</Children></CStatusWin></UI>";
}

// A status window loaded from an in-memory skin whose \status.xml entry holds the given XML. owner
// takes the window as soon as it is created, so the window is released with the fixture even if
// loading fails.
struct StatusWindow {
    MemorySkin skin;
    uifw::ElementPtr owner;
    CStatusWin* win = nullptr;
    // Kept rather than asserted so that tests can check a failed load.
    HRESULT loaded = E_FAIL;
    // host false skips CreateHostWindow, for tests that only look at the loaded model.
    explicit StatusWindow(const std::string& xml, bool host = true) {
        skin.entries[L"\\status.xml"] = xml;
        win = new CStatusWin();
        owner.reset(win);
        loaded = win->LoadSkin(skin.File());
        if (host) {
            EXPECT_EQ(win->CreateHostWindow(nullptr), S_OK);
        }
    }
    // Reads one property back through GetProperties; a name that is not in the map gives the
    // marker "<absent>", so an attribute left unwritten can be told apart from one written empty.
    std::wstring Attribute(const char* name) const {
        uifw::PropertyMap map;
        win->GetProperties(map);
        auto it = map.find(name);
        return it == map.end() ? L"<absent>" : it->second.text;
    }
};

}  // namespace

// The version packs the major number in the high word and the minor in the low word: "1.2" gives
// 0x00010002 and "3" gives 0x00030000. A lowercase version attribute or a non-number gives 0.
// htmlRoot is written with one backslash at each end, for example "c\" becomes "\c\", and an empty
// one is not written at all.
TEST(StatusWin, HtmlRootIsKeptBetweenBackslashesAndTheVersionNeedsItsCapital) {
    struct Case {
        const char* root;
        const char* htmlRoot;
        const wchar_t* written;
        int version;
    } cases[] = {
        {"Version=\"1.2\"", "html", L"\\html\\", 0x00010002},
        {"version=\"1.2\"", "", L"<absent>", 0},
        {"Version=\"3\"", "\\a\\b", L"\\a\\b\\", 0x00030000},
        {"Version=\"x\"", "c\\", L"\\c\\", 0},
    };
    for (const Case& c : cases) {
        // Each case loads without a host window, with a fixed 20 by 10 size.
        StatusWindow w(StatusXml(c.root, std::string("size=\"20,10\" htmlRoot=\"") + c.htmlRoot + "\""),
                       false);
        ASSERT_EQ(w.loaded, S_OK);
        EXPECT_EQ(w.Attribute("htmlRoot"), c.written) << c.htmlRoot;
        EXPECT_EQ(w.win->GetStatusVersion(), c.version) << c.root;
        std::wstring root;
        // GetHtmlRoot succeeds exactly when the XML gave a non-empty htmlRoot.
        EXPECT_EQ(SUCCEEDED(w.win->GetHtmlRoot(&root)), *c.htmlRoot != 0);
    }
}

// The status.xml fixture gives the three state buttons their tool-tip keys, and it gives BtnCn
// look set 2, state 0, after loading.
TEST(StatusWin, LoadingGivesToolTipsAndTheChineseButtonItsSecondLook) {
    StatusWindow w(ReadFixture("status.xml"));
    ASSERT_EQ(w.loaded, S_OK);
    int set = 0, state = -1;
    ASSERT_EQ(w.win->GetButtonLook(w.win->FindChildButton(L"BtnCn"), &set, &state), S_OK);
    EXPECT_EQ(set, 2);
    EXPECT_EQ(state, 0);
    for (auto [name, tip] :
         {std::pair{L"BtnCn", L"TOOLTIP_BUTTON_CNOREN"}, std::pair{L"BtnHalf", L"TOOLTIP_BUTTON_HALFORFULL"},
          std::pair{L"BtnSymbol", L"TOOLTIP_BUTTON_SYMBOL"}}) {
        std::wstring text;
        w.win->FindChildButton(name)->GetToolText(&text);
        EXPECT_EQ(text, tip);
    }
    // The preview picture is handed out as a copy.
    auto copy = w.win->GetPreviewImage();
    ASSERT_TRUE(copy);
    EXPECT_EQ(SizeOf(*copy), (SIZE{16, 16}));
    EXPECT_EQ(PixelAt(*copy, 3, 3), Rgba(40, 40, 200));
    // Clearing the preview leaves no picture to hand out.
    w.win->SetPreview(nullptr);
    EXPECT_FALSE(w.win->GetPreviewImage());
    // The generic loader knows the type.
    EXPECT_TRUE(uifw::CCreateCollector::Instance().IsRegistered("CStatusWin"));
}

TEST(StatusWin, AutoAlignedButtonsAreDrawnWhereTheirAnchorsPutThem) {
    StatusWindow w(ReadFixture("status.xml"));
    // Opacity 255; the fixture's bar is 120 by 30.
    auto picture = w.win->RenderToImage(255);
    ASSERT_TRUE(picture);
    KeepForEye(*picture, "status");
    ASSERT_EQ(SizeOf(*picture), (SIZE{120, 30}));
    // Type 7: left, middle; type 3: right, middle; each moved by its offset. BtnCn shows set 2 (red).
    struct Expect {
        RECT box;
        DWORD colour;
    } buttons[] = {{RECT{0 + 5, 15 - 8 + 1, 5 + 16, 15 - 8 + 1 + 16}, Rgba(200, 40, 40)},
                   {RECT{120 - 16 - 4, 15 - 8 - 2, 120 - 4, 15 - 8 - 2 + 16}, Rgba(40, 40, 200)},
                   {RECT{40, 7, 56, 23}, Rgba(30, 160, 60)}};
    // Every pixel is checked. Inside a button's box it must show that button's colour. The 3 by 3
    // squares at each corner must be 0, fully transparent. Every other pixel must be the bar's
    // background colour. Box arithmetic for the 16 by 16 buttons on a bar 30 high: the middle sits
    // at y 15 and half a button is 8, so BtnCn is at (5, 15 - 8 + 1) = (5, 8), and BtnHalf is at
    // (120 - 16 - 4, 15 - 8 - 2) = (100, 5).
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 120; ++x) {
            const DWORD c = PixelAt(*picture, x, y);
            const Expect* in = nullptr;
            for (const Expect& e : buttons) {
                if (x >= e.box.left && x < e.box.right && y >= e.box.top && y < e.box.bottom) in = &e;
            }
            const bool corner = (x < 3 || x >= 117) && (y < 3 || y >= 27);
            const DWORD expected = in ? in->colour : corner ? 0u : Rgba(236, 240, 250);
            ASSERT_EQ(c, expected) << x << "," << y;
        }
    }
    // Translucent rendering and drawing into a context.
    auto dimmed = w.win->RenderToImage(128);
    ASSERT_TRUE(dimmed);
    EXPECT_EQ(PixelAt(*dimmed, 10, 15) >> 24, 128u);
    // Drawn at (10, 10), BtnCn's top-left corner (5, 8) lands at (15, 18).
    uifw::CWin32PaintContext target(130, 40);
    ASSERT_EQ(w.win->DrawTo(&target, RECT{10, 10, 130, 40}, 255), S_OK);
    DWORD c = 0;
    target.ReadPixel(10 + 5, 10 + 8, &c);
    EXPECT_EQ(c, Rgba(200, 40, 40));
}

// The four inputs are: no status.xml entry at all, an empty one, a truncated root, and a root
// whose window element is not the expected status window. Each window first loads the fixture so
// that it has children. The failed reload must then leave it with none and log the E_FAIL HRESULT.
// The log is cleared just before, so only this load's lines are matched.
TEST(StatusWin, BrokenStatusXmlFailsWithALogLineAndLeavesAnEmptyWindow) {
    for (const char* xml : {static_cast<const char*>(nullptr), "", "<UI",
                            "<UI Version=\"1.0\"><CStatusWin name=\"Bar\"/></UI>"}) {
        StatusWindow w(ReadFixture("status.xml"), false);
        ASSERT_GT(w.win->GetChildFrameCount(), 0);
        if (xml) {
            w.skin.entries[L"\\status.xml"] = xml;
        } else {
            w.skin.entries.erase(L"\\status.xml");
        }
        LogRecords().clear();
        EXPECT_TRUE(FAILED(w.win->LoadSkin(w.skin.File()))) << (xml ? xml : "none");
        EXPECT_EQ(w.win->GetChildFrameCount(), 0);
        EXPECT_TRUE(Logged(L"HR=0X80004005"));
    }
}

// A round trip: the first save keeps htmlRoot and a preview element, and loading that text and
// saving again must give the identical string.
TEST(StatusWin, AttributesSurviveSavingAndLoading) {
    StatusWindow first(ReadFixture("status.xml"), false);
    std::string saved;
    ASSERT_EQ(uifw::SaveElementTreeToString(first.win, &saved), S_OK);
    EXPECT_NE(saved.find("htmlRoot=\"\\html\\\""), std::string::npos);
    EXPECT_NE(saved.find("<preview>"), std::string::npos);
    // The file keeps "Version" in the skin; the element tree's writer puts its own root.
    StatusWindow second(saved, false);
    ASSERT_EQ(second.loaded, S_OK);
    std::string again;
    ASSERT_EQ(uifw::SaveElementTreeToString(second.win, &again), S_OK);
    EXPECT_EQ(again, saved);
}

// A declared size of 100000 by 100000 still loads, but nothing is rendered at either opacity, and
// the host window's width stays within kMaxPreviewSide.
TEST(StatusWin, HostileSizesAreNotRendered) {
    StatusWindow w(StatusXml("Version=\"1.0\"", "size=\"100000,100000\""));
    ASSERT_EQ(w.loaded, S_OK);
    EXPECT_FALSE(w.win->RenderToImage(255));
    EXPECT_FALSE(w.win->RenderToImage(7));
    RECT real{};
    GetWindowRect(w.win->GetWindowHandle(), &real);
    EXPECT_LE(real.right - real.left, kMaxPreviewSide);
}
