// A replaceable tick count for tests: it only moves when the test moves it, and it never goes back
// between tests, because the thread's clock window and its timers outlive each test.
#pragma once

#include <atomic>

#include "platform/win32/kernel.h"

namespace testsupport {

class TestClock {
public:
    TestClock() {
        Now() += 100000;  // far past every deadline an earlier test left behind
        SetTickCountSource([] { return Now().load(); });
    }
    ~TestClock() { SetTickCountSource({}); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    DWORD now() const { return Now(); }
    void Advance(DWORD ms) { Now() += ms; }

private:
    // Starts well ahead of the real clock, so deadlines set while no test clock was installed are
    // already due.
    static std::atomic<DWORD>& Now() {
        static std::atomic<DWORD> now{GetTickCount() + 1000000};
        return now;
    }
};

}  // namespace testsupport
