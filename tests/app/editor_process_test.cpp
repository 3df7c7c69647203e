// The editor as a process: asked to end by a signal, it ends as closing the window does and deletes the
// working folder of the skin it had open (a whole unpacked package), instead of leaving it behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The folders inside the private folders below `tmp` (working folders; lock files are files).
std::vector<fs::path> WorkingFolders(const fs::path& tmp) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& privateFolder : fs::directory_iterator(tmp, ec)) {
        if (!privateFolder.is_directory()) continue;
        for (const auto& entry : fs::directory_iterator(privateFolder.path(), ec)) {
            if (entry.is_directory()) found.push_back(entry.path());
        }
    }
    return found;
}

// Waits up to `seconds` for the child to end; its wait status, or -1 (the child is then killed).
int WaitForEnd(pid_t pid, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

}  // namespace

TEST(EditorProcess, EndedBySignalDeletesTheWorkingFolder) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        testsupport::TempDir dir;
        const fs::path tmp = dir.Path() / "tmp", home = dir.Path() / "home";
        fs::create_directories(tmp);
        fs::create_directories(home);
        const fs::path package = dir.Path() / "skin.qsk";
        fs::copy_file(fs::path(ZUNO_FIXTURE_DIR) / "skin" / "full.qsk", package);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("TMPDIR", tmp.c_str(), 1);
            ::setenv("HOME", home.c_str(), 1);
            const int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            ::execl(ZUNO_EXECUTABLE, ZUNO_EXECUTABLE, "--open", package.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The skin is open once its working folder exists (the window is up by then).
        bool open = false;
        for (int i = 0; i < 6000 && !open; ++i) {
            open = !WorkingFolders(tmp).empty();
            int status = 0;
            if (!open && ::waitpid(pid, &status, WNOHANG) == pid) FAIL() << "the editor ended by itself";
            if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!open) ::kill(pid, SIGKILL);
        ASSERT_TRUE(open);
        ::kill(pid, signal);
        const int status = WaitForEnd(pid, 60);
        ASSERT_NE(status, -1) << "the editor did not end";
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(WorkingFolders(tmp).empty());
    }
}
