// Named mutexes: recursive for the owner thread, released only by the owner, and exclusive between threads.
#include "platform/win32/named_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/win32/kernel.h"
#include "support/unique_name.h"

TEST(NamedMutex, OwnerThreadMayTakeItAgainAndOnlyTheOwnerReleases) {
    const std::wstring name = testsupport::UniqueObjectName() + L"-mutex";
    win32::NamedMutex first, second;
    ASSERT_TRUE(first.Create(name));
    ASSERT_TRUE(second.Create(name));  // a second handle of the same mutex
    ASSERT_EQ(first.Wait(INFINITE), WAIT_OBJECT_0);
    ASSERT_EQ(second.Wait(0), WAIT_OBJECT_0);  // same thread: recursion

    std::atomic<DWORD> otherTry{12345};
    std::atomic<bool> otherRelease{true};
    std::thread([&] {
        otherTry = second.Wait(10);
        otherRelease = first.Release();
    }).join();
    EXPECT_EQ(otherTry.load(), WAIT_TIMEOUT);
    EXPECT_FALSE(otherRelease.load());

    EXPECT_TRUE(first.Release());
    std::thread([&] { otherTry = second.Wait(0); }).join();
    EXPECT_EQ(otherTry.load(), WAIT_TIMEOUT);  // still held once
    EXPECT_TRUE(second.Release());
    EXPECT_FALSE(second.Release());
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(NamedMutex, ThreadsTakeTurns) {
    const std::wstring name = testsupport::UniqueObjectName() + L"-turns";
    int counter = 0;  // guarded only by the named mutex
    auto work = [&] {
        win32::NamedMutex m;
        if (!m.Create(name)) return;
        for (int i = 0; i < 2000; ++i) {
            win32::NamedMutexLock lock(m);
            const int seen = counter;
            std::this_thread::yield();
            counter = seen + 1;
        }
    };
    std::thread t1(work), t2(work);
    t1.join();
    t2.join();
    EXPECT_EQ(counter, 4000);
}
