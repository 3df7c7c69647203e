// The tooltip control ("tooltips_class32"): a window that holds tools and shows a tip text near the
// pointer. Nothing is drawn on screen; the control records what it would show (text, position, delays)
// so that the editor and tests can read it.
#pragma once

#include <string>

#include "platform/win32/user32.h"

constexpr wchar_t TOOLTIPS_CLASSW[] = L"tooltips_class32";

// Control styles.
constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;

// Tool flags.
constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_SUBCLASS = 0x0010;

// TTM_SETDELAYTIME kinds.
constexpr WPARAM TTDT_AUTOMATIC = 0;
constexpr WPARAM TTDT_RESHOW = 1;
constexpr WPARAM TTDT_AUTOPOP = 2;
constexpr WPARAM TTDT_INITIAL = 3;

// Messages.
constexpr UINT TTM_ACTIVATE = WM_USER + 1;
constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
constexpr UINT TTM_ADDTOOLW = WM_USER + 50;
constexpr UINT TTM_DELTOOLW = WM_USER + 51;
constexpr UINT TTM_UPDATETIPTEXTW = WM_USER + 57;

struct TOOLINFOW {
    UINT cbSize = sizeof(TOOLINFOW);
    UINT uFlags = 0;
    HWND hwnd = nullptr;  // the window that owns the tool
    UINT_PTR uId = 0;     // the tool's id; with TTF_IDISHWND the tool's window
    RECT rect{0, 0, 0, 0};
    HINSTANCE hinst = nullptr;
    const wchar_t* lpszText = nullptr;
    LPARAM lParam = 0;
    void* lpReserved = nullptr;
};

namespace win32 {

// What a tooltip control would show now.
struct ToolTipState {
    bool active = false;       // TTM_ACTIVATE
    int toolCount = 0;         // tools added and not deleted
    std::wstring text;         // the text of the tool last given one
    POINT position{0, 0};      // screen position of the last relayed mouse message
    bool hasPosition = false;  // a mouse message was relayed
    int maxTipWidth = -1;      // TTM_SETMAXTIPWIDTH, -1 when unset
    int autoPopMs = -1;        // TTM_SETDELAYTIME values, -1 when unset
    int reshowMs = -1;
    int initialMs = -1;
};

// Registers the control's window class once per process (CreateWindowExW does it on first use).
void RegisterToolTipClass();
// The state of a tooltip control; false for a window that is not one.
bool GetToolTipState(HWND control, ToolTipState* out);

}  // namespace win32
