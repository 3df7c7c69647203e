// The INI writer, read back with Python's configparser (which refuses a byte-order mark before the first
// section, so a clean read also shows there is none).
#include "platform/win32/private_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win32/kernel.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// Fixture with a temp directory. ReadBack parses an INI file with Python's configparser and
// returns every entry it finds.
class PrivateProfile : public ::testing::Test {
protected:
    // Every "section|key|value" configparser finds, one a line, in file order.
    std::string ReadBack(const fs::path& ini) {
        const fs::path script = dir_.Path() / "read.py";
        // strict=True rejects duplicate sections and keys. optionxform=str keeps the case of keys.
        // newline='' keeps line ends raw, so the assertion fails on any line feed that is not part
        // of CRLF.
        WriteFileBytes(script,
                       "import configparser, sys\n"
                       "cp = configparser.ConfigParser(interpolation=None, strict=True)\n"
                       "cp.optionxform = str\n"
                       "with open(sys.argv[1], encoding='utf-8', newline='') as f:\n"
                       "    text = f.read()\n"
                       "assert '\\n' not in text.replace('\\r\\n', ''), 'bare line feed'\n"
                       "cp.read_string(text)\n"
                       "for s in cp.sections():\n"
                       "    for k, v in cp.items(s):\n"
                       "        sys.stdout.write('%s|%s|%s\\n' % (s, k, v))\n");
        const fs::path out = dir_.Path() / "out.txt";
        // stdout goes to out.txt and stderr to err.txt, and err.txt is printed if the script
        // fails. Every path is wrapped in single quotes for the shell.
        const std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + ini.string() + "' > '" +
                                out.string() + "' 2>'" + (dir_.Path() / "err.txt").string() + "'";
        const int rc = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << ReadFileBytes(dir_.Path() / "err.txt");
        return ReadFileBytes(out);
    }

    testsupport::TempDir dir_;
};

TEST_F(PrivateProfile, SeveralEntriesAtOnceLeaveTheFileTheSingleCallsLeave) {
    const std::string start =
        "; gallery\r\n[Gallery]\r\nrating=5\r\n\r\n[INFO]\r\nNAME=old\r\nkeep=1\r\n\r\n[Other]\r\nx=y\r\n";
    // A nullptr value removes the key: keep is present and is removed, while gone is absent and
    // changes nothing.
    const ProfileEntry entries[] = {
        {L"id", L"G-1"}, {L"name", L"新"}, {L"keep", nullptr}, {L"gone", nullptr}, {L"version2", L"1.0"},
    };
    const struct {
        const char* name;
        const wchar_t* section;
        bool existing;
    } cases[] = {{"into an existing file", L"INFO", true},
                 {"into a new file", L"INFO", false},
                 {"a new section", L"Fresh", true}};
    // For each case, one file gets the entries one call at a time and the other gets them in a
    // single batch call. The resulting bytes must match.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path one = dir_.Path() / "one.ini", all = dir_.Path() / "all.ini";
        fs::remove(one);
        fs::remove(all);
        // The existing-file cases start both files from the same text, and the new-file case
        // starts from no file.
        if (c.existing) {
            WriteFileBytes(one, start);
            WriteFileBytes(all, start);
        }
        for (const ProfileEntry& e : entries) {
            ASSERT_TRUE(WritePrivateProfileStringW(c.section, e.key, e.value, one.wstring().c_str()));
        }
        ASSERT_TRUE(
            WritePrivateProfileEntries(c.section, entries, std::size(entries), all.wstring().c_str()));
        EXPECT_EQ(ReadFileBytes(all), ReadFileBytes(one));
    }
}

TEST_F(PrivateProfile, NewFileHoldsTheKeysInOrderAsUtf8WithCrLf) {
    const fs::path ini = dir_.Path() / "a.ini";
    const wchar_t* keys[][2] = {{L"id", L"0A1B2C3D-0000-4000-8000-00000000ABCD"},
                                {L"name", L"春天 skin"},
                                {L"auther", L"李雷"},
                                {L"version1", L"2.0.0.1"},
                                {L"version2", L"1.0"}};
    for (const auto& kv : keys)
        ASSERT_TRUE(WritePrivateProfileStringW(L"INFO", kv[0], kv[1], ini.wstring().c_str()));
    // The expected file has no byte-order mark and uses CRLF line ends, with keys in the order
    // they were written and values as raw UTF-8.
    EXPECT_EQ(ReadFileBytes(ini),
              "[INFO]\r\nid=0A1B2C3D-0000-4000-8000-00000000ABCD\r\nname=春天 skin\r\nauther=李雷\r\n"
              "version1=2.0.0.1\r\nversion2=1.0\r\n");
    EXPECT_EQ(ReadBack(ini),
              "INFO|id|0A1B2C3D-0000-4000-8000-00000000ABCD\nINFO|name|春天 skin\nINFO|auther|李雷\n"
              "INFO|version1|2.0.0.1\nINFO|version2|1.0\n");
}

TEST_F(PrivateProfile, ExistingFileKeepsOtherSectionsAndKeys) {
    const fs::path ini = dir_.Path() / "b.ini";
    // Written by another tool: a byte-order mark, LF line ends, comments, keys in another letter case.
    WriteFileBytes(ini,
                   "\xEF\xBB\xBF; gallery entry\n[Other]\nx = 1\n\n[info]\n; kept comment\nNAME=old\n"
                   "extra=keep me\n\n[Last]\ny=2\n");
    struct Case {
        const wchar_t *section, *key, *value;
    } steps[] = {
        {L"INFO", L"name", L"新名字"},   // replaces the value in place
        {L"INFO", L"version2", L"0.0"},  // new key after the section's last entry
        {L"Fresh", L"k", L"v"},          // new section at the end
        {L"Other", L"x", nullptr},       // a key removed
        {L"Last", nullptr, nullptr},     // a section removed
        {L"Nowhere", L"gone", nullptr},  // removing what is not there changes nothing
    };
    for (const auto& s : steps)
        ASSERT_TRUE(WritePrivateProfileStringW(s.section, s.key, s.value, ini.wstring().c_str()));
    // Removing x leaves [Other] with no keys. Removing Last drops the section's header and its
    // entry.
    EXPECT_EQ(ReadFileBytes(ini),
              "; gallery entry\r\n[Other]\r\n\r\n[info]\r\n; kept comment\r\nname=新名字\r\nextra=keep me\r\n"
              "version2=0.0\r\n\r\n[Fresh]\r\nk=v\r\n");
    // [Other] prints nothing because it has no keys left.
    EXPECT_EQ(ReadBack(ini), "info|name|新名字\ninfo|extra|keep me\ninfo|version2|0.0\nFresh|k|v\n");
}

// Two marks at the start (a tool that added its own before another's): both go at once, so that writing the
// same key again leaves the file as it is (a mark left behind was dropped by the next write, changing it).
TEST_F(PrivateProfile, EveryLeadingByteOrderMarkGoesAtOnce) {
    const fs::path ini = dir_.Path() / "bom.ini";
    // The line ";=a" begins with ';', so it is a comment and survives as one.
    WriteFileBytes(ini, "\xEF\xBB\xBF\xEF\xBB\xBF;=a\n[INFO]\nid=x\n");
    ASSERT_TRUE(WritePrivateProfileStringW(L"INFO", L"id", L"y", ini.wstring().c_str()));
    const std::string once = ReadFileBytes(ini);
    EXPECT_EQ(once, ";=a\r\n[INFO]\r\nid=y\r\n");
    ASSERT_TRUE(WritePrivateProfileStringW(L"INFO", L"id", L"y", ini.wstring().c_str()));
    // A second identical write must leave the bytes exactly as the first one did.
    EXPECT_EQ(ReadFileBytes(ini), once);
}

TEST_F(PrivateProfile, LineBreaksInAValueCannotStartNewEntries) {
    const fs::path ini = dir_.Path() / "c.ini";
    ASSERT_TRUE(
        WritePrivateProfileStringW(L"INFO", L"name", L"evil\r\n[INFO]\nid=forged", ini.wstring().c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"INFO", L"id", L"real", ini.wstring().c_str()));
    // Each CR and LF becomes a space, so "\r\n" gives two spaces and "\n" gives one. The strict
    // parser would also reject a second id.
    EXPECT_EQ(ReadBack(ini), "INFO|name|evil  [INFO] id=forged\nINFO|id|real\n");
}

TEST_F(PrivateProfile, FailuresLeaveTheOldFileAndNoTemporaryFiles) {
    const fs::path blocker = dir_.Path() / "plain-file";
    WriteFileBytes(blocker, "not a folder");
    const fs::path folderTarget = dir_.Path() / "is-a-folder.ini";
    fs::create_directory(folderTarget);
    const fs::path missing = dir_.Path() / "no" / "such" / "folder" / "x.ini";
    const fs::path binary = dir_.Path() / "big.ini";
    // (16u << 20) + 1 is 16777217 bytes. The test expects the write to refuse a file of this size.
    const std::string huge((16u << 20) + 1, 'a');
    WriteFileBytes(binary, huge);
    // The four targets are a path under a regular file, a directory, folders that do not exist,
    // and the oversized file. Each write must fail and set a last error.
    for (const fs::path& target : {blocker / "x.ini", folderTarget, missing, binary}) {
        SCOPED_TRACE(target.string());
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringW(L"INFO", L"id", L"x", target.wstring().c_str()));
        EXPECT_NE(GetLastError(), 0u);
    }
    // A null section and an empty path are both refused.
    EXPECT_FALSE(WritePrivateProfileStringW(nullptr, L"id", L"x", (dir_.Path() / "n.ini").wstring().c_str()));
    EXPECT_FALSE(WritePrivateProfileStringW(L"INFO", L"id", L"x", L""));
    EXPECT_EQ(ReadFileBytes(blocker), "not a folder");
    EXPECT_TRUE(fs::is_directory(folderTarget));
    EXPECT_EQ(fs::file_size(binary), huge.size());
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir_.Path())) {
        // No temporary file containing ".~zuno" is left behind. The directory must hold exactly
        // plain-file, is-a-folder.ini and big.ini.
        EXPECT_EQ(e.path().filename().string().find(".~zuno"), std::string::npos) << e.path();
        ++entries;
    }
    EXPECT_EQ(entries, 3u);
}

TEST_F(PrivateProfile, ReplacedFileKeepsItsPermissions) {
    const fs::path ini = dir_.Path() / "d.ini";
    WriteFileBytes(ini, "[INFO]\r\nid=1\r\n");
    ::chmod(ini.c_str(), 0640);
    ASSERT_TRUE(WritePrivateProfileStringW(L"INFO", L"id", L"2", ini.wstring().c_str()));
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    // The mask keeps only the permission bits, which must still be 0640 after the file is
    // replaced.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadFileBytes(ini), "[INFO]\r\nid=2\r\n");
}

}  // namespace
