// zuno-skin-editor --check: its command line, its two output forms, and the real program on the skin
// check's packages, the hostile packages and the storage fixtures.
#include "app/check_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/shell.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ShellQuote;

// Each case gives the arguments that follow --check. A successful parse must set the JSON flag and
// the package list exactly. A refusal only has to contain `why` somewhere in its reason. Both the
// spaced and the "=" form of --format are accepted, a lone "-" is kept as a package name, and
// after "--" even option-like tokens are packages.
TEST(CheckArguments, ParsesPackagesAndFormatAndRefusesTheRest) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        bool json;
        std::vector<std::string> packages;
        // Text that the refusal reason must contain; it is empty for cases that parse.
        const char* why;
    };
    const Case cases[] = {
        {{"a.qsk", "b.qsk"}, true, false, {"a.qsk", "b.qsk"}, ""},
        {{"--format", "json", "a.qsk"}, true, true, {"a.qsk"}, ""},
        {{"a.qsk", "--format=text"}, true, false, {"a.qsk"}, ""},
        {{"-"}, true, false, {"-"}, ""},
        {{"--", "--format", "-x"}, true, false, {"--format", "-x"}, ""},
        {{}, false, false, {}, "no package given"},
        {{"--format", "json"}, false, false, {}, "no package given"},
        {{"--format", "xml", "a.qsk"}, false, false, {}, "--format takes text or json, not \"xml\""},
        {{"a.qsk", "--format"}, false, false, {}, "--format needs a value"},
        {{"-Q", "a.qsk"}, false, false, {}, "unknown option \"-Q\" for --check"},
    };
    for (const Case& c : cases) {
        CheckRequest request;
        std::string why;
        // The reason is printed so that an unexpected refusal shows why it happened.
        EXPECT_EQ(ParseCheckArguments(c.args, &request, &why), c.ok) << why;
        if (c.ok) {
            EXPECT_EQ(request.json, c.json);
            EXPECT_EQ(request.packages, c.packages);
        } else {
            // A substring match lets the wording around the quoted value change without breaking
            // the case.
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
}

// Builds a finding field by field so each case below can leave out its element, line or fix with
// L"" or 0.
skincheck::Finding MakeFinding(skincheck::Severity severity, const char* code, const wchar_t* file,
                               const wchar_t* element, int line, const wchar_t* message, const wchar_t* fix) {
    skincheck::Finding f;
    f.severity = severity;
    f.code = code;
    f.file = file;
    f.element = element;
    f.line = line;
    f.message = message;
    f.fix = fix;
    return f;
}

// Each text line is the package path, then "/file" when a file is set, then ":line" when the line
// is above 0. Next comes the lower-case severity with the code in brackets, then "element: " when
// an element is set, then the message. A fix, when present, is added after the message in
// full-width parentheses behind a label. The package-unreadable case has no file, so its line
// starts with the package path alone.
TEST(CheckOutput, TextLinesNameThePlaceLikeACompiler) {
    using skincheck::Finding;
    using skincheck::Severity;
    const std::vector<Finding> findings = {
        MakeFinding(Severity::Error, "picture-missing", L"Status.xml", L"BtnHalf/normalImg", 26,
                    L"图片 “\\x.png” 不在包里", L""),
        MakeFinding(Severity::Warning, "translucent-text", L"Candidate.xml", L"clrCand", 3, L"半透明",
                    L"不透明度改为 255"),
        MakeFinding(Severity::Note, "unreferenced-entry", L"left.png", L"", 0, L"没有引用", L""),
        MakeFinding(Severity::Error, "package-unreadable", L"", L"", 0, L"打不开", L""),
    };
    EXPECT_EQ(
        FormatCheckText("skins/a.qsk", findings),
        "skins/a.qsk/Status.xml:26: error[picture-missing]: BtnHalf/normalImg: 图片 “\\x.png” 不在包里\n"
        "skins/a.qsk/Candidate.xml:3: warning[translucent-text]: clrCand: 半透明（修复：不透明度改为 255）\n"
        "skins/a.qsk/left.png: note[unreferenced-entry]: 没有引用\n"
        "skins/a.qsk: error[package-unreadable]: 打不开\n");
}

// Per package, the counts come from the severities of its findings. Here the first package has one
// error and one note, so its counts are errors 1, warnings 0, notes 1. A package with no findings
// still gets zero counts and an empty findings array.
TEST(CheckOutput, JsonEscapesTextAndCountsBySeverity) {
    using skincheck::Finding;
    using skincheck::Severity;
    const std::vector<std::vector<Finding>> findings = {
        {MakeFinding(Severity::Error, "file-unreadable", L"a\"b\\c.xml", L"", 4, L"line\nbreak\ttab\x01",
                     L""),
         MakeFinding(Severity::Note, "guid-invalid", L"skin.xml", L"guid", 2, L"标识", L"生成新的标识")},
        {},
    };
    // Names and finding lists pair up by position. The second name carries a quote to show that
    // package names are escaped too, not only finding text.
    const std::string json = FormatCheckJson({"one.qsk", "two\".qsk"}, findings);
    EXPECT_NE(json.find("\"package\": \"one.qsk\", \"errors\": 1, \"warnings\": 0, \"notes\": 1"),
              std::string::npos)
        << json;
    // A quote and a backslash in a file name each gain a backslash.
    EXPECT_NE(json.find("\"file\": \"a\\\"b\\\\c.xml\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"message\": \"line\\nbreak\\ttab\\u0001\""), std::string::npos) << json;
    EXPECT_NE(
        json.find(
            "\"package\": \"two\\\".qsk\", \"errors\": 0, \"warnings\": 0, \"notes\": 0, \"findings\": []"),
        std::string::npos)
        << json;
}

// The real program on packages made for the check and on the project's hostile and storage fixtures.
class CheckCommand : public ::testing::Test {
protected:
    // The generated packages are made once and shared by every test of the suite. The raw pointer
    // keeps the folder alive from here until TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        folder_ = new testsupport::TempDir();
        const std::string source = ZUNO_SOURCE_DIR;
        for (const std::string& command :
             {"python3 " + ShellQuote(source + "/tests/skin/make_check_packages.py") + " " +
                  ShellQuote(source + "/resources/default-skin") + " " + ShellQuote(Packages().string()),
              "python3 " + ShellQuote(source + "/tests/app/make_hostile_packages.py") + " " +
                  ShellQuote(Hostile().string())}) {
            // Running this on both passes is harmless, because create_directories does nothing
            // when the folder already exists. It does make sure the hostile folder exists before
            // the script that is given that folder runs.
            fs::create_directories(Hostile());
            const testsupport::ShellResult made = testsupport::RunShell(command, folder_->Path());
            // Inside this static function, a failed ASSERT returns from set-up only, so no further
            // script is run after a failure.
            ASSERT_EQ(made.status, 0) << made.err;
        }
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static fs::path Packages() { return folder_->Path() / "packages"; }
    static fs::path Hostile() { return folder_->Path() / "hostile"; }
    static std::string Package(const std::string& name) { return (Packages() / (name + ".qsk")).string(); }

    // With input, printf '%s' pipes the text unchanged, adding no line end and reading no %
    // sequences in it. Each run happens in the test's own scratch folder, so relative paths and
    // stray output land there.
    testsupport::ShellResult Run(const std::string& arguments, const std::string& input = "") {
        const std::string command = (input.empty() ? "" : "printf '%s' " + ShellQuote(input) + " | ") +
                                    ShellQuote(ZUNO_EXECUTABLE) + " --check " + arguments;
        return testsupport::RunShell(command, scratch_.Path());
    }

    static testsupport::TempDir* folder_;
    testsupport::TempDir scratch_;
};

testsupport::TempDir* CheckCommand::folder_ = nullptr;

TEST_F(CheckCommand, GoodPackagesExitZeroAndAnErrorExitsOne) {
    // Two parent_path calls step from the executable file to the folder above the one holding it.
    // The installed skin is looked for under that folder.
    const std::string builtIn =
        (fs::path(ZUNO_EXECUTABLE).parent_path().parent_path() / "share/zuno-skin-editor/skins/default.qsk")
            .string();
    // The exit status is 0 even though the built-in skin yields a warning, so only errors make the
    // check exit with 1.
    const testsupport::ShellResult good = Run(ShellQuote(Package("clean")) + " " + ShellQuote(builtIn));
    EXPECT_EQ(good.status, 0) << good.out << good.err;
    // The built-in skin's letter-case reference is its one warning.
    EXPECT_EQ(good.out.find(Package("clean")), std::string::npos) << good.out;
    EXPECT_NE(good.out.find(builtIn + "/Status.xml:"), std::string::npos) << good.out;
    EXPECT_NE(good.out.find(": warning[picture-case]: BtnSkinBox/overImg: "), std::string::npos) << good.out;

    const testsupport::ShellResult bad =
        Run(ShellQuote(Package("translucent-text")) + " " + ShellQuote(Package("picture-missing")));
    EXPECT_EQ(bad.status, 1) << bad.out << bad.err;
    EXPECT_NE(bad.out.find(Package("picture-missing") + "/Status.xml:"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find(": error[picture-missing]: BtnHalf/normalImg: "), std::string::npos) << bad.out;
    // Packages in the order given.
    EXPECT_LT(bad.out.find("translucent-text"), bad.out.find("picture-missing")) << bad.out;
    // Findings go to standard output only; standard error stays empty even when the exit status is
    // 1.
    EXPECT_TRUE(bad.err.empty()) << bad.err;
}

TEST_F(CheckCommand, ReadsPackagesFromStandardInputAndWritesJson) {
    // The blank line between the two paths must be skipped rather than read as a package.
    const std::string list = Package("clean") + "\n\n" + Package("button-outside") + "\n";
    const testsupport::ShellResult json = Run("--format json -", list);
    // The status is 1 because button-outside has an error, even though clean has none.
    ASSERT_EQ(json.status, 1) << json.err;
    // The document is JSON as a JSON reader takes it.
    const fs::path saved = scratch_.Path() / "out.json";
    testsupport::WriteFileBytes(saved, json.out);
    // Python prints the package count, each package's error count and one tuple per finding of the
    // second package. The blank input line therefore shows up as a count of 2, not 3.
    const testsupport::ShellResult read = testsupport::RunShell(
        "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
        "print(len(d[\"packages\"]), d[\"packages\"][0][\"errors\"], d[\"packages\"][1][\"errors\"], "
        "*[(f[\"code\"], f[\"file\"], f[\"element\"], f[\"line\"] > 0) for f in "
        "d[\"packages\"][1][\"findings\"]])' " +
            ShellQuote(saved.string()),
        scratch_.Path());
    ASSERT_EQ(read.status, 0) << read.err << json.out;
    EXPECT_EQ(read.out, "2 0 1 ('button-outside', 'Status.xml', 'BtnSetting', True)\n");
}

TEST_F(CheckCommand, WrongCommandLinesExitTwoWithOneLine) {
    // These are no package at all, an unknown format value, and -j, which --check does not take.
    for (const std::string& arguments :
         {std::string(), std::string("--format yaml x.qsk"), std::string("-j 2 x")}) {
        const testsupport::ShellResult r = Run(arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_TRUE(r.out.empty()) << r.out;
        // Exactly one line end on standard error means the refusal is a single message line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// Each package must exit with 1 and report its code. Regular files are read before and after the
// check to show it leaves their bytes unchanged.
TEST_F(CheckCommand, BadFixturesGiveTheirCodesAndStayAsTheyWere) {
    const fs::path fixtures = ZUNO_FIXTURE_DIR;
    struct Case {
        fs::path package;
        const char* code;
    };
    const Case cases[] = {
        {Hostile() / "zeros_1gib.qsk", "error[package-unreadable]"},
        {Hostile() / "overlapping_entries.qsk", "error[package-unreadable]"},
        {Hostile() / "deep_xml.qsk", "error[file-unreadable]"},
        {Hostile() / "good.qsk", "error[file-missing]"},
        {fixtures / "storage" / "zipslip.zip", "error[package-unreadable]"},
        {fixtures / "storage" / "doc.qsk", "error[file-missing]"},
        {fixtures / "skin" / "full.qsk", "error[file-missing]"},
        {scratch_.Path() / "missing.qsk", "error[package-unreadable]: 皮肤包打不开：文件不存在"},
        {scratch_.Path(), "error[package-unreadable]: 皮肤包打不开：这是一个文件夹，不是皮肤包"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package.string());
        // A folder or a missing path has no bytes, so its before-text stays empty and the
        // comparison is skipped.
        const bool file = fs::is_regular_file(c.package);
        const std::string before = file ? testsupport::ReadFileBytes(c.package) : "";
        const testsupport::ShellResult r = Run(ShellQuote(c.package.string()));
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find(c.code), std::string::npos) << r.out;
        // Checking reads: a compound document is not converted, nothing is written.
        if (file) {
            EXPECT_EQ(testsupport::ReadFileBytes(c.package), before);
        }
    }
}

}  // namespace
