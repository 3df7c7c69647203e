// The batch export run as the real program: its files against single -E exports of the same packages,
// failures in the middle of a batch, base names that collide, packages read from standard input and wrong
// command lines; and the worker pool driven in this process with a stand-in worker that crashes or finishes
// out of order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/batch_mode.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

using Result = testsupport::ShellResult;

std::string Quote(const std::string& s) { return testsupport::ShellQuote(s); }

// Every file below `folder`, by its path relative to it, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadFileBytes(e.path());
    }
    return files;
}

void ExpectSameTree(const fs::path& expected, const fs::path& actual) {
    const auto want = Tree(expected), got = Tree(actual);
    std::vector<std::string> wantNames, gotNames;
    for (const auto& [name, bytes] : want) wantNames.push_back(name);
    for (const auto& [name, bytes] : got) gotNames.push_back(name);
    ASSERT_EQ(wantNames, gotNames);
    for (const auto& [name, bytes] : want) {
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_TRUE(bytes == got.at(name)) << name << " differs from the single export's";
    }
}

class Batch : public ::testing::Test {
protected:
    void SetUp() override {
        // Two different skins, and the first once more in another folder under the same file name.
        const fs::path src = dir_.Path() / "src";
        fs::copy(fs::path(ZUNO_SOURCE_DIR) / "resources" / "default-skin", src);
        for (const auto& e : fs::directory_iterator(src)) {
            if (e.path().extension() != ".xml" && e.path().extension() != ".png") fs::remove(e.path());
        }
        fs::create_directories(dir_.Path() / "other");
        const Result zip = Shell("cd " + Quote(src.string()) + " && zip -q -X -r ../default.qsk . && cp " +
                                 "../default.qsk ../other/default.qsk");
        ASSERT_EQ(zip.status, 0) << zip.err;
        fs::copy(fs::path(ZUNO_SOURCE_DIR) / "tests" / "fixtures" / "skin" / "full.qsk",
                 dir_.Path() / "full.qsk");
        packages_ = {Path("default.qsk"), Path("full.qsk"), Path("other/default.qsk")};
        names_ = {"default", "full", "default-2"};
    }

    std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }
    Result Shell(const std::string& command) { return testsupport::RunShell(command, dir_.Path()); }
    Result Run(const std::string& args) { return Shell(Quote(ZUNO_EXECUTABLE) + " " + args); }

    // Single exports of `packages_` into `folder` under `names_`, as a user would run them one by one.
    void SingleExports(const fs::path& folder, const std::string& options, bool scenes) {
        for (size_t i = 0; i < packages_.size(); ++i) {
            const fs::path base = folder / names_[i];
            std::string args =
                "-E " + Quote(packages_[i]) + " -D " + Quote(base.string() + ".png") + " " + options;
            if (scenes) args += " -Q " + Quote(base.string());
            const Result r = Run(args);
            ASSERT_EQ(r.status, 0) << args << "\n" << r.err;
        }
    }

    std::string OkLines(const std::vector<std::string>& packages) {
        std::string lines;
        for (const auto& p : packages) lines += "ok " + p + "\n";
        return lines;
    }

    testsupport::TempDir dir_;
    std::vector<std::string> packages_, names_;
};

TEST_F(Batch, WritesWhatSingleExportsWriteForAnyNumberOfWorkers) {
    struct Case {
        const char* options;
        bool scenes;
    };
    const Case cases[] = {{"-S 300,200", false}, {"-T 1", false}, {"-S 120,400", true}};
    std::string packageArgs;
    for (const auto& p : packages_) packageArgs += " " + Quote(p);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options + std::string(c.scenes ? " -Q" : ""));
        const fs::path single = dir_.Path() / "single";
        fs::remove_all(single);
        SingleExports(single, c.options, c.scenes);
        for (const char* workers : {"1", "2"}) {
            SCOPED_TRACE(std::string("-j ") + workers);
            const fs::path out = dir_.Path() / ("batch" + std::string(workers));
            fs::remove_all(out);
            const Result r = Run("--batch " + Quote(out.string()) + " " + c.options +
                                 (c.scenes ? " -Q" : "") + " -j " + workers + packageArgs);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, OkLines(packages_));
            // Standard error is a file here, not a terminal: no progress line.
            EXPECT_EQ(r.err.find("batch:"), std::string::npos) << r.err;
            ExpectSameTree(single, out);
        }
    }
}

TEST_F(Batch, BrokenPackagesInTheMiddleFailAloneWithTheSingleExportsReason) {
    WriteFileBytes(dir_.Path() / "broken.qsk", "PK\x03\x04 not really a zip archive");
    fs::create_directories(dir_.Path() / "folder.qsk");
    const std::vector<std::string> list = {Path("default.qsk"), Path("broken.qsk"), Path("missing.qsk"),
                                           Path("folder.qsk"), Path("full.qsk")};
    std::string args;
    for (const auto& p : list) args += " " + Quote(p);
    const fs::path out = dir_.Path() / "out";
    for (const char* workers : {"1", "2"}) {
        SCOPED_TRACE(std::string("-j ") + workers);
        fs::remove_all(out);
        const Result r = Run("--batch " + Quote(out.string()) + " -S 200,100 -j " + workers + args);
        EXPECT_EQ(r.status, 1) << r.err;
        std::string expected = "ok " + list[0] + "\n";
        for (size_t i = 1; i <= 3; ++i) {
            // The reason is the one line a single export of the package gives.
            const Result single = Run("-E " + Quote(list[i]) + " -D " + Quote(Path("single/x.png")));
            ASSERT_EQ(single.status, 1);
            const std::string prefix = "zuno-skin-editor: ";
            ASSERT_EQ(single.err.rfind(prefix, 0), 0u) << single.err;
            expected += "failed " + list[i] + ": " + single.err.substr(prefix.size());
        }
        expected += "ok " + list[4] + "\n";
        EXPECT_EQ(r.out, expected);
        std::vector<std::string> names;
        for (const auto& [name, bytes] : Tree(out)) names.push_back(name);
        EXPECT_EQ(names, (std::vector<std::string>{"default.ini", "default.png", "full.ini", "full.png"}));
    }
}

TEST_F(Batch, NamesThatDifferOnlyInCaseAreOneName) {
    // "Skin" and "skin" would write into each other's files; a file of the folder spelt in another case
    // (from an earlier run) is replaced as a single export replaces it.
    fs::create_directories(dir_.Path() / "a");
    fs::create_directories(dir_.Path() / "b");
    fs::copy_file(Path("default.qsk"), Path("a/Skin.qsk"));
    fs::copy_file(Path("default.qsk"), Path("b/skin.qsk"));
    const fs::path out = dir_.Path() / "out";
    fs::create_directories(out);
    WriteFileBytes(out / "FULL.png", "an old picture");
    const Result r = Run("--batch " + Quote(out.string()) + " -S 300,200 -j 2 " + Quote(Path("a/Skin.qsk")) +
                         " " + Quote(Path("b/skin.qsk")) + " " + Quote(Path("full.qsk")));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Tree(out)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"FULL.png", "Skin.ini", "Skin.png", "full.ini", "skin-2.ini",
                                               "skin-2.png"}));
    const Result single =
        Run("-E " + Quote(Path("full.qsk")) + " -D " + Quote(Path("single/full.png")) + " -S 300,200");
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_EQ(Tree(out).at("FULL.png"), Tree(dir_.Path() / "single").at("full.png"));
}

TEST_F(Batch, PackagesFromStandardInput) {
    const fs::path single = dir_.Path() / "single";
    SingleExports(single, "-S 300,200", false);
    // Blank lines are skipped; the last line needs no line end; names collide as on the command line.
    const std::string list = packages_[0] + "\n\n" + packages_[1] + "\n" + packages_[2];
    WriteFileBytes(dir_.Path() / "list.txt", list);
    const fs::path out = dir_.Path() / "out";
    const Result r =
        Run("--batch " + Quote(out.string()) + " -S 300,200 -j 2 - < " + Quote(Path("list.txt")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, OkLines(packages_));
    ExpectSameTree(single, out);
    // An empty list is an empty batch.
    const Result empty = Run("--batch " + Quote(out.string()) + " - < /dev/null");
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "");
}

TEST_F(Batch, WrongCommandLinesExitWithTwoAndWriteNothing) {
    WriteFileBytes(dir_.Path() / "a-file", "x");
    const std::string out = Quote(Path("out")), pkg = Quote(packages_[0]);
    const std::string lines[] = {
        "--batch",
        "--batch " + out,
        "--batch -j 2 " + out + " " + pkg,
        "--batch " + out + " -j 0 " + pkg,
        "--batch " + out + " -j two " + pkg,
        "--batch " + out + " -j",
        "--batch " + out + " " + pkg + " -S",
        "--batch " + out + " -S 10,10 -T 1 " + pkg,
        "--batch " + out + " --unknown " + pkg,
        "--batch " + out + " - " + pkg,
        "--batch " + out + " \"\"",
        "--batch " + Quote(Path("a-file")) + " " + pkg,
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line);
        const Result r = Run(line + " < /dev/null");
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("zuno-skin-editor: "), std::string::npos);
        EXPECT_FALSE(fs::exists(Path("out")));
    }
    // The help text describes the command.
    const Result help = Run("--help");
    EXPECT_NE(help.out.find("--batch OUTDIR"), std::string::npos);
}

TEST(BatchNames, CollidingBaseNamesGetNumbersInOrder) {
    EXPECT_EQ(BatchBaseName("a/b/skin.qsk"), "skin");
    EXPECT_EQ(BatchBaseName("x.tar.qsk"), "x.tar");
    EXPECT_EQ(BatchBaseName(".qsk"), ".qsk");
    EXPECT_EQ(BatchBaseName("folder/"), "skin");
    EXPECT_EQ(BatchBaseName(".."), "skin");
    EXPECT_EQ(BatchBaseName("noext"), "noext");

    auto names = [](const std::vector<std::string>& packages, bool scenes) {
        std::vector<std::string> out;
        for (const auto& item : NameBatchItems(packages, scenes)) out.push_back(item.name);
        return out;
    };
    const std::vector<std::string> list = {"a/x.qsk", "b/x.qsk", "x-2.qsk", "c/x.qsk", "y.qsk", "y.png.qsk"};
    EXPECT_EQ(names(list, false), (std::vector<std::string>{"x", "x-2", "x-2-2", "x-3", "y", "y.png"}));
    // With the scene folders, a folder named y.png would stand where y's picture goes.
    EXPECT_EQ(names(list, true), (std::vector<std::string>{"x", "x-2", "x-2-2", "x-3", "y", "y.png-2"}));
    // An export replaces a file whose name differs only in case: such names collide too.
    EXPECT_EQ(names({"a/Skin.qsk", "b/skin.qsk", "SKIN-2.qsk"}, false),
              (std::vector<std::string>{"Skin", "skin-2", "SKIN-2-2"}));
}

TEST(BatchPool, CrashedWorkersFailAloneAndLinesKeepTheInputOrder) {
    testsupport::TempDir dir;
    // A stand-in for the export, run in the forked workers: the second argument is the package; a name
    // says what the job does. Earlier packages sleep longer, so the workers finish in the reverse order.
    const BatchJob job = [](const std::vector<std::string>& args) {
        const std::string& package = args.at(1);
        if (package.find("slow") != std::string::npos) ::usleep(600000);
        if (package.find("medium") != std::string::npos) ::usleep(300000);
        if (package.find("crash") != std::string::npos) {
            ::signal(SIGSEGV, SIG_DFL);  // not the sanitizer's report: the crash itself
            ::raise(SIGSEGV);
        }
        if (package.find("quit") != std::string::npos) ::_exit(0);
        if (package.find("fail") != std::string::npos) {
            std::fputs("zuno-skin-editor: warning: drawn in part\n", stderr);
            std::fputs("zuno-skin-editor: the package is bad\n", stderr);
            return 1;
        }
        if (package.find("odd") != std::string::npos) return 3;
        std::printf("%s done\n", package.c_str());  // output of a package that succeeded is passed on
        return 0;
    };
    BatchRequest request;
    request.outDir = (dir.Path() / "out").string();
    request.workers = 3;
    const std::vector<BatchItem> items = NameBatchItems(
        {"slow-ok.qsk", "medium-crash.qsk", "fail.qsk", "odd.qsk", "quit.qsk", "-dash.qsk", "after.qsk"},
        false);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(RunBatch(request, items, job, out, nullptr), 1);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(out);
    EXPECT_EQ(text,
              "ok slow-ok.qsk\n"
              "failed medium-crash.qsk: the export stopped on signal 11 (SIGSEGV)\n"
              "failed fail.qsk: the package is bad\n"
              "failed odd.qsk: the export failed (exit status 3)\n"
              "failed quit.qsk: the worker process ended before it finished the export\n"
              "ok -dash.qsk\n"
              "ok after.qsk\n");

    // The arguments each worker gets: a path beginning with a dash is not read as an option.
    request.size = "300,200";
    request.scenes = true;
    EXPECT_EQ(WorkerArguments(request, items[5]),
              (std::vector<std::string>{"-E", "./-dash.qsk", "-D", request.outDir + "/-dash.png", "-S",
                                        "300,200", "-Q", request.outDir + "/-dash"}));
}

}  // namespace
