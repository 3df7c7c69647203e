// CKXButton: the state machine driven by framework messages, what each state paints, animated
// transitions on the test clock, colour fallbacks, alpha hit testing, attributes and the window's
// operations on child buttons.
#include "uifw/button.h"

#include <gtest/gtest.h>

#include "recording_frame.h"
#include "support/fake_resources.h"
#include "support/pixels.h"
#include "support/test_clock.h"
#include "uifw/element_xml.h"
#include "uifw/message_route.h"
#include "uifw/win32_aimage.h"
#include "uifw/win32_paint_context.h"
#include "uifw/window.h"

using namespace uifw;
using namespace testsupport;
using namespace uifw_test;

namespace {

constexpr DWORD kNormal = Rgba(10, 10, 10);
constexpr DWORD kOver = Rgba(20, 20, 20);
constexpr DWORD kDown = Rgba(30, 30, 30);

struct Bar {
    FakeResources res;
    ElementPtr holder{new CKXWindow()};
    CKXWindow* window = static_cast<CKXWindow*>(holder.get());
    CKXButton* button = nullptr;

    Bar() {
        for (auto [name, colour] :
             {std::pair{L"\\n.png", kNormal}, {L"\\o.png", kOver}, {L"\\d.png", kDown}}) {
            const DWORD c = colour;
            res.entries[name] = PngOf(MakeBitmap(4, 4, [c](int, int) { return c; }));
        }
        // Left half transparent.
        res.entries[L"\\half.png"] = PngOf(MakeBitmap(4, 4, [](int x, int) { return x < 2 ? 0u : kNormal; }));
        res.entries[L"\\anim.png"] =
            testsupport::ReadFileBytes(std::string(ZUNO_FIXTURE_DIR) + "/imaging/anim_palette.png");
        window->SetResourceFile(res.File());
        window->Create(nullptr);
        window->SetRect(RECT{0, 0, 20, 10});
        window->SetWindowRect(RECT{0, 0, 20, 10});
        button = window->CreateChildButton(L"Btn");
        button->SetRect(RECT{4, 2, 8, 6});
    }
    CKXImage* Picture(const wchar_t* file) {
        pictures.push_back(zuno::MakeRef<CKXImage>());
        pictures.back()->SetResourceFile(res.File());
        pictures.back()->SetFile(file);
        return pictures.back().Get();
    }
    void Send(int id, std::initializer_list<intptr_t> params = {}) {
        SendFrameMessage(button, id, params, KXROUTE_ALL);
    }
    // Runs both paint passes of the button into a bitmap of the window.
    void PaintInto(CWin32PaintContext& ctx) {
        CKXPaintView view{nullptr, &ctx, button->GetWindowRectValue()};
        SendFrameMessage(button, KXM_PREPAINT, {reinterpret_cast<intptr_t>(&view)}, KXROUTE_SELF);
        SendFrameMessage(button, KXM_PAINT, {reinterpret_cast<intptr_t>(&view)}, KXROUTE_SELF);
    }
    // Paints into a fresh bitmap of the window and returns a pixel of the button (from its top-left).
    DWORD Paint(int x = 0, int y = 0) {
        CWin32PaintContext ctx(20, 10);
        PaintInto(ctx);
        DWORD c = 0;
        ctx.ReadPixel(4 + x, 2 + y, &c);
        return c;
    }
    std::vector<zuno::RefPtr<CKXImage>> pictures;
};

void Pump(TestClock& clock, DWORD ms) {
    for (DWORD t = 0; t < ms; t += kClockPeriodMs) {
        clock.Advance(kClockPeriodMs);
        win32::RunMessageLoopUntilIdle();
    }
}

}  // namespace

TEST(Button, EnteringShowsOverAndLeavingReturnsToNormal) {
    Bar b;
    b.button->SetNormalImg(b.Picture(L"\\n.png"));
    b.button->SetOverImg(b.Picture(L"\\o.png"));
    EXPECT_EQ(b.Paint(), kNormal);
    b.Send(KXM_MOUSEENTER, {5, 3});
    EXPECT_EQ(b.button->GetState(), KXBTN_OVER);
    EXPECT_EQ(b.Paint(), kOver);
    b.Send(KXM_LBUTTONDOWN);
    EXPECT_EQ(b.button->GetState(), KXBTN_DOWN);
    EXPECT_EQ(b.Paint(), kNormal);  // no down picture: the normal one
    b.Send(KXM_LBUTTONUP);
    EXPECT_EQ(b.button->GetState(), KXBTN_OVER);
    b.Send(KXM_MOUSELEAVE);
    EXPECT_EQ(b.button->GetState(), KXBTN_NORMAL);  // no mouse-out picture
    EXPECT_EQ(b.Paint(), kNormal);
    b.Send(KXM_LBUTTONUP);
    EXPECT_EQ(b.button->GetState(), KXBTN_NORMAL);  // released outside
}

TEST(Button, AnimatedMouseInEndsInTheLoopingOverPicture) {
    TestClock clock;
    Bar b;
    CKXImage* mouseIn = b.Picture(L"\\anim.png");
    CKXImage* over = b.Picture(L"\\anim.png");
    b.button->SetNormalImg(b.Picture(L"\\n.png"));
    b.button->SetMouseInImg(mouseIn);
    b.button->SetOverImg(over);
    b.Send(KXM_MOUSEENTER, {5, 3});
    EXPECT_EQ(b.button->GetState(), KXBTN_MOUSEIN);
    b.Paint();
    auto* in = static_cast<CWin32AImage*>(mouseIn->GetPicture());
    EXPECT_TRUE(in->IsPlaying());
    EXPECT_FALSE(in->IsLooping());
    // Three frames of 50 ms played once: the stop moves the button to its resting state.
    Pump(clock, 300);
    EXPECT_EQ(b.button->GetState(), KXBTN_OVER);
    b.Paint();
    auto* loop = static_cast<CWin32AImage*>(over->GetPicture());
    EXPECT_TRUE(loop->IsLooping());
    EXPECT_TRUE(loop->IsPlaying());
    Pump(clock, 300);
    EXPECT_EQ(b.button->GetState(), KXBTN_OVER);  // looping never stops by itself
    EXPECT_TRUE(loop->IsPlaying());
    // Leaving rewinds the animations at the next paint.
    b.Send(KXM_MOUSELEAVE);
    b.Paint();
    EXPECT_FALSE(loop->IsPlaying());
    EXPECT_EQ(loop->FrameIndex(), 0u);
}

TEST(Button, EnableChangesFollowTheMouseAndThePressedFlag) {
    Bar b;
    b.button->SetNormalImg(b.Picture(L"\\n.png"));
    b.button->SetDownImg(b.Picture(L"\\d.png"));
    b.Send(KXM_MOUSEENTER, {5, 3});
    b.Send(KXM_LBUTTONDOWN);
    b.button->SetEnable(FALSE);
    EXPECT_EQ(b.button->GetState(), KXBTN_DISABLED);
    EXPECT_EQ(b.Paint(), kNormal);  // no disable picture: the normal one
    b.button->SetEnable(TRUE);
    EXPECT_EQ(b.button->GetState(), KXBTN_DOWN);  // still over it, and it was pressed
    EXPECT_EQ(b.Paint(), kDown);
    b.Send(KXM_MOUSELEAVE);
    b.button->SetEnable(FALSE);
    b.button->SetEnable(TRUE);
    EXPECT_EQ(b.button->GetState(), KXBTN_NORMAL);
}

TEST(Button, PictureSetsAndColourFallbacks) {
    Bar b;
    b.button->SetNormalImg(b.Picture(L"\\n.png"));
    b.button->SetNormalImg2(b.Picture(L"\\o.png"));
    b.button->SetNormalColor(Rgba(1, 2, 3, 255));
    b.button->SetOverColor(Rgba(4, 5, 6, 255));
    b.button->SetDisableColor(Rgba(7, 8, 9, 255));
    b.button->SetImageSet(2);
    EXPECT_EQ(b.Paint(), kOver);
    // Set 3 has no pictures: every state falls back to its colour.
    b.button->SetImageSet(3);
    EXPECT_EQ(b.Paint(), Rgba(1, 2, 3));
    b.Send(KXM_MOUSEENTER, {5, 3});
    EXPECT_EQ(b.button->GetState(), KXBTN_NORMAL);  // nothing to show on entering
    b.button->SetState(KXBTN_OVER);
    EXPECT_EQ(b.Paint(), Rgba(4, 5, 6));
    b.button->SetState(KXBTN_MOUSEIN);
    EXPECT_EQ(b.Paint(), Rgba(7, 8, 9));
    // Any other set selects no pictures; an unknown state paints nothing.
    b.button->SetImageSet(7);
    b.button->SetState(9);
    EXPECT_EQ(b.Paint(), 0u);
    // The default colours come from the system colours, whose opacity byte is 0.
    CKXButton plain;
    DWORD c = 0;
    plain.GetNormalColor(&c);
    EXPECT_EQ(c, 0x00F0F0F0u);
    plain.GetOverColor(&c);
    EXPECT_EQ(c, 0x00FFFFFFu);
}

TEST(Button, SystemColourFallbackIsAddedToWhatLiesBeneath) {
    // A button without pictures fills with the system colours, whose opacity byte is 0. The fill replaces
    // the window's own pixels by those bytes; drawing the window's bitmap onto a panel with per-pixel
    // blending then adds the colour to the panel's, saturating at 255.
    constexpr DWORD kWindow = Rgba(0, 0, 200);
    struct Case {
        int state;
        DWORD panel;
        DWORD inWindow;  // the button's pixel in the window's bitmap
        DWORD shown;     // the same pixel on the panel
    };
    const Case cases[] = {
        {KXBTN_NORMAL, Rgba(8, 15, 16), Rgba(240, 240, 240, 0), Rgba(248, 255, 255)},
        {KXBTN_NORMAL, Rgba(0, 0, 0), Rgba(240, 240, 240, 0), Rgba(240, 240, 240)},
        {KXBTN_DOWN, Rgba(3, 2, 1), Rgba(240, 240, 240, 0), Rgba(243, 242, 241)},
        {KXBTN_OVER, Rgba(8, 15, 16), Rgba(255, 255, 255, 0), Rgba(255, 255, 255)},
        {KXBTN_DISABLED, Rgba(100, 10, 0), Rgba(240, 240, 240, 0), Rgba(255, 250, 240)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Bar b;
        b.button->SetState(c.state);
        CWin32PaintContext window(20, 10);
        window.FillColorRect(0, 0, 20, 10, kWindow, 255);
        b.PaintInto(window);
        DWORD pixel = 0;
        window.ReadPixel(5, 3, &pixel);
        EXPECT_EQ(pixel, c.inWindow);
        CWin32PaintContext panel(20, 10);
        panel.FillColorRect(0, 0, 20, 10, c.panel, 255);
        ASSERT_EQ(panel.DrawContext(RECT{0, 0, 20, 10}, &window, RECT{0, 0, 20, 10}, 255), S_OK);
        panel.ReadPixel(5, 3, &pixel);
        EXPECT_EQ(pixel, c.shown);
        panel.ReadPixel(0, 0, &pixel);  // beside the button the window's own colour covers the panel
        EXPECT_EQ(pixel, kWindow);
    }
}

TEST(Button, BackgroundPicturesFirstPassOnlyForRestingStates) {
    Bar b;
    // Every picture of the set leaves its left half transparent, so the first pass shows through.
    for (auto set : {&CKXButton::SetNormalImg, &CKXButton::SetOverImg, &CKXButton::SetMouseInImg}) {
        (b.button->*set)(b.Picture(L"\\half.png"));
    }
    b.button->SetNormalBkg(b.Picture(L"\\d.png"));
    b.button->SetOverBkg(b.Picture(L"\\o.png"));
    EXPECT_EQ(b.Paint(0, 0), kDown);
    EXPECT_EQ(b.Paint(3, 0), kNormal);
    b.button->SetState(KXBTN_OVER);
    EXPECT_EQ(b.Paint(0, 0), kOver);
    b.button->SetState(KXBTN_DOWN);  // no down background
    EXPECT_EQ(b.Paint(0, 0), 0u);
    b.button->SetState(KXBTN_MOUSEIN);  // transitions have none
    EXPECT_EQ(b.Paint(0, 0), 0u);
    EXPECT_EQ(b.Paint(3, 0), kNormal);
}

TEST(Button, TransparentPixelsAreNotHitUnlessAlphaHitTestIsOff) {
    Bar b;
    b.button->SetNormalImg(b.Picture(L"\\half.png"));
    // Before the first paint there is no surface to test.
    EXPECT_FALSE(b.button->HitTest(7, 3));
    b.Paint();
    ASSERT_TRUE(b.button->HasHitTestSurface());
    // The button stands at 4,2: local 1,1 tests columns 0..1 (transparent), local 3,1 columns 2..3.
    EXPECT_FALSE(b.button->HitTest(5, 3));
    EXPECT_TRUE(b.button->HitTest(7, 3));
    EXPECT_TRUE(b.button->HitTest(6, 3));   // columns 1..2: one visible pixel is enough
    EXPECT_FALSE(b.button->HitTest(8, 3));  // outside
    b.button->SetAlphaHitTest(FALSE);
    EXPECT_TRUE(b.button->HitTest(5, 3));
}

TEST(Button, ClickStateLockAndRepaintRequests) {
    Bar b;
    std::vector<intptr_t> values;
    b.button->AddFrameEventObserver(KXEVENT_CLICKED, FrameEventObserver([&](int, CKXFrame*, intptr_t p) {
                                        auto* v = reinterpret_cast<const intptr_t*>(p);
                                        values = {v[0], v[1]};
                                    }));
    tagKXMsgArg arg = MakeMsgArg(KXM_CLICK, {11, 22});
    BOOL handled = FALSE;
    intptr_t result = 0;
    SendFrameMessage(b.button, &arg, &handled, &result, KXROUTE_SELF);
    EXPECT_TRUE(handled);
    EXPECT_EQ(values, (std::vector<intptr_t>{11, 22}));
    b.button->LockState(true);
    EXPECT_EQ(b.button->SetState(KXBTN_DOWN), E_FAIL);
    b.Send(KXM_LBUTTONDOWN);
    EXPECT_EQ(b.button->GetState(), KXBTN_NORMAL);
    b.button->LockState(false);
    std::wstring text;
    EXPECT_EQ(b.button->GetClickEvent(&text), E_FAIL);

    // Which setters ask the parent for a repaint.
    ElementPtr holder(new RecordingFrame());
    auto* parent = static_cast<RecordingFrame*>(holder.get());
    auto* button = new CKXButton();
    button->Create(parent);
    struct Case {
        HRESULT (CKXButton::*set)(CKXImage*);
        bool repaints;
    } cases[] = {{&CKXButton::SetNormalBkg, true},  {&CKXButton::SetOverBkg, false},
                 {&CKXButton::SetOverImg, true},    {&CKXButton::SetDisableImg, false},
                 {&CKXButton::SetMouseInImg, true}, {&CKXButton::SetOverImg2, false},
                 {&CKXButton::SetDownImg3, true},   {&CKXButton::SetMouseOutImg3, false}};
    for (const Case& c : cases) {
        const int before = parent->invalidations;
        (button->*c.set)(b.Picture(L"\\n.png"));
        EXPECT_EQ(parent->invalidations - before, c.repaints ? 1 : 0);
    }
}

TEST(Button, WindowOperationsOnChildButtons) {
    Bar b;
    CKXButton stranger;
    EXPECT_EQ(b.window->IsChildButton(b.button), 1);
    EXPECT_EQ(b.window->IsChildButton(&stranger), 0);
    int set = 0, state = 0;
    EXPECT_EQ(b.window->GetButtonLook(&stranger, &set, &state), E_INVALIDARG);
    EXPECT_EQ(b.window->SetButtonState(&stranger, 2), 0);
    EXPECT_EQ(b.window->SetButtonLook(b.button, 2, KXBTN_DOWN), 1);
    ASSERT_EQ(b.window->GetButtonLook(b.button, &set, &state), S_OK);
    EXPECT_EQ(set, 2);
    EXPECT_EQ(state, KXBTN_DOWN);
    EXPECT_EQ(b.window->SetButtonState(b.button, KXBTN_OVER), 1);
    EXPECT_EQ(b.button->GetState(), KXBTN_OVER);
    EXPECT_EQ(b.button->ResourceFile(), b.res.File());
    CKXButton* second = b.window->CreateChildButton(L"Other");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(b.window->FindChildButton(L"other"), second);
    EXPECT_EQ(b.window->DeleteChildButton(second), 1);
    EXPECT_EQ(b.window->FindChildButton(L"other"), nullptr);
    EXPECT_EQ(b.window->DeleteChildButton(&stranger), 0);
}

TEST(Button, XmlRoundTripWithAllThreePictureSets) {
    FakeResources res;
    res.entries[L"\\p.png"] = PngOf(MakeBitmap(2, 2, [](int, int) { return kNormal; }));
    std::string pictures;
    for (const char* kind : {"down", "over", "normal", "disable", "mouseIn", "mouseOut"}) {
        for (const char* suffix : {"", "2", "3"}) {
            const std::string name = std::string(kind) + "Img" + suffix;
            pictures += "<" + name + "><CKXImage file=\"\\p.png\" drawStyle=\"1\" /></" + name + ">";
        }
    }
    for (const char* bkg : {"normalBkg", "overBkg", "downBkg"}) {
        pictures += std::string("<") + bkg + "><CKXImage file=\"\\p.png\" /></" + bkg + ">";
    }
    const std::string xml =
        "<UI><CKXWindow name=\"bar\"><Children><CKXButton name=\"b\" clickEvent=\"go\" "
        "overColor=\"1,2,3,4\"><Properties>" +
        pictures + "</Properties></CKXButton></Children></CKXWindow></UI>";
    auto saveOf = [&](const std::string& text) {
        TiXmlDocument doc;
        EXPECT_EQ(ParseElementXml(text, &doc), S_OK);
        CKXElement* e = nullptr;
        LoadElementTree(doc.RootElement()->FirstChildElement(), &e, nullptr, res.File());
        ElementPtr holder(e);
        std::string out;
        SaveElementTreeToString(e, &out);
        return out;
    };
    const std::string first = saveOf(xml);
    EXPECT_EQ(saveOf(first), first);
    for (const char* expected : {"<mouseOutImg3>", "<downImg2>", "<overBkg>", "clickEvent=\"go\"",
                                 "overColor=\"1,2,3,4\"", "normalColor=\"240,240,240,0\""}) {
        EXPECT_NE(first.find(expected), std::string::npos) << expected;
    }
}
