// The headless export of packages that are large in one direction (make_scale_packages.py): many buttons
// in one window, one long animation behind every picture, several large animations. Each run must succeed
// within bounds of processor time and memory, measured on the child process with getrusage. Sanitizer
// builds run several times slower and carry shadow memory, so their bounds are wider; both sets still fail
// by far on the faults they guard against (time that grows with the square of the buttons, an animation
// decoded once per picture element).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct ExportRun {
    int status = -1;
    std::string err;
    double cpuSeconds = 0;
    long maxRssMb = 0;
};

// Runs the program with the arguments; with `log` its log lines come on standard error too.
ExportRun RunProgram(const std::vector<std::string>& args, bool log) {
    ExportRun out;
    int fds[2];
    if (pipe(fds) != 0) return out;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        const int devnull = ::open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        rlimit cpu{120, 120};  // a hang guard only
        setrlimit(RLIMIT_CPU, &cpu);
        if (log) setenv("ZUNO_DEBUG_LOG", "1", 1);
        std::vector<char*> argv{const_cast<char*>(ZUNO_EXECUTABLE)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ZUNO_EXECUTABLE, argv.data());
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof(buffer))) > 0;)
        out.err.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    out.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    out.maxRssMb = usage.ru_maxrss / 1024;
    return out;
}

class ScalePackages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        inputs_ = new testsupport::TempDir();
        const std::string script = std::string(ZUNO_SOURCE_DIR) + "/tests/app/make_scale_packages.py";
        const std::string command = "/usr/bin/python3 '" + script + "' '" + inputs_->Path().string() +
                                    "' --buttons 10000 --frames 10000 --big 3";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite() {
        delete inputs_;
        inputs_ = nullptr;
    }

    ExportRun Export(const std::string& package, bool log = false) {
        const fs::path out = dir_.Path() / (package + ".png");
        ExportRun r = RunProgram({"-E", (inputs_->Path() / package).string(), "-D", out.string()}, log);
        std::printf("| %-18s | exit %d | %.2f s | %4ld MB |\n", package.c_str(), r.status, r.cpuSeconds,
                    r.maxRssMb);
        std::fflush(stdout);
        EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
        EXPECT_TRUE(fs::is_regular_file(out));
        return r;
    }

    static testsupport::TempDir* inputs_;
    testsupport::TempDir dir_;
};

testsupport::TempDir* ScalePackages::inputs_ = nullptr;

// 10,000 buttons in the candidate window: attaching, routing and tearing down stay linear.
TEST_F(ScalePackages, TenThousandButtonsExportQuickly) {
    const ExportRun r = Export("buttons_10000.qsk");
    EXPECT_LT(r.cpuSeconds, kSanitized ? 30.0 : 1.0);
}

// One 10,000-frame 56 x 56 animation (125 MB decoded) behind all 104 picture elements: decoded once and
// shared, not once per element.
TEST_F(ScalePackages, OneAnimationBehindEveryPictureIsDecodedOnce) {
    const ExportRun r = Export("shared_anim.qsk");
    EXPECT_LT(r.cpuSeconds, kSanitized ? 10.0 : 2.0);
    EXPECT_LT(r.maxRssMb, kSanitized ? 900 : 300);
}

// Three animations of 120 MB each behind the pictures: the package's animations stay within 256 MB
// together, the third one cut to the frames that fit.
TEST_F(ScalePackages, AnimationsOfOnePackageShareOneMemoryBound) {
    const ExportRun r = Export("big_anims.qsk", true);
    EXPECT_NE(r.err.find("Png Warn:animation cut to 4 of 30 frames"), std::string::npos)
        << r.err.substr(0, 2000);
    EXPECT_LT(r.maxRssMb, kSanitized ? 1200 : 400);
}

}  // namespace
