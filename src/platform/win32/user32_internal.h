// What the window stand-in's source files (user32_*.cpp) share: the window, class and thread-queue
// records, the one lock that guards windows, classes, capture and the cursor, and the helpers each file
// needs from another. Not for use outside platform/win32.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/user32.h"

namespace win32::user32_internal {

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;

struct WindowClass {
    WNDCLASSEXW wc;
    std::wstring name;
    ATOM atom = 0;
};

struct Window {
    uintptr_t handle = 0;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;
    bool messageOnly = false;
    bool visible = false;
    bool destroying = false;
    RECT rect;
    std::vector<uint8_t> extra;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::wstring text;
    DWORD threadId = 0;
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
    DWORD hoverTime = 0;
};

struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::promise<LRESULT> done;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    DWORD due;
    TIMERPROC proc;
};

struct ThreadQueue {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    UINT_PTR nextThreadTimerId = 1;
    std::function<void()> wakeup;
};

struct State {
    std::mutex mutex;
    std::map<std::wstring, std::shared_ptr<WindowClass>> classes;  // key: lower-case name
    ATOM nextAtom = 0xC000;
    std::map<uintptr_t, std::shared_ptr<Window>> windows;
    uintptr_t nextHandle = 0x10010;
    std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    std::map<std::wstring, UINT> registeredMessages;  // key: lower-case name
    UINT nextRegisteredMessage = 0xC000;
    HWND capture = nullptr;
    HCURSOR cursor = nullptr;
    POINT cursorPos{0, 0};
    // Contexts handed out by GetDC and BeginPaint, with the window they belong to.
    std::map<HDC, HWND> windowDcs;
    std::function<void(HWND)> surfaceChanged;
};
// The stand-in's state; lives until exit, since windows may be touched by late destructors.
State& S();

inline uintptr_t Key(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }
inline HWND ToHwnd(uintptr_t key) { return reinterpret_cast<HWND>(key); }

// A window's client area is the whole window.
inline LONG ClientWidth(const Window& w) { return std::max<LONG>(0, w.rect.right - w.rect.left); }
inline LONG ClientHeight(const Window& w) { return std::max<LONG>(0, w.rect.bottom - w.rect.top); }

// ---- windows and classes (user32_windows.cpp) ----

// ASCII lower case: class and message names compare without regard to case.
std::wstring Lower(std::wstring_view s);
// The window of a handle, none when there is no such window; the Locked forms expect S().mutex held.
std::shared_ptr<Window> FindLocked(HWND hwnd);
std::shared_ptr<Window> Find(HWND hwnd);
// Offset of a window's client area from the screen origin: its own and its ancestors' positions.
POINT ClientOriginLocked(std::shared_ptr<Window> w);
// Calls the window's procedure, read under the lock and called without it.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- message queue and timers (user32_queue.cpp) ----

// The queue of a thread, made on first use.
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId);
std::shared_ptr<ThreadQueue> CurrentQueue();
// Wakes a thread waiting for messages (and calls its wake-up hook).
void Wake(const std::shared_ptr<ThreadQueue>& q);
// Drops a destroyed window's posted messages and timers.
void DropWindowFromQueue(DWORD threadId, HWND hwnd);

// ---- painting and surfaces (user32_paint.cpp) ----

// Whether the window's update region is not empty.
bool HasUpdate(const Window& w);
// Adds `rect` (client coordinates, none = whole client area) to the update region; lock held.
void InvalidateLocked(Window& w, const RECT* rect, bool erase);
// Unites `add` (taken over) with the window's update region; `erase` also asks for the background.
void AddToUpdate(Window& w, HRGN add, bool erase);
// Tells the surface hook (outside the lock: it may read the surface) that a window's surface changed.
void NotifySurfaceChanged(HWND hwnd);

}  // namespace win32::user32_internal
