/*
 * Emulates the windowing part of the Windows API inside the process. It covers window classes,
 * windows with their procedures and extra bytes, per-thread message queues, capture and cursor,
 * painting onto offscreen surfaces, and mouse-leave tracking. Window and class data sits in one
 * global State behind one mutex, and each thread gets a ThreadQueue with its own mutex; when both
 * are needed the queue lock is taken first. WM_PAINT, WM_TIMER and WM_QUIT are generated from
 * state when a message is retrieved, not stored as queue entries. A message sent to another
 * thread's window waits until that thread next retrieves messages.
 */
#include "platform/win32/user32.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/kernel.h"
#include "platform/win32/text.h"
#include "platform/win32/tooltip_control.h"

namespace {

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_INVALID_INDEX = 1413;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
// Filter value that selects thread messages only.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// A registered class. It holds a copy of the caller's WNDCLASSEXW whose lpszClassName points into
// name, so the caller's strings need not outlive registration. Windows hold the class through a
// shared_ptr, which is how UnregisterClassW finds classes still in use.
struct WindowClass {
    WNDCLASSEXW wc;
    std::wstring name;
    ATOM atom = 0;
};

// One window's record in S().windows, keyed by handle. Functions change it under S().mutex and
// copy out what they need before sending messages.
struct Window {
    // This number is also the HWND value. Handles start at 0x10010 and step by four; nextHandle
    // only grows, so this file never reuses a handle.
    uintptr_t handle = 0;
    std::shared_ptr<WindowClass> cls;
    // Starts as the class procedure. GWLP_WNDPROC can replace it, and CallProc reads it again for
    // each message.
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    // Null for top-level and message-only windows; HWND_MESSAGE itself is never stored here.
    HWND parent = nullptr;
    bool messageOnly = false;
    bool visible = false;
    // Set as soon as DestroyWindow starts. A repeated DestroyWindow, for example one made from a
    // WM_DESTROY handler, then fails at once, and the window is no longer offered for painting.
    bool destroying = false;
    // Relative to the parent's client area, or to the screen for a top-level window. The client
    // area is the whole rectangle, with no frame.
    RECT rect;
    // cbWndExtra bytes, zeroed at creation and addressed by byte offset through
    // Get/SetWindowLongPtrW.
    std::vector<uint8_t> extra;
    LONG_PTR userData = 0;
    // The HMENU argument of CreateWindowExW, kept as the child id read through GWLP_ID.
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::wstring text;
    // The creating thread. Sends from any other thread are queued to it, and its posted messages,
    // paint and timers come from that thread's queue.
    DWORD threadId = 0;
    // Owned by the window. It is deleted when SetWindowRgn replaces it and in DestroyWindow.
    HRGN region = nullptr;
    // Painting: the invalid part of the client area (none when valid), whether the next BeginPaint
    // erases first, and the surface the window's contexts draw on.
    HRGN update = nullptr;
    bool erase = false;
    HBITMAP surface = nullptr;
    // Layered-window attributes, once set.
    bool hasLayeredAttributes = false;
    COLORREF layeredKey = 0;
    BYTE layeredAlpha = 255;
    DWORD layeredFlags = 0;
    // Leave tracking asked for with TrackMouseEvent.
    DWORD trackFlags = 0;
    // Only stored, and reported back by a TME_QUERY.
    DWORD hoverTime = 0;
};

// A SendMessageW across threads. The sender blocks on the future of done, and the target thread
// sets it with the procedure's result in RunSentMessages. Both sides share ownership, so the
// record lives until both are finished with it.
struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::promise<LRESULT> done;
};

// due is an absolute GetTickCount value and period is at least USER_TIMER_MINIMUM. A null hwnd
// marks a thread timer, and a non-null proc is carried in the WM_TIMER lParam.
struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    DWORD due;
    TIMERPROC proc;
};

// Created on first use by QueueOf and kept in S().queues. mutex guards every field. Wake signals
// cv after each addition, so a blocked GetMessageW checks again.
struct ThreadQueue {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    // A flag rather than a queued message, so repeated PostQuitMessage calls produce one WM_QUIT
    // carrying the latest code.
    bool quit = false;
    int quitCode = 0;
    // Counter for ids that SetTimer hands out to thread timers. It skips 0 and ids already in use.
    UINT_PTR nextThreadTimerId = 1;
    // Set by SetMessageWakeupHook. Wake calls it on the posting thread after notifying cv.
    std::function<void()> wakeup;
};

struct State {
    std::mutex mutex;
    // Keys are lower-cased ASCII, so "Button" and "BUTTON" name the same class.
    std::map<std::wstring, std::shared_ptr<WindowClass>> classes;  // key: lower-case name
    // Class atoms are handed out in order from 0xC000 and are not reused.
    ATOM nextAtom = 0xC000;
    std::map<uintptr_t, std::shared_ptr<Window>> windows;
    uintptr_t nextHandle = 0x10010;
    std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    std::map<std::wstring, UINT> registeredMessages;  // key: lower-case name
    // Message ids are handed out from 0xC000 upward and never go past 0xFFFF.
    UINT nextRegisteredMessage = 0xC000;
    HWND capture = nullptr;
    HCURSOR cursor = nullptr;
    POINT cursorPos{0, 0};
    // Contexts handed out by GetDC and BeginPaint, with the window they belong to.
    std::map<HDC, HWND> windowDcs;
    // Installed by SetSurfaceChangedHook. It is called after a resize and after a window context
    // is released.
    std::function<void(HWND)> surfaceChanged;
};

State& S() {
    static State* state = new State();  // lives until exit: windows may be touched by late destructors
    return *state;
}

// Only ASCII letters fold, so class and message names that differ in non-ASCII case stay distinct.
std::wstring Lower(std::wstring_view s) {
    std::wstring out(s);
    for (wchar_t& c : out) c = win32::AsciiToLower(c);
    return out;
}

// An HWND is the handle number reinterpreted; it is never dereferenced.
uintptr_t Key(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }
HWND ToHwnd(uintptr_t key) { return reinterpret_cast<HWND>(key); }

// Returns a shared_ptr, so a record a caller holds stays valid after the lock is released even if
// DestroyWindow erases it from the map.
std::shared_ptr<Window> FindLocked(HWND hwnd) {
    auto it = S().windows.find(Key(hwnd));
    return it == S().windows.end() ? nullptr : it->second;
}

// Offset of a window's client area from the screen origin: its own and its ancestors' positions.
POINT ClientOriginLocked(std::shared_ptr<Window> w) {
    // Adds up the left and top of the window and each ancestor. A child at (10,5) inside a parent
    // at (100,200) has its origin at (110,205).
    POINT o{0, 0};
    // The depth limit of 4096 bounds the walk up the parent chain.
    for (int depth = 0; w && depth < 4096; ++depth) {
        o.x += w->rect.left;
        o.y += w->rect.top;
        w = w->parent ? FindLocked(w->parent) : nullptr;
    }
    return o;
}

// Takes S().mutex, so it must not be called with that lock held; std::mutex is not recursive.
std::shared_ptr<Window> Find(HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mutex);
    return FindLocked(hwnd);
}

// Creates a queue for any thread id, even a thread that never retrieves messages; nothing here
// erases a queue.
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId) {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto& q = S().queues[threadId];
    if (!q) q = std::make_shared<ThreadQueue>();
    return q;
}

std::shared_ptr<ThreadQueue> CurrentQueue() { return QueueOf(GetCurrentThreadId()); }

// Tells the surface hook (outside the lock: it may read the surface) that a window's surface changed.
void NotifySurfaceChanged(HWND hwnd) {
    // The hook is copied under the lock, so a concurrent SetSurfaceChangedHook cannot free it
    // while it runs.
    std::function<void(HWND)> hook;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        hook = S().surfaceChanged;
    }
    if (hook) hook(hwnd);
}

// Tick counts wrap; compare by signed distance.
bool IsDue(DWORD due, DWORD now) { return static_cast<int32_t>(now - due) >= 0; }

// The hook is copied under the queue lock and called after it is released, so the hook may post
// again without deadlocking. cv is notified before the hook runs.
void Wake(const std::shared_ptr<ThreadQueue>& q) {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        hook = q->wakeup;
    }
    q->cv.notify_all();
    if (hook) hook();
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
    // An unknown or destroyed window, or one with no procedure, yields 0 and runs nothing.
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// Walks up the parent chain from hwnd. It is true when filter is hwnd itself or one of its
// ancestors. It takes S().mutex.
bool IsSameOrChild(HWND filter, HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mutex);
    for (HWND h = hwnd; h != nullptr;) {
        if (h == filter) return true;
        std::shared_ptr<Window> w = FindLocked(h);
        h = w ? w->parent : nullptr;
    }
    return false;
}

// With both bounds 0 there is no range filter. Otherwise the range is inclusive: min 0x100 and max
// 0x109 keep only those ten ids. A null filter accepts all messages, and the -1 filter accepts
// only thread messages.
bool Matches(const MSG& m, HWND filter, UINT minMsg, UINT maxMsg) {
    if (minMsg != 0 || maxMsg != 0) {
        if (m.message < minMsg || m.message > maxMsg) return false;
    }
    if (filter == nullptr) return true;
    if (filter == kThreadMessagesOnly) return m.hwnd == nullptr;
    return m.hwnd != nullptr && IsSameOrChild(filter, m.hwnd);
}

void InvalidateLocked(Window& w, const RECT* rect, bool erase);

// Runs the messages other threads sent to this one.
void RunSentMessages(const std::shared_ptr<ThreadQueue>& q) {
    // Each message is popped under the queue lock and run without it. A send that arrives while a
    // procedure runs is picked up by the same loop.
    for (;;) {
        std::shared_ptr<SentMessage> s;
        {
            std::lock_guard<std::mutex> lock(q->mutex);
            if (q->sent.empty()) return;
            s = q->sent.front();
            q->sent.pop_front();
        }
        // Setting the promise releases the sender blocked in SendMessageW.
        s->done.set_value(CallProc(s->hwnd, s->message, s->wParam, s->lParam));
    }
}

// A region that has been emptied, for example by ValidateRect subtraction, counts as nothing to
// paint.
bool HasUpdate(const Window& w) {
    RECT box{};
    return w.update && GetRgnBox(w.update, &box) != NULLREGION;
}

// A visible window of the thread whose update region is not empty and that the filter lets through.
HWND FindWindowToPaint(DWORD thread, HWND filter, UINT minMsg, UINT maxMsg) {
    // A range that excludes WM_PAINT, or the thread-only filter, cannot match a paint message.
    if ((minMsg != 0 || maxMsg != 0) && (WM_PAINT < minMsg || WM_PAINT > maxMsg)) return nullptr;
    if (filter == kThreadMessagesOnly) return nullptr;
    // Candidates are gathered under the lock and filtered afterwards, because IsSameOrChild takes
    // the same lock. Map order offers the lowest handle first.
    std::vector<HWND> candidates;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        for (const auto& [key, w] : S().windows) {
            if (w->threadId == thread && w->visible && !w->destroying && HasUpdate(*w)) {
                candidates.push_back(ToHwnd(key));
            }
        }
    }
    for (HWND h : candidates) {
        if (filter == nullptr || IsSameOrChild(filter, h)) return h;
    }
    return nullptr;
}

// Takes the next ready message: posted ones first, then WM_QUIT, then WM_PAINT, then a due timer.
bool Retrieve(const std::shared_ptr<ThreadQueue>& q, MSG* out, HWND filter, UINT minMsg, UINT maxMsg,
              bool remove) {
    // Incoming sends run on every peek and get, before anything is returned. This is how a thread
    // answers SendMessageW calls from other threads.
    RunSentMessages(q);
    std::unique_lock<std::mutex> lock(q->mutex);
    // Matching calls IsSameOrChild, which takes the global lock; the queue lock is always taken first.
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
        if (!Matches(*it, filter, minMsg, maxMsg)) continue;
        *out = *it;
        if (remove) q->posted.erase(it);
        return true;
    }
    // Checked after posted messages, so anything posted before PostQuitMessage is still delivered
    // first. A peek without removal leaves the flag set.
    if (q->quit) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = static_cast<WPARAM>(q->quitCode);
        out->time = GetTickCount();
        if (remove) q->quit = false;
        return true;
    }
    // Paint messages are never removed. WM_PAINT comes back until the window's update region is
    // emptied, for example by BeginPaint or ValidateRect.
    if (HWND painted = FindWindowToPaint(GetCurrentThreadId(), filter, minMsg, maxMsg)) {
        *out = MSG{};
        out->hwnd = painted;
        out->message = WM_PAINT;
        out->time = GetTickCount();
        return true;
    }
    const DWORD now = GetTickCount();
    Timer* best = nullptr;
    // Due tests use the signed distance, so they survive a tick count that wraps. For example, due
    // 0xFFFFFFF0 and now 0x10 give now - due = 0x20, which is at least 0, so the timer is due.
    for (Timer& t : q->timers) {
        if (!IsDue(t.due, now)) continue;
        MSG m{};
        m.hwnd = t.hwnd;
        m.message = WM_TIMER;
        if (!Matches(m, filter, minMsg, maxMsg)) continue;
        // Of all due timers that match the filter, the one with the earliest due time wins.
        if (!best || static_cast<int32_t>(t.due - best->due) < 0) best = &t;
    }
    if (!best) return false;
    *out = MSG{};
    out->hwnd = best->hwnd;
    out->message = WM_TIMER;
    out->wParam = best->id;
    out->lParam = reinterpret_cast<LPARAM>(best->proc);
    out->time = now;
    // The next due time counts from now, not from the old due time, so a late timer fires once
    // instead of catching up. A peek without removal leaves the timer due.
    if (remove) best->due = now + best->period;
    return true;
}

// Posted messages and timers of a destroyed window are dropped. A send already queued stays, and
// CallProc answers it with 0.
void DropWindowFromQueue(DWORD threadId, HWND hwnd) {
    std::shared_ptr<ThreadQueue> q = QueueOf(threadId);
    std::lock_guard<std::mutex> lock(q->mutex);
    q->posted.erase(
        std::remove_if(q->posted.begin(), q->posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
        q->posted.end());
    q->timers.erase(
        std::remove_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
        q->timers.end());
}

}  // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    // A null or empty name and negative extra sizes are refused before any lookup.
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || wc->cbWndExtra < 0 || wc->cbClsExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(S().mutex);
    const std::wstring key = Lower(wc->lpszClassName);
    if (S().classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->wc = *wc;
    cls->name = wc->lpszClassName;
    // The stored copy points at the class's own name; the menu name is not kept.
    cls->wc.lpszClassName = cls->name.c_str();
    cls->wc.lpszMenuName = nullptr;
    // Atoms are issued in order and are not reused after UnregisterClassW.
    cls->atom = S().nextAtom++;
    S().classes[key] = cls;
    return cls->atom;
}

// A null name fails without setting an error; the instance is ignored.
BOOL UnregisterClassW(const wchar_t* className, HINSTANCE) {
    if (!className) return FALSE;
    std::lock_guard<std::mutex> lock(S().mutex);
    auto it = S().classes.find(Lower(className));
    if (it == S().classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Any live window of the class, on any thread, blocks unregistration.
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
    // Called on every creation so that the tooltip class exists without being registered
    // explicitly.
    win32::RegisterToolTipClass();
    auto w = std::make_shared<Window>();
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = className ? S().classes.find(Lower(className)) : S().classes.end();
        if (it == S().classes.end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        // A message-only window gets no parent and can never become visible.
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
        // The window's extra bytes start zeroed, one per cbWndExtra.
        w->extra.assign(static_cast<size_t>(it->second->wc.cbWndExtra), 0);
        w->handle = S().nextHandle;
        // The handle counter advances by four for each window, and the value taken is never handed
        // out again.
        S().nextHandle += 4;
        w->style = style;
        w->exStyle = exStyle;
        w->visible = (style & WS_VISIBLE) != 0 && !w->messageOnly;
        // width and height are taken as given, with no default sizing.
        w->rect = RECT{x, y, x + width, y + height};
        w->instance = instance;
        w->id = reinterpret_cast<LONG_PTR>(menu);
        w->text = windowName ? windowName : L"";
        w->threadId = GetCurrentThreadId();
        // The window is in the map before WM_NCCREATE, so its procedure can already query and
        // change it.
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
    // cs points into the window's own strings, which live as long as w.
    cs.lpszName = w->text.c_str();
    cs.lpszClass = w->cls->name.c_str();
    cs.dwExStyle = exStyle;
    // WM_NCCREATE must return nonzero and WM_CREATE must not return -1. Otherwise the window is
    // destroyed, receiving WM_DESTROY and WM_NCDESTROY, and creation returns null.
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
        // An unknown window, or one already being destroyed, fails. This stops recursion through
        // handlers that destroy again.
        if (!w || w->destroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        w->destroying = true;
        // Collects direct children only. The recursive calls below reach deeper windows, so
        // descendants are destroyed before the parent gets WM_DESTROY.
        for (const auto& [key, c] : S().windows) {
            if (c->parent == hwnd) children.push_back(ToHwnd(key));
        }
    }
    for (HWND c : children) DestroyWindow(c);
    // A window holding capture gives it up, and gets WM_CAPTURECHANGED, before its WM_DESTROY.
    if (GetCapture() == hwnd) ReleaseCapture();
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    // Queued work is dropped only after WM_NCDESTROY. Anything the handlers posted to this window
    // is therefore discarded too.
    DropWindowFromQueue(w->threadId, hwnd);
    HRGN region = nullptr;
    HRGN update = nullptr;
    HBITMAP surface = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        region = std::exchange(w->region, nullptr);
        update = std::exchange(w->update, nullptr);
        surface = std::exchange(w->surface, nullptr);
        // The window leaves the map last, so its handlers can still query it during WM_DESTROY and
        // WM_NCDESTROY.
        S().windows.erase(Key(hwnd));
    }
    if (region) DeleteObject(region);
    if (update) DeleteObject(update);
    // A surface that a never-released context still uses cannot be freed under it; it is left behind.
    if (surface) DeleteObject(surface);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }

// Handles only creation, close and paint. The paint case empties the update region through
// BeginPaint and EndPaint, which stops WM_PAINT from recurring.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM, LPARAM) {
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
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
            // WS_VISIBLE is reported from the visibility flag, which ShowWindow keeps apart from
            // style.
            return static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0));
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(w->exStyle);
        case GWLP_USERDATA:
            return w->userData;
        default:
            break;
    }
    // Other indexes address the extra bytes. The whole value must fit: with 16 extra bytes and an
    // 8-byte LONG_PTR, offsets 0 to 8 work and 9 fails.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR v = 0;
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
            // Changing the style sends no message. Because visibility is tracked separately,
            // WS_VISIBLE in the value neither shows nor hides the window.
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
    // Every window belongs to the current process. An unknown window gives 0 and leaves processId
    // untouched.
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

// Returns the stored rectangle, which is relative to the parent, not converted to screen
// coordinates.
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

// The z-order argument is ignored. Among the flags, only move, size, show and hide have an effect.
BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    RECT before;
    RECT after;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        std::shared_ptr<Window> w = FindLocked(hwnd);
        if (!w) return FALSE;
        before = w->rect;
        after = before;
        // A move keeps the size. Moving {0,0,100,50} to (10,20) gives {10,20,110,70}.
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
        // Only a change in size invalidates the whole client area, with erase; a pure move does
        // not.
        if (before.right - before.left != after.right - after.left ||
            before.bottom - before.top != after.bottom - after.top) {
            InvalidateLocked(*w, nullptr, true);
        }
    }
    if (before.left != after.left || before.top != after.top) {
        // Coordinates are cast to 16 bits, so x = -5 arrives as 0xFFFB in the low word.
        SendMessageW(hwnd, WM_MOVE, 0,
                     MAKELPARAM(static_cast<WORD>(after.left), static_cast<WORD>(after.top)));
    }
    if (before.right - before.left != after.right - after.left ||
        before.bottom - before.top != after.bottom - after.top) {
        SendMessageW(hwnd, WM_SIZE, 0,
                     MAKELPARAM(static_cast<WORD>(after.right - after.left),
                                static_cast<WORD>(after.bottom - after.top)));
        // Runs after the window has handled WM_SIZE.
        NotifySurfaceChanged(hwnd);
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    // The repaint flag is ignored; the size-based invalidation in SetWindowPos applies.
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

static bool ClientOrigin(HWND hwnd, POINT* origin) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    if (!w) return false;
    *origin = ClientOriginLocked(w);
    return true;
}

// Ownership of region passes to the window. The previous region is deleted once the lock is
// released.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    HRGN old = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        std::shared_ptr<Window> w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // Setting the region the window already owns changes nothing and deletes nothing.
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
    // Copies the region into the caller's existing region, which stays the caller's; the window
    // keeps its own.
    return CombineRgn(out, w->region, nullptr, RGN_COPY);
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    POINT o;
    if (!point || !ClientOrigin(hwnd, &o)) return FALSE;
    // With the origin (110,205), the client point (1,1) becomes (111,206); ScreenToClient does the
    // reverse.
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
        // A window that becomes visible gets its whole client area invalidated with erase, which
        // produces its first WM_PAINT.
        if (now && !was) InvalidateLocked(*w, nullptr, true);
    }
    if (was != now) SendMessageW(hwnd, WM_SHOWWINDOW, now ? TRUE : FALSE, 0);
    // Returns whether the window was visible before the call.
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
    // WM_ENABLE is sent only when the state actually changes. The return value is the previous
    // disabled state.
    if (wasDisabled == (enable != 0)) SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Window> w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // On the owning thread the procedure runs at once and re-entrantly, without queueing.
    if (w->threadId == GetCurrentThreadId()) return CallProc(hwnd, message, wParam, lParam);
    // Another thread's window runs the message in that thread's loop; wait for its answer.
    auto s = std::make_shared<SentMessage>();
    s->hwnd = hwnd;
    s->message = message;
    s->wParam = wParam;
    s->lParam = lParam;
    std::future<LRESULT> answer = s->done.get_future();
    std::shared_ptr<ThreadQueue> q = QueueOf(w->threadId);
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        q->sent.push_back(s);
    }
    Wake(q);
    // Blocks until the owning thread next peeks or gets a message. A target thread that never does
    // this keeps the sender waiting.
    return answer.get();
}

// Appends a posted message to a thread's queue and wakes the thread.
static void PostToThread(DWORD thread, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ThreadQueue> q = QueueOf(thread);
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        MSG m;
        m.hwnd = hwnd;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        // The time is stamped when the message is posted, not when it is retrieved.
        m.time = GetTickCount();
        q->posted.push_back(m);
    }
    Wake(q);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD thread = GetCurrentThreadId();
    // A null hwnd posts a thread message to the calling thread.
    if (hwnd != nullptr) {
        std::shared_ptr<Window> w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        thread = w->threadId;
    }
    PostToThread(thread, hwnd, message, wParam, lParam);
    return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    // Any thread id is accepted, and a queue is created for it if needed, so the call always
    // reports TRUE.
    PostToThread(threadId, nullptr, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    std::shared_ptr<ThreadQueue> q = CurrentQueue();
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        q->quit = true;
        q->quitCode = exitCode;
    }
    Wake(q);
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) return FALSE;
    // Never blocks. Without PM_REMOVE the same message is returned again next time.
    return Retrieve(CurrentQueue(), msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE
                                                                                                     : FALSE;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    // A null MSG or an unknown window filter gives -1, as distinct from FALSE for WM_QUIT.
    if (!msg) return -1;
    if (hwnd != nullptr && hwnd != kThreadMessagesOnly && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    std::shared_ptr<ThreadQueue> q = CurrentQueue();
    for (;;) {
        if (Retrieve(q, msg, hwnd, filterMin, filterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
        // The deadline is computed before the queue lock is taken, because NextMessageDeadline
        // takes that lock itself.
        const DWORD wait = win32::NextMessageDeadline();
        std::unique_lock<std::mutex> lock(q->mutex);
        // Rechecked under the lock, so a post or send that arrived after Retrieve is not missed
        // before waiting.
        if (!q->posted.empty() || !q->sent.empty() || q->quit) continue;
        // A replaced test clock does not advance with real time, so a timer wait polls it.
        if (wait == INFINITE) {
            q->cv.wait(lock);
        } else {
            // Timer waits last at most 10 ms per round, so a due timer is noticed within about
            // that much real time.
            q->cv.wait_for(lock, std::chrono::milliseconds(std::min<DWORD>(wait, 10)));
        }
    }
}

// Generates no character messages and always reports FALSE.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    // A timer with a callback runs the callback with the current tick count, and the window
    // procedure is skipped.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, static_cast<UINT_PTR>(msg->wParam), GetTickCount());
        return 0;
    }
    // Thread messages, which have a null hwnd, are not dispatched to any procedure.
    if (!msg->hwnd) return 0;
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    DWORD thread = GetCurrentThreadId();
    if (hwnd != nullptr) {
        std::shared_ptr<Window> w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        thread = w->threadId;
    }
    // Periods below USER_TIMER_MINIMUM are raised to it, so a period of 0 still waits.
    const UINT period = std::max(elapseMs, USER_TIMER_MINIMUM);
    std::shared_ptr<ThreadQueue> q = QueueOf(thread);
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        if (hwnd == nullptr) {
            auto used = [&](UINT_PTR c) {
                return std::any_of(q->timers.begin(), q->timers.end(),
                                   [&](const Timer& t) { return t.hwnd == nullptr && t.id == c; });
            };
            // Thread timers get fresh ids unless an existing one is being reset.
            if (id == 0 || !used(id)) {
                while (q->nextThreadTimerId == 0 || used(q->nextThreadTimerId)) ++q->nextThreadTimerId;
                id = q->nextThreadTimerId++;
            }
        }
        // Setting a timer again replaces its period, due time and callback, and restarts its
        // countdown from now.
        const DWORD due = GetTickCount() + period;
        auto it = std::find_if(q->timers.begin(), q->timers.end(),
                               [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        if (it != q->timers.end()) {
            it->period = period;
            it->due = due;
            it->proc = proc;
        } else {
            q->timers.push_back(Timer{hwnd, id, period, due, proc});
        }
    }
    // Wakes the owning thread so that a blocked GetMessageW recomputes its deadline.
    Wake(q);
    // Window timers report id 0 as 1; thread timers return the id actually stored.
    return hwnd == nullptr ? id : (id == 0 ? 1 : id);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    DWORD thread = GetCurrentThreadId();
    if (hwnd != nullptr) {
        std::shared_ptr<Window> w = Find(hwnd);
        if (!w) return FALSE;
        thread = w->threadId;
    }
    std::shared_ptr<ThreadQueue> q = QueueOf(thread);
    std::lock_guard<std::mutex> lock(q->mutex);
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    // An unknown timer, or a window that no longer exists, gives FALSE.
    if (it == q->timers.end()) return FALSE;
    q->timers.erase(it);
    // A WM_TIMER is generated, never queued, so nothing else is left to drop.
    return TRUE;
}

HWND SetCapture(HWND hwnd) {
    HWND old;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        // An unknown window leaves capture unchanged and returns null.
        if (!FindLocked(hwnd)) return nullptr;
        old = S().capture;
        S().capture = hwnd;
    }
    // The previous holder learns of the change; lParam carries the new holder.
    if (old && old != hwnd) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    HWND old;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        old = S().capture;
        S().capture = nullptr;
    }
    // Always TRUE, even when no window held capture.
    if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().capture;
}

HCURSOR SetCursor(HCURSOR cursor) {
    std::lock_guard<std::mutex> lock(S().mutex);
    // Only records the cursor and returns the previous one; nothing is displayed.
    return std::exchange(S().cursor, cursor);
}

HCURSOR GetCursor() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().cursor;
}

UINT RegisterWindowMessageW(const wchar_t* name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(S().mutex);
    // Names compare ASCII case-insensitively, and a name already registered returns its existing
    // id.
    const std::wstring key = Lower(name);
    auto it = S().registeredMessages.find(key);
    if (it != S().registeredMessages.end()) return it->second;
    // Ids run from 0xC000 to 0xFFFF, which is 16384 names. After that the call returns 0 without
    // setting an error.
    if (S().nextRegisteredMessage > 0xFFFF) return 0;
    const UINT id = S().nextRegisteredMessage++;
    S().registeredMessages[key] = id;
    return id;
}

// ---- painting ----

namespace {

// Negative extents clamp to 0.
LONG ClientWidth(const Window& w) { return std::max<LONG>(0, w.rect.right - w.rect.left); }
LONG ClientHeight(const Window& w) { return std::max<LONG>(0, w.rect.bottom - w.rect.top); }

// The window's surface at its current client size; a size change replaces it (an old one that a
// context still uses is left to that context). Called with the global lock held.
HBITMAP SurfaceLocked(Window& w) {
    // The surface is at least 1x1, so a window of zero size can still hand out a context.
    const LONG width = std::max<LONG>(1, ClientWidth(w));
    const LONG height = std::max<LONG>(1, ClientHeight(w));
    if (w.surface && w.surface->width == width && w.surface->height == height) return w.surface;
    HBITMAP fresh = win32::gdi::NewBitmap(width, height, 32, /*topDown=*/true, /*isSection=*/true);
    // If allocation fails, the old surface, possibly of the wrong size, is kept.
    if (!fresh) return w.surface;
    if (w.surface) DeleteObject(w.surface);
    w.surface = fresh;
    return fresh;
}

// Adds `rect` (client coordinates, none = whole client area) to the update region.
void InvalidateLocked(Window& w, const RECT* rect, bool erase) {
    // The rectangle is clipped to the client area. With a 100x50 client, {-10,10,200,20} becomes
    // {0,10,100,20}.
    const RECT client{0, 0, ClientWidth(w), ClientHeight(w)};
    RECT r = rect ? *rect : client;
    r.left = std::max(r.left, client.left);
    r.top = std::max(r.top, client.top);
    r.right = std::min(r.right, client.right);
    r.bottom = std::min(r.bottom, client.bottom);
    // An area that is empty after clipping adds nothing and leaves the erase flag untouched.
    if (r.left >= r.right || r.top >= r.bottom) return;
    HRGN add = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    if (!w.update) {
        w.update = add;
    } else {
        CombineRgn(w.update, w.update, add, RGN_OR);
        DeleteObject(add);
    }
    // Erase requests accumulate until BeginPaint, or ValidateRect with a null rectangle, clears
    // them.
    if (erase) w.erase = true;
}

void WakeThread(DWORD thread) { Wake(QueueOf(thread)); }

}  // namespace

HDC GetDC(HWND hwnd) {
    // A null window gives a memory context. It is not tracked, so ReleaseDC returns 0 for it and
    // does not delete it.
    if (hwnd == nullptr) return CreateCompatibleDC(nullptr);
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // A resize is applied to the surface here, the first time a context is requested after it.
    HBITMAP surface = SurfaceLocked(*w);
    if (!surface) return nullptr;
    HDC dc = win32::gdi::NewSurfaceDc(surface);
    // Recorded so that ReleaseDC knows which window to notify. The window argument of ReleaseDC is
    // ignored.
    if (dc) S().windowDcs[dc] = hwnd;
    return dc;
}

int ReleaseDC(HWND, HDC dc) {
    HWND painted = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().windowDcs.find(dc);
        // A context that was not handed out for a window returns 0 and is not deleted.
        if (it == S().windowDcs.end()) return 0;
        painted = it->second;
        S().windowDcs.erase(it);
    }
    DeleteDC(dc);
    // Whatever the context drew is on the surface now.
    NotifySurfaceChanged(painted);
    return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    if (!ps) return nullptr;
    *ps = PAINTSTRUCT{};
    // If no context is available, the update region is left in place, so WM_PAINT keeps coming.
    HDC dc = GetDC(hwnd);
    if (!dc) return nullptr;
    HRGN update = nullptr;
    bool erase = false;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        std::shared_ptr<Window> w = FindLocked(hwnd);
        if (w) {
            // Taking the region validates the window. No further WM_PAINT is generated until
            // something invalidates it again.
            update = std::exchange(w->update, nullptr);
            erase = std::exchange(w->erase, false);
        }
    }
    if (update) {
        // rcPaint is the bounding box of the update region; drawing is clipped to the exact
        // region.
        GetRgnBox(update, &ps->rcPaint);
        SelectClipRgn(dc, update);
        DeleteObject(update);
    } else {
        // With nothing invalid the clip is empty, so painting draws nothing.
        IntersectClipRect(dc, 0, 0, 0, 0);
    }
    ps->hdc = dc;
    // fErase tells the painter that the background still needs erasing.
    ps->fErase = erase ? (SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0) : FALSE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    // Releasing the context notifies the surface hook of what was drawn.
    ReleaseDC(hwnd, ps->hdc);
    return TRUE;
}

// Runs `change` on the window under the lock, then wakes the window's thread so that its loop paints.
template <class Change>
static BOOL ChangeUpdate(HWND hwnd, Change change) {
    DWORD thread = 0;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        std::shared_ptr<Window> w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        change(*w);
        thread = w->threadId;
    }
    // Wakes the owning thread after the lock is released, so a thread blocked in GetMessageW picks
    // up the new paint.
    WakeThread(thread);
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    return ChangeUpdate(hwnd, [&](Window& w) { InvalidateLocked(w, rect, erase != 0); });
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    // A null region invalidates the whole client area.
    if (!region) return InvalidateRect(hwnd, nullptr, erase);
    return ChangeUpdate(hwnd, [&](Window& w) {
        // The caller's region is intersected with the client area and stays owned by the caller.
        HRGN add = CreateRectRgn(0, 0, ClientWidth(w), ClientHeight(w));
        CombineRgn(add, add, region, RGN_AND);
        if (!w.update) {
            w.update = add;
        } else {
            CombineRgn(w.update, w.update, add, RGN_OR);
            DeleteObject(add);
        }
        if (erase) w.erase = true;
    });
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!w->update) return TRUE;
    // A null rectangle empties the update and drops a pending erase.
    if (!rect) {
        DeleteObject(std::exchange(w->update, nullptr));
        w->erase = false;
        return TRUE;
    }
    // The rectangle is subtracted without clipping and the erase flag is kept. A region emptied
    // this way stays allocated but produces no WM_PAINT.
    HRGN cut = CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
    CombineRgn(w->update, w->update, cut, RGN_DIFF);
    DeleteObject(cut);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    RECT box{0, 0, 0, 0};
    // The erase argument is ignored. An unknown window gives FALSE and a zero rectangle.
    const bool any = w && w->update && GetRgnBox(w->update, &box) != NULLREGION;
    if (rect) *rect = any ? box : RECT{0, 0, 0, 0};
    return any ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    bool paint = false;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        std::shared_ptr<Window> w = FindLocked(hwnd);
        if (!w) return FALSE;
        paint = w->visible && HasUpdate(*w);
    }
    // Paints synchronously through the procedure, but only for a visible window with something to
    // update.
    if (paint) SendMessageW(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    // Only windows with WS_EX_LAYERED accept these attributes.
    if (!w || !(w->exStyle & WS_EX_LAYERED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    w->hasLayeredAttributes = true;
    w->layeredKey = key;
    w->layeredAlpha = alpha;
    w->layeredFlags = flags;
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    // Fails until SetLayeredWindowAttributes has been called once.
    if (!w || !(w->exStyle & WS_EX_LAYERED) || !w->hasLayeredAttributes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (key) *key = w->layeredKey;
    if (alpha) *alpha = w->layeredAlpha;
    if (flags) *flags = w->layeredFlags;
    return TRUE;
}

// ---- the mouse ----

namespace {

// Screen rectangle of a window (its client area is the whole window).
RECT ScreenRectLocked(const std::shared_ptr<Window>& w) {
    const POINT o = ClientOriginLocked(w);
    return RECT{o.x, o.y, o.x + ClientWidth(*w), o.y + ClientHeight(*w)};
}

bool Inside(const RECT& r, POINT p) {
    // Right and bottom are exclusive: for {0,0,10,10}, (9,9) is inside and (10,5) is outside.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    // cbSize must match exactly.
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool leaveNow = false;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        std::shared_ptr<Window> w = FindLocked(track->hwndTrack);
        // A query succeeds even for an unknown window and reports zeros.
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
        // Cancelling clears only the hover and leave bits named in dwFlags.
        if (track->dwFlags & TME_CANCEL) {
            w->trackFlags &= ~asked;
            return TRUE;
        }
        // HOVER_DEFAULT becomes 400 ms, the same value SystemParametersInfoW reports.
        w->hoverTime = track->dwHoverTime == HOVER_DEFAULT ? 400 : track->dwHoverTime;
        // Asking for leave tracking while the pointer is already outside gets the leave at once.
        if ((asked & TME_LEAVE) && !Inside(ScreenRectLocked(w), S().cursorPos)) {
            leaveNow = true;
            // Leave is not armed, because it has already been delivered.
            w->trackFlags |= asked & ~TME_LEAVE;
        } else {
            w->trackFlags |= asked;
        }
    }
    // Posted after the lock is released, because PostMessageW takes S().mutex.
    if (leaveNow) PostMessageW(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return TRUE;
}

BOOL GetCursorPos(POINT* out) {
    if (!out) return FALSE;
    std::lock_guard<std::mutex> lock(S().mutex);
    *out = S().cursorPos;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    std::vector<HWND> left;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        S().cursorPos = POINT{x, y};
        for (const auto& [key, w] : S().windows) {
            // Leave tracking is one-shot. Each armed window the new position falls outside of is
            // disarmed and gets one WM_MOUSELEAVE.
            if ((w->trackFlags & TME_LEAVE) && !Inside(ScreenRectLocked(w), S().cursorPos)) {
                w->trackFlags &= ~TME_LEAVE;
                left.push_back(ToHwnd(key));
            }
        }
    }
    // The posts happen after the lock is released, for the same reason as in TrackMouseEvent.
    for (HWND h : left) PostMessageW(h, WM_MOUSELEAVE, 0, 0);
    return TRUE;
}

// A fixed value in milliseconds.
UINT GetDoubleClickTime() { return 500; }

BOOL SystemParametersInfoW(UINT action, UINT, void* pvParam, UINT) {
    // Only the hover time query is answered; every other action fails with
    // ERROR_INVALID_PARAMETER.
    if (action == SPI_GETMOUSEHOVERTIME && pvParam) {
        *static_cast<UINT*>(pvParam) = 400;
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

HWND GetDesktopWindow() {
    // A handle no window of this layer ever gets (they are multiples of four from 0x10010).
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10001));
}

namespace win32 {

DWORD NextMessageDeadline() {
    std::shared_ptr<ThreadQueue> q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q->mutex);
    // 0 means a message is ready now, INFINITE means only an outside post can wake the thread, and
    // otherwise the value is the milliseconds until the earliest timer. Timers due in 30 ms and in
    // 0 ms give 0.
    if (!q->posted.empty() || !q->sent.empty() || q->quit) return 0;
    // The queue lock is held while this takes the global lock, the same order Retrieve uses.
    if (FindWindowToPaint(GetCurrentThreadId(), nullptr, 0, 0)) return 0;
    if (q->timers.empty()) return INFINITE;
    const DWORD now = GetTickCount();
    DWORD best = INFINITE;
    for (const Timer& t : q->timers) {
        const int32_t left = static_cast<int32_t>(t.due - now);
        // An overdue timer counts as 0, not as a wrapped large value.
        best = std::min<DWORD>(best, left <= 0 ? 0 : static_cast<DWORD>(left));
    }
    return best;
}

int RunMessageLoopUntilIdle() {
    // A handler that re-posts itself forever would otherwise never let the caller go.
    constexpr int kLimit = 100000;
    int count = 0;
    MSG msg;
    // Never blocks, and stops after kLimit dispatches even if messages remain.
    while (count < kLimit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The quit is posted again so the caller's own loop still sees it. It is not counted.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        DispatchMessageW(&msg);
        ++count;
    }
    return count;
}

void SetMessageWakeupHook(std::function<void()> hook) {
    std::shared_ptr<ThreadQueue> q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q->mutex);
    // The hook belongs to the calling thread's queue only and replaces any earlier hook.
    q->wakeup = std::move(hook);
}

void SetSurfaceChangedHook(std::function<void(HWND hwnd)> hook) {
    std::lock_guard<std::mutex> lock(S().mutex);
    // One hook for all windows; an empty function turns notification off.
    S().surfaceChanged = std::move(hook);
}

HBITMAP GetWindowSurface(HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    // May create or resize the surface, deleting an older one of the wrong size.
    return w ? SurfaceLocked(*w) : nullptr;
}

}  // namespace win32
