/*
 * Implements the root frame of a framework window, which ties its rectangle to a real window
 * handle. SetHostWindow stores the handle and clears the handle held by descendant frames,
 * stopping at nested windows. UpdateWindowRect and SetRectCore move and size the real window,
 * offsetting by the parent frame's window rectangle when there is a parent. SyncRectFromWindow
 * goes the other way, recording the rectangle without moving anything. Properties map text
 * attributes to the setters and getters, and OnMessage answers size, position, alpha and region
 * messages sent by the window itself before handing everything else to the frame.
 */
#include "uifw/window.h"

#include <string_view>

#include "platform/win32/text.h"
#include "uifw/button.h"
#include "uifw/coord_math.h"
#include "uifw/message_route.h"
#include "uifw/out_param.h"

namespace uifw {

namespace {

// Window moves never activate the window, change the z-order or ask the window first.
constexpr UINT kQuietMove = SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;

// Adapts a bool to the BOOL output form used by the getters.
HRESULT OutBool(BOOL* out, bool v) { return Out(out, v); }

}  // namespace

HRESULT CKXWindow::Create(CKXElement* parent) { return CKXElement::Create(parent); }

HRESULT CKXWindow::Destroy() { return CKXFrame::Destroy(); }

// The handle is dropped before the frame clears its children, so the window refers to no real
// window afterwards.
HRESULT CKXWindow::ClearChildren() {
    hwnd_ = nullptr;
    return CKXFrame::ClearChildren();
}

HRESULT CKXWindow::SetProperties(const PropertyMap& map) {
    auto text = [&](const char* name) { return FindPropertyText(map, name); };
    // Each property is applied only when the map has it, and the whole map is then passed on to
    // the frame.
    if (const std::wstring* t = text("ownerDraw")) SetOwnerDraw(ParseBool(*t) ? TRUE : FALSE);
    if (const std::wstring* t = text("border")) SetBorder(ParseRect(*t, border_));
    if (const std::wstring* t = text("minSize")) {
        const SIZE s = ParseSize(*t, minSize_);
        // SetMinSize also grows the current size to fit the minimum.
        SetMinSize(s.cx, s.cy);
    }
    if (const std::wstring* t = text("unvariedSize")) SetUnvariedSize(ParseBool(*t) ? TRUE : FALSE);
    if (const std::wstring* t = text("immovable")) SetImmovable(ParseBool(*t) ? TRUE : FALSE);
    // "foreground" is the frame's picture; the frame reads it with its own attributes.
    if (const std::wstring* t = text("foregroundAnchorPoints")) {
        SetForegroundAnchorPoints(static_cast<UINT>(ParseInt(*t)));
    }
    return CKXFrame::SetProperties(map);
}

HRESULT CKXWindow::GetProperties(PropertyMap& map) {
    auto put = [&](const char* name, std::wstring text) {
        map[name] = PropertyValue{std::move(text), nullptr};
    };
    put("ownerDraw", FormatBool(ownerDraw_));
    put("border", FormatRect(border_));
    put("minSize", FormatSize(minSize_));
    // Accepted on reading but not stored: the written values are the ones the input method expects.
    put("unvariedSize", FormatBool(false));
    put("immovable", FormatBool(immovable_));
    // Always written as 1, matching GetForegroundAnchorPoints, because SetForegroundAnchorPoints
    // stores nothing.
    put("foregroundAnchorPoints", FormatUInt(1));
    return CKXFrame::GetProperties(map);
}

const char* CKXWindow::GetTypeName() const { return "CKXWindow"; }

HRESULT CKXWindow::GetHostWindow(HWND* out) {
    if (!out) return E_FAIL;
    *out = hwnd_;
    // The output is written even when the handle is null, so callers see null together with
    // E_FAIL.
    return hwnd_ ? S_OK : E_FAIL;
}

HRESULT CKXWindow::SetHostWindow(HWND hwnd) {
    // An unchanged handle returns early without walking the tree.
    if (hwnd_ == hwnd) return S_OK;
    hwnd_ = hwnd;
    // Frames below remember the handle they found; a new handle must reach them. Inner windows answer
    // for their own subtrees.
    std::vector<CKXFrame*> pending(ChildFrames().begin(), ChildFrames().end());
    while (!pending.empty()) {
        CKXFrame* f = pending.back();
        pending.pop_back();
        // A nested window is skipped whole: its children are never pushed, so its subtree is left
        // to it.
        if (std::string_view(f->GetTypeName()) == "CKXWindow") continue;
        // Each descendant is set to null and its children are pushed, giving a depth-first walk
        // over the pending stack.
        f->SetHostWindow(nullptr);
        pending.insert(pending.end(), f->ChildFrames().begin(), f->ChildFrames().end());
    }
    return S_OK;
}

HRESULT CKXWindow::UpdateWindowRect() {
    // A window is the origin of its own tree.
    SetWindowRect(GetLocalRectValue());
    if (!hwnd_) return S_FALSE;
    const RECT r = GetRectValue();
    CKXFrame* parent = ParentFrame();
    if (!parent) {
        ::SetWindowPos(hwnd_, nullptr, r.left, r.top, RectWidth(r), RectHeight(r), kQuietMove);
        return S_OK;
    }
    const RECT p = parent->GetWindowRectValue();
    // Example: rect {10, 20, 110, 70} under a parent whose window rectangle starts at 200, 300
    // gives {210, 320, 310, 370}.
    const RECT wanted = OffsetRectBy(r, p.left, p.top);
    RECT now{};
    ::GetWindowRect(hwnd_, &now);
    UINT flags = kQuietMove;
    if (now.left == wanted.left && now.top == wanted.top) flags |= SWP_NOMOVE;
    if (RectWidth(now) == RectWidth(wanted) && RectHeight(now) == RectHeight(wanted)) flags |= SWP_NOSIZE;
    // No SetWindowPos call is made when both the position and the size already match.
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
        ::SetWindowPos(hwnd_, nullptr, wanted.left, wanted.top, RectWidth(wanted), RectHeight(wanted), flags);
    }
    return S_OK;
}

HRESULT CKXWindow::SetRectCore(const RECT& rect) {
    const RECT old = GetRectValue();
    // An equal rectangle returns without notifying anyone or moving the window.
    if (rect == old) return S_OK;
    RectStorage() = rect;
    // Listeners see the change before the real window is moved.
    OnRectChanged(old, rect);
    if (hwnd_) {
        RECT target = rect;
        if (CKXFrame* parent = ParentFrame()) {
            const RECT p = parent->GetWindowRectValue();
            target = OffsetRectBy(rect, p.left, p.top);
        }
        ::SetWindowPos(hwnd_, nullptr, target.left, target.top, RectWidth(target), RectHeight(target),
                       SWP_NOACTIVATE | SWP_NOZORDER);
    }
    return S_OK;
}

// Unlike SetRectCore, nothing is sent to the real window, so reporting a window's move back here
// does not move it again.
HRESULT CKXWindow::SyncRectFromWindow(int left, int top, int right, int bottom) {
    const RECT old = GetRectValue();
    const RECT now{left, top, right, bottom};
    if (now == old) return S_OK;
    RectStorage() = now;
    OnRectChanged(old, now);
    return S_OK;
}

HRESULT CKXWindow::OnMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                             bool& continueFlag) {
    if (!arg) return E_FAIL;
    // Only messages whose source is this window are handled here; messages from other frames go
    // straight to the frame.
    if (SameElement(source, this)) {
        switch (arg->id) {
            case KXM_SIZE:
            case KXM_SIZECHANGED:
            case KXM_POSITIONCHANGED:
                // These recompute the window rectangle from the local one and return without
                // passing the message to the frame's handler.
                SetWindowRect(GetLocalRectValue());
                return S_OK;
            case KXM_ALPHACHANGED:
                InvalidFrame(this);
                return S_OK;
            case KXM_WINDOWREGION: {
                // The answer travels back in the message's first parameter.
                HRGN region = nullptr;
                // With no shape, the message is left unhandled and param[0] is unchanged. When
                // there is a shape, the region goes to whoever reads param[0].
                if (SUCCEEDED(GetWindowShape(&region)) && region) {
                    arg->param[0] = reinterpret_cast<intptr_t>(region);
                    if (handled) *handled = TRUE;
                }
                return S_OK;
            }
            default:
                break;
        }
    }
    return CKXFrame::OnMessage(source, arg, handled, result, continueFlag);
}

void CKXWindow::OnWindowTimer(intptr_t) {}

void CKXWindow::OnWindowMouseMove(tagKXMsgArg*) {}

HRESULT CKXWindow::GetMinSize(SIZE* out) { return Out(out, minSize_); }

// Example: a current size of 80x200 with a minimum of 100x150 becomes 100x200. A size already
// large enough is not set again.
HRESULT CKXWindow::SetMinSize(int width, int height) {
    minSize_ = SIZE{width, height};
    SIZE now{};
    GetSize(&now);
    const int w = std::max<LONG>(now.cx, width);
    const int h = std::max<LONG>(now.cy, height);
    if (w == now.cx && h == now.cy) return S_OK;
    return SetSize(w, h);
}

// The value is accepted and ignored, so GetUnvariedSize always reports FALSE.
HRESULT CKXWindow::SetUnvariedSize(BOOL) { return S_OK; }
HRESULT CKXWindow::GetUnvariedSize(BOOL* out) { return OutBool(out, false); }
HRESULT CKXWindow::GetWindowFlag(BOOL* out) { return OutBool(out, windowFlag_); }
HRESULT CKXWindow::GetBorder(RECT* out) { return Out(out, border_); }
HRESULT CKXWindow::SetBorder(const RECT& border) {
    border_ = border;
    return S_OK;
}
HRESULT CKXWindow::GetOwnerDraw(BOOL* out) { return OutBool(out, ownerDraw_); }
HRESULT CKXWindow::SetOwnerDraw(BOOL v) {
    ownerDraw_ = v != 0;
    return S_OK;
}
HRESULT CKXWindow::GetImmovable(BOOL* out) { return OutBool(out, immovable_); }
HRESULT CKXWindow::SetImmovable(BOOL v) {
    immovable_ = v != 0;
    return S_OK;
}
HRESULT CKXWindow::GetForegroundAnchorPoints(UINT* out) { return Out(out, UINT{1}); }
HRESULT CKXWindow::SetForegroundAnchorPoints(UINT) { return E_NOTIMPL; }
HRESULT CKXWindow::GetForegroundRect(RECT* out) {
    // The output is zeroed before E_NOTIMPL, so callers that ignore the result read an empty
    // rectangle.
    if (out) *out = RECT{0, 0, 0, 0};
    return E_NOTIMPL;
}
HRESULT CKXWindow::ReservedOperation() { return E_FAIL; }

// Only direct children are searched, in ChildFrames order. Frames that are not buttons fail the
// dynamic_cast and are skipped.
CKXButton* CKXWindow::FindChildButton(const std::wstring& name) {
    for (CKXFrame* c : ChildFrames()) {
        auto* b = dynamic_cast<CKXButton*>(c);
        if (b && win32::EqualsNoCaseAscii(b->Name(), name)) return b;
    }
    return nullptr;
}

// Appends to out without clearing it first.
void CKXWindow::FindChildButtons(const std::wstring& name, std::vector<CKXButton*>* out) {
    if (!out) return;
    for (CKXFrame* c : ChildFrames()) {
        auto* b = dynamic_cast<CKXButton*>(c);
        if (b && win32::EqualsNoCaseAscii(b->Name(), name)) out->push_back(b);
    }
}

}  // namespace uifw
