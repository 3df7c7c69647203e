// Window and button frames: their own attributes survive a load and save, child buttons are found by
// name, and frames find the real window through the window frame above them.
#include <gtest/gtest.h>

#include "uifw/button.h"
#include "uifw/element_xml.h"
#include "uifw/image.h"
#include "uifw/window.h"

using namespace uifw;

namespace {

// Loads the first child of the root <UI> element and takes ownership of it; LoadElementTree's
// result is not checked, so a failed load leaves a null pointer.
ElementPtr Load(const std::string& xml) {
    TiXmlDocument doc;
    EXPECT_EQ(ParseElementXml(xml, &doc), S_OK);
    CKXElement* out = nullptr;
    LoadElementTree(doc.RootElement()->FirstChildElement(), &out, nullptr, nullptr);
    return ElementPtr(out);
}

}  // namespace

TEST(WindowAndButton, OwnAttributesAndPicturesRoundTrip) {
    ElementPtr root = Load(
        "<UI><CKXWindow name=\"status\" ownerDraw=\"false\" minSize=\"10,10\"><Children>"
        "<CKXButton name=\"Mode\" normalColor=\"1,2,3,4\"><Properties><normalImg>"
        "<CKXImage file=\"\\mode.png\"/></normalImg></Properties></CKXButton>"
        "</Children></CKXWindow></UI>");
    auto* window = dynamic_cast<CKXWindow*>(root.get());
    ASSERT_NE(window, nullptr);
    std::string first;
    ASSERT_EQ(SaveElementTreeToString(window, &first), S_OK);
    for (const char* kept : {"ownerDraw=\"false\"", "minSize=\"10,10\"", "normalColor=\"1,2,3,4\"",
                             "<normalImg>", "file=\"\\mode.png\""}) {
        EXPECT_NE(first.find(kept), std::string::npos) << kept;
    }
    ElementPtr again = Load(first);
    std::string second;
    SaveElementTreeToString(again.get(), &second);
    // Saving, loading the saved text and saving again must give the same text, so nothing is lost
    // or added on a load.
    EXPECT_EQ(second, first);
}

TEST(WindowAndButton, ChildButtonsAreFoundByNameIgnoringCase) {
    ElementPtr holder(new CKXWindow());
    auto* window = static_cast<CKXWindow*>(holder.get());
    auto* frame = new CKXFrame();
    frame->SetName(L"mode");
    // Creating with the window as parent makes the frame one of its children.
    ASSERT_EQ(frame->Create(window), S_OK);
    auto* button = new CKXButton();
    button->SetName(L"Skin");
    ASSERT_EQ(button->Create(window), S_OK);
    // The lookup ignores letter case, and "mode" below shows it returns only children that are
    // buttons.
    EXPECT_EQ(window->FindChildButton(L"SKIN"), button);
    EXPECT_EQ(window->FindChildButton(L"mode"), nullptr);  // a frame, not a button
    std::vector<CKXButton*> all;
    window->FindChildButtons(L"skin", &all);
    EXPECT_EQ(all, (std::vector<CKXButton*>{button}));
}

TEST(WindowAndButton, FramesAskTheWindowAboveThemForTheHandle) {
    ElementPtr holder(new CKXWindow());
    auto* window = static_cast<CKXWindow*>(holder.get());
    auto* inner = new CKXFrame();
    ASSERT_EQ(inner->Create(window), S_OK);
    auto* leaf = new CKXFrame();
    ASSERT_EQ(leaf->Create(inner), S_OK);
    HWND h = nullptr;
    // No window above has a handle yet, so the search along the parents fails.
    EXPECT_EQ(leaf->GetHostWindow(&h), E_FAIL);
    // The handle is only compared, never used as a real window.
    const HWND fake = reinterpret_cast<HWND>(static_cast<intptr_t>(0x4000));
    window->SetHostWindow(fake);
    ASSERT_EQ(leaf->GetHostWindow(&h), S_OK);
    EXPECT_EQ(h, fake);
    ElementPtr lone(new CKXFrame());
    // A frame with no window frame above it has nowhere to ask.
    EXPECT_EQ(static_cast<CKXFrame*>(lone.get())->GetHostWindow(&h), E_FAIL);
}
