/*
 * Tests the named kernel-object layer. NamedObjectComponent turns an object name into a component
 * that is safe in a file name. NamedMutex can be taken again by the thread that owns it, and only
 * that thread can release it. NamedEvent keeps its state and a set count that every handle of the
 * same name shares.
 */
#include "platform/win32/named_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ime_share_test_env.h"
#include "platform/win32/kernel.h"
#include "platform/win32/named_event.h"
#include "platform/win32/named_object.h"

TEST(NamedObjects, NamesBecomeSafeFileNameComponents) {
    EXPECT_EQ(win32::NamedObjectComponent(L"BRIMO_SECTION_IME_IMESHARE-OperatingMutex"),
              "BRIMO_SECTION_IME_IMESHARE-OperatingMutex");
    // A slash becomes %2F and a leading dot is escaped, so ".." cannot act as a path step.
    // Characters outside ASCII become escaped UTF-8 bytes.
    EXPECT_EQ(win32::NamedObjectComponent(L"/home/u/UI.ini"), "%2Fhome%2Fu%2FUI.ini");
    EXPECT_EQ(win32::NamedObjectComponent(L".."), "%2E.");
    EXPECT_EQ(win32::NamedObjectComponent(L"皮"), "%E7%9A%AE");
    // Long names are capped at 200 bytes yet stay distinct when they differ only in their last
    // character.
    const std::string a = win32::NamedObjectComponent(std::wstring(300, L'a'));
    const std::string b = win32::NamedObjectComponent(std::wstring(299, L'a') + L"b");
    EXPECT_LE(a.size(), 200u);
    EXPECT_NE(a, b);
}

TEST(NamedMutex, OwnerThreadMayTakeItAgainAndOnlyTheOwnerReleases) {
    const std::wstring name = imeshare_test::UniqueBlockName() + L"-mutex";
    win32::NamedMutex first, second;
    ASSERT_TRUE(first.Create(name));
    // The second Create opens a handle to the same mutex, not a new one.
    ASSERT_TRUE(second.Create(name));  // a second handle of the same mutex
    ASSERT_EQ(first.Wait(INFINITE), WAIT_OBJECT_0);
    ASSERT_EQ(second.Wait(0), WAIT_OBJECT_0);  // same thread: recursion

    std::atomic<DWORD> otherTry{12345};
    std::atomic<bool> otherRelease{true};
    // Another thread can neither take the mutex while it is held nor release it.
    std::thread([&] {
        otherTry = second.Wait(10);
        otherRelease = first.Release();
    }).join();
    EXPECT_EQ(otherTry.load(), WAIT_TIMEOUT);
    EXPECT_FALSE(otherRelease.load());

    // It was taken twice, so one release still leaves it held. The second release frees it, and a
    // third fails with ERROR_NOT_OWNER.
    EXPECT_TRUE(first.Release());
    std::thread([&] { otherTry = second.Wait(0); }).join();
    EXPECT_EQ(otherTry.load(), WAIT_TIMEOUT);  // still held once
    EXPECT_TRUE(second.Release());
    EXPECT_FALSE(second.Release());
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(NamedMutex, ThreadsTakeTurns) {
    const std::wstring name = imeshare_test::UniqueBlockName() + L"-turns";
    // The yield between read and write widens the race, so missing mutual exclusion would lose
    // increments and leave the count below 4000.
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

TEST(NamedEvent, StartsClearAndCountsSets) {
    const std::wstring name = imeshare_test::UniqueBlockName() + L"-event";
    win32::NamedEvent a, b;
    ASSERT_TRUE(a.Create(name, false));
    // Create on an existing name keeps the event's state, ignoring the initial true, and sets
    // ERROR_ALREADY_EXISTS.
    ASSERT_TRUE(b.Create(name, true));  // already exists: its state is kept
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(b.IsSet());
    EXPECT_TRUE(a.Set());
    EXPECT_TRUE(b.IsSet());
    // SetCount counts Set calls, and a Reset through one handle clears the event for the other.
    EXPECT_EQ(b.SetCount(), 1u);
    EXPECT_TRUE(b.Reset());
    EXPECT_FALSE(a.IsSet());
    EXPECT_TRUE(win32::NamedEvent::Remove(name));
}
