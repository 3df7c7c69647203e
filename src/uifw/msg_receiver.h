// CMsgReceiver: the real window behind a framework window. It registers the window class, creates the
// window with itself as the window's data, turns every Win32 message it knows into a framework request
// (handled by the dispatcher) and offers thin wrappers on the window: showing, moving, timers, capture,
// the tooltip control.
#pragma once

#include <string>

#include "platform/win32/types.h"
#include "platform/win32/user32.h"
#include "uifw/msg_arg.h"

namespace uifw {

class CKXFrame;

// The class every framework window is made from.
inline constexpr wchar_t kMsgReceiverClassName[] = L"BRIMO_CLASS_IME_4E1B9C37-0A5D-4F82-9C6E-2D7B5A13F804";
// The registered message that asks a window to paint into a given paint context.
inline constexpr wchar_t kPrintMessageName[] = L"BrimoIME_Msg_Print";

// The paint request the print message's long parameter points to.
struct KXPrintRequest {
    intptr_t left = 0;
    intptr_t top = 0;
    intptr_t right = 0;
    intptr_t bottom = 0;
    intptr_t width = 0;
    intptr_t height = 0;
    intptr_t paintContext = 0;  // an IPaintContext*
};

// The number of the print message (registered on first use).
UINT PrintMessageId();

class IMsgDispatcher {
public:
    virtual ~IMsgDispatcher() = default;
    // A framework request for `target` (none: the root).
    virtual HRESULT HandleRequest(CKXFrame* target, tagKXMsgArg* arg, BOOL* handled, intptr_t* result) = 0;
};

class IWindow {
public:
    virtual ~IWindow() = default;
    virtual HRESULT ShowToolTip(int, int, const std::wstring&) { return E_NOTIMPL; }
    virtual HRESULT HideToolTip() { return E_NOTIMPL; }
};

class CMsgReceiver : public IMsgDispatcher, public IWindow {
public:
    CMsgReceiver();
    ~CMsgReceiver() override;
    CMsgReceiver(const CMsgReceiver&) = delete;
    CMsgReceiver& operator=(const CMsgReceiver&) = delete;

    HRESULT HandleRequest(CKXFrame* target, tagKXMsgArg* arg, BOOL* handled, intptr_t* result) override;
    // E_FAIL when the window exists already or cannot be made.
    virtual HRESULT Create(const wchar_t* windowName, DWORD style, DWORD exStyle, int x, int y, int width,
                           int height, HWND parentWindow, HINSTANCE instance);
    virtual LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The message table; `handled` stays false for messages it does not take.
    virtual LRESULT DispatchWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnCommand(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnCreate(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnDestroy(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnLButtonDown(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnMove(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnMoving(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnNCDestroy(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnPaint(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnPrintRequest(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWindowPosChanging(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWindowPosChanged(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnRButtonDown(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnRButtonUp(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnSize(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnShowWindow(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnTimer(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnRegisteredMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnSettingChange(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnGesture(WPARAM wParam, LPARAM lParam, BOOL& handled);

    // Tooltip of the real window: the text (cut to 259 characters) shown at screen point x, y.
    HRESULT ShowToolTip(int x, int y, const std::wstring& text) override;
    HRESULT HideToolTip() override;

    // A layered window that was never given layered attributes.
    bool IsLayeredWithoutAttributes() const;
    bool IsLayered() const;
    // Takes `remove` off and puts `add` on the extended style, then refreshes the frame without moving,
    // sizing, activating or reordering; 1 when the style changed.
    int ChangeExStyle(DWORD remove, DWORD add, UINT extraFlags);

    HWND GetWindowHandle() const { return hwnd_; }
    bool HasValidParent() const;
    bool IsShown() const;
    void Show(int command);
    void MoveWindowTo(HWND insertAfter, int x, int y, int width, int height, UINT flags);
    UINT_PTR StartWindowTimer(UINT_PTR id, UINT elapse, TIMERPROC callback);
    BOOL StopWindowTimer(UINT_PTR id);
    LRESULT SendToParent(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL PostToParent(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT SendToSelf(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL PostToSelf(UINT message, WPARAM wParam, LPARAM lParam);
    HRESULT CaptureMouse();
    HRESULT ReleaseMouseCapture();
    HWND GetToolTipWindow() const { return toolTip_; }

protected:
    // Passes a framework request for the root to HandleRequest.
    HRESULT Request(int32_t id, std::initializer_list<intptr_t> params, BOOL* handled, intptr_t* result);
    // Forwards a message as a request for the root: handled when a frame handled the request, and then
    // answered with the request's result.
    LRESULT Forward(int32_t id, std::initializer_list<intptr_t> params, BOOL& handled);
    // Forwards a button release, then gives back the capture the press took.
    LRESULT ForwardRelease(int32_t id, WPARAM wParam, LPARAM lParam, BOOL& handled);
    // A mouse message's client point in screen coordinates.
    POINT ScreenPoint(LPARAM lParam) const;

private:
    static LRESULT StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    HINSTANCE instance_ = nullptr;
    TRACKMOUSEEVENT tracking_;
    bool trackingStarted_ = false;
    HWND toolTip_ = nullptr;
};

}  // namespace uifw
