// The executable's headless modes, run as a user would run them, on packages made by Info-ZIP zip and
// gsf createole and checked with Python's zipfile.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "package/format/skin_xml.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// Outcome of one shell command: status stays -1 unless the command exited normally, and err holds
// what it wrote to standard error.
struct Result {
    int status = -1;
    std::string err;
};

// Wraps s in single quotes for the POSIX shell, turning each ' into '\'' (close, escaped quote,
// reopen), so spaces and quotes in paths pass literally; for example it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs command through std::system with standard error sent to errFile, which the redirection
// truncates first, so err holds only this run's output; standard output is left for the caller to
// redirect.
Result Shell(const std::string& command, const fs::path& errFile) {
    Result r;
    const int rc = std::system((command + " 2>" + Quote(errFile.string())).c_str());
    // A command ended by a signal is not WIFEXITED and reports -1, a status no test here expects.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.err = ReadFileBytes(errFile);
    return r;
}

// Each test gets its own temporary folder; pkg_ inside it is the unpacked package that MakeZip and
// gsf createole turn into package files beside it.
class Headless : public ::testing::Test {
protected:
    // The package holds skin.xml with the guid OLD-GUID, a minimal candidate.xml, a nested
    // images/a.png and a zero-byte empty.txt; MakeZip leaves empty.txt out, and only the compound
    // document test packs it.
    void SetUp() override {
        pkg_ = dir_.Path() / "pkg";
        fs::create_directories(pkg_ / "images");
        SkinInfo info;
        info.name = L"测试皮肤";
        info.guid = L"OLD-GUID";
        info.version = L"2.0.0.1";
        WriteFileBytes(pkg_ / "skin.xml", BuildSkinXml(info));
        WriteFileBytes(pkg_ / "candidate.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<UI version=\"1.0\" />\n");
        // 3000 bytes following i*7 modulo 256, not a real picture, give the nested entry enough
        // content for its size and CRC to be checked.
        std::string picture(3000, '\0');
        for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7);
        WriteFileBytes(pkg_ / "images" / "a.png", picture);
        WriteFileBytes(pkg_ / "empty.txt", "");
    }

    // Standard output is discarded; standard error is kept in stderr.txt in the temporary folder.
    Result Run(const std::string& args) {
        return Shell(Quote(ZUNO_EXECUTABLE) + " " + args + " >/dev/null", dir_.Path() / "stderr.txt");
    }

    // Zips the three named items from inside pkg_ so entry names are relative, such as
    // images/a.png, and the archive lands outside pkg_. Because zip adds to an archive that
    // already exists, a caller reusing a name removes the file first.
    fs::path MakeZip(const std::string& name) {
        const fs::path out = dir_.Path() / name;
        const Result r = Shell("cd " + Quote(pkg_.string()) + " && zip -q -X -8 -r " + Quote(out.string()) +
                                   " skin.xml candidate.xml images",
                               dir_.Path() / "zip.err");
        EXPECT_EQ(r.status, 0) << r.err;
        return out;
    }

    // "name size crc32" for each entry as Python's zipfile reads it; folder entries end in "/".
    std::set<std::string> ZipEntries(const fs::path& file) {
        // The script fails when testzip finds a bad CRC, so the status check below flags a damaged
        // archive; lines go into a set so entry order does not matter.
        const fs::path script = dir_.Path() / "list.py";
        WriteFileBytes(
            script,
            "import sys, zipfile, zlib\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "assert z.testzip() is None\n"
            "for i in z.infolist():\n"
            "    print('%s %d %08x' % (i.filename, i.file_size, zlib.crc32(z.read(i)) & 0xffffffff))\n");
        const fs::path out = dir_.Path() / "list.txt";
        const Result r = Shell("/usr/bin/python3 " + Quote(script.string()) + " " + Quote(file.string()) +
                                   " > " + Quote(out.string()),
                               dir_.Path() / "py.err");
        EXPECT_EQ(r.status, 0) << r.err;
        std::set<std::string> lines;
        std::ifstream in(out);
        for (std::string line; std::getline(in, line);) lines.insert(line);
        return lines;
    }

    // The line ZipEntries would print for the source file rel: generic_string gives forward
    // slashes as in ZIP names, zlib's crc32 starts at 0 like Python's zlib.crc32, and %08lx is
    // lowercase to match %08x.
    std::string Entry(const fs::path& rel) {
        const std::string bytes = ReadFileBytes(pkg_ / rel);
        char buf[600];
        const unsigned long crc =
            crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
        std::snprintf(buf, sizeof buf, "%s %zu %08lx", rel.generic_string().c_str(), bytes.size(), crc);
        return buf;
    }

    // The guid value of skin.xml inside a ZIP package, read with Python.
    std::string GuidOf(const fs::path& file) {
        // The first entry whose name lowercases to skin.xml is read, so a differently cased entry
        // name is still found; the guid element's value attribute is printed.
        const fs::path script = dir_.Path() / "guid.py";
        WriteFileBytes(script,
                       "import sys, zipfile, xml.etree.ElementTree as ET\n"
                       "z = zipfile.ZipFile(sys.argv[1])\n"
                       "name = [n for n in z.namelist() if n.lower() == 'skin.xml'][0]\n"
                       "print(ET.fromstring(z.read(name)).find('guid').get('value'))\n");
        const fs::path out = dir_.Path() / "guid.txt";
        const Result r = Shell("/usr/bin/python3 " + Quote(script.string()) + " " + Quote(file.string()) +
                                   " > " + Quote(out.string()),
                               dir_.Path() / "py.err");
        EXPECT_EQ(r.status, 0) << r.err;
        // print adds a line end, stripped below so the result compares to a bare identifier.
        std::string guid = ReadFileBytes(out);
        while (!guid.empty() && (guid.back() == '\n' || guid.back() == '\r')) guid.pop_back();
        return guid;
    }

    testsupport::TempDir dir_;
    fs::path pkg_;
};

// gsf createole builds a compound document from pkg_, including empty.txt; -E must rewrite that
// same file in place as a ZIP.
TEST_F(Headless, CompoundDocumentBecomesAZipWithTheSameEntries) {
    const fs::path doc = dir_.Path() / "old.qsk";
    const Result made = Shell("cd " + Quote(pkg_.string()) + " && gsf createole " + Quote(doc.string()) +
                                  " skin.xml candidate.xml images empty.txt",
                              dir_.Path() / "gsf.err");
    ASSERT_EQ(made.status, 0) << made.err;
    // The first four bytes are the compound document signature, so the input is really not a ZIP.
    ASSERT_EQ(ReadFileBytes(doc).substr(0, 4), "\xD0\xCF\x11\xE0");

    const Result r = Run("-E " + Quote(doc.string()));
    EXPECT_EQ(r.status, 0) << r.err;
    // After the run the same path starts with a ZIP local file header signature.
    EXPECT_EQ(ReadFileBytes(doc).substr(0, 4), "PK\x03\x04");
    // Streams become file entries, storages folder entries; the empty stream is left out.
    const std::set<std::string> expected = {Entry("skin.xml"), Entry("candidate.xml"), "images/ 0 00000000",
                                            Entry("images/a.png")};
    EXPECT_EQ(ZipEntries(doc), expected);
}

// -E alone on a package that is already a ZIP must not rewrite it: the bytes before and after
// compare equal.
TEST_F(Headless, ZipPackageIsLeftByteForByte) {
    const fs::path zip = MakeZip("a.qsk");
    const std::string before = ReadFileBytes(zip);
    const Result r = Run("-E " + Quote(zip.string()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(zip), before);
}

TEST_F(Headless, ResetIdWritesTheGivenOrAFreshIdentifier) {
    // Five groups of uppercase hexadecimal digits, 8-4-4-4-12, the shape a generated identifier
    // must have.
    const std::regex generated("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    // The value counts only when attached with =: a separate argument such as 1234567 or -D is not
    // taken as the identifier; the option name is matched in any case and the value is stored
    // uppercased.
    struct Case {
        std::string args;
        std::string exact;  // empty: a generated identifier
    } cases[] = {
        {"--RESETID", ""},
        {"--RESETID=ABCDEFGH", "ABCDEFGH"},
        {"--resetid=abcdefgh12", "ABCDEFGH12"},
        {"--RESETID 1234567", ""},
        {"--RESETID -D x.png", ""},
        // Seven characters in one argument are too short to be an identifier; eight are taken.
        {"--RESETID=1234567", ""},
        {"--RESETID=12345678", "12345678"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // A fresh archive for each case, removed at the end of the loop so MakeZip does not add
        // into the previous case's rewritten file.
        const fs::path zip = MakeZip("id.qsk");
        const Result r = Run("-E " + Quote(zip.string()) + " " + c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string guid = GuidOf(zip);
        if (c.exact.empty()) {
            EXPECT_TRUE(std::regex_match(guid, generated)) << guid;
        } else {
            EXPECT_EQ(guid, c.exact);
        }
        // The rewritten package still holds every other entry.
        const std::set<std::string> entries = ZipEntries(zip);
        // Matching the source folder's sizes and CRCs shows the other entries were copied
        // unchanged.
        EXPECT_TRUE(entries.count(Entry("candidate.xml")));
        EXPECT_TRUE(entries.count(Entry("images/a.png")));
        fs::remove(zip);
    }
}

// Each bad file must give status 1 and exactly one error line, with or without --RESETID, and keep
// its bytes.
TEST_F(Headless, BadPackagesFailClearlyAndStayUntouched) {
    const std::string zipBytes = ReadFileBytes(MakeZip("good.qsk"));
    std::string random(4096, '\0');
    // Deterministic bytes from a multiplicative hash of the index, so every run tests the same
    // content.
    for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
    // The eight-byte compound document signature followed by 600 filler bytes: a file that starts
    // like a compound document but holds no valid structure.
    std::string docHead = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(600, '\x01');
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.qsk", ""},
        {"truncated.qsk", zipBytes.substr(0, zipBytes.size() / 2)},
        {"random.qsk", random},
        {"brokendoc.qsk", docHead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_.Path() / c.name;
        WriteFileBytes(file, c.bytes);
        // Each file is tried both without and with --RESETID, and neither run may change it.
        for (const std::string extra : {"", " --RESETID"}) {
            const Result r = Run("-E " + Quote(file.string()) + extra);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("zuno-skin-editor: "), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(ReadFileBytes(file), c.bytes);
        }
    }
    // A path that does not exist and a bare argument without -E each fail with their own message.
    const Result missing = Run("-E " + Quote((dir_.Path() / "missing.qsk").string()));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot find"), std::string::npos);
    const Result noPackage = Run("just-a-name.qsk");
    EXPECT_EQ(noPackage.status, 1);
    EXPECT_NE(noPackage.err.find("no package"), std::string::npos);
}

// The built-in logger's lines go to standard error only with ZUNO_DEBUG_LOG=1; the failure's own line is
// the same either way.
TEST_F(Headless, DebugLogVariablePrintsTheLoggersLines) {
    const fs::path bad = dir_.Path() / "bad.qsk";
    // 4096 bytes of one repeated value, neither a ZIP nor a compound document, so the run fails.
    WriteFileBytes(bad, std::string(4096, '\x5A'));
    const std::string args = " " + Quote(ZUNO_EXECUTABLE) + " -E " + Quote(bad.string()) + " >/dev/null";
    // env -u removes the variable for this command so the reference run does not depend on the
    // caller's environment; its single line is what every non-logging run must print.
    const Result quiet = Shell("env -u ZUNO_DEBUG_LOG" + args, dir_.Path() / "quiet.txt");
    EXPECT_EQ(quiet.status, 1);
    ASSERT_EQ(std::count(quiet.err.begin(), quiet.err.end(), '\n'), 1) << quiet.err;
    EXPECT_EQ(quiet.err.rfind("zuno-skin-editor: ", 0), 0u) << quiet.err;
    // Only the value 1 turns it on.
    for (const char* value : {"0", "", "yes"}) {
        SCOPED_TRACE(value);
        // Each of these values must leave standard error byte for byte equal to the reference.
        const Result r = Shell(std::string("env ZUNO_DEBUG_LOG=") + value + args, dir_.Path() / "other.txt");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, quiet.err);
    }

    // With logging on, the reference failure line must still appear, among the logger's extra
    // lines.
    const Result loud = Shell("env ZUNO_DEBUG_LOG=1" + args, dir_.Path() / "loud.txt");
    EXPECT_EQ(loud.status, 1);
    EXPECT_NE(loud.err.find(quiet.err), std::string::npos) << loud.err;
    // The logger reports that its library is missing, as objects naming the program.
    EXPECT_NE(loud.err.find("\"content\" : \"LoadLibrary Failed[kxxlog.dll]"), std::string::npos) << loud.err;
    EXPECT_NE(loud.err.find("\"pname\" : \"zuno-skin-editor\""), std::string::npos) << loud.err;
    EXPECT_GT(loud.err.size(), quiet.err.size());
}

TEST_F(Headless, HelpAndVersionPrintOnStandardOutput) {
    const fs::path out = dir_.Path() / "stdout.txt";
    // Standard output goes to stdout.txt, truncated by each call, so a read after a run sees only
    // that run's output.
    auto run = [&](const std::string& args) {
        return Shell(Quote(ZUNO_EXECUTABLE) + " " + args + " >" + Quote(out.string()),
                     dir_.Path() / "stderr.txt");
    };
    Result r = run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string usage = ReadFileBytes(out);
    EXPECT_EQ(usage.rfind("Usage: zuno-skin-editor ", 0), 0u) << usage;
    // Each option must start its own line, indented two spaces and followed by a space.
    for (const char* line : {"\n  -E PACKAGE ", "\n  --RESETID[=ID] ", "\n  -D FILE ", "\n  -S WIDTH,HEIGHT ",
                             "\n  -T TYPE ", "\n  --help ", "\n  --version "}) {
        EXPECT_NE(usage.find(line), std::string::npos) << line;
    }
    r = run("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The version output is three dot-separated numbers and a newline, with nothing else.
    EXPECT_TRUE(
        std::regex_match(ReadFileBytes(out), std::regex("zuno-skin-editor [0-9]+\\.[0-9]+\\.[0-9]+\n")));
    // Anything else is read as options, as before: without E nothing runs.
    for (const char* args : {"--HELP", "--help --version", "-h", "-E"}) {
        SCOPED_TRACE(args);
        r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(ReadFileBytes(out), "");
        EXPECT_NE(r.err.find("no package"), std::string::npos) << r.err;
    }
}

// A ZIP holding only candidate.xml has no skin.xml to take an identifier; the run must fail,
// mention the identifier and leave the archive's bytes as they were.
TEST_F(Headless, ZipWithoutSkinXmlCannotTakeAnIdentifier) {
    const fs::path zip = dir_.Path() / "noskin.qsk";
    const Result made =
        Shell("cd " + Quote(pkg_.string()) + " && zip -q -X " + Quote(zip.string()) + " candidate.xml",
              dir_.Path() / "zip.err");
    ASSERT_EQ(made.status, 0);
    const std::string before = ReadFileBytes(zip);
    const Result r = Run("-E " + Quote(zip.string()) + " --RESETID");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("identifier"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(zip), before);
}

TEST_F(Headless, TheEditorWithoutADisplaySaysWhatToDoInOneLine) {
    // Without a window system Qt would abort (status 134); the program says what to do instead. The
    // headless modes need no display.
    const fs::path package = MakeZip("skin.qsk");
    // env -u clears the three variables for each command built from this prefix only, leaving the
    // test process's environment as it was.
    const std::string noDisplay =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + Quote(ZUNO_EXECUTABLE);
    // No arguments, --open without a path and --open with a package all need the window, and each
    // must exit with status 2 and a single line naming both remedies.
    for (const std::string& args :
         {std::string(), std::string(" --open"), " --open " + Quote(package.string())}) {
        SCOPED_TRACE(args);
        const Result r = Shell(noDisplay + args, dir_.Path() / "stderr.txt");
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("set DISPLAY"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("-E PACKAGE"), std::string::npos) << r.err;
    }
    // The same environment with -E handles the package without a display and exits 0.
    const Result headless = Shell(noDisplay + " -E " + Quote(package.string()), dir_.Path() / "stderr.txt");
    EXPECT_EQ(headless.status, 0) << headless.err;
}

}  // namespace
