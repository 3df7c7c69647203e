// Named mutexes: recursive for the owner thread, released only by the owner, and exclusive between threads.
#include "platform/win32/named_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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

// The count of waits that had to wait: a free mutex or a timeout of 0 never counts, a mutex owned by
// another thread or another process counts once per Wait, however long it waits.
TEST(NamedMutex, BlockedWaitCountCountsOnlyWaitsForAnOwnedMutex) {
    const std::wstring name = testsupport::UniqueObjectName() + L"-blocked";
    win32::NamedMutex mine;
    ASSERT_TRUE(mine.Create(name));
    auto counted = [start = win32::NamedMutex::BlockedWaitCount()] {
        return win32::NamedMutex::BlockedWaitCount() - start;
    };

    // Another process owns it until this one writes to the pipe.
    int release[2], ready[2];
    ASSERT_EQ(pipe(release), 0);
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        win32::NamedMutex m;
        if (!m.Create(name) || m.Wait(INFINITE) != WAIT_OBJECT_0) _exit(1);
        char c = 'x';
        if (write(ready[1], &c, 1) != 1 || read(release[0], &c, 1) != 1) _exit(2);
        _exit(m.Release() ? 0 : 3);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(mine.Wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(counted(), 0u);
    EXPECT_EQ(mine.Wait(5), WAIT_TIMEOUT);
    EXPECT_EQ(counted(), 1u);
    // A wait without limit counts before it blocks; it ends when the holder lets go.
    std::atomic<DWORD> endless{12345};
    std::thread waiter([&] {
        endless = mine.Wait(INFINITE);
        if (endless == WAIT_OBJECT_0) mine.Release();
    });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (counted() < 2u && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    EXPECT_EQ(counted(), 2u) << "the blocked wait was not counted while it waited";
    EXPECT_EQ(endless.load(), 12345u);  // still waiting while the other process owns it
    EXPECT_EQ(write(release[1], "x", 1), 1);
    waiter.join();
    int status = 0;
    EXPECT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(endless.load(), WAIT_OBJECT_0);
    EXPECT_EQ(counted(), 2u);
    for (int fd : {release[0], release[1], ready[0], ready[1]}) close(fd);

    // Free: no count. Owned by another thread of this process: counted only when the timeout is not 0.
    ASSERT_EQ(mine.Wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(counted(), 2u);
    std::atomic<DWORD> tried{12345}, waited{12345};
    std::thread([&] {
        tried = mine.Wait(0);
        waited = mine.Wait(5);
    }).join();
    EXPECT_EQ(tried.load(), WAIT_TIMEOUT);
    EXPECT_EQ(waited.load(), WAIT_TIMEOUT);
    EXPECT_EQ(counted(), 3u);
    EXPECT_TRUE(mine.Release());
}
