// A framework window end to end: the real window's messages become framework requests, the mouse is
// tracked across frames, presses and capture, the paint cycle and the print message draw the tree,
// size changes reach the root and its shape, and the window's tooltip control is driven.
#include "uifw/msg_dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/tooltip_control.h"
#include "recording_frame.h"
#include "support/fake_resources.h"
#include "support/pixels.h"
#include "uifw/button.h"
#include "uifw/image.h"
#include "uifw/win32_paint_context.h"
#include "uifw/window.h"

using namespace uifw;
using namespace testsupport;
using namespace uifw_test;

namespace {

constexpr DWORD kBack = Rgba(0, 0, 200);
constexpr DWORD kRed = Rgba(200, 0, 0);
constexpr DWORD kGreen = Rgba(0, 200, 0);

// A framework window as the previews make them: the frame tree's root and the window in one object.
class Host : public CKXWindow, public CMsgDispatcher {
public:
    using CKXWindow::Create;
    using CMsgReceiver::Create;
};

// A button that records the framework messages reaching its own handler.
class LoggingButton : public CKXButton {
public:
    LoggingButton(std::vector<std::string>* log, const std::wstring& name) : log_(log) { SetName(name); }
    HRESULT OnMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                      bool& continueFlag) override {
        if (SameElement(source, this) && arg->id != KXM_SETCURSOR) {
            log_->push_back(std::string(Name().begin(), Name().end()) + ":" + std::to_string(arg->id));
        }
        return CKXButton::OnMessage(source, arg, handled, result, continueFlag);
    }

private:
    std::vector<std::string>* log_;
};

struct Scene {
    FakeResources res;
    Host* host = new Host();
    ElementPtr owner{host};
    std::vector<std::string> log;
    LoggingButton* a = nullptr;
    LoggingButton* b = nullptr;
    std::vector<zuno::RefPtr<CKXImage>> pictures;

    // A 60 x 30 window at 100,50 on the screen with two 10 x 10 buttons side by side at 10,10 and 20,10.
    // The background's first column is transparent.
    explicit Scene(bool ownerDraw = true, DWORD exStyle = 0) {
        res.entries[L"\\bg.png"] = PngOf(MakeBitmap(60, 30, [](int x, int) { return x == 0 ? 0u : kBack; }));
        res.entries[L"\\r.png"] = PngOf(MakeBitmap(10, 10, [](int, int) { return kRed; }));
        res.entries[L"\\g.png"] = PngOf(MakeBitmap(10, 10, [](int, int) { return kGreen; }));
        host->SetResourceFile(res.File());
        EXPECT_EQ(host->Create(static_cast<CKXElement*>(nullptr)), S_OK);
        EXPECT_EQ(host->Create(L"preview", WS_POPUP, exStyle, 0, 0, 1, 1, nullptr, nullptr), S_OK);
        host->SetMsgSrc(host);
        host->SetHostWindow(host->GetWindowHandle());
        host->SetOwnerDraw(ownerDraw ? TRUE : FALSE);
        host->SetBkground(Picture(L"\\bg.png"));
        host->SetRect(RECT{100, 50, 160, 80});
        a = AddButton(L"a", RECT{10, 10, 20, 20}, L"\\r.png");
        b = AddButton(L"b", RECT{20, 10, 30, 20}, L"\\g.png");
        // Shown and painted once: buttons are hit on the pixels they painted.
        ShowWindow(Hwnd(), SW_SHOWNA);
        win32::RunMessageLoopUntilIdle();
        log.clear();
    }
    CKXImage* Picture(const wchar_t* file) {
        pictures.push_back(zuno::MakeRef<CKXImage>());
        pictures.back()->SetResourceFile(res.File());
        pictures.back()->SetFile(file);
        return pictures.back().Get();
    }
    LoggingButton* AddButton(const wchar_t* name, const RECT& rect, const wchar_t* picture) {
        auto* button = new LoggingButton(&log, name);
        button->SetResourceFile(res.File());
        EXPECT_EQ(button->Create(host), S_OK);
        button->SetRect(rect);
        button->SetNormalImg(Picture(picture));
        return button;
    }
    HWND Hwnd() const { return host->GetWindowHandle(); }
    // A mouse message at a client point, with the pointer there as the system would have it.
    LRESULT Mouse(UINT message, int x, int y, WPARAM keys = 0) {
        SetCursorPos(100 + x, 50 + y);
        return SendMessageW(Hwnd(), message, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
    // The window surface's colour at a client point, opacity included.
    DWORD SurfacePixel(int x, int y) const {
        HBITMAP surface = win32::GetWindowSurface(Hwnd());
        BITMAP view;
        GetObjectW(surface, sizeof(view), &view);
        const auto* row = static_cast<const BYTE*>(view.bmBits) + static_cast<size_t>(y) * view.bmWidthBytes;
        const BYTE* p = row + 4 * x;
        return Rgba(p[2], p[1], p[0], p[3]);
    }
};

}  // namespace

TEST(MsgDispatcher, MovingBetweenSiblingButtonsLeavesTheFirstBeforeEnteringTheSecond) {
    Scene s;
    s.Mouse(WM_MOUSEMOVE, 12, 12);
    EXPECT_EQ(s.log, (std::vector<std::string>{"a:102", "a:101"}));
    EXPECT_EQ(s.host->GetHoverFrame(), s.a);
    EXPECT_TRUE(s.a->IsHovered());
    s.log.clear();
    s.Mouse(WM_MOUSEMOVE, 22, 12);
    EXPECT_EQ(s.log, (std::vector<std::string>{"a:103", "b:102", "b:101"}));
    EXPECT_FALSE(s.a->IsHovered());
    EXPECT_TRUE(s.b->IsHovered());

    // The first move asked for leave tracking; the pointer leaving the window ends the hover.
    TRACKMOUSEEVENT query;
    query.dwFlags = TME_QUERY;
    query.hwndTrack = s.Hwnd();
    ASSERT_TRUE(TrackMouseEvent(&query));
    EXPECT_EQ(query.dwFlags & TME_LEAVE, TME_LEAVE);
    EXPECT_EQ(query.dwHoverTime, 400u);
    s.log.clear();
    SetCursorPos(122, 62);  // inside the window: nothing happens
    win32::RunMessageLoopUntilIdle();
    EXPECT_TRUE(s.log.empty());
    SetCursorPos(5, 5);
    win32::RunMessageLoopUntilIdle();
    EXPECT_EQ(s.log, (std::vector<std::string>{"b:103"}));
    EXPECT_EQ(s.host->GetHoverFrame(), nullptr);
    EXPECT_FALSE(s.b->IsHovered());
}

TEST(MsgDispatcher, PressesGoToTheButtonUnderAMouseTransparentFrame) {
    Scene s;
    // A frame inside button a that lets the mouse through to its parent.
    auto* glass = new CKXFrame();
    ASSERT_EQ(glass->Create(s.a), S_OK);
    glass->SetRect(RECT{0, 0, 10, 10});
    glass->SetNcHitTest(0);

    s.Mouse(WM_LBUTTONDOWN, 15, 15, MK_LBUTTON);
    EXPECT_EQ(s.host->GetLeftPressed(), s.a);
    EXPECT_EQ(s.host->GetMouseHolder(), s.a);
    EXPECT_EQ(s.host->GetLeftPressPoints()[1].x, 115);
    EXPECT_EQ(s.host->GetLeftPressPoints()[1].y, 65);
    EXPECT_EQ(s.a->GetState(), KXBTN_DOWN);
    EXPECT_EQ(GetCapture(), s.Hwnd());

    // While a frame holds the mouse, moves go to it alone, even over its sibling.
    s.log.clear();
    s.Mouse(WM_MOUSEMOVE, 25, 15, MK_LBUTTON);
    EXPECT_EQ(s.log, (std::vector<std::string>{"a:101"}));

    // The release goes to the pressed button wherever it happens, and gives the capture back.
    s.log.clear();
    s.Mouse(WM_LBUTTONUP, 50, 25);
    ASSERT_FALSE(s.log.empty());
    EXPECT_EQ(s.log.front(), "a:106");
    EXPECT_EQ(s.host->GetLeftPressed(), nullptr);
    EXPECT_EQ(s.host->GetMouseHolder(), nullptr);
    EXPECT_EQ(s.host->GetLeftPressTick(), 0u);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(MsgDispatcher, DestroyedFramesAreForgotten) {
    Scene s;
    s.Mouse(WM_MOUSEMOVE, 12, 12);
    s.Mouse(WM_RBUTTONDOWN, 12, 12);
    ASSERT_EQ(s.host->GetHoverFrame(), s.a);
    ASSERT_EQ(s.host->GetRightPressed(), s.a);
    s.host->DeleteChildButton(s.a);
    EXPECT_EQ(s.host->GetHoverFrame(), nullptr);
    EXPECT_EQ(s.host->GetRightPressed(), nullptr);
    EXPECT_EQ(s.host->GetMouseHolder(), nullptr);
    // Messages keep working on what is left.
    s.log.clear();
    s.Mouse(WM_RBUTTONUP, 22, 12);
    s.Mouse(WM_MOUSEMOVE, 22, 12);
    EXPECT_EQ(s.host->GetHoverFrame(), s.b);
}

TEST(MsgDispatcher, PaintCycleFillsWhiteAndDrawsTheTreeOnlyWhenOwnerDrawn) {
    {
        Scene s;
        ShowWindow(s.Hwnd(), SW_SHOWNA);
        win32::RunMessageLoopUntilIdle();
        RECT left{};
        EXPECT_FALSE(GetUpdateRect(s.Hwnd(), &left, FALSE));
        EXPECT_EQ(s.SurfacePixel(0, 0), Rgba(255, 255, 255));  // transparent background column over white
        EXPECT_EQ(s.SurfacePixel(5, 5), kBack);
        EXPECT_EQ(s.SurfacePixel(12, 12), kRed);
        EXPECT_EQ(s.SurfacePixel(29, 19), kGreen);

        // A later repaint of a part draws only that part.
        HDC dc = GetDC(s.Hwnd());
        PatBlt(dc, 0, 0, 60, 30, BLACKNESS);
        ReleaseDC(s.Hwnd(), dc);
        RECT part{10, 10, 15, 15};
        InvalidateRect(s.Hwnd(), &part, FALSE);
        win32::RunMessageLoopUntilIdle();
        EXPECT_EQ(s.SurfacePixel(12, 12), kRed);
        EXPECT_EQ(s.SurfacePixel(16, 16), Rgba(0, 0, 0));
    }
    {
        Scene s(false);
        ShowWindow(s.Hwnd(), SW_SHOWNA);
        win32::RunMessageLoopUntilIdle();
        RECT left{};
        EXPECT_FALSE(GetUpdateRect(s.Hwnd(), &left, FALSE));  // validated by the default procedure
        for (auto [x, y] : {std::pair{0, 0}, {5, 5}, {12, 12}, {25, 15}}) {
            EXPECT_EQ(s.SurfacePixel(x, y), 0u) << x << "," << y;
        }
    }
}

TEST(MsgDispatcher, PrintMessagePaintsTheWholeTreeIntoTheGivenContext) {
    Scene s(false);  // printing does not depend on owner drawing
    CWin32PaintContext target(60, 30);
    KXPrintRequest request;
    request.right = 60;
    request.bottom = 30;
    request.width = 60;
    request.height = 30;
    request.paintContext = reinterpret_cast<intptr_t>(static_cast<IPaintContext*>(&target));
    EXPECT_EQ(SendMessageW(s.Hwnd(), PrintMessageId(), 0, reinterpret_cast<LPARAM>(&request)), 0);
    DWORD c = 0;
    struct Expect {
        int x, y;
        DWORD colour;
    };
    for (const Expect& e :
         {Expect{0, 0, 0u}, Expect{1, 0, kBack}, Expect{59, 29, kBack}, Expect{10, 10, kRed},
          Expect{19, 19, kRed}, Expect{20, 10, kGreen}, Expect{29, 19, kGreen}, Expect{30, 10, kBack}}) {
        target.ReadPixel(e.x, e.y, &c);
        EXPECT_EQ(c, e.colour) << e.x << "," << e.y;
    }
    // Without a paint context the message is taken and nothing happens.
    request.paintContext = 0;
    EXPECT_EQ(SendMessageW(s.Hwnd(), PrintMessageId(), 0, reinterpret_cast<LPARAM>(&request)), 0);
}

TEST(MsgDispatcher, ResizingTheRealWindowResizesTheRootAndSetsItsShape) {
    Scene s;
    SetWindowPos(s.Hwnd(), nullptr, 0, 0, 70, 40, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(s.host->GetRectValue(), (RECT{100, 50, 170, 90}));
    EXPECT_EQ(s.host->GetWindowRectValue(), (RECT{0, 0, 70, 40}));
    // drawStyle 0: the background picture's present pixels.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(s.Hwnd(), shape), RGN_ERROR);
    EXPECT_FALSE(PtInRegion(shape, 0, 5));
    EXPECT_TRUE(PtInRegion(shape, 1, 5));
    EXPECT_TRUE(PtInRegion(shape, 59, 29));
    EXPECT_FALSE(PtInRegion(shape, 60, 29));
    DeleteObject(shape);

    // A minimised window's size is not passed on.
    const RECT before = s.host->GetRectValue();
    SendMessageW(s.Hwnd(), WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    EXPECT_EQ(s.host->GetRectValue(), before);

    // Moving a top-level window moves the root to the window's screen place.
    SetWindowPos(s.Hwnd(), nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(s.host->GetRectValue(), (RECT{300, 200, 370, 240}));
}

TEST(MsgDispatcher, RequestsNeedTheWindowAndTheRoot) {
    Host* loose = new Host();
    ElementPtr owner(loose);
    tagKXMsgArg arg = MakeMsgArg(KXM_PAINT);
    EXPECT_EQ(loose->HandleRequest(nullptr, &arg, nullptr, nullptr), E_FAIL);  // no window
    ASSERT_EQ(loose->Create(L"w", WS_POPUP, 0, 0, 0, 10, 10, nullptr, nullptr), S_OK);
    EXPECT_EQ(loose->Create(L"w", WS_POPUP, 0, 0, 0, 10, 10, nullptr, nullptr), E_FAIL);  // exists already
    EXPECT_EQ(loose->HandleRequest(nullptr, &arg, nullptr, nullptr), E_FAIL);             // no root
    loose->SetMsgSrc(loose);
    arg = MakeMsgArg(KXM_COMMAND);
    EXPECT_EQ(loose->HandleRequest(nullptr, &arg, nullptr, nullptr), E_NOTIMPL);
}

TEST(MsgDispatcher, ToolTipControlIsMadeOnceAndFollowsThePointer) {
    Scene s;
    EXPECT_EQ(s.host->ShowToolTip(10, 20, L""), E_INVALIDARG);
    EXPECT_EQ(s.host->GetToolTipWindow(), nullptr);
    const std::wstring longText(300, L'字');
    ASSERT_EQ(s.host->ShowToolTip(110, 62, longText), S_OK);
    HWND tip = s.host->GetToolTipWindow();
    ASSERT_NE(tip, nullptr);
    win32::ToolTipState state;
    ASSERT_TRUE(win32::GetToolTipState(tip, &state));
    EXPECT_TRUE(state.active);
    EXPECT_EQ(state.toolCount, 1);
    EXPECT_EQ(state.text, longText.substr(0, 259));
    EXPECT_EQ(state.position.x, 110);
    EXPECT_EQ(state.position.y, 62);
    EXPECT_EQ(state.maxTipWidth, 245);
    EXPECT_EQ(state.autoPopMs, 5 * static_cast<int>(GetDoubleClickTime()));
    EXPECT_EQ(state.reshowMs, static_cast<int>(GetDoubleClickTime()));

    ASSERT_EQ(s.host->ShowToolTip(120, 70, L"模式"), S_OK);
    EXPECT_EQ(s.host->GetToolTipWindow(), tip);
    ASSERT_TRUE(win32::GetToolTipState(tip, &state));
    EXPECT_EQ(state.toolCount, 1);
    EXPECT_EQ(state.text, L"模式");
    EXPECT_EQ(state.position.x, 120);

    EXPECT_EQ(s.host->HideToolTip(), S_OK);
    EXPECT_EQ(s.host->GetToolTipWindow(), nullptr);
    EXPECT_FALSE(IsWindow(tip));
    EXPECT_EQ(s.host->HideToolTip(), S_OK);
}

TEST(MsgDispatcher, LayeredWindowsWithoutAttributesAreOnlyValidated) {
    Scene s(true, WS_EX_LAYERED);
    EXPECT_TRUE(s.host->IsLayered());
    EXPECT_TRUE(s.host->IsLayeredWithoutAttributes());
    RECT left{};
    EXPECT_FALSE(GetUpdateRect(s.Hwnd(), &left, FALSE));
    EXPECT_EQ(s.SurfacePixel(5, 5), 0u);  // the scene's first paint drew nothing

    ASSERT_TRUE(SetLayeredWindowAttributes(s.Hwnd(), 0, 255, LWA_ALPHA));
    EXPECT_FALSE(s.host->IsLayeredWithoutAttributes());
    InvalidateRect(s.Hwnd(), nullptr, FALSE);
    win32::RunMessageLoopUntilIdle();
    EXPECT_EQ(s.SurfacePixel(5, 5), kBack);

    EXPECT_EQ(s.host->ChangeExStyle(WS_EX_LAYERED, WS_EX_TOOLWINDOW, 0), 1);
    EXPECT_FALSE(s.host->IsLayered());
    EXPECT_EQ(s.host->ChangeExStyle(WS_EX_LAYERED, WS_EX_TOOLWINDOW, 0), 0);  // nothing to change
}

TEST(MsgDispatcher, WrappersWithoutAWindowOrParent) {
    Host* loose = new Host();
    ElementPtr owner(loose);
    EXPECT_EQ(loose->CaptureMouse(), E_FAIL);
    EXPECT_EQ(loose->ReleaseMouseCapture(), E_FAIL);
    EXPECT_FALSE(loose->IsShown());
    loose->Show(SW_SHOWNA);  // nothing to show
    EXPECT_EQ(loose->ChangeExStyle(0, WS_EX_LAYERED, 0), 0);
    ASSERT_EQ(loose->Create(L"w", WS_POPUP, 0, 0, 0, 10, 10, nullptr, nullptr), S_OK);
    EXPECT_FALSE(loose->HasValidParent());
    EXPECT_EQ(loose->SendToParent(WM_USER, 0, 0), 87);
    EXPECT_FALSE(loose->PostToParent(WM_USER, 0, 0));
    loose->Show(SW_SHOWNA);
    EXPECT_TRUE(loose->IsShown());
    loose->MoveWindowTo(nullptr, 5, 6, 7, 8, SWP_NOZORDER);
    RECT r{};
    GetWindowRect(loose->GetWindowHandle(), &r);
    EXPECT_EQ(r, (RECT{5, 6, 12, 14}));
}
