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

#include "program_run.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using apptest::kSanitized;

// Runs the program with the arguments; with `log` its log lines come on standard error too.
apptest::Outcome RunProgram(const std::vector<std::string>& args, bool log) {
    apptest::Launch launch;
    launch.args = args;
    launch.cpuSeconds = 120;  // a hang guard only
    launch.debugLog = log;
    return apptest::RunProgram(launch);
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

    apptest::Outcome Export(const std::string& package, bool log = false) {
        const fs::path out = dir_.Path() / (package + ".png");
        apptest::Outcome r =
            RunProgram({"-E", (inputs_->Path() / package).string(), "-D", out.string()}, log);
        std::printf("| %-18s | exit %d | %.2f s | %4ld MB |\n", package.c_str(), r.status, r.cpuSeconds,
                    r.maxRssKb / 1024);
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
    const apptest::Outcome r = Export("buttons_10000.qsk");
    EXPECT_LT(r.cpuSeconds, kSanitized ? 30.0 : 1.0);
}

// One 10,000-frame 56 x 56 animation (125 MB decoded) behind all 104 picture elements: decoded once and
// shared, not once per element.
TEST_F(ScalePackages, OneAnimationBehindEveryPictureIsDecodedOnce) {
    const apptest::Outcome r = Export("shared_anim.qsk");
    EXPECT_LT(r.cpuSeconds, kSanitized ? 10.0 : 2.0);
    EXPECT_LT(r.maxRssKb / 1024, kSanitized ? 900 : 300);
}

// Three animations of 120 MB each behind the pictures: the package's animations stay within 256 MB
// together, the third one cut to the frames that fit.
TEST_F(ScalePackages, AnimationsOfOnePackageShareOneMemoryBound) {
    const apptest::Outcome r = Export("big_anims.qsk", true);
    EXPECT_NE(r.err.find("Png Warn:animation cut to 4 of 30 frames"), std::string::npos)
        << r.err.substr(0, 2000);
    EXPECT_LT(r.maxRssKb / 1024, kSanitized ? 1200 : 400);
}

}  // namespace
