/*
 * Wraps one Win32 window and turns its messages into framework requests. Create registers the
 * class and passes the receiver as the creation parameter. StaticWindowProc stores that pointer in
 * the window's first extra slot on WM_CREATE and reads it back for later messages, so the receiver
 * must outlive the window until the destructor clears that slot. WindowProc asks
 * DispatchWindowMessage to route each known message, plus the user and registered ranges, to an On
 * handler. Most handlers pack the message's parameters into a request and send it through Forward
 * to HandleRequest; anything left unhandled goes to DefWindowProcW. Presses take the mouse capture
 * that releases give back, and the tooltip window and leave tracking are kept as member state.
 */
#include "uifw/msg_receiver.h"

#include <algorithm>
#include <utility>

#include "platform/log/log.h"
#include "platform/win32/kernel.h"
#include "platform/win32/tooltip_control.h"

namespace uifw {

namespace {

// ShowToolTip keeps at most kToolTipChars - 1 = 259 characters of the text.
constexpr size_t kToolTipChars = 260;

// Signed client coordinates of a mouse or move message.
int LowSigned(LPARAM v) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(v))); }
// Both go through int16_t, so a word such as 0xFFF6 reads as -10 rather than 65526; this happens
// for points left of or above the client area while the mouse is captured.
int HighSigned(LPARAM v) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(v))); }

}  // namespace

// The name is registered once, on the first call, through a function-local static; every later
// call returns the same number without registering again.
UINT PrintMessageId() {
    static const UINT id = RegisterWindowMessageW(kPrintMessageName);
    return id;
}

// Prepares the leave-tracking record that OnMouseMove hands to TrackMouseEvent; the hover time
// starts as HOVER_DEFAULT and is replaced by the system's setting when that can be read.
CMsgReceiver::CMsgReceiver() {
    tracking_.cbSize = sizeof(TRACKMOUSEEVENT);
    tracking_.dwFlags = TME_LEAVE;
    UINT hover = HOVER_DEFAULT;
    SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &hover, 0);
    tracking_.dwHoverTime = hover;
}

// hwnd_ is cleared and the window's pointer slot zeroed before DestroyWindow, so WM_DESTROY and
// WM_NCDESTROY sent during destruction find no receiver in StaticWindowProc and go straight to
// DefWindowProcW instead of reaching an object being destroyed.
CMsgReceiver::~CMsgReceiver() {
    HWND h = std::exchange(hwnd_, nullptr);
    if (!h) return;
    SetWindowLongPtrW(h, 0, 0);
    if (!DestroyWindow(h)) LogAssert(L"UtilityLib;assert", "UI\\MsgReceiver", 36);
}

// The base answers every request with E_NOTIMPL and leaves handled and result untouched, so
// Forward reports each message as unhandled until a derived class overrides this.
HRESULT CMsgReceiver::HandleRequest(CKXFrame*, tagKXMsgArg*, BOOL*, intptr_t*) { return E_NOTIMPL; }

HRESULT CMsgReceiver::Create(const wchar_t* windowName, DWORD style, DWORD exStyle, int x, int y, int width,
                             int height, HWND parentWindow, HINSTANCE instance) {
    // A receiver drives at most one window; a second Create while hwnd_ is set fails without
    // touching the existing window.
    if (hwnd_) return E_FAIL;
    WNDCLASSEXW wc;
    wc.style = CS_IME | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &CMsgReceiver::StaticWindowProc;
    // Eight extra bytes give the one pointer-sized slot at offset 0 where StaticWindowProc keeps
    // the receiver.
    wc.cbWndExtra = 8;
    wc.hInstance = instance;
    wc.lpszClassName = kMsgReceiverClassName;
    // Registering again fails harmlessly once the class exists.
    RegisterClassExW(&wc);
    // Kept for ShowToolTip, which creates the tooltip window in this same module instance.
    instance_ = instance;
    // Passing this as the creation parameter lets StaticWindowProc bind the receiver during
    // WM_CREATE, so hwnd_ is already set when CreateWindowExW returns; the returned handle itself
    // is not stored here.
    HWND h = CreateWindowExW(exStyle, kMsgReceiverClassName, windowName, style, x, y, width, height,
                             parentWindow, nullptr, instance, this);
    if (!h) {
        Log(LOG_LEVEL_ERROR, L"CMsgReceiver::Create Failed[%08X]", GetLastError());
        // Drops a handle that the WM_CREATE step may already have stored before creation failed.
        hwnd_ = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

// Messages that arrive before WM_CREATE, such as WM_NCCREATE, find a zero slot and go to
// DefWindowProcW; from WM_CREATE on, each message reaches the virtual WindowProc.
LRESULT CMsgReceiver::StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CMsgReceiver* self = nullptr;
    if (message == WM_CREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // A missing create record leaves self null, so the message takes the default path.
        self = cs ? static_cast<CMsgReceiver*>(cs->lpCreateParams) : nullptr;
        if (self) {
            // The receiver knows its window before the creation call returns.
            self->hwnd_ = hwnd;
            SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(self));
        }
    } else {
        self = reinterpret_cast<CMsgReceiver*>(GetWindowLongPtrW(hwnd, 0));
    }
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->WindowProc(hwnd, message, wParam, lParam);
}

// The receiver answers only messages whose handler set handled; the rest get the system's default
// processing.
LRESULT CMsgReceiver::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    BOOL handled = FALSE;
    const LRESULT r = DispatchWindowMessage(message, wParam, lParam, handled);
    if (handled) return r;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Each handler starts with handled as FALSE from WindowProc and decides alone whether to claim the
// message.
LRESULT CMsgReceiver::DispatchWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    switch (message) {
        case WM_CREATE:
            return OnCreate(wParam, lParam, handled);
        case WM_DESTROY:
            return OnDestroy(wParam, lParam, handled);
        case WM_NCDESTROY:
            return OnNCDestroy(wParam, lParam, handled);
        case WM_MOVE:
            return OnMove(wParam, lParam, handled);
        case WM_SIZE:
            return OnSize(wParam, lParam, handled);
        case WM_PAINT:
            return OnPaint(wParam, lParam, handled);
        case WM_ERASEBKGND:
            return OnEraseBkgnd(wParam, lParam, handled);
        case WM_SHOWWINDOW:
            return OnShowWindow(wParam, lParam, handled);
        case WM_SETTINGCHANGE:
            return OnSettingChange(wParam, lParam, handled);
        case WM_SETCURSOR:
            return OnSetCursor(wParam, lParam, handled);
        case WM_WINDOWPOSCHANGING:
            return OnWindowPosChanging(wParam, lParam, handled);
        case WM_WINDOWPOSCHANGED:
            return OnWindowPosChanged(wParam, lParam, handled);
        case WM_DISPLAYCHANGE:
            return OnDisplayChange(wParam, lParam, handled);
        case WM_COMMAND:
            return OnCommand(wParam, lParam, handled);
        case WM_TIMER:
            return OnTimer(wParam, lParam, handled);
        case WM_GESTURE:
            return OnGesture(wParam, lParam, handled);
        case WM_MOUSEMOVE:
            return OnMouseMove(wParam, lParam, handled);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // The double click arrives in the same handler and is told apart by the message
            // number.
            return OnLButtonDown(message, wParam, lParam, handled);
        case WM_LBUTTONUP:
            return OnLButtonUp(wParam, lParam, handled);
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            return OnRButtonDown(message, wParam, lParam, handled);
        case WM_RBUTTONUP:
            return OnRButtonUp(wParam, lParam, handled);
        case WM_CAPTURECHANGED:
            return OnCaptureChanged(wParam, lParam, handled);
        case WM_MOVING:
            return OnMoving(wParam, lParam, handled);
        case WM_MOUSELEAVE:
            return OnMouseLeave(wParam, lParam, handled);
        default:
            break;
    }
    // Private numbers from WM_USER (0x0400) up to 0x7FFF all go out as one generic user request
    // that carries the original number.
    if (message >= WM_USER && message <= 0x7FFF) return OnUserMessage(message, wParam, lParam, handled);
    // Numbers from 0xC000 up are those handed out by RegisterWindowMessage; among them only the
    // print message is taken.
    if (message >= 0xC000 && message <= 0xFFFF) return OnRegisteredMessage(message, wParam, lParam, handled);
    // Any other message keeps handled FALSE and goes to DefWindowProcW.
    return 0;
}

HRESULT CMsgReceiver::Request(int32_t id, std::initializer_list<intptr_t> params, BOOL* handled,
                              intptr_t* result) {
    tagKXMsgArg arg = MakeMsgArg(id, params);
    return HandleRequest(nullptr, &arg, handled, result);
}

// With a client area starting at screen 100,50, a client point of 10,-5 becomes 110,45; without a
// window the point stays in client coordinates.
POINT CMsgReceiver::ScreenPoint(LPARAM lParam) const {
    POINT p{LowSigned(lParam), HighSigned(lParam)};
    if (hwnd_) ClientToScreen(hwnd_, &p);
    return p;
}

// The request's HRESULT is ignored; only the handled flag set by the dispatcher decides, and an
// unhandled request answers 0.
LRESULT CMsgReceiver::Forward(int32_t id, std::initializer_list<intptr_t> params, BOOL& handled) {
    BOOL done = FALSE;
    intptr_t result = 0;
    Request(id, params, &done, &result);
    handled = done;
    return done ? static_cast<LRESULT>(result) : 0;
}

LRESULT CMsgReceiver::OnCreate(WPARAM, LPARAM, BOOL& handled) {
    TraceScope trace(L"CMsgReceiver::OnCreate");
    // Returning 0 handled lets CreateWindowExW go on; a handler answering -1 would make creation
    // fail.
    handled = TRUE;
    return 0;
}

LRESULT CMsgReceiver::OnDestroy(WPARAM, LPARAM, BOOL& handled) {
    TraceScope trace(L"func", L"FUNCTION: %s(HandleToUlong(m_hThisWnd)=%08X)", L"CMsgReceiver::OnDestroy",
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(hwnd_)));
    // The tooltip is owned by this window, so it is destroyed here and toolTip_ cleared, letting a
    // later ShowToolTip create a new one.
    if (HWND tip = std::exchange(toolTip_, nullptr)) DestroyWindow(tip);
    handled = TRUE;
    return 0;
}

LRESULT CMsgReceiver::OnNCDestroy(WPARAM, LPARAM, BOOL& handled) {
    TraceScope trace(L"func", L"FUNCTION: %s(HandleToUlong(m_hThisWnd)=%08X)", L"CMsgReceiver::OnNCDestroy",
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(hwnd_)));
    // Left unhandled so that DefWindowProcW also processes the final teardown message.
    handled = FALSE;
    return 0;
}

LRESULT CMsgReceiver::OnMove(WPARAM, LPARAM lParam, BOOL& handled) {
    // The new client origin keeps its sign, since a window may sit at negative coordinates.
    return Forward(KXM_MOVE, {LowSigned(lParam), HighSigned(lParam)}, handled);
}

LRESULT CMsgReceiver::OnSize(WPARAM wParam, LPARAM lParam, BOOL& handled) {
    // A minimized window reports a zero size; that change is not forwarded and falls to default
    // processing.
    if (wParam == SIZE_MINIMIZED) return 0;
    // Width and height go out as unsigned words, unlike the signed move coordinates.
    return Forward(KXM_SIZE,
                   {static_cast<intptr_t>(wParam), LOWORD(static_cast<uintptr_t>(lParam)),
                    HIWORD(static_cast<uintptr_t>(lParam))},
                   handled);
}

LRESULT CMsgReceiver::OnPaint(WPARAM, LPARAM, BOOL& handled) {
    // Otherwise the frames paint through the request; if none handles it, DefWindowProcW validates
    // the region.
    if (IsLayeredWithoutAttributes()) {
        // Such a window shows what was given to it as a whole; painting it would be thrown away.
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint still validate the update region, so the system stops sending
        // WM_PAINT for it.
        BeginPaint(hwnd_, &ps);
        EndPaint(hwnd_, &ps);
        handled = TRUE;
        return 0;
    }
    return Forward(KXM_PAINT, {}, handled);
}

LRESULT CMsgReceiver::OnEraseBkgnd(WPARAM wParam, LPARAM, BOOL& handled) {
    BOOL done = FALSE;
    intptr_t result = 0;
    const HRESULT hr = Request(KXM_ERASEBKGND, {static_cast<intptr_t>(wParam)}, &done, &result);
    // A failing HRESULT counts as unhandled even when the dispatcher set done, and the system then
    // erases the background itself.
    handled = SUCCEEDED(hr) && done;
    // Non-zero tells the system the background is taken care of.
    return handled ? 1 : 0;
}

LRESULT CMsgReceiver::OnShowWindow(WPARAM wParam, LPARAM lParam, BOOL& handled) {
    return Forward(KXM_SHOWWINDOW, {static_cast<intptr_t>(wParam), lParam}, handled);
}

LRESULT CMsgReceiver::OnSettingChange(WPARAM wParam, LPARAM lParam, BOOL& handled) {
    return Forward(KXM_SETTINGCHANGE, {0, static_cast<intptr_t>(wParam), lParam}, handled);
}

// The hit-test code in the low word and the mouse message in the high word go out with the current
// screen cursor position between them.
LRESULT CMsgReceiver::OnSetCursor(WPARAM, LPARAM lParam, BOOL& handled) {
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    BOOL done = FALSE;
    intptr_t result = 0;
    Request(
        KXM_SETCURSOR,
        {LOWORD(static_cast<uintptr_t>(lParam)), cursor.x, cursor.y, HIWORD(static_cast<uintptr_t>(lParam))},
        &done, &result);
    // The message is always claimed: when no frame answered, 1 tells the system the cursor has
    // been set, so DefWindowProcW does not change it.
    handled = TRUE;
    return done ? static_cast<LRESULT>(result) : 1;
}

LRESULT CMsgReceiver::OnWindowPosChanging(WPARAM, LPARAM lParam, BOOL& handled) {
    // lParam points to the system's WINDOWPOS record, which a frame may edit to change the pending
    // move while the request is handled.
    return Forward(KXM_POSCHANGING, {0, lParam}, handled);
}

LRESULT CMsgReceiver::OnWindowPosChanged(WPARAM, LPARAM lParam, BOOL& handled) {
    return Forward(KXM_POSCHANGED, {0, lParam}, handled);
}

LRESULT CMsgReceiver::OnDisplayChange(WPARAM wParam, LPARAM lParam, BOOL& handled) {
    // For this message the low and high words of lParam carry the new screen width and height.
    return Forward(KXM_DISPLAYCHANGE,
                   {static_cast<intptr_t>(wParam), LOWORD(static_cast<uintptr_t>(lParam)),
                    HIWORD(static_cast<uintptr_t>(lParam))},
                   handled);
}

LRESULT CMsgReceiver::OnCommand(WPARAM wParam, LPARAM lParam, BOOL& handled) {
    return Forward(KXM_COMMAND, {static_cast<intptr_t>(wParam), lParam}, handled);
}

LRESULT CMsgReceiver::OnTimer(WPARAM wParam, LPARAM, BOOL& handled) {
    // Timers started through StartWindowTimer without a callback arrive here with their id.
    return Forward(KXM_TIMER, {static_cast<intptr_t>(wParam)}, handled);
}

LRESULT CMsgReceiver::OnGesture(WPARAM wParam, LPARAM lParam, BOOL& handled) {
    Log(LOG_LEVEL_INFO, L"WM_GESTURE[%08X][%08X]", static_cast<unsigned>(wParam),
        static_cast<unsigned>(lParam));
    // Gestures are only logged; leaving them unhandled lets DefWindowProcW finish with the gesture
    // data.
    handled = FALSE;
    return 0;
}

LRESULT CMsgReceiver::OnMouseMove(WPARAM wParam, LPARAM lParam, BOOL& handled) {
    // Leave tracking is requested once per stay in the window: OnMouseLeave clears
    // trackingStarted_, so the first move after leaving asks again, since each request ends once
    // WM_MOUSELEAVE is posted.
    if (!trackingStarted_ && hwnd_) {
        trackingStarted_ = true;
        tracking_.hwndTrack = hwnd_;
        tracking_.dwFlags = TME_LEAVE;
        TrackMouseEvent(&tracking_);
    }
    const POINT p = ScreenPoint(lParam);
    return Forward(KXM_MOUSEMOVE, {p.x, p.y, static_cast<intptr_t>(wParam)}, handled);
}

LRESULT CMsgReceiver::OnLButtonDown(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    // Capture makes the matching release arrive here even when the pointer has left the window by
    // then.
    CaptureMouse();
    const POINT p = ScreenPoint(lParam);
    return Forward(KXM_LBUTTONDOWN,
                   {p.x, p.y, message == WM_LBUTTONDBLCLK ? 1 : 0, static_cast<intptr_t>(wParam)}, handled);
}

LRESULT CMsgReceiver::OnLButtonUp(WPARAM wParam, LPARAM lParam, BOOL& handled) {
    return ForwardRelease(KXM_LBUTTONUP, wParam, lParam, handled);
}

LRESULT CMsgReceiver::OnRButtonDown(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    CaptureMouse();
    const POINT p = ScreenPoint(lParam);
    return Forward(KXM_RBUTTONDOWN,
                   {p.x, p.y, message == WM_RBUTTONDBLCLK ? 1 : 0, static_cast<intptr_t>(wParam)}, handled);
}

LRESULT CMsgReceiver::OnRButtonUp(WPARAM wParam, LPARAM lParam, BOOL& handled) {
    return ForwardRelease(KXM_RBUTTONUP, wParam, lParam, handled);
}

LRESULT CMsgReceiver::ForwardRelease(int32_t id, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    const POINT p = ScreenPoint(lParam);
    // The request goes out before capture is released, because releasing sends WM_CAPTURECHANGED,
    // which would otherwise reach the frames ahead of the release.
    const LRESULT answer = Forward(id, {p.x, p.y, static_cast<intptr_t>(wParam)}, handled);
    // The press took the capture; the release gives it back.
    if (hwnd_ && GetCapture() == hwnd_) ReleaseMouseCapture();
    return answer;
}

LRESULT CMsgReceiver::OnCaptureChanged(WPARAM, LPARAM lParam, BOOL& handled) {
    // For this message lParam is the window that gains the capture.
    return Forward(KXM_CAPTURELOST, {lParam}, handled);
}

LRESULT CMsgReceiver::OnMoving(WPARAM, LPARAM lParam, BOOL& handled) {
    // lParam points to the dragged window's rectangle in screen coordinates, which a frame may
    // change to limit the move.
    return Forward(KXM_MOVING, {lParam}, handled);
}

LRESULT CMsgReceiver::OnMouseLeave(WPARAM, LPARAM, BOOL& handled) {
    // Cleared first so that the next WM_MOUSEMOVE requests leave tracking again.
    trackingStarted_ = false;
    return Forward(KXM_MOUSELEAVE, {}, handled);
}

LRESULT CMsgReceiver::OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    return Forward(KXM_USERMESSAGE, {static_cast<intptr_t>(message), static_cast<intptr_t>(wParam), lParam},
                   handled);
}

LRESULT CMsgReceiver::OnRegisteredMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    // Any other registered message stays unhandled and gets default processing.
    if (message != PrintMessageId()) return 0;
    return OnPrintRequest(wParam, lParam, handled);
}

LRESULT CMsgReceiver::OnPrintRequest(WPARAM wParam, LPARAM lParam, BOOL& handled) {
    KXPrintRequest request;
    // Without a request record all fields stay zero and a null paint context is forwarded.
    if (lParam) request = *reinterpret_cast<const KXPrintRequest*>(lParam);
    tagKXMsgArg arg =
        MakeMsgArg(KXM_PRINT, {static_cast<intptr_t>(wParam), request.left, request.top, request.right,
                               request.bottom, request.width, request.height, request.paintContext});
    BOOL done = FALSE;
    intptr_t result = 0;
    HandleRequest(nullptr, &arg, &done, &result);
    // The dispatcher's answer is ignored: the print message is always claimed and answers 0.
    handled = TRUE;
    return 0;
}

// ---- tooltip ----

HRESULT CMsgReceiver::ShowToolTip(int x, int y, const std::wstring& text) {
    // Empty text is refused before any tooltip window is made.
    if (text.empty()) return E_INVALIDARG;
    // Longer text is cut, so a 300-character string shows its first 259 characters.
    const std::wstring shown = text.substr(0, kToolTipChars - 1);
    TOOLINFOW tool;
    // The tool is identified by this window's handle as its id under the parent; ShowToolTip and
    // HideToolTip build the same identity so the update messages find the tool.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = hwnd_ ? GetParent(hwnd_) : nullptr;
    tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    // The control is created on the first show and reused until HideToolTip or WM_DESTROY destroys
    // it.
    if (!toolTip_) {
        toolTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, 0,
                                   0, 0, 0, hwnd_, nullptr, instance_, nullptr);
        if (!toolTip_) return E_FAIL;
        // Tips wider than 245 pixels wrap onto more lines.
        SendMessageW(toolTip_, TTM_SETMAXTIPWIDTH, 0, 245);
        tool.lpszText = L"";
        SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        const UINT doubleClick = GetDoubleClickTime();
        // With a 500 ms double-click time the tip stays 2500 ms and reshows after 500 ms; each
        // delay keeps only its low 16 bits.
        SendMessageW(toolTip_, TTM_SETDELAYTIME, TTDT_AUTOPOP,
                     MAKELPARAM(static_cast<WORD>(doubleClick * 5), 0));
        SendMessageW(toolTip_, TTM_SETDELAYTIME, TTDT_RESHOW, MAKELPARAM(static_cast<WORD>(doubleClick), 0));
        SendMessageW(toolTip_, TTM_ACTIVATE, TRUE, 0);
    }
    MSG relay;
    // A mouse move built from x and y is relayed so the control treats the pointer as being over
    // the tool.
    relay.hwnd = hwnd_;
    relay.message = WM_MOUSEMOVE;
    relay.wParam = 0;
    relay.lParam = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
    relay.time = GetTickCount();
    relay.pt = POINT{x, y};
    SendMessageW(toolTip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
    tool.lpszText = shown.c_str();
    // SendMessageW returns only after the control has processed the update, so the local string
    // outlives its use.
    SendMessageW(toolTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    return S_OK;
}

HRESULT CMsgReceiver::HideToolTip() {
    // Hiding when no tooltip exists succeeds without doing anything.
    if (!toolTip_) return S_OK;
    TOOLINFOW tool;
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = hwnd_ ? GetParent(hwnd_) : nullptr;
    tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    tool.lpszText = L"";
    SendMessageW(toolTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    // toolTip_ is cleared so the next ShowToolTip builds a new control.
    DestroyWindow(std::exchange(toolTip_, nullptr));
    return S_OK;
}

// ---- wrappers ----

bool CMsgReceiver::IsLayered() const {
    // The extended style is read fresh on each call, so a change made elsewhere is seen at once.
    return hwnd_ && (static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)) & WS_EX_LAYERED) != 0;
}

bool CMsgReceiver::IsLayeredWithoutAttributes() const {
    if (!IsLayered()) return false;
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    // Reading the attributes fails for a layered window that was never given them, which is the
    // case OnPaint skips.
    return !GetLayeredWindowAttributes(hwnd_, &key, &alpha, &flags);
}

int CMsgReceiver::ChangeExStyle(DWORD remove, DWORD add, UINT extraFlags) {
    if (!hwnd_) return 0;
    const auto old = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
    // Removal comes before addition, so a bit in both ends up set: removing and adding 0x20 on a
    // style of 0x20 leaves 0x20 and returns 0.
    const DWORD now = (old & ~remove) | add;
    if (now == old) return 0;
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, static_cast<LONG_PTR>(now));
    // SWP_FRAMECHANGED makes the system apply the new style to the frame; the caller's flags are
    // added to the fixed ones.
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | extraFlags);
    return 1;
}

bool CMsgReceiver::HasValidParent() const {
    if (!hwnd_) return false;
    HWND parent = GetParent(hwnd_);
    // A parent handle may refer to a window already destroyed, so it is checked as well.
    return parent && IsWindow(parent);
}

bool CMsgReceiver::IsShown() const { return hwnd_ && IsWindowVisible(hwnd_); }

void CMsgReceiver::Show(int command) {
    if (hwnd_) ShowWindow(hwnd_, command);
}

void CMsgReceiver::MoveWindowTo(HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    if (hwnd_) SetWindowPos(hwnd_, insertAfter, x, y, width, height, flags);
}

UINT_PTR CMsgReceiver::StartWindowTimer(UINT_PTR id, UINT elapse, TIMERPROC callback) {
    // With a null hwnd_, SetTimer makes a thread timer and picks its id itself.
    return SetTimer(hwnd_, id, elapse, callback);
}

BOOL CMsgReceiver::StopWindowTimer(UINT_PTR id) { return KillTimer(hwnd_, id); }

LRESULT CMsgReceiver::SendToParent(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND parent = hwnd_ ? GetParent(hwnd_) : nullptr;
    if (!parent) return 87;  // ERROR_INVALID_PARAMETER
    return SendMessageW(parent, message, wParam, lParam);
}

BOOL CMsgReceiver::PostToParent(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND parent = hwnd_ ? GetParent(hwnd_) : nullptr;
    if (!parent) return FALSE;
    return PostMessageW(parent, message, wParam, lParam);
}

LRESULT CMsgReceiver::SendToSelf(UINT message, WPARAM wParam, LPARAM lParam) {
    // SendMessageW runs WindowProc directly on the window's own thread and waits for the answer
    // from any other thread.
    return SendMessageW(hwnd_, message, wParam, lParam);
}

BOOL CMsgReceiver::PostToSelf(UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageW(hwnd_, message, wParam, lParam);
}

HRESULT CMsgReceiver::CaptureMouse() {
    if (!hwnd_) return E_FAIL;
    // SetCapture's previous holder is dropped; success means only that a window exists.
    SetCapture(hwnd_);
    return S_OK;
}

HRESULT CMsgReceiver::ReleaseMouseCapture() {
    if (!hwnd_) return E_FAIL;
    // ReleaseCapture frees the thread's capture whichever window holds it, so callers check
    // GetCapture first, as ForwardRelease does.
    ReleaseCapture();
    return S_OK;
}

}  // namespace uifw
