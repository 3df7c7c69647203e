/*
 * Tests the kernel shims on this platform: mapping DLL names to shared objects, a replaceable tick
 * source, per-thread last error, recursive critical sections, the temp path, local time, a debug
 * output sink, and File and MappedFile reads, writes and mappings.
 */
#include "platform/win32/kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/win32/file.h"

TEST(Kernel, LibraryNamesMapToSharedObjects) {
    // A bare .dll name gets a lib prefix and a .so suffix with its letter case kept. A path that
    // is already a shared object is passed through unchanged.
    EXPECT_EQ(LibraryFileNameFor(L"kxxlog.dll"), "libkxxlog.so");
    EXPECT_EQ(LibraryFileNameFor(L"KXXLOG.DLL"), "libKXXLOG.so");
    EXPECT_EQ(LibraryFileNameFor(L"/opt/x/libfoo.so"), "/opt/x/libfoo.so");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(L"zuno-no-such-library.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    HMODULE libc = LoadLibraryW(L"libc.so.6");
    ASSERT_NE(libc, nullptr);
    EXPECT_NE(GetProcAddress(libc, "strlen"), nullptr);
    EXPECT_EQ(GetProcAddress(libc, "zuno_no_such_export"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(libc));
}

TEST(Kernel, TickCountCanBeDrivenByATestClock) {
    DWORD now = 1000;
    // The lambda captures now by reference, so assigning to now changes what GetTickCount returns.
    // Even 0xFFFFFFFF comes back unchanged.
    SetTickCountSource([&] { return now; });
    EXPECT_EQ(GetTickCount(), 1000u);
    now = 0xFFFFFFFFu;
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
    // nullptr restores the real clock. The unsigned difference stays correct across a wrap, and
    // the check only requires 10 of the 15 ms slept.
    SetTickCountSource(nullptr);
    const DWORD a = GetTickCount();
    Sleep(15);
    EXPECT_GE(GetTickCount() - a, 10u);
}

TEST(Kernel, LastErrorIsPerThread) {
    SetLastError(5);
    DWORD other = 1;
    // A fresh thread sees 0, and the value 5 set here is unaffected by that thread.
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), 5u);
}

TEST(Kernel, CriticalSectionIsRecursiveAndExclusive) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    std::atomic<LONG> counter{0};
    LONG plain = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                // Taking the same section twice tests recursion. plain is a non-atomic counter, so
                // it only reaches 4 × 10000 = 40000 if the lock keeps the threads out of each
                // other.
                CCritSecLock outer(cs);
                CCritSecLock inner(cs);
                ++plain;
                InterlockedIncrement(&counter);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(plain, 40000);
    EXPECT_EQ(counter.load(), 40000);
    // InterlockedDecrement returns the value after the decrement.
    EXPECT_EQ(InterlockedDecrement(&counter), 39999);
}

TEST(Kernel, TempPathAndLocalTime) {
    const char* old = std::getenv("TMPDIR");
    // TMPDIR is returned with a trailing slash. With TMPDIR unset, the result falls back to /tmp/.
    setenv("TMPDIR", "/var/tmp", 1);
    EXPECT_EQ(GetTempPathW(), L"/var/tmp/");
    unsetenv("TMPDIR");
    EXPECT_EQ(GetTempPathW(), L"/tmp/");
    if (old) setenv("TMPDIR", old, 1);
    SYSTEMTIME t;
    GetLocalTime(&t);
    EXPECT_GE(t.wYear, 2024);
    EXPECT_LE(t.wMilliseconds, 999);
    EXPECT_GE(t.wMonth, 1);
}

TEST(Kernel, DebugOutputGoesToTheInstalledSink) {
    std::vector<std::wstring> got;
    auto prev = SetDebugOutputSink([&](const std::wstring& s) { got.push_back(s); });
    OutputDebugStringW(L"hello");
    // A null string does not reach the sink, so only "hello" is recorded.
    OutputDebugStringW(nullptr);
    SetDebugOutputSink(prev);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], L"hello");
}

TEST(File, WriteReadSizeAndMap) {
    // The non-ASCII file name exercises the conversion from wide path to native path.
    const std::wstring path = GetTempPathW() + L"zuno_file_test_文件.bin";
    {
        win32::File f;
        ASSERT_TRUE(f.Open(path, win32::File::Mode::CreateAlways));
        // The string literal contains a NUL, and all 7 bytes are written, including it. The inner
        // scope closes the file before it is reopened for reading.
        ASSERT_TRUE(f.Write("abc\0def", 7));
        ASSERT_TRUE(f.Flush());
        uint64_t size = 0;
        ASSERT_TRUE(f.Size(&size));
        EXPECT_EQ(size, 7u);
    }
    win32::File f;
    ASSERT_TRUE(f.Open(path, win32::File::Mode::Read));
    char buf[16] = {};
    size_t got = 0;
    ASSERT_TRUE(f.Read(buf, sizeof buf, &got));
    EXPECT_EQ(got, 7u);
    EXPECT_EQ(std::string(buf, 7), std::string("abc\0def", 7));

    win32::MappedFile m;
    ASSERT_TRUE(m.Map(path));
    ASSERT_EQ(m.Size(), 7u);
    EXPECT_EQ(m.Data()[4], 'd');

    // Backslashes are separators.
    win32::MappedFile viaBackslash;
    // Turning every '/' into '\\' must still name the same file.
    std::wstring back = path;
    for (auto& c : back) {
        if (c == L'/') c = L'\\';
    }
    EXPECT_TRUE(viaBackslash.Map(back));

    win32::File empty;
    const std::wstring emptyPath = GetTempPathW() + L"zuno_file_test_empty.bin";
    ASSERT_TRUE(empty.Open(emptyPath, win32::File::Mode::CreateAlways));
    empty.Close();
    win32::MappedFile e;
    ASSERT_TRUE(e.Map(emptyPath));
    EXPECT_EQ(e.Size(), 0u);
    // An empty file maps successfully, with size 0 and a null data pointer.
    EXPECT_EQ(e.Data(), nullptr);

    win32::MappedFile missing;
    EXPECT_FALSE(missing.Map(GetTempPathW() + L"zuno_no_such_file"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    win32::File dir;
    // Opening a directory as a file fails.
    EXPECT_FALSE(dir.Open(L"/tmp", win32::File::Mode::Read));
    std::remove(win32::ToNativePath(path).c_str());
    std::remove(win32::ToNativePath(emptyPath).c_str());
}
