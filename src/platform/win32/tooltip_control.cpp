/*
 * Implements the tooltip control as a window procedure that draws nothing. For each tooltip window
 * it keeps a list of tools and a ToolTipState snapshot. WM_NCCREATE creates a window's entry and
 * WM_NCDESTROY removes it. Between those two, each TTM_ message edits the tools or the state, and
 * GetToolTipState copies the state out. One mutex guards the whole map, and the procedure holds it
 * for the whole of each message.
 */
#include "platform/win32/tooltip_control.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace {

// A tool is identified by its owner window and id together; its flags are stored but nothing here
// acts on them.
struct Tool {
    HWND owner = nullptr;
    UINT_PTR id = 0;
    UINT flags = 0;
    std::wstring text;
};

struct Control {
    win32::ToolTipState state;
    std::vector<Tool> tools;
};

std::mutex& Mutex() {
    static std::mutex m;
    return m;
}

std::map<HWND, Control>& Controls() {
    // The map is allocated once and never freed, so it can still be used while the process exits.
    static auto* controls = new std::map<HWND, Control>();
    return *controls;
}

std::wstring TextOf(const TOOLINFOW* info) {
    // LPSTR_TEXTCALLBACK and resource ids (values below 0x10000) carry no text of their own.
    const auto raw = reinterpret_cast<uintptr_t>(info->lpszText);
    if (raw < 0x10000 || raw == static_cast<uintptr_t>(-1)) return std::wstring();
    return info->lpszText;
}

// This pair is the key for add, delete and text update, so adding a second tool with the same
// owner and id fails.
bool SameTool(const Tool& t, const TOOLINFOW* info) { return t.owner == info->hwnd && t.id == info->uId; }

LRESULT ToolTipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // lParam is read as a TOOLINFOW for every message, but only the tool messages dereference it;
    // TTM_RELAYEVENT reads it as a MSG instead.
    const auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
    std::lock_guard<std::mutex> lock(Mutex());
    if (message == WM_NCCREATE) {
        // Returning TRUE lets window creation proceed with a fresh, empty state.
        Controls()[hwnd] = Control{};
        return TRUE;
    }
    if (message == WM_NCDESTROY) {
        Controls().erase(hwnd);
        return 0;
    }
    auto it = Controls().find(hwnd);
    // Messages to a window that never got WM_NCCREATE, or that is already destroyed, are ignored.
    if (it == Controls().end()) return 0;
    Control& c = it->second;
    switch (message) {
        case TTM_ACTIVATE:
            c.state.active = wParam != 0;
            return 0;
        case TTM_SETDELAYTIME: {
            // The delay is the low word of lParam read as a signed 16-bit value, so 0xFFFF gives
            // -1.
            const int ms = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
            if (wParam == TTDT_AUTOPOP) c.state.autoPopMs = ms;
            if (wParam == TTDT_RESHOW) c.state.reshowMs = ms;
            if (wParam == TTDT_INITIAL) c.state.initialMs = ms;
            // The automatic kind derives all three delays from one value. For example, 500 gives
            // initial 500, reshow 100 and auto-pop 5000.
            if (wParam == TTDT_AUTOMATIC) {
                c.state.initialMs = ms;
                c.state.reshowMs = ms / 5;
                c.state.autoPopMs = ms * 10;
            }
            return 0;
        }
        case TTM_SETMAXTIPWIDTH: {
            const int old = c.state.maxTipWidth;
            c.state.maxTipWidth = static_cast<int>(lParam);
            // The previous width is returned, which is -1 when it was never set.
            return old;
        }
        case TTM_GETMAXTIPWIDTH:
            return c.state.maxTipWidth;
        case TTM_ADDTOOLW: {
            // A caller's struct smaller than this one is refused, and so is a tool whose owner and
            // id pair already exists.
            if (!info || info->cbSize < sizeof(TOOLINFOW)) return FALSE;
            auto t = std::find_if(c.tools.begin(), c.tools.end(),
                                  [&](const Tool& x) { return SameTool(x, info); });
            if (t != c.tools.end()) return FALSE;
            c.tools.push_back(Tool{info->hwnd, info->uId, info->uFlags, TextOf(info)});
            // toolCount always mirrors the size of the tool list after each add or delete.
            c.state.toolCount = static_cast<int>(c.tools.size());
            return TRUE;
        }
        case TTM_DELTOOLW: {
            if (!info) return 0;
            // Every matching tool is removed; deleting a tool that does not exist is silently
            // accepted.
            c.tools.erase(std::remove_if(c.tools.begin(), c.tools.end(),
                                         [&](const Tool& x) { return SameTool(x, info); }),
                          c.tools.end());
            c.state.toolCount = static_cast<int>(c.tools.size());
            return 0;
        }
        case TTM_UPDATETIPTEXTW: {
            if (!info) return 0;
            auto t = std::find_if(c.tools.begin(), c.tools.end(),
                                  [&](const Tool& x) { return SameTool(x, info); });
            if (t == c.tools.end()) return 0;
            t->text = TextOf(info);
            // The state's text follows whichever tool was updated last; adding a tool with text
            // does not set it.
            c.state.text = t->text;
            return 0;
        }
        case TTM_RELAYEVENT: {
            // The tip follows the pointer: the relayed message's screen position.
            const auto* msg = reinterpret_cast<const MSG*>(lParam);
            // Only mouse moves update the position; other relayed messages are accepted without
            // effect.
            if (!msg || msg->message != WM_MOUSEMOVE) return 0;
            c.state.position = msg->pt;
            c.state.hasPosition = true;
            return 0;
        }
        default:
            return 0;
    }
}

}  // namespace

namespace win32 {

void RegisterToolTipClass() {
    static std::once_flag once;
    // call_once lets CreateWindowExW call this on every creation while registering at most once
    // per process.
    std::call_once(once, [] {
        WNDCLASSEXW wc;
        wc.lpfnWndProc = ToolTipProc;
        wc.lpszClassName = TOOLTIPS_CLASSW;
        RegisterClassExW(&wc);
    });
}

bool GetToolTipState(HWND control, ToolTipState* out) {
    std::lock_guard<std::mutex> lock(Mutex());
    auto it = Controls().find(control);
    if (it == Controls().end()) return false;
    // A null out only tests whether the window is a tooltip control.
    if (out) *out = it->second.state;
    return true;
}

}  // namespace win32
