/*
 * Tests imeshare::IniFile and WriteIniFile. DecodeText turns raw file bytes into wide text,
 * choosing the encoding by byte-order mark. Parse and Get look values up by section and key,
 * ignoring case. WriteIniFile writes sorted sections as UTF-8 with a mark and CRLF, and replaces
 * the file only when its bytes differ.
 */
#include "platform/imeshare/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

using imeshare::IniFile;

TEST(IniFile, ReadsUtf8WithOrWithoutMarkAndUtf16WithMark) {
    const std::wstring expected = L"[UI]\r\nSkinPath=C:\\皮肤\\a.qsk\r\n";
    const std::string utf8 = "[UI]\r\nSkinPath=C:\\\xE7\x9A\xAE\xE8\x82\xA4\\a.qsk\r\n";
    // Without a mark the bytes are read as UTF-8, and a UTF-8 mark is dropped.
    EXPECT_EQ(IniFile::DecodeText(utf8), expected);
    EXPECT_EQ(IniFile::DecodeText("\xEF\xBB\xBF" + utf8), expected);
    // The same text is built both ways: each character is split low byte first after FF FE, and
    // high byte first after FE FF.
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    for (wchar_t c : expected) {
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
        be += static_cast<char>(c >> 8);
        be += static_cast<char>(c & 0xFF);
    }
    EXPECT_EQ(IniFile::DecodeText(le), expected);
    EXPECT_EQ(IniFile::DecodeText(be), expected);
}

TEST(IniFile, LooksUpSectionsAndKeysIgnoringCase) {
    IniFile ini;
    // A line before any section, a ';' comment and a line without '=' are all ignored. Blanks
    // around key and value are trimmed. The section name matches in any case.
    ini.Parse(
        L"top=ignored\n; comment\n[ui]\n  FontSize = 14 \nFontSize=99\nbroken line\n[Init]\nTCMode=true\n");
    std::wstring v;
    EXPECT_TRUE(ini.Get(L"UI", L"fontsize", &v));
    // Of two FontSize lines in one section, Get returns the first.
    EXPECT_EQ(v, L"14");  // the first one counts
    EXPECT_TRUE(ini.Get(L"INIT", L"TCMode", &v));
    EXPECT_EQ(v, L"true");
    EXPECT_FALSE(ini.Get(L"UI", L"top", &v));
    EXPECT_FALSE(ini.Get(L"Init", L"FontSize", &v));
}

TEST(IniFile, WritesSortedSectionsWithMarkAndCrLfReplacingTheFile) {
    testsupport::TempDir dir;
    const auto path = dir.Path() / "UI.ini";
    testsupport::WriteFileBytes(path, "old content that must go away entirely");
    imeshare::IniSections sections;
    sections[L"UI"][L"SkinID"] = L"皮";
    sections[L"UI"][L"FontSize"] = L"12";
    sections[L"Init"][L"TCMode"] = L"false";
    // A section with no keys is not written, as the expected bytes show.
    sections[L"Empty"];
    ASSERT_TRUE(imeshare::WriteIniFile(path.wstring(), sections));
    EXPECT_EQ(testsupport::ReadFileBytes(path),
              "\xEF\xBB\xBF[Init]\r\nTCMode=false\r\n[UI]\r\nFontSize=12\r\nSkinID=\xE7\x9A\xAE\r\n");
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++files;
    // Counting the folder's entries shows the write left no temporary file behind.
    EXPECT_EQ(files, 1u);  // no temporary file left behind

    // A missing parent folder makes the write fail; the folder is not created.
    EXPECT_FALSE(imeshare::WriteIniFile((dir.Path() / "missing" / "UI.ini").wstring(), sections));
}

TEST(IniFile, LeavesAFileThatAlreadyHoldsTheContentAsItIs) {
    testsupport::TempDir dir;
    const auto path = dir.Path() / "UI.ini";
    imeshare::IniSections sections;
    sections[L"UI"][L"FontSize"] = L"12";
    ASSERT_TRUE(imeshare::WriteIniFile(path.wstring(), sections));
    // An unchanged inode number shows the file was left in place rather than replaced by a new
    // one.
    const auto inode = [&] {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto first = inode();
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(imeshare::WriteIniFile(path.wstring(), sections));
    EXPECT_EQ(inode(), first);  // not replaced

    // The same length with other bytes, and a longer file with the content as its start, are replaced.
    const std::string expected = "\xEF\xBB\xBF[UI]\r\nFontSize=12\r\n";
    // A file of the same length with other bytes, and a longer file that starts with the content,
    // are both rewritten. This shows the whole content is compared, not just its length or prefix.
    for (const std::string& other :
         {std::string("\xEF\xBB\xBF[UI]\r\nFontSize=13\r\n"), expected + "X=1\r\n"}) {
        testsupport::WriteFileBytes(path, other);
        ASSERT_TRUE(imeshare::WriteIniFile(path.wstring(), sections));
        EXPECT_EQ(testsupport::ReadFileBytes(path), expected);
    }
}
