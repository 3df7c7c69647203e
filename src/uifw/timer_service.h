// The framework's timers: one hidden message-only window per thread ticks every 20 ms (system timer
// 308) and drives every timer that hookers on that thread started. Callbacks always run on the thread
// that made the hooker, inside its message loop.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <set>

#include "platform/win32/kernel.h"
#include "platform/win32/ref_counted.h"
#include "platform/win32/types.h"
#include "platform/win32/user32.h"

namespace uifw {

constexpr UINT_PTR kClockTimerId = 308;
constexpr UINT kClockPeriodMs = 20;
inline constexpr const wchar_t* kClockWindowClass = L"CMessenger_Wnd";

class ITimerListener {
public:
    virtual ~ITimerListener() = default;
    virtual void OnTimer(UINT id) = 0;
};

class CTimerHooker;

// The per-hooker record the worker keeps: timers by id, and timers started since the last tick.
class CTimerStub final : public zuno::RefCounted<ITimerListener> {
public:
    explicit CTimerStub(CTimerHooker* hooker);

    void OnTimer(UINT id) override;
    DWORD ThreadId() const { return threadId_; }
    bool IsActive() const { return hooker_.load() != nullptr; }
    // Forgets the hooker: no more callbacks, and the worker drops the stub at its next tick.
    void Detach() { hooker_.store(nullptr); }

    void Start(UINT id, DWORD periodMs, bool oneShot, DWORD now);
    void Stop(UINT id);
    // One tick of the clock, on the owning thread.
    void Tick(DWORD now);
    size_t TimerCount() const { return timers_.size() + waiting_.size(); }

private:
    struct TimerInfo {
        DWORD period = 0;
        bool oneShot = false;
        bool active = false;
        DWORD last = 0;
    };
    std::atomic<CTimerHooker*> hooker_;
    DWORD threadId_;
    std::map<UINT, TimerInfo> timers_;
    std::map<UINT, TimerInfo> waiting_;
};

// What code uses: bind a callable, start and stop timers by id. Made on, and used from, one thread;
// calls from another thread are refused with E_FAIL and logged as an assertion.
class CTimerHooker : public ITimerListener {
public:
    CTimerHooker();
    ~CTimerHooker() override;
    CTimerHooker(const CTimerHooker&) = delete;
    CTimerHooker& operator=(const CTimerHooker&) = delete;

    HRESULT Bind(std::function<void(UINT id)> callable);
    HRESULT StartTimer(UINT id, DWORD periodMs, bool oneShot);
    HRESULT StopTimer(UINT id);
    void OnTimer(UINT id) override;
    DWORD ThreadId() const { return threadId_; }

private:
    bool OnOwnerThread(int line) const;

    DWORD threadId_;
    std::function<void(UINT)> callable_;
    zuno::RefPtr<CTimerStub> stub_;
};

class CTimerService {
public:
    static CTimerService& Instance();

    // Puts the stub into its thread's worker, creating the worker (window and clock) on first use.
    HRESULT Register(CTimerStub* stub);
    HRESULT Unregister(CTimerStub* stub);

    // One thread's clock: a hidden message-only window with the 20 ms system timer, made on the thread
    // it serves.
    class CClockWorker {
    public:
        CClockWorker();
        ~CClockWorker();
        HRESULT Add(CTimerStub* stub);
        HRESULT Remove(CTimerStub* stub);
        void OnTick();
        HWND Window() const { return hwnd_; }
        size_t StubCount();

    private:
        static LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

        HWND hwnd_ = nullptr;
        CRITICAL_SECTION cs_;
        std::set<zuno::RefPtr<CTimerStub>> active_;
        std::set<zuno::RefPtr<CTimerStub>> waiting_;
    };

    // The calling thread's worker, or null when none was made yet.
    CClockWorker* CurrentWorker();

private:
    CTimerService();
    CRITICAL_SECTION cs_;
    std::map<DWORD, CClockWorker*> workers_;
};

}  // namespace uifw
