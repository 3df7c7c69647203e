// The installed program: `cmake --install` puts the executable and its run-time files into a prefix, and
// a moved copy of that prefix still finds them from the program's own location.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a command without the alias-file override; its exit status and standard output.
int RunCommand(const std::string& command, std::string* out = nullptr) {
    FILE* p = popen(("env -u ZUNO_FONTCONFIG_ALIASES " + command + " 2>&1").c_str(), "r");
    if (p == nullptr) return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0) text.append(buffer, n);
    const int rc = pclose(p);
    if (out) *out = text;
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

struct Resolved {
    std::string file;
    int inked = 0;
};

// Face name → what the font probe reports for it.
std::map<std::string, Resolved> Probe(const fs::path& probe, const std::string& faces) {
    std::string out;
    EXPECT_EQ(RunCommand(Quote(probe.string()) + " " + faces, &out), 0) << out;
    std::map<std::string, Resolved> result;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t a = line.find('\t'), b = line.rfind('\t');
        if (a == std::string::npos || a == b) continue;
        result[line.substr(0, a)] = {line.substr(a + 1, b - a - 1), std::stoi(line.substr(b + 1))};
    }
    return result;
}

}  // namespace

TEST(Install, AMovedInstallationFindsTheFontAliasesBesideTheProgram) {
    testsupport::TempDir dir;
    const fs::path prefix = dir.Path() / "prefix";
    std::string out;
    ASSERT_EQ(
        RunCommand(Quote(ZUNO_CMAKE) + " --install " + Quote(ZUNO_BINARY_DIR) + " --prefix " + Quote(prefix),
                   &out),
        0)
        << out;
    const fs::path aliases = "share/zuno-skin-editor/fontconfig/zuno-aliases.conf";
    ASSERT_TRUE(fs::is_regular_file(prefix / "bin/zuno-skin-editor"));
    ASSERT_TRUE(fs::is_regular_file(prefix / aliases));
    const fs::path defaultSkin = "share/zuno-skin-editor/skins/default.qsk";
    ASSERT_TRUE(fs::is_regular_file(prefix / defaultSkin));

    const fs::path moved = dir.Path() / "elsewhere" / "zuno";
    fs::create_directories(moved.parent_path());
    fs::rename(prefix, moved);
    EXPECT_EQ(RunCommand(Quote((moved / "bin/zuno-skin-editor").string()) + " --version", &out), 0) << out;
    // The installed default skin is a package the program exports (the try-out the README shows).
    const fs::path tryOut = dir.Path() / "try" / "default.png";
    EXPECT_EQ(RunCommand(Quote((moved / "bin/zuno-skin-editor").string()) + " -E " +
                             Quote((moved / defaultSkin).string()) + " -D " + Quote(tryOut.string()),
                         &out),
              0)
        << out;
    EXPECT_EQ(out, "");
    EXPECT_GT(fs::file_size(tryOut), 1000u);
    EXPECT_NE(testsupport::ReadFileBytes(tryOut.parent_path() / "default.ini").find("name=默认皮肤"),
              std::string::npos);

    // The editor window is a module of the installation, loaded only for the window: without arguments
    // the moved program loads it and starts Qt (here on a platform that does not exist, so Qt stops at
    // once and says so), while the program itself does not load Qt for its headless runs.
    const std::string program = Quote((moved / "bin/zuno-skin-editor").string());
    EXPECT_NE(RunCommand("QT_QPA_PLATFORM=zuno-none " + program, &out), 0);
    EXPECT_NE(out.find("Qt platform plugin"), std::string::npos) << out;
    EXPECT_EQ(RunCommand("ldd " + program, &out), 0);
    EXPECT_EQ(out.find("libQt6"), std::string::npos) << out;
    // Without the module the window cannot open, and the program says so.
    fs::remove(moved / "lib/zuno-skin-editor/libzuno-skin-editor-window.so");
    EXPECT_EQ(RunCommand("QT_QPA_PLATFORM=zuno-none " + program, &out), 2);
    EXPECT_NE(out.find("the editor window cannot be loaded"), std::string::npos) << out;

    // A program in the moved bin/ resolves the Windows family names skins use to the Chinese faces and
    // draws Chinese text with them.
    const fs::path probe = moved / "bin/zuno_font_probe";
    fs::copy_file(ZUNO_FONT_PROBE, probe);
    std::string probeOut;
    EXPECT_EQ(RunCommand(Quote(probe.string()) + " 宋体", &probeOut), 0) << probeOut;
    EXPECT_EQ(probeOut.find("font-alias"), std::string::npos) << probeOut;
    auto faces = Probe(probe, "宋体 微软雅黑 SimSun");
    EXPECT_EQ(faces["宋体"].file, "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc");
    EXPECT_EQ(faces["SimSun"].file, "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc");
    EXPECT_EQ(faces["微软雅黑"].file, "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    for (const auto& [name, resolved] : faces) EXPECT_GT(resolved.inked, 40) << name;

    // Without the moved installation's alias file the names no longer reach those faces, so the file
    // above was the one found beside the program (not one in the source or build tree).
    fs::remove(moved / aliases);
    // ... and its absence is said once, on standard error.
    EXPECT_EQ(RunCommand("sh -c " + Quote(Quote(probe.string()) + " 宋体 微软雅黑 >/dev/null"), &probeOut), 0)
        << probeOut;
    EXPECT_EQ(probeOut.rfind("zuno-skin-editor: warning: the font-alias file ", 0), 0u) << probeOut;
    EXPECT_NE(probeOut.find("zuno-aliases.conf cannot be read"), std::string::npos) << probeOut;
    EXPECT_EQ(std::count(probeOut.begin(), probeOut.end(), '\n'), 1) << probeOut;
    faces = Probe(probe, "宋体 微软雅黑");
    EXPECT_EQ(faces.size(), 2u);
    for (const auto& [name, resolved] : faces)
        EXPECT_EQ(resolved.file.find("CJK"), std::string::npos) << name;
}

// The program reads packages itself and loads libzip (with the cryptography library it brings) only to
// write one: neither is among the libraries every run loads.
TEST(Install, LibzipIsNotLoadedAtStart) {
    std::string out;
    ASSERT_EQ(RunCommand("readelf -d " + Quote(std::string(ZUNO_BINARY_DIR) + "/bin/zuno-skin-editor"), &out),
              0)
        << out;
    EXPECT_NE(out.find("(NEEDED)"), std::string::npos) << out;
    EXPECT_EQ(out.find("libzip"), std::string::npos) << out;
    EXPECT_EQ(out.find("libcrypto"), std::string::npos) << out;
}
