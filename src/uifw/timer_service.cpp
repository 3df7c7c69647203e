/*
 * Runs the framework's timers on a clock per thread. Each CTimerHooker makes a CTimerStub and
 * registers it with the CTimerService singleton, which keeps one CClockWorker per thread id. The
 * worker's hidden window gets WM_TIMER every kClockPeriodMs, and OnTick then ticks each live stub
 * of that thread, which fires its due timers into the hooker's bound callable. New stubs, and
 * timers started under new ids, wait in separate sets and join at the next tick, so additions made
 * during a tick do not disturb the walk. A hooker's destructor detaches its stub, and the worker
 * drops detached stubs after a tick.
 */
#include "uifw/timer_service.h"

#include <vector>

#include "platform/log/log.h"

namespace uifw {

namespace {

constexpr const wchar_t* kAssertCategory = L"UtilityLib;assert";
constexpr const char* kAssertFile = "TimerService";

// Tick counts wrap; compare elapsed time as a distance.
bool HasElapsed(DWORD now, DWORD last, DWORD period) { return now - last >= period; }

}  // namespace

// ---- CTimerStub ----

CTimerStub::CTimerStub(CTimerHooker* hooker) : hooker_(hooker), threadId_(GetCurrentThreadId()) {}

void CTimerStub::OnTimer(UINT id) {
    if (CTimerHooker* h = hooker_.load()) h->OnTimer(id);
}

void CTimerStub::Start(UINT id, DWORD periodMs, bool oneShot, DWORD now) {
    Stop(id);
    const TimerInfo info{periodMs, oneShot, true, now};
    // An id already known is overwritten in place; a new id waits in waiting_ until the next Tick
    // moves it in, so a timer first started from inside a callback is not in that tick's id list.
    if (timers_.count(id)) {
        timers_[id] = info;
    } else {
        waiting_[id] = info;
    }
}

// Marks entries inactive instead of erasing them, so a Tick in progress keeps valid iterators; the
// end of Tick erases them.
void CTimerStub::Stop(UINT id) {
    if (auto it = timers_.find(id); it != timers_.end()) it->second.active = false;
    if (auto it = waiting_.find(id); it != waiting_.end()) it->second.active = false;
}

void CTimerStub::Tick(DWORD now) {
    // Waiting timers replace any entry of the same id.
    for (auto& [id, info] : waiting_) timers_[id] = info;
    waiting_.clear();
    // The callback may start, stop or add timers, or drop the hooker: look each id up again.
    std::vector<UINT> ids;
    for (const auto& [id, info] : timers_) ids.push_back(id);
    for (UINT id : ids) {
        // Once a callback detaches the hooker, the remaining timers of this tick are skipped.
        if (!IsActive()) break;
        auto it = timers_.find(id);
        if (it == timers_.end() || !it->second.active) continue;
        if (!HasElapsed(now, it->second.last, it->second.period)) continue;
        // Both are set before the callback, so a StartTimer for the same id inside the callback
        // replaces this state instead of being undone by it.
        it->second.last = now;
        if (it->second.oneShot) it->second.active = false;
        OnTimer(id);
    }
    // Erases stopped timers and one-shot timers that fired.
    for (auto it = timers_.begin(); it != timers_.end();) {
        it = it->second.active ? std::next(it) : timers_.erase(it);
    }
}

// ---- CTimerHooker ----

CTimerHooker::CTimerHooker() : threadId_(GetCurrentThreadId()), stub_(zuno::MakeRef<CTimerStub>(this)) {
    // The stub goes to the worker of the constructing thread, the same thread the hooker and the
    // stub record.
    CTimerService::Instance().Register(stub_.Get());
}

CTimerHooker::~CTimerHooker() {
    // Detached first: the worker may still hold the stub in its tick copy, and a detached stub
    // makes no call into the destroyed hooker.
    stub_->Detach();
    CTimerService::Instance().Unregister(stub_.Get());
}

bool CTimerHooker::OnOwnerThread(int line) const {
    if (GetCurrentThreadId() == threadId_) return true;
    // The assertion records the line of the refusing method.
    LogAssert(kAssertCategory, kAssertFile, line);
    return false;
}

HRESULT CTimerHooker::Bind(std::function<void(UINT)> callable) {
    if (!OnOwnerThread(__LINE__)) return E_FAIL;
    callable_ = std::move(callable);
    return S_OK;
}

HRESULT CTimerHooker::StartTimer(UINT id, DWORD periodMs, bool oneShot) {
    if (!OnOwnerThread(__LINE__)) return E_FAIL;
    stub_->Start(id, periodMs, oneShot, GetTickCount());
    return S_OK;
}

HRESULT CTimerHooker::StopTimer(UINT id) {
    if (!OnOwnerThread(__LINE__)) return E_FAIL;
    stub_->Stop(id);
    return S_OK;
}

void CTimerHooker::OnTimer(UINT id) {
    // The callable may delete the object that owns this hooker: run a copy.
    if (auto fn = callable_) fn(id);
}

// ---- CClockWorker ----

CTimerService::CClockWorker::CClockWorker() {
    // The window class is registered only by the first worker that finds it missing; later workers
    // reuse it.
    InitializeCriticalSection(&cs_);
    WNDCLASSEXW wc;
    if (!GetClassInfoExW(nullptr, kClockWindowClass, &wc)) {
        wc = WNDCLASSEXW{};
        wc.style = CS_IME;
        wc.lpfnWndProc = &CClockWorker::WndProc;
        wc.lpszClassName = kClockWindowClass;
        RegisterClassExW(&wc);
    }
    // A message-only window made on this thread, so its WM_TIMER messages arrive in this thread's
    // message loop.
    hwnd_ = CreateWindowExW(WS_EX_NOACTIVATE, kClockWindowClass, L"", WS_POPUP | WS_DISABLED, 0, 0, 0, 0,
                            HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (hwnd_) {
        // WndProc finds the worker through GWLP_USERDATA; it is set before SetTimer, so the first
        // tick finds it. Without a window no clock runs for this thread.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ShowWindow(hwnd_, SW_HIDE);
        SetTimer(hwnd_, kClockTimerId, kClockPeriodMs, nullptr);
    }
}

CTimerService::CClockWorker::~CClockWorker() {
    if (hwnd_) {
        KillTimer(hwnd_, kClockTimerId);
        DestroyWindow(hwnd_);
    }
    DeleteCriticalSection(&cs_);
}

LRESULT CTimerService::CClockWorker::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kClockTimerId) {
        // Messages that arrive before the user data is set find null and are ignored.
        if (auto* worker = reinterpret_cast<CClockWorker*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
            worker->OnTick();
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HRESULT CTimerService::CClockWorker::Add(CTimerStub* stub) {
    if (!stub) return E_FAIL;
    CCritSecLock lock(cs_);
    const auto ref = zuno::RefPtr<CTimerStub>::Retain(stub);
    // A stub already in either set is refused with S_FALSE, so it is never ticked twice per clock
    // tick.
    if (active_.count(ref) || waiting_.count(ref)) {
        Log(LOG_LEVEL_ERROR, L"TimerListener already Exist");
        return S_FALSE;
    }
    waiting_.insert(ref);
    return S_OK;
}

HRESULT CTimerService::CClockWorker::Remove(CTimerStub* stub) {
    CCritSecLock lock(cs_);
    const auto ref = zuno::RefPtr<CTimerStub>::Retain(stub);
    // S_FALSE when the stub was in neither set.
    const size_t n = active_.erase(ref) + waiting_.erase(ref);
    return n ? S_OK : S_FALSE;
}

size_t CTimerService::CClockWorker::StubCount() {
    CCritSecLock lock(cs_);
    return active_.size() + waiting_.size();
}

void CTimerService::CClockWorker::OnTick() {
    std::vector<zuno::RefPtr<CTimerStub>> stubs;
    {
        CCritSecLock lock(cs_);
        active_.insert(waiting_.begin(), waiting_.end());
        waiting_.clear();
        // Walking a copy outside the lock lets callbacks add or remove stubs without changing the
        // set being iterated.
        stubs.assign(active_.begin(), active_.end());
    }
    const DWORD now = GetTickCount();
    for (const zuno::RefPtr<CTimerStub>& stub : stubs) {
        if (stub->IsActive() && stub->ThreadId() == GetCurrentThreadId()) stub->Tick(now);
    }
    CCritSecLock lock(cs_);
    for (auto it = active_.begin(); it != active_.end();) {
        // Stubs detached during this tick or earlier are dropped here.
        it = (*it)->IsActive() ? std::next(it) : active_.erase(it);
    }
}

// ---- CTimerService ----

CTimerService::CTimerService() { InitializeCriticalSection(&cs_); }

CTimerService& CTimerService::Instance() {
    // Workers and their windows live until the program ends.
    static CTimerService* service = new CTimerService();
    return *service;
}

HRESULT CTimerService::Register(CTimerStub* stub) {
    if (!stub) return E_FAIL;
    CClockWorker* worker = nullptr;
    {
        CCritSecLock lock(cs_);
        // operator[] makes an empty slot on first use, so the worker, and its window, is created
        // on the first thread that registers.
        CClockWorker*& slot = workers_[GetCurrentThreadId()];
        if (!slot) slot = new CClockWorker();
        worker = slot;
    }
    // Called outside the service lock; the worker guards its sets with its own critical section.
    return worker->Add(stub);
}

HRESULT CTimerService::Unregister(CTimerStub* stub) {
    if (!stub) return E_FAIL;
    CClockWorker* worker = nullptr;
    {
        CCritSecLock lock(cs_);
        // Looks up the stub's recorded thread, not the caller's; S_FALSE when that thread never
        // registered a stub.
        auto it = workers_.find(stub->ThreadId());
        if (it == workers_.end()) return S_FALSE;
        worker = it->second;
    }
    return worker->Remove(stub);
}

CTimerService::CClockWorker* CTimerService::CurrentWorker() {
    CCritSecLock lock(cs_);
    auto it = workers_.find(GetCurrentThreadId());
    return it == workers_.end() ? nullptr : it->second;
}

}  // namespace uifw
