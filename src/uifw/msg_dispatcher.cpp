/*
 * Turns a window's requests into framework messages sent to the root, to the frame under the
 * pointer, or to a frame that a press remembered. Besides the root it keeps four frame slots:
 * hover, mouse holder, left pressed and right pressed. Remember registers it as a destroy listener
 * while a frame sits in a slot, so OnElementDestroyed empties any slot whose frame, or an element
 * containing it, is destroyed. Presses fill the holder and a pressed slot, moves then go to the
 * holder, and releases go to the pressed frame.
 */
#include "uifw/msg_dispatcher.h"

#include "platform/log/log.h"
#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "uifw/coord_math.h"
#include "uifw/frame_compose.h"
#include "uifw/message_route.h"
#include "uifw/win32_paint_context.h"
#include "uifw/window.h"

namespace uifw {

CMsgDispatcher::~CMsgDispatcher() {
    // Frames that outlive the dispatcher must not call back into it.
    Forget(hover_);
    Forget(holder_);
    Forget(leftPressed_);
    Forget(rightPressed_);
    SetMsgSrc(nullptr);
}

HRESULT CMsgDispatcher::SetMsgSrc(CKXWindow* root) {
    TraceScope trace(L"CMsgDispatcher::SetMsgSrc");
    if (root_ == root) return S_OK;
    CKXWindow* old = root_;
    root_ = nullptr;
    if (old && !IsRemembered(old)) old->RemoveDestroyListener(this);
    root_ = root;
    if (root_) root_->AddDestroyListener(this);
    return S_OK;
}

bool CMsgDispatcher::IsRemembered(CKXFrame* frame) const {
    return frame && (frame == hover_ || frame == holder_ || frame == leftPressed_ || frame == rightPressed_ ||
                     static_cast<CKXFrame*>(root_) == frame);
}

void CMsgDispatcher::Remember(CKXFrame*& slot, CKXFrame* frame) {
    if (slot == frame) return;
    CKXFrame* old = slot;
    // The slot is emptied first so that IsRemembered finds the frame only in other slots. A frame
    // held in two slots keeps its listener until the last of them lets it go.
    slot = nullptr;
    if (old && !IsRemembered(old)) old->RemoveDestroyListener(this);
    slot = frame;
    if (frame) frame->AddDestroyListener(this);
}

void CMsgDispatcher::OnElementDestroyed(CKXElement* element) {
    if (!element) return;
    auto gone = [&](CKXFrame* f) {
        // A frame counts as gone when it is the destroyed element or lies inside it, so destroying
        // a parent also clears its hovered or pressed children.
        return f && (static_cast<CKXElement*>(f) == element || element->Contains(f));
    };
    // The destroyed element clears its listeners itself; the others keep listening only while remembered.
    for (CKXFrame** slot : {&hover_, &holder_, &leftPressed_, &rightPressed_}) {
        if (gone(*slot)) Forget(*slot);
    }
    if (root_ && gone(root_)) SetMsgSrc(nullptr);
}

CKXFrame* CMsgDispatcher::FrameAt(int x, int y) {
    CKXFrame* found = nullptr;
    if (root_) root_->FindFrameAt(x, y, &found);
    return found;
}

HRESULT CMsgDispatcher::HandleRequest(CKXFrame* target, tagKXMsgArg* arg, BOOL* handled, intptr_t* result) {
    if (!GetWindowHandle() || !root_ || !arg) return E_FAIL;
    BOOL localHandled = FALSE;
    intptr_t localResult = 0;
    if (!handled) handled = &localHandled;
    if (!result) result = &localResult;
    CKXFrame* to = target ? target : root_;
    switch (arg->id) {
        case KXM_MOUSEMOVE:
            return OnMouseMoveRequest(arg, handled, result);
        case KXM_MOUSELEAVE:
            if (hover_) {
                CKXFrame* left = hover_;
                // The hover frame gets the leave and is then forgotten, so the next move sends an
                // enter to whatever frame is under the pointer.
                SendFrameMessage(left, arg, handled, result, KXROUTE_ALL);
                Forget(hover_);
            }
            return S_OK;
        case KXM_LBUTTONDOWN:
            return OnPress(arg, handled, result, true);
        case KXM_RBUTTONDOWN:
            return OnPress(arg, handled, result, false);
        case KXM_LBUTTONUP:
            return OnRelease(arg, handled, result, true);
        case KXM_RBUTTONUP:
            return OnRelease(arg, handled, result, false);
        case KXM_SETCURSOR:
            if (CKXFrame* f = FrameAt(static_cast<int>(arg->param[1]), static_cast<int>(arg->param[2]))) {
                SendFrameMessage(f, arg, handled, result, KXROUTE_ALL);
            }
            return S_OK;
        case KXM_DESTROY:
            to->Destroy();
            *handled = TRUE;
            return S_OK;
        case KXM_TIMER:
            root_->OnWindowTimer(arg->param[0]);
            return S_OK;
        case KXM_ERASEBKGND: {
            BOOL ownerDraw = FALSE;
            root_->GetOwnerDraw(&ownerDraw);
            if (ownerDraw) *handled = TRUE;
            return S_OK;
        }
        case KXM_PRINT:
            return OnPrint(arg, handled);
        case KXM_PAINT:
            return OnPaintRequest(handled);
        case KXM_SIZE:
            return OnSizeRequest(arg, handled, result);
        case KXM_MOVE:
            return OnMoveRequest();
        case KXM_CAPTURELOST:
        case KXM_USERMESSAGE:
            return SendFrameMessage(root_, arg, handled, result, KXROUTE_SELF);
        case KXM_POSCHANGING:
        case KXM_DISPLAYCHANGE:
        case KXM_SHOWWINDOW:
        case KXM_MOVING:
        case KXM_SETTINGCHANGE:
        case KXM_POSCHANGED:
            return SendFrameMessage(root_, arg, handled, result, KXROUTE_ALL);
        default:
            return E_NOTIMPL;
    }
}

HRESULT CMsgDispatcher::OnMouseMoveRequest(tagKXMsgArg* arg, BOOL* handled, intptr_t* result) {
    root_->OnWindowMouseMove(arg);
    // While a press holds a frame, moves go only to that frame along the full route, with no hit
    // test and no enter or leave.
    if (holder_) return SendFrameMessage(holder_, arg, handled, result, KXROUTE_ALL);
    const int x = static_cast<int>(arg->param[0]);
    const int y = static_cast<int>(arg->param[1]);
    CKXFrame* under = FrameAt(x, y);
    if (under != hover_) {
        // On a change, the old hover frame gets the leave before the new frame gets the enter, and
        // only then does the slot move.
        if (hover_) SendFrameMessage(hover_, KXM_MOUSELEAVE, {}, KXROUTE_ALL);
        if (under) SendFrameMessage(under, KXM_MOUSEENTER, {x, y, arg->param[2]}, KXROUTE_ALL);
        Remember(hover_, under);
    }
    if (!hover_) return S_OK;
    SendFrameMessage(hover_, KXM_SETCURSOR, {0, x, y, 0}, KXROUTE_ALL);
    // Checked again because a handler of the cursor message may destroy the hover frame, which
    // empties the slot through OnElementDestroyed.
    if (!hover_) return S_OK;
    return SendFrameMessage(hover_, arg, handled, result, KXROUTE_ALL);
}

HRESULT CMsgDispatcher::OnPress(tagKXMsgArg* arg, BOOL* handled, intptr_t* result, bool left) {
    CKXFrame* f = FrameAt(static_cast<int>(arg->param[0]), static_cast<int>(arg->param[1]));
    // A press outside every frame changes no state. Otherwise the frame becomes the holder and
    // receives moves until its release.
    if (!f) return S_OK;
    Remember(holder_, f);
    POINT* points = left ? leftPoints_ : rightPoints_;
    // The point pair shifts: presses at (5,5) and then (7,6) leave {(5,5),(7,6)}.
    points[0] = points[1];
    points[1] = POINT{static_cast<LONG>(arg->param[0]), static_cast<LONG>(arg->param[1])};
    if (left) {
        Remember(leftPressed_, f);
        leftTick_ = GetTickCount();
        return SendFrameMessage(f, arg, handled, result, KXROUTE_ALL);
    }
    Remember(rightPressed_, f);
    rightTick_ = GetTickCount();
    BOOL done = FALSE;
    intptr_t answer = 0;
    const HRESULT hr = SendFrameMessage(f, arg, &done, &answer, KXROUTE_ALL);
    *handled = done;
    // The right press answers with the frame's result only when the frame handled it.
    if (done) *result = answer;
    return hr;
}

HRESULT CMsgDispatcher::OnRelease(tagKXMsgArg* arg, BOOL* handled, intptr_t* result, bool left) {
    CKXFrame*& pressed = left ? leftPressed_ : rightPressed_;
    // The release goes to the frame that took the matching press, and only without one to the
    // frame under the pointer.
    CKXFrame* f =
        pressed ? pressed : FrameAt(static_cast<int>(arg->param[0]), static_cast<int>(arg->param[1]));
    HRESULT hr = S_OK;
    if (f) hr = SendFrameMessage(f, arg, handled, result, KXROUTE_ALL);
    // The holder is dropped only if it is this frame. After a left press on A and a right press on
    // B the holder is B, and releasing left leaves it in place.
    if (f && holder_ == f) Forget(holder_);
    Forget(pressed);
    (left ? leftTick_ : rightTick_) = 0;
    return hr;
}

HRESULT CMsgDispatcher::OnPaintRequest(BOOL* handled) {
    BOOL ownerDraw = FALSE;
    root_->GetOwnerDraw(&ownerDraw);
    // Roots that do not draw themselves leave handled FALSE, so the window's default painting
    // runs.
    if (!ownerDraw) return S_OK;
    *handled = TRUE;
    HWND hwnd = GetWindowHandle();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const RECT update = ps.rcPaint;
    SIZE size{};
    root_->GetSize(&size);
    // BeginPaint and EndPaint always pair, while composing is skipped for a missing DC, an empty
    // root size or an empty update area.
    if (dc && size.cx > 0 && size.cy > 0 && update.left < update.right && update.top < update.bottom) {
        CWin32PaintContext context(size.cx, size.cy);
        // The update area is filled before the tree is composed into the off-screen context,
        // clipped to that area, and blended onto the window's DC.
        context.FillColorRect(update.left, update.top, RectWidth(update), RectHeight(update), 0xFFFFFF, 255);
        ComposeFrameTree(root_, &context, nullptr, update, false);
        context.BlendTo(dc, update, update, 255);
    }
    EndPaint(hwnd, &ps);
    return S_OK;
}

HRESULT CMsgDispatcher::OnPrint(tagKXMsgArg* arg, BOOL* handled) {
    *handled = TRUE;
    // The print block carries the paint context in P7, the DC in P0 and the clip in P1 to P4.
    // Handled is set even when no context came.
    auto* context = reinterpret_cast<IPaintContext*>(arg->param[7]);
    if (!context) return S_OK;
    const RECT clip{static_cast<LONG>(arg->param[1]), static_cast<LONG>(arg->param[2]),
                    static_cast<LONG>(arg->param[3]), static_cast<LONG>(arg->param[4])};
    return ComposeFrameTree(root_, context, reinterpret_cast<HDC>(arg->param[0]), clip, true);
}

HRESULT CMsgDispatcher::OnSizeRequest(tagKXMsgArg* arg, BOOL* handled, intptr_t* result) {
    HWND host = nullptr;
    // A hosted root is resized to the host's client area, keeping its own left and top, before the
    // size message is sent.
    if (SUCCEEDED(root_->GetHostWindow(&host)) && host) {
        RECT client{};
        GetClientRect(host, &client);
        const RECT r = root_->GetRectValue();
        root_->SyncRectFromWindow(r.left, r.top, r.left + RectWidth(client), r.top + RectHeight(client));
    }
    HRESULT hr = SendFrameMessage(root_, arg, handled, result, KXROUTE_ALL);
    if (!root_) return hr;
    tagKXMsgArg question = MakeMsgArg(KXM_WINDOWREGION);
    BOOL answered = FALSE;
    intptr_t ignored = 0;
    SendFrameMessage(root_, &question, &answered, &ignored, KXROUTE_SELF);
    // The root answers the region question by putting a region handle in P0 of the block; zero
    // means no region.
    auto region = reinterpret_cast<HRGN>(question.param[0]);
    if (region) {
        HWND hwnd = GetWindowHandle();
        // The window owns the region once it is set; a region nobody can take is deleted.
        if (!(hwnd && IsWindow(hwnd) && SetWindowRgn(hwnd, region, TRUE))) DeleteObject(region);
    }
    return hr;
}

HRESULT CMsgDispatcher::OnMoveRequest() {
    HWND host = nullptr;
    if (FAILED(root_->GetHostWindow(&host)) || !host) return S_OK;
    RECT client{};
    GetClientRect(host, &client);
    if (root_->ParentFrame()) {
        return root_->SyncRectFromWindow(0, 0, RectWidth(client), RectHeight(client));
    }
    POINT origin{0, 0};
    ClientToScreen(host, &origin);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(host, GWL_STYLE));
    HWND parent = GetParent(host);
    // For a child window the screen origin is made relative to its parent's client area. Popups
    // and windows under the desktop keep screen coordinates.
    if (!(style & WS_POPUP) && parent && parent != GetDesktopWindow()) ScreenToClient(parent, &origin);
    return root_->SyncRectFromWindow(origin.x, origin.y, origin.x + RectWidth(client),
                                     origin.y + RectHeight(client));
}

}  // namespace uifw
