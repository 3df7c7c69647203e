// The message queue of each thread: sent messages (run in the receiving thread's loop), posted messages,
// WM_QUIT, generated WM_PAINT and WM_TIMER, the loop functions, timers and registered messages.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "platform/win32/kernel.h"
#include "platform/win32/user32_internal.h"

namespace win32::user32_internal {

std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId) {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto& q = S().queues[threadId];
    if (!q) q = std::make_shared<ThreadQueue>();
    return q;
}

std::shared_ptr<ThreadQueue> CurrentQueue() { return QueueOf(GetCurrentThreadId()); }

void Wake(const std::shared_ptr<ThreadQueue>& q) {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        hook = q->wakeup;
    }
    q->cv.notify_all();
    if (hook) hook();
}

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

}  // namespace win32::user32_internal

using namespace win32::user32_internal;

namespace {

// Filter value that selects thread messages only.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// Tick counts wrap; compare by signed distance.
bool IsDue(DWORD due, DWORD now) { return static_cast<int32_t>(now - due) >= 0; }

bool IsSameOrChild(HWND filter, HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mutex);
    for (HWND h = hwnd; h != nullptr;) {
        if (h == filter) return true;
        std::shared_ptr<Window> w = FindLocked(h);
        h = w ? w->parent : nullptr;
    }
    return false;
}

bool Matches(const MSG& m, HWND filter, UINT minMsg, UINT maxMsg) {
    if (minMsg != 0 || maxMsg != 0) {
        if (m.message < minMsg || m.message > maxMsg) return false;
    }
    if (filter == nullptr) return true;
    if (filter == kThreadMessagesOnly) return m.hwnd == nullptr;
    return m.hwnd != nullptr && IsSameOrChild(filter, m.hwnd);
}

// Runs the messages other threads sent to this one.
void RunSentMessages(const std::shared_ptr<ThreadQueue>& q) {
    for (;;) {
        std::shared_ptr<SentMessage> s;
        {
            std::lock_guard<std::mutex> lock(q->mutex);
            if (q->sent.empty()) return;
            s = q->sent.front();
            q->sent.pop_front();
        }
        s->done.set_value(CallProc(s->hwnd, s->message, s->wParam, s->lParam));
    }
}

// A visible window of the thread whose update region is not empty and that the filter lets through.
HWND FindWindowToPaint(DWORD thread, HWND filter, UINT minMsg, UINT maxMsg) {
    if ((minMsg != 0 || maxMsg != 0) && (WM_PAINT < minMsg || WM_PAINT > maxMsg)) return nullptr;
    if (filter == kThreadMessagesOnly) return nullptr;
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
    RunSentMessages(q);
    std::unique_lock<std::mutex> lock(q->mutex);
    // Matching calls IsSameOrChild, which takes the global lock; the queue lock is always taken first.
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
        if (!Matches(*it, filter, minMsg, maxMsg)) continue;
        *out = *it;
        if (remove) q->posted.erase(it);
        return true;
    }
    if (q->quit) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = static_cast<WPARAM>(q->quitCode);
        out->time = GetTickCount();
        if (remove) q->quit = false;
        return true;
    }
    if (HWND painted = FindWindowToPaint(GetCurrentThreadId(), filter, minMsg, maxMsg)) {
        *out = MSG{};
        out->hwnd = painted;
        out->message = WM_PAINT;
        out->time = GetTickCount();
        return true;
    }
    const DWORD now = GetTickCount();
    Timer* best = nullptr;
    for (Timer& t : q->timers) {
        if (!IsDue(t.due, now)) continue;
        MSG m{};
        m.hwnd = t.hwnd;
        m.message = WM_TIMER;
        if (!Matches(m, filter, minMsg, maxMsg)) continue;
        if (!best || static_cast<int32_t>(t.due - best->due) < 0) best = &t;
    }
    if (!best) return false;
    *out = MSG{};
    out->hwnd = best->hwnd;
    out->message = WM_TIMER;
    out->wParam = best->id;
    out->lParam = reinterpret_cast<LPARAM>(best->proc);
    out->time = now;
    if (remove) best->due = now + best->period;
    return true;
}

// Appends a posted message to a thread's queue and wakes the thread.
void PostToThread(DWORD thread, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ThreadQueue> q = QueueOf(thread);
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        MSG m;
        m.hwnd = hwnd;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        m.time = GetTickCount();
        q->posted.push_back(m);
    }
    Wake(q);
}

// The thread whose queue serves `hwnd`: the window's own, or the caller's when there is no window. False
// for a handle that names no window.
// Whether `thread` is a thread of this process. A process made by fork() has only the thread that forked:
// windows made by the parent's other threads have nobody to answer for them.
bool IsThreadOfThisProcess(DWORD thread) {
    return ::syscall(SYS_tgkill, ::getpid(), static_cast<pid_t>(thread), 0) == 0 || errno == EPERM;
}

bool QueueThreadOf(HWND hwnd, DWORD* thread) {
    *thread = GetCurrentThreadId();
    if (hwnd == nullptr) return true;
    std::shared_ptr<Window> w = Find(hwnd);
    if (!w) return false;
    *thread = w->threadId;
    return true;
}

}  // namespace

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Window> w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A window whose thread is gone (in a forked child) is served by the caller instead of waiting forever.
    if (w->threadId == GetCurrentThreadId() || !IsThreadOfThisProcess(w->threadId))
        return CallProc(hwnd, message, wParam, lParam);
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
    return answer.get();
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD thread = 0;
    if (!QueueThreadOf(hwnd, &thread)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    PostToThread(thread, hwnd, message, wParam, lParam);
    return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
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
    return Retrieve(CurrentQueue(), msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE
                                                                                                     : FALSE;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    if (hwnd != nullptr && hwnd != kThreadMessagesOnly && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    std::shared_ptr<ThreadQueue> q = CurrentQueue();
    for (;;) {
        if (Retrieve(q, msg, hwnd, filterMin, filterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
        const DWORD wait = win32::NextMessageDeadline();
        std::unique_lock<std::mutex> lock(q->mutex);
        if (!q->posted.empty() || !q->sent.empty() || q->quit) continue;
        // A replaced test clock does not advance with real time, so a timer wait polls it.
        if (wait == INFINITE) {
            q->cv.wait(lock);
        } else {
            q->cv.wait_for(lock, std::chrono::milliseconds(std::min<DWORD>(wait, 10)));
        }
    }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, static_cast<UINT_PTR>(msg->wParam), GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    DWORD thread = 0;
    if (!QueueThreadOf(hwnd, &thread)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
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
    Wake(q);
    return hwnd == nullptr ? id : (id == 0 ? 1 : id);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    DWORD thread = 0;
    if (!QueueThreadOf(hwnd, &thread)) return FALSE;
    std::shared_ptr<ThreadQueue> q = QueueOf(thread);
    std::lock_guard<std::mutex> lock(q->mutex);
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == q->timers.end()) return FALSE;
    q->timers.erase(it);
    // A WM_TIMER is generated, never queued, so nothing else is left to drop.
    return TRUE;
}

UINT RegisterWindowMessageW(const wchar_t* name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(S().mutex);
    const std::wstring key = Lower(name);
    auto it = S().registeredMessages.find(key);
    if (it != S().registeredMessages.end()) return it->second;
    if (S().nextRegisteredMessage > 0xFFFF) return 0;
    const UINT id = S().nextRegisteredMessage++;
    S().registeredMessages[key] = id;
    return id;
}

namespace win32 {

DWORD NextMessageDeadline() {
    std::shared_ptr<ThreadQueue> q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q->mutex);
    if (!q->posted.empty() || !q->sent.empty() || q->quit) return 0;
    if (FindWindowToPaint(GetCurrentThreadId(), nullptr, 0, 0)) return 0;
    if (q->timers.empty()) return INFINITE;
    const DWORD now = GetTickCount();
    DWORD best = INFINITE;
    for (const Timer& t : q->timers) {
        const int32_t left = static_cast<int32_t>(t.due - now);
        best = std::min<DWORD>(best, left <= 0 ? 0 : static_cast<DWORD>(left));
    }
    return best;
}

int RunMessageLoopUntilIdle() {
    // A handler that re-posts itself forever would otherwise never let the caller go.
    constexpr int kLimit = 100000;
    int count = 0;
    MSG msg;
    while (count < kLimit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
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
    q->wakeup = std::move(hook);
}

}  // namespace win32
