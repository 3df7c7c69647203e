// Window classes and window objects of the stand-in: registration, creation and destruction, procedures,
// window data, text, rectangles, regions, visibility and enabling.
#include <cstring>
#include <utility>

#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/text.h"
#include "platform/win32/tooltip_control.h"
#include "platform/win32/user32_internal.h"

namespace win32::user32_internal {

// The state is allocated once and never deleted, so calls made while other static objects are
// being destroyed still reach a live table; its members are read and changed under its mutex.
State& S() {
    static State* state = new State();
    return *state;
}

// Copies the string and folds each character through win32::AsciiToLower; class and message names
// are looked up by this key, so "Button" and "BUTTON" name the same entry.
std::wstring Lower(std::wstring_view s) {
    std::wstring out(s);
    for (wchar_t& c : out) c = win32::AsciiToLower(c);
    return out;
}

// The caller must already hold S().mutex; an unknown or already erased handle gives a null pointer
// rather than setting an error.
std::shared_ptr<Window> FindLocked(HWND hwnd) {
    auto it = S().windows.find(Key(hwnd));
    return it == S().windows.end() ? nullptr : it->second;
}

// Offset of a window's client area from the screen origin: its own and its ancestors' positions.
POINT ClientOriginLocked(std::shared_ptr<Window> w) {
    POINT o{0, 0};
    // Adds each rectangle's left and top while walking up the parent chain: a child at (10, 20)
    // inside a top-level window at (100, 50) yields (110, 70). The depth cap ends the walk if
    // parent links ever form a loop.
    for (int depth = 0; w && depth < 4096; ++depth) {
        o.x += w->rect.left;
        o.y += w->rect.top;
        w = w->parent ? FindLocked(w->parent) : nullptr;
    }
    return o;
}

// Locking wrapper over FindLocked; the returned shared pointer keeps the Window alive after the
// lock is released, but its fields are still read and written under the lock elsewhere.
std::shared_ptr<Window> Find(HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mutex);
    return FindLocked(hwnd);
}

// The procedure is read under the lock (another thread may be subclassing the window) and called without
// it, so that the procedure can call back into the stand-in.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        std::shared_ptr<Window> w = FindLocked(hwnd);
        if (w) proc = w->proc;
    }
    // An unknown handle or a window without a procedure answers 0.
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

}  // namespace win32::user32_internal

using namespace win32::user32_internal;

namespace {

constexpr DWORD ERROR_INVALID_INDEX = 1413;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;

// Locked wrapper for the coordinate conversions; it returns false only when the handle names no
// window, leaving the origin untouched.
bool ClientOrigin(HWND hwnd, POINT* origin) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    if (!w) return false;
    *origin = ClientOriginLocked(w);
    return true;
}

}  // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || wc->cbWndExtra < 0 || wc->cbClsExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(S().mutex);
    // Names are compared case-insensitively, so registering "Foo" after "foo" fails with
    // ERROR_CLASS_ALREADY_EXISTS.
    const std::wstring key = Lower(wc->lpszClassName);
    if (S().classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->wc = *wc;
    // The name is copied into the class and lpszClassName is pointed at that copy, so the caller's
    // buffer may go away after registration; the menu name is not kept.
    cls->name = wc->lpszClassName;
    cls->wc.lpszClassName = cls->name.c_str();
    cls->wc.lpszMenuName = nullptr;
    cls->atom = S().nextAtom++;
    S().classes[key] = cls;
    return cls->atom;
}

BOOL UnregisterClassW(const wchar_t* className, HINSTANCE) {
    if (!className) return FALSE;
    std::lock_guard<std::mutex> lock(S().mutex);
    auto it = S().classes.find(Lower(className));
    if (it == S().classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A class is removed only when no window in the table, including one still being destroyed,
    // points to it.
    for (const auto& [key, w] : S().windows) {
        if (w->cls == it->second) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    }
    S().classes.erase(it);
    return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, const wchar_t* className, WNDCLASSEXW* out) {
    if (!className || !out) return FALSE;
    std::lock_guard<std::mutex> lock(S().mutex);
    auto it = S().classes.find(Lower(className));
    if (it == S().classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *out = it->second->wc;
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    win32::RegisterToolTipClass();
    auto w = std::make_shared<Window>();
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = className ? S().classes.find(Lower(className)) : S().classes.end();
        if (it == S().classes.end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        // HWND_MESSAGE gives a window with no parent that is never made visible; any other
        // non-null parent must already exist.
        if (parent == HWND_MESSAGE) {
            w->messageOnly = true;
        } else if (parent != nullptr) {
            if (!FindLocked(parent)) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            w->parent = parent;
        }
        w->cls = it->second;
        w->proc = it->second->wc.lpfnWndProc;
        // Extra bytes start zeroed and their count is fixed at creation from the class's
        // cbWndExtra.
        w->extra.assign(static_cast<size_t>(it->second->wc.cbWndExtra), 0);
        w->handle = S().nextHandle;
        S().nextHandle += 4;
        w->style = style;
        w->exStyle = exStyle;
        w->visible = (style & WS_VISIBLE) != 0 && !w->messageOnly;
        w->rect = RECT{x, y, x + width, y + height};
        w->instance = instance;
        w->id = reinterpret_cast<LONG_PTR>(menu);
        w->text = windowName ? windowName : L"";
        w->threadId = GetCurrentThreadId();
        // The window is in the table before any message is sent, so the procedure and anything it
        // calls can already find it during WM_NCCREATE and WM_CREATE.
        S().windows[w->handle] = w;
    }
    HWND hwnd = ToHwnd(w->handle);
    CREATESTRUCTW cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = static_cast<LONG>(style);
    // These pointers point into the window and class objects, which w keeps alive until this
    // function returns.
    cs.lpszName = w->text.c_str();
    cs.lpszClass = w->cls->name.c_str();
    cs.dwExStyle = exStyle;
    // Creation fails when WM_NCCREATE returns 0 or WM_CREATE returns -1; the half-made window is
    // then destroyed, which still sends it WM_DESTROY and WM_NCDESTROY.
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    std::shared_ptr<Window> w;
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        w = FindLocked(hwnd);
        // The destroying flag is set under the lock, so a second DestroyWindow on the same handle,
        // for example from a WM_DESTROY handler, fails instead of running the teardown twice.
        if (!w || w->destroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        w->destroying = true;
        // Children are only collected here; they are destroyed after the lock is released because
        // DestroyWindow locks again and std::mutex is not recursive.
        for (const auto& [key, c] : S().windows) {
            if (c->parent == hwnd) children.push_back(ToHwnd(key));
        }
    }
    // Each child is torn down, depth first, before the parent receives WM_DESTROY.
    for (HWND c : children) DestroyWindow(c);
    if (GetCapture() == hwnd) ReleaseCapture();
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    // Posted messages and timers for this window are dropped from its owning thread's queue, so
    // none is delivered to the handle after it is gone.
    DropWindowFromQueue(w->threadId, hwnd);
    HRGN region = nullptr;
    HRGN update = nullptr;
    HBITMAP surface = nullptr;
    {
        // The GDI objects are detached under the lock and deleted after it; the window leaves the
        // table only now, so WM_DESTROY and WM_NCDESTROY handlers could still query it.
        std::lock_guard<std::mutex> lock(S().mutex);
        region = std::exchange(w->region, nullptr);
        update = std::exchange(w->update, nullptr);
        surface = std::exchange(w->surface, nullptr);
        S().windows.erase(Key(hwnd));
    }
    if (region) DeleteObject(region);
    if (update) DeleteObject(update);
    // A surface that a never-released context still uses cannot be freed under it; it is left behind.
    if (surface) DeleteObject(surface);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM, LPARAM) {
    switch (message) {
        // Returning TRUE lets CreateWindowExW go on for procedures that forward WM_NCCREATE here.
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        // The BeginPaint/EndPaint pair is how Win32 code validates the update region; a window
        // left with an update region keeps being offered WM_PAINT by the queue.
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        default:
            return 0;
    }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_ID:
            return w->id;
        case GWL_STYLE:
            // WS_VISIBLE is reported from the visible flag, not from the stored bits;
            // SetWindowLongPtrW stores the style as given and does not change visibility.
            return static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0));
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(w->exStyle);
        case GWLP_USERDATA:
            return w->userData;
        default:
            break;
    }
    // Non-negative indexes address the window's extra bytes and must leave room for a whole
    // LONG_PTR: with 16 extra bytes and an 8-byte LONG_PTR, indexes 0 through 8 are accepted and 9
    // is not.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR v = 0;
    // memcpy reads the bytes one by one, so an index that is not a multiple of the pointer size
    // still works.
    std::memcpy(&v, w->extra.data() + index, sizeof(v));
    return v;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Each named index returns the previous value and stores the new one; a new GWLP_WNDPROC is
    // used by the next CallProc, which reads the procedure under this same lock.
    LONG_PTR old = 0;
    switch (index) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(value);
            return old;
        case GWLP_ID:
            old = w->id;
            w->id = value;
            return old;
        case GWL_STYLE:
            old = static_cast<LONG_PTR>(w->style);
            w->style = static_cast<DWORD>(value);
            return old;
        case GWL_EXSTYLE:
            old = static_cast<LONG_PTR>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            return old;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = value;
            return old;
        default:
            break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    std::memcpy(&old, w->extra.data() + index, sizeof(old));
    std::memcpy(w->extra.data() + index, &value, sizeof(value));
    return old;
}

HWND GetParent(HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    return w ? w->parent : nullptr;
}

BOOL IsMessageOnlyWindow(HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    return w && w->messageOnly ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    if (!w) return 0;
    // Every window belongs to the calling process here, so the process id reported is always the
    // current one.
    if (processId) *processId = GetCurrentProcessId();
    return w->threadId;
}

BOOL SetWindowTextW(HWND hwnd, const wchar_t* text) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    if (!w) return FALSE;
    w->text = text ? text : L"";
    return TRUE;
}

std::wstring GetWindowTextString(HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    return w ? w->text : std::wstring();
}

BOOL GetWindowRect(HWND hwnd, RECT* out) {
    if (!out) return FALSE;
    std::shared_ptr<Window> w = Find(hwnd);
    if (!w) return FALSE;
    std::lock_guard<std::mutex> lock(S().mutex);
    *out = w->rect;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* out) {
    if (!out) return FALSE;
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    if (!w) return FALSE;
    *out = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    RECT before;
    RECT after;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        std::shared_ptr<Window> w = FindLocked(hwnd);
        if (!w) return FALSE;
        before = w->rect;
        after = before;
        // SWP_NOMOVE keeps the position, and a move alone keeps the size: moving a 200x100 window
        // at (0, 0) to (50, 30) gives (50, 30)-(250, 130).
        if (!(flags & SWP_NOMOVE)) {
            after.right = x + (after.right - after.left);
            after.bottom = y + (after.bottom - after.top);
            after.left = x;
            after.top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            after.right = after.left + cx;
            after.bottom = after.top + cy;
        }
        w->rect = after;
        if (before.right - before.left != after.right - after.left ||
            before.bottom - before.top != after.bottom - after.top) {
            // Only a change of size invalidates the window; a pure move does not repaint.
            InvalidateLocked(*w, nullptr, true);
        }
    }
    // Messages are sent after the lock is released, because a procedure calling back into these
    // functions would otherwise take the non-recursive mutex again.
    if (before.left != after.left || before.top != after.top) {
        // MAKELPARAM packs the values as 16-bit words, so a left edge of -5 arrives as 0xFFFB in
        // the low word.
        SendMessageW(hwnd, WM_MOVE, 0,
                     MAKELPARAM(static_cast<WORD>(after.left), static_cast<WORD>(after.top)));
    }
    if (before.right - before.left != after.right - after.left ||
        before.bottom - before.top != after.bottom - after.top) {
        SendMessageW(hwnd, WM_SIZE, 0,
                     MAKELPARAM(static_cast<WORD>(after.right - after.left),
                                static_cast<WORD>(after.bottom - after.top)));
        NotifySurfaceChanged(hwnd);
    }
    // Show and hide are applied after the move and size messages; when both flags are given, hide
    // runs last and wins.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    HRGN old = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        std::shared_ptr<Window> w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // Setting the region already held returns early so it is not deleted; any other previous
        // region is deleted after the lock is released, so the window owns each region it is
        // given.
        if (w->region == region) return 1;
        old = std::exchange(w->region, region);
        if (redraw) InvalidateLocked(*w, nullptr, true);
    }
    if (old) DeleteObject(old);
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN out) {
    if (!out) return RGN_ERROR;
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    if (!w || !w->region) return RGN_ERROR;
    // The window's region is copied into the caller's region, which stays the caller's to delete.
    return CombineRgn(out, w->region, nullptr, RGN_COPY);
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    POINT o;
    // Both conversions fail on a null point or an unknown window and otherwise shift by the summed
    // offsets of the window and its ancestors.
    if (!point || !ClientOrigin(hwnd, &o)) return FALSE;
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    POINT o;
    if (!point || !ClientOrigin(hwnd, &o)) return FALSE;
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int command) {
    bool was = false;
    bool now = false;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        std::shared_ptr<Window> w = FindLocked(hwnd);
        if (!w) return FALSE;
        was = w->visible;
        // A message-only window is never visible.
        now = command != SW_HIDE && !w->messageOnly;
        w->visible = now;
        // Becoming visible invalidates the whole window, so a WM_PAINT is generated for it later.
        if (now && !was) InvalidateLocked(*w, nullptr, true);
    }
    // WM_SHOWWINDOW is sent only on a real change; the result is the visibility before the call.
    if (was != now) SendMessageW(hwnd, WM_SHOWWINDOW, now ? TRUE : FALSE, 0);
    return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    return w && w->visible ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled = false;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        std::shared_ptr<Window> w = FindLocked(hwnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (enable) {
            w->style &= ~WS_DISABLED;
        } else {
            w->style |= WS_DISABLED;
        }
    }
    // WM_ENABLE is sent only when the state flips: a disabled window given TRUE has wasDisabled
    // true and gets the message, while enabling an enabled window sends nothing. The result is the
    // previous disabled state.
    if (wasDisabled == (enable != 0)) SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

HWND GetDesktopWindow() {
    // A handle no window of this layer ever gets (they are multiples of four from 0x10010).
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10001));
}
