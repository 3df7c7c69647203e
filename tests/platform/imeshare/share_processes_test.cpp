// Several processes on one block. Every child is forked from the single-threaded test process and leaves
// with _exit (or exit where the test is about what happens at exit).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "ime_share_test_env.h"
#include "platform/imeshare/ime_share_memory.h"
#include "platform/imeshare/shared_mem_map.h"
#include "platform/win32/kernel.h"
#include "platform/win32/named_lock.h"
#include "support/temp_dir.h"
#include "support/unique_name.h"

namespace {

pid_t Spawn(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
}

int ExitCode(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    void CloseRead() {
        if (fd[0] >= 0) close(fd[0]);
        fd[0] = -1;
    }
    void CloseWrite() {
        if (fd[1] >= 0) close(fd[1]);
        fd[1] = -1;
    }
    bool Signal() { return write(fd[1], "x", 1) == 1; }
    // True on a byte, false when the other side closed.
    bool Await() {
        char c;
        return read(fd[0], &c, 1) == 1;
    }
};

constexpr int kKeysPerProcess = 10000;

std::string Key(int process, int k) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "P%d.K%05d", process, k);
    return buf;
}
std::string ShortValue(int k) { return "s" + std::to_string(k); }
std::string LongValue(int process, int k) {
    return "long-" + std::to_string(process) + "-" + std::to_string(k) + std::string(k % 13, '#');
}
// Every tenth step rewrites the key written five steps before with a longer value.
std::string FinalValue(int process, int k) { return k % 10 == 4 ? LongValue(process, k) : ShortValue(k); }

class ShareProcessesTest : public ::testing::Test {
protected:
    void SetUp() override { name = testsupport::UniqueObjectName(); }
    void TearDown() override { imeshare_test::RemoveBlockObjects(name); }
    std::wstring name;
};

}  // namespace

TEST_F(ShareProcessesTest, TwoProcessesPutAndRead10000KeysEachWithoutLosingOrTearingAny) {
    CSharedMemMap parent;
    ASSERT_TRUE(parent.Open(name.c_str(), kIMEShareBlockSize));
    Pipe start;
    auto worker = [&](int me) {
        start.CloseWrite();
        start.Await();  // returns when the parent closes its end
        CSharedMemMap map;
        if (!map.Open(name.c_str(), kIMEShareBlockSize) || map.IsCreated()) return 91;
        int errors = 0;
        std::string v;
        for (int k = 0; k < kKeysPerProcess; ++k) {
            if (map.Write(Key(me, k).c_str(), ShortValue(k)) != ERROR_SUCCESS) ++errors;
            if (!map.Read(Key(me, k).c_str(), &v) || v != ShortValue(k)) ++errors;
            if (k % 10 == 9 && map.Write(Key(me, k - 5).c_str(), LongValue(me, k - 5)) != ERROR_SUCCESS)
                ++errors;
            // The other process's keys are absent or hold one of the two values it writes.
            const int other = 1 - me;
            if (k % 3 == 0 && map.Read(Key(other, k).c_str(), &v) && v != ShortValue(k) &&
                v != LongValue(other, k)) {
                ++errors;
            }
        }
        return errors == 0 ? 0 : 1;
    };
    const pid_t a = Spawn([&] { return worker(0); });
    const pid_t b = Spawn([&] { return worker(1); });
    start.CloseRead();
    start.CloseWrite();  // both start together
    EXPECT_EQ(ExitCode(a), 0);
    EXPECT_EQ(ExitCode(b), 0);

    int wrong = 0;
    std::string v;
    for (int p = 0; p < 2; ++p) {
        for (int k = 0; k < kKeysPerProcess; ++k) {
            if (!parent.Read(Key(p, k).c_str(), &v) || v != FinalValue(p, k)) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(parent.Write("P0.K99999", "last"), ERROR_SUCCESS);  // the block is still sound
    EXPECT_GE(parent.ChangeCount(), 2u * kKeysPerProcess);
}

TEST_F(ShareProcessesTest, AProcessKilledHoldingTheOperationLockDoesNotBlockTheOther) {
    CSharedMemMap map;
    ASSERT_TRUE(map.Open(name.c_str(), kIMEShareBlockSize));
    Pipe ready;
    const pid_t holder = Spawn([&] {
        ready.CloseRead();
        win32::NamedMutex lock;
        if (!lock.Create(CSharedMemMap::OperationLockName(name)) || lock.Wait(INFINITE) != WAIT_OBJECT_0)
            return 1;
        ready.Signal();
        for (;;) pause();
    });
    ready.CloseWrite();
    ASSERT_TRUE(ready.Await());

    win32::NamedMutex probe;
    ASSERT_TRUE(probe.Create(CSharedMemMap::OperationLockName(name)));
    EXPECT_EQ(probe.Wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(probe.Wait(20), WAIT_TIMEOUT);

    const unsigned long blockedBefore = win32::NamedMutex::BlockedWaitCount();
    kill(holder, SIGKILL);
    EXPECT_EQ(ExitCode(holder), 128 + SIGKILL);
    // The holder's death freed the lock: taking it no longer needs any wait (a stuck lock stops the test
    // here instead of hanging in the write).
    ASSERT_EQ(probe.Wait(0), WAIT_OBJECT_0);
    ASSERT_TRUE(probe.Release());
    EXPECT_EQ(map.Write("After", "kill"), ERROR_SUCCESS);
    std::string v;
    EXPECT_TRUE(map.Read("after", &v));
    EXPECT_EQ(v, "kill");
    // Neither the write nor the read had to wait for the lock.
    EXPECT_EQ(win32::NamedMutex::BlockedWaitCount() - blockedBefore, 0u);
}

TEST_F(ShareProcessesTest, ASecondSaverLogsAndDoesNotWait) {
    testsupport::TempDir dir;
    IMEShareLocations locations;
    locations.blockName = name;
    locations.dataFolder = dir.WPath();
    locations.programFolder = dir.WPath();
    CIMEShareMemory m(locations);
    ASSERT_TRUE(m.OpenShareMemory());

    Pipe ready, done;
    const pid_t saver = Spawn([&] {
        ready.CloseRead();
        done.CloseWrite();
        win32::NamedMutex lock;
        if (!lock.Create(name + L"_LOAD_SAVE") || lock.Wait(INFINITE) != WAIT_OBJECT_0) return 1;
        ready.Signal();
        done.Await();  // until the parent closes its end
        return 0;
    });
    ready.CloseWrite();
    done.CloseRead();
    ASSERT_TRUE(ready.Await());

    std::wstring log;
    const DebugOutputSink previous = SetDebugOutputSink([&](const std::wstring& line) { log += line; });
    const unsigned long blockedBefore = win32::NamedMutex::BlockedWaitCount();
    m.SaveData();
    const unsigned long blocked = win32::NamedMutex::BlockedWaitCount() - blockedBefore;
    SetDebugOutputSink(previous);
    done.CloseWrite();
    EXPECT_EQ(ExitCode(saver), 0);

    EXPECT_NE(log.find(L"[CIMEShareMemory::SaveData] someone is saving. so.."), std::wstring::npos) << log;
    EXPECT_EQ(blocked, 0u);  // only tried the lock, never waited for the other saver
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "UI.ini"));
    m.SaveData();  // the other saver is gone
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "UI.ini"));
}

TEST_F(ShareProcessesTest, TheProcessInstanceCreatesTheBlockOnFirstUseAndSavesAtExit) {
    testsupport::TempDir dir;
    const std::filesystem::path program = dir.Path() / "ime";
    const pid_t child = Spawn([&]() -> int {
        setenv("ZUNO_IMESHARE_NAME", std::filesystem::path(name).c_str(), 1);
        setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
        setenv("BRIMO_IME_DIR", program.c_str(), 1);
        CIMEShareMemory* m = GetIMEShareMemory();
        const bool ok = m != nullptr && m->IsMapped() && m->Map().IsCreated() && ReadFreeTypeEnable() &&
                        m->SetWString("SkinID", L"exit-test") && GetIMEShareMemory() == m;
        std::exit(ok ? 0 : 3);  // exit, not _exit: the instance saves as the process ends
    });
    ASSERT_EQ(ExitCode(child), 0);
    EXPECT_TRUE(std::filesystem::is_directory(program));
    EXPECT_EQ(testsupport::ReadFileBytes(dir.Path() / "Brimo" / "BrimoPinyin" / "UI.ini"),
              "\xEF\xBB\xBF[Init]\r\nEnglishMode=false\r\nEnglishSymbol=false\r\nFullWidthChar=false\r\n"
              "TCMode=false\r\n[UI]\r\nSkinID=exit-test\r\n");
}
