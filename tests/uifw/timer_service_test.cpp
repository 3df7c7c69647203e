// The timer service on a test clock: periods rounded up to the 20 ms ticks, one-shot timers, stopping,
// and calls from a foreign thread.
#include "uifw/timer_service.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/log/kxxlog_double.h"
#include "platform/log/log.h"
#include "support/test_clock.h"

using namespace uifw;
using testsupport::TestClock;

namespace {

// Advances the clock in 20 ms steps up to `until` ms after `start`, pumping the loop after each step,
// and returns the offsets at which `id` fired.
struct Firings {
    // Each firing as its timer id and the milliseconds since the test's start, in the order they
    // happened.
    std::vector<std::pair<UINT, DWORD>> all;
    std::vector<DWORD> Of(UINT id) const {
        std::vector<DWORD> out;
        for (const auto& [i, t] : all) {
            if (i == id) out.push_back(t);
        }
        return out;
    }
};

// Each pass moves the clock one tick and runs the loop until idle, so everything due at that tick
// fires before the next step; from start 0 with `until` 240 the passes land at 20, 40, ..., 240.
void Pump(TestClock& clock, DWORD start, DWORD until) {
    while (clock.now() - start < until) {
        clock.Advance(kClockPeriodMs);
        win32::RunMessageLoopUntilIdle();
    }
}

// RTLD_NOLOAD finds the logging double only if it is already loaded; the records come from its
// KxxlogDoubleRecords entry, and the test throws if the library is absent.
std::vector<KxxlogRecord>& Records() {
    void* h = dlopen("libkxxlog.so", RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) throw std::runtime_error("the logging test double is not loaded");
    return *reinterpret_cast<PFN_KxxlogDoubleRecords>(dlsym(h, "KxxlogDoubleRecords"))();
}

}  // namespace

TEST(TimerService, PeriodsFireOnTheFirstTickAtOrAfterTheirTime) {
    TestClock clock;
    CTimerHooker hooker;
    const DWORD start = clock.now();
    Firings f;
    hooker.Bind([&](UINT id) { f.all.emplace_back(id, clock.now() - start); });
    // Periods are rounded up to whole 20 ms ticks and repeat from the start: 50 becomes 60 and
    // fires at 60, 120, 180, 240; 30 becomes 40; 1000 is not reached within 240.
    struct Case {
        UINT id;
        DWORD period;
        std::vector<DWORD> expected;
    } cases[] = {
        {1, 50, {60, 120, 180, 240}},
        {2, 120, {120, 240}},
        {3, 20, {20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240}},
        {4, 30, {40, 80, 120, 160, 200, 240}},
        {5, 1000, {}},
    };
    // All five timers start before the first tick, so they share one time origin.
    for (const Case& c : cases) ASSERT_EQ(hooker.StartTimer(c.id, c.period, false), S_OK);
    Pump(clock, start, 240);
    for (const Case& c : cases) EXPECT_EQ(f.Of(c.id), c.expected) << "period " << c.period;
}

TEST(TimerService, OneShotTimersFireOnceAndStoppedTimersNotAtAll) {
    TestClock clock;
    CTimerHooker hooker;
    const DWORD start = clock.now();
    Firings f;
    hooker.Bind([&](UINT id) { f.all.emplace_back(id, clock.now() - start); });
    hooker.StartTimer(7, 40, true);
    hooker.StartTimer(8, 40, false);
    hooker.StartTimer(9, 40, false);
    // Timer 9 is stopped before any tick, so it never fires; 7 is one-shot, and 8 repeats every
    // 40.
    hooker.StopTimer(9);
    Pump(clock, start, 100);
    EXPECT_EQ(f.Of(7), (std::vector<DWORD>{40}));
    EXPECT_EQ(f.Of(8), (std::vector<DWORD>{40, 80}));
    EXPECT_TRUE(f.Of(9).empty());

    // Restarting an id resets its time; stopping inside the callback ends it at once.
    f.all.clear();
    // Binding again replaces the callback for every timer of this hooker.
    hooker.Bind([&](UINT id) {
        f.all.emplace_back(id, clock.now() - start);
        if (id == 8) hooker.StopTimer(8);
    });
    hooker.StartTimer(7, 40, true);
    Pump(clock, start, 200);
    // The clock stands at 100 when 7 restarts, so it fires once at 140; 8 keeps its old schedule,
    // fires at 120, and its callback stops it.
    EXPECT_EQ(f.Of(7), (std::vector<DWORD>{140}));
    EXPECT_EQ(f.Of(8), (std::vector<DWORD>{120}));
}

TEST(TimerService, ADestroyedHookerGetsNoMoreCallbacksAndLeavesTheWorker) {
    TestClock clock;
    int calls = 0;
    // Held by pointer so it can be destroyed while the worker still runs.
    auto hooker = std::make_unique<CTimerHooker>();
    hooker->Bind([&](UINT) { ++calls; });
    hooker->StartTimer(1, 20, false);
    const DWORD start = clock.now();
    Pump(clock, start, 40);
    EXPECT_EQ(calls, 2);
    CTimerService::CClockWorker* worker = CTimerService::Instance().CurrentWorker();
    ASSERT_NE(worker, nullptr);
    const size_t before = worker->StubCount();
    hooker.reset();
    // Destroying the hooker removes exactly one stub from the worker.
    EXPECT_EQ(worker->StubCount(), before - 1);
    Pump(clock, clock.now(), 40);
    EXPECT_EQ(calls, 2);
}

TEST(TimerService, ACallbackMayDestroyItsOwnHookerOrStartAnotherTimer) {
    TestClock clock;
    auto* doomed = new CTimerHooker();
    int doomedCalls = 0;
    doomed->Bind([&](UINT) {
        ++doomedCalls;
        delete doomed;  // the worker holds the stub until the tick is over
    });
    doomed->StartTimer(1, 20, false);
    // Both timers are due on the same tick; one call in all shows the second is not delivered once
    // the hooker is deleted.
    doomed->StartTimer(2, 20, false);
    CTimerHooker chain;
    std::vector<UINT> chained;
    chain.Bind([&](UINT id) {
        chained.push_back(id);
        // Timer 1 fires at 40 and starts a one-shot 2 of 20 ms, which fires at 60 within the same
        // pump.
        if (id == 1) chain.StartTimer(2, 20, true);
    });
    chain.StartTimer(1, 40, true);
    Pump(clock, clock.now(), 100);
    EXPECT_EQ(doomedCalls, 1);
    EXPECT_EQ(chained, (std::vector<UINT>{1, 2}));
}

TEST(TimerService, TheClockIsAHiddenMessageOnlyWindowWithTimer308) {
    TestClock clock;
    CTimerHooker hooker;
    CTimerService::CClockWorker* worker = CTimerService::Instance().CurrentWorker();
    ASSERT_NE(worker, nullptr);
    HWND w = worker->Window();
    EXPECT_TRUE(IsWindow(w));
    EXPECT_TRUE(IsMessageOnlyWindow(w));
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_FALSE(IsWindowEnabled(w));
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_NOACTIVATE, static_cast<LONG_PTR>(WS_EX_NOACTIVATE));
    WNDCLASSEXW wc;
    ASSERT_TRUE(GetClassInfoExW(nullptr, kClockWindowClass, &wc));
    // The clock window's class must carry CS_IME.
    EXPECT_EQ(wc.style, CS_IME);
    // Killing 308 from outside would stop every framework timer of the thread: it is really there.
    EXPECT_TRUE(KillTimer(w, kClockTimerId));
    // Restores the clock timer so the thread's framework timers keep ticking in later tests.
    SetTimer(w, kClockTimerId, kClockPeriodMs, nullptr);
}

TEST(TimerService, ForeignThreadsAreRefusedWithAnAssertionLine) {
    TestClock clock;
    Log(LOG_LEVEL_INFO, L"bind");
    CTimerHooker hooker;
    // Cleared so only the lines logged from the other thread are counted.
    Records().clear();
    HRESULT start = S_OK, stop = S_OK, bind = S_OK;
    // Each of the three calls from a thread other than the hooker's returns E_FAIL and logs one
    // assertion line.
    std::thread([&] {
        start = hooker.StartTimer(1, 20, false);
        stop = hooker.StopTimer(1);
        bind = hooker.Bind([](UINT) {});
    }).join();
    EXPECT_EQ(start, E_FAIL);
    EXPECT_EQ(stop, E_FAIL);
    EXPECT_EQ(bind, E_FAIL);
    std::vector<std::wstring> lines;
    for (const KxxlogRecord& r : Records()) {
        if (r.kind != "log") continue;
        EXPECT_EQ(r.category, L"UtilityLib;assert");
        EXPECT_EQ(r.level, LOG_LEVEL_SYSTEM_ERROR);
        lines.push_back(r.text);
    }
    ASSERT_EQ(lines.size(), 3u);
    for (const std::wstring& l : lines) EXPECT_EQ(l.rfind(L"ASSERT @ TimerService(", 0), 0u) << l;

    // Registering one stub twice is reported and changes nothing.
    Records().clear();
    zuno::RefPtr<CTimerStub> stub = zuno::MakeRef<CTimerStub>(nullptr);
    EXPECT_EQ(CTimerService::Instance().Register(stub.Get()), S_OK);
    EXPECT_EQ(CTimerService::Instance().Register(stub.Get()), S_FALSE);
    ASSERT_FALSE(Records().empty());
    EXPECT_EQ(Records().back().text, L"TimerListener already Exist");
    // Unregistered so the shared service keeps no stub after the test.
    EXPECT_EQ(CTimerService::Instance().Unregister(stub.Get()), S_OK);
}
