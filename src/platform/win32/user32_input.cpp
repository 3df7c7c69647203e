// Mouse input of the stand-in: capture, the cursor and its position, leave tracking, and the mouse
// settings the framework asks for.
#include <utility>

#include "platform/win32/kernel.h"
#include "platform/win32/user32_internal.h"

using namespace win32::user32_internal;

namespace {

// Screen rectangle of a window (its client area is the whole window).
RECT ScreenRectLocked(const std::shared_ptr<Window>& w) {
    // ClientOriginLocked adds the ancestors' positions, so a child at (10,10) of size 20x20 in a
    // parent at (100,50) gives {110,60,130,80}.
    const POINT o = ClientOriginLocked(w);
    return RECT{o.x, o.y, o.x + ClientWidth(*w), o.y + ClientHeight(*w)};
}

// Half-open: the right and bottom edges lie outside, so (10,5) is not inside {0,0,10,10}.
bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

// The capture is swapped under the lock. An unknown handle answers nullptr and leaves the capture
// as it was. Setting the same window again sends nothing.
HWND SetCapture(HWND hwnd) {
    HWND old;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        if (!FindLocked(hwnd)) return nullptr;
        old = S().capture;
        S().capture = hwnd;
    }
    // Sent after the lock is released, since the old window's procedure runs inside SendMessageW
    // and CallProc takes the lock again. lParam names the new holder.
    if (old && old != hwnd) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

// Answers TRUE even when nothing held the capture; then no message is sent.
BOOL ReleaseCapture() {
    HWND old;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        old = S().capture;
        S().capture = nullptr;
    }
    if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().capture;
}

HCURSOR SetCursor(HCURSOR cursor) {
    std::lock_guard<std::mutex> lock(S().mutex);
    return std::exchange(S().cursor, cursor);
}

HCURSOR GetCursor() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().cursor;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool leaveNow = false;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        std::shared_ptr<Window> w = FindLocked(track->hwndTrack);
        // A query answers before the handle is checked, so a bad handle gives zero flags and TRUE.
        if (track->dwFlags & TME_QUERY) {
            track->dwFlags = w ? w->trackFlags : 0;
            track->dwHoverTime = w ? w->hoverTime : 0;
            return TRUE;
        }
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        const DWORD asked = track->dwFlags & (TME_HOVER | TME_LEAVE);
        if (track->dwFlags & TME_CANCEL) {
            // Cancel clears only the asked bits and keeps hoverTime.
            w->trackFlags &= ~asked;
            return TRUE;
        }
        // HOVER_DEFAULT becomes 400 ms, the same value SystemParametersInfoW reports.
        w->hoverTime = track->dwHoverTime == HOVER_DEFAULT ? 400 : track->dwHoverTime;
        // Asking for leave tracking while the pointer is already outside gets the leave at once.
        if ((asked & TME_LEAVE) && !Inside(ScreenRectLocked(w), S().cursorPos)) {
            // The leave bit is not stored, so this posted WM_MOUSELEAVE is the only one and
            // SetCursorPos will not post another.
            leaveNow = true;
            w->trackFlags |= asked & ~TME_LEAVE;
        } else {
            w->trackFlags |= asked;
        }
    }
    if (leaveNow) PostMessageW(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return TRUE;
}

BOOL GetCursorPos(POINT* out) {
    if (!out) return FALSE;
    std::lock_guard<std::mutex> lock(S().mutex);
    *out = S().cursorPos;
    return TRUE;
}

// Each window that tracks leave and no longer holds the new position loses its leave bit. It gets
// one WM_MOUSELEAVE, posted after the lock is released.
BOOL SetCursorPos(int x, int y) {
    std::vector<HWND> left;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        S().cursorPos = POINT{x, y};
        for (const auto& [key, w] : S().windows) {
            if ((w->trackFlags & TME_LEAVE) && !Inside(ScreenRectLocked(w), S().cursorPos)) {
                w->trackFlags &= ~TME_LEAVE;
                left.push_back(ToHwnd(key));
            }
        }
    }
    for (HWND h : left) PostMessageW(h, WM_MOUSELEAVE, 0, 0);
    return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

// Only SPI_GETMOUSEHOVERTIME with a non-null pvParam succeeds; every other action fails.
BOOL SystemParametersInfoW(UINT action, UINT, void* pvParam, UINT) {
    if (action == SPI_GETMOUSEHOVERTIME && pvParam) {
        *static_cast<UINT*>(pvParam) = 400;
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
