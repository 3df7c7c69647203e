// The headless run never destroys or hangs on what its outputs name: the package itself, folders, device
// nodes, FIFOs, files the user may not write. A refused or failed run exits with status 1 and leaves the
// folder exactly as it was (no file changed, none added, no temporary file left).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "support/shell.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

using Result = testsupport::ShellResult;

std::string Quote(const std::string& s) { return testsupport::ShellQuote(s); }

// What a folder holds: every name below it with its kind and, for files, their mode, size and content
// (as a hash, so a difference prints short).
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> items;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const fs::file_status st = fs::symlink_status(e.path());
        std::string item;
        switch (st.type()) {
            case fs::file_type::regular: {
                const std::string bytes = ReadFileBytes(e.path());
                item = "file mode " + std::to_string(static_cast<int>(st.permissions())) + ", " +
                       std::to_string(bytes.size()) + " bytes, hash " +
                       std::to_string(std::hash<std::string>{}(bytes));
            } break;
            case fs::file_type::directory:
                item = "folder";
                break;
            case fs::file_type::symlink:
                item = "link " + fs::read_symlink(e.path()).string();
                break;
            case fs::file_type::fifo:
                item = "fifo";
                break;
            case fs::file_type::character:
                item = "device";
                break;
            default:
                item = "other";
        }
        items[fs::relative(e.path(), folder).string()] = item;
    }
    return items;
}

class OutputSafety : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path src = dir_.Path() / "src";
        fs::copy(fs::path(ZUNO_SOURCE_DIR) / "resources" / "default-skin", src);
        package_ = dir_.Path() / "default.qsk";
        const Result r =
            Shell("cd " + Quote(src.string()) + " && zip -q -X -r " + Quote(package_.string()) + " .");
        ASSERT_EQ(r.status, 0) << r.err;
    }

    Result Shell(const std::string& command) { return testsupport::RunShell(command, dir_.Path()); }

    // The program run in `folder`; a run that blocks is stopped after a minute (status 124).
    Result Run(const fs::path& folder, const std::string& args, const std::string& prefix = "") {
        return Shell("cd " + Quote(folder.string()) + " && " + prefix + "timeout 60 " +
                     Quote(ZUNO_EXECUTABLE) + " " + args);
    }

    // A fresh folder holding a copy of the package as `name`.
    fs::path CaseFolder(const std::string& label, const std::string& name) {
        const fs::path folder = dir_.Path() / label;
        fs::create_directories(folder);
        fs::copy_file(package_, folder / name);
        return folder;
    }

    testsupport::TempDir dir_;
    fs::path package_;
};

TEST_F(OutputSafety, RefusedOutputsLeaveEverythingAsItWas) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* label;
        const char* package;  // the name of the package's copy in the case folder
        std::function<void(const fs::path&)> prepare;
        std::string args;  // the run's options after -E PACKAGE, in the case folder
        const char* said;  // part of the one line on standard error
        std::string prefix = "";
    } cases[] = {
        {"-D is the package", "P.qsk", nullptr, "-D P.qsk", "is the package itself"},
        {"-D is the package, with --RESETID", "P.qsk", nullptr, "-D P.qsk --RESETID",
         "is the package itself"},
        {"-D is a link to the package", "P.qsk",
         [](const fs::path& f) { fs::create_symlink("P.qsk", f / "l.png"); }, "-D l.png",
         "is the package itself"},
        {"the INI beside a package named x.ini", "x.ini", nullptr, "", "is the package itself"},
        {"the INI is the PNG", "P.qsk", nullptr, "-D out.ini", "out.ini"},
        {"-D is a folder", "P.qsk", [](const fs::path& f) { fs::create_directory(f / "outdir"); },
         "-D outdir", "is a folder"},
        {"-D ends in a separator", "P.qsk", nullptr, "-D sub/", "names a folder"},
        {"-D is a FIFO", "P.qsk",
         [](const fs::path& f) { ASSERT_EQ(::mkfifo((f / "f.png").c_str(), 0644), 0); }, "-D f.png",
         "not a regular file"},
        {"the INI is a FIFO", "P.qsk",
         [](const fs::path& f) { ASSERT_EQ(::mkfifo((f / "g.ini").c_str(), 0644), 0); }, "-D g.png",
         "not a regular file"},
        {"a scene picture is a FIFO", "P.qsk",
         [](const fs::path& f) {
             fs::create_directory(f / "q");
             ASSERT_EQ(::mkfifo((f / "q" / "scene3.png").c_str(), 0644), 0);
         },
         "-Q q", "not a regular file"},
        // A device node of its own (as root): the system's /dev/null is never put at risk.
        {"-D is a device node", "P.qsk",
         [](const fs::path& f) {
             ASSERT_EQ(::mknod((f / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
         },
         "-D null", "not a regular file"},
        // An INI that exists but cannot be read as one (larger than any INI file): the PNG, written
        // first, must not appear without it, and the old PNG stays.
        {"the INI fails after the PNG", "P.qsk",
         [](const fs::path& f) {
             WriteFileBytes(f / "x.png", "an older picture");
             WriteFileBytes(f / "x.ini", "[INFO]\r\n");
             fs::resize_file(f / "x.ini", 17u << 20);
         },
         "-D x.png", "x.ini"},
        // An unusable temporary folder is named as the cause, and the export's files do not appear.
        {"-Q without a temporary folder", "P.qsk", nullptr, "-Q q", "temporary folder /nonexistent-zuno",
         "TMPDIR=/nonexistent-zuno "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (!root && std::string(c.label) == "-D is a device node") continue;  // mknod needs root
        const fs::path folder = CaseFolder(std::string("case") + std::to_string(&c - cases), c.package);
        if (c.prepare) c.prepare(folder);
        const auto before = Snapshot(folder);
        const Result r = Run(folder, "-E " + std::string(c.package) + " " + c.args, c.prefix);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(Snapshot(folder), before);
    }
}

TEST_F(OutputSafety, AReadOnlyFileOfAnotherUserIsNotReplaced) {
    // In a folder everyone may write, a file the running user may not write: as root the program runs as
    // the unprivileged user "nobody" (root may write any file), otherwise the file is the user's own,
    // made read-only.
    const bool root = ::geteuid() == 0;
    std::string prefix;
    if (root) {
        const Result probe = Shell("setpriv --reuid=nobody --regid=nogroup --clear-groups true");
        if (probe.status != 0) GTEST_SKIP() << "cannot run as nobody: " << probe.err;
        prefix = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
        fs::permissions(dir_.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    const fs::path folder = CaseFolder("shared", "P.qsk");
    fs::permissions(folder, fs::perms::all);
    WriteFileBytes(folder / "x.png", "someone's picture");
    fs::permissions(folder / "x.png", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder / "P.qsk", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    struct stat old {};
    ASSERT_EQ(::stat((folder / "x.png").c_str(), &old), 0);
    const auto before = Snapshot(folder);
    const Result r = Run(folder, "-E P.qsk -D x.png", prefix);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write x.png: Permission denied"), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(folder), before);
    struct stat now {};
    ASSERT_EQ(::stat((folder / "x.png").c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, old.st_ino);
    EXPECT_EQ(now.st_uid, old.st_uid);
    // The same run into a file of its own writes both outputs: the refusal is about the file alone.
    const Result ok = Run(folder, "-E P.qsk -D y.png", prefix);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_TRUE(fs::is_regular_file(folder / "y.png"));
    EXPECT_TRUE(fs::is_regular_file(folder / "y.ini"));
}

TEST_F(OutputSafety, ACompoundDocumentWithoutReadableSkinXmlIsNotConverted) {
    // Old packages made by gsf createole: one without skin.xml, one whose skin.xml is not XML.
    const fs::path src = dir_.Path() / "old";
    fs::create_directories(src);
    WriteFileBytes(src / "ui.lua", "-- a script\n");
    WriteFileBytes(src / "candidate.xml", "<UI version=\"1.0\" />\n");
    WriteFileBytes(src / "skin.xml", "this is { not xml");
    const fs::path noSkin = dir_.Path() / "noskin.qsk";
    const fs::path badSkin = dir_.Path() / "badskin.qsk";
    Result made = Shell("cd " + Quote(src.string()) + " && gsf createole " + Quote(noSkin.string()) +
                        " ui.lua candidate.xml >/dev/null && gsf createole " + Quote(badSkin.string()) +
                        " skin.xml ui.lua candidate.xml");
    ASSERT_EQ(made.status, 0) << made.err;
    for (const fs::path& package : {noSkin, badSkin}) {
        for (const char* options : {"", " --RESETID"}) {
            SCOPED_TRACE(package.filename().string() + options);
            const std::string bytes = ReadFileBytes(package);
            ASSERT_EQ(bytes.substr(0, 4), "\xD0\xCF\x11\xE0");
            const Result r = Run(dir_.Path(), "-E " + Quote(package.string()) + options);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("has no readable skin.xml"), std::string::npos) << r.err;
            EXPECT_EQ(ReadFileBytes(package), bytes);
            EXPECT_FALSE(fs::exists(dir_.Path() / (package.stem().string() + ".png")));
        }
    }
}

}  // namespace
