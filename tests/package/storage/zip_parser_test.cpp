#include "package/storage/zip_parser.h"

#include <gtest/gtest.h>

#include "package/storage/db_file.h"
#include "package/storage/package_format.h"
#include "storage_test_util.h"
#include "support/temp_dir.h"

namespace {

using namespace storagetest;
using zuno::CDBFile;
using zuno::RefPtr;

// Every file entry reads byte for byte what Python's zipfile reads from the same package.
TEST(ZipParser, ReadsWhatPythonZipfileReads) {
    for (const char* fixture : {"infozip.qsk", "nested.zip", "capital.qsk", "gbk.zip", "pystream.qsk"}) {
        SCOPED_TRACE(fixture);
        const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture(fixture));
        ASSERT_TRUE(file->IsOpen());
        const auto manifest = ReadManifest(fixture);
        ASSERT_FALSE(manifest.empty());
        for (const auto& m : manifest) {
            SCOPED_TRACE(m.name);
            HRESULT hr = E_FAIL;
            const std::string bytes = Read(file.Get(), win32::Utf8ToWide(m.name), &hr);
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(bytes.size(), m.size);
            EXPECT_EQ(Crc32(bytes), m.crc);
        }
    }
}

TEST(ZipParser, LooksNamesUpIgnoringCaseAndTrimmedSeparators) {
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("capital.qsk"));  // holds "Skin.xml"
    const std::string expected = Read(file.Get(), L"Skin.xml");
    ASSERT_FALSE(expected.empty());
    for (const wchar_t* name : {L"\\skin.xml", L" skin.xml\\", L"\tSKIN.XML ", L"\\\\Skin.xml"}) {
        SCOPED_TRACE(win32::WideToUtf8(name));
        HRESULT hr = E_FAIL;
        EXPECT_EQ(Read(file.Get(), name, &hr), expected);
        EXPECT_EQ(hr, S_OK);
    }
}

TEST(ZipParser, MissingEntriesFailWithoutBuffer) {
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("nested.zip"));
    // "\images\a.png" is stored as "images/a.png": a backslash name with a folder part is not found.
    for (const wchar_t* name : {L"\\missing.xml", L"", L"images/", L"\\images\\a.png"}) {
        DWORD length = 7;
        BYTE* data = reinterpret_cast<BYTE*>(&length);
        EXPECT_EQ(file->ReadEntry(name, &data, &length), E_FAIL) << win32::WideToUtf8(name);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(length, 0u);
    }
    EXPECT_EQ(file->ReadEntry(L"skin.xml", nullptr, nullptr), E_INVALIDARG);
}

TEST(ZipParser, DecodesGbkNamesOfNonUtf8Archives) {
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("gbk.zip"));
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Read(file.Get(), L"\\皮肤.xml", &hr), "-- ui\nreturn {}\n");
    EXPECT_EQ(hr, S_OK);
}

TEST(ZipParser, ExtractCreatesFoldersAndNestedFiles) {
    testsupport::TempDir dir;
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("nested.zip"));
    ASSERT_EQ(file->Extract2Dir(L"", dir.WPath()), S_OK);
    EXPECT_EQ(ListTree(dir.Path()), (std::set<std::string>{"skin.xml", "images/", "images/a.png",
                                                           "images/sub/", "images/sub/b.png"}));
    for (const auto& m : ReadManifest("nested.zip")) {
        EXPECT_EQ(Crc32(ReadText(dir.Path() / m.name)), m.crc) << m.name;
    }
}

TEST(ZipParser, ExtractOfANamedFolderOrFile) {
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("nested.zip"));
    testsupport::TempDir a;
    ASSERT_EQ(file->Extract2Dir(L"\\IMAGES\\", a.WPath()), S_OK);
    EXPECT_EQ(ListTree(a.Path()), (std::set<std::string>{"a.png", "sub/", "sub/b.png"}));
    testsupport::TempDir b;
    ASSERT_EQ(file->Extract2Dir(L"images/sub/b.png", b.WPath()), S_OK);
    EXPECT_EQ(ListTree(b.Path()), (std::set<std::string>{"b.png"}));
}

TEST(ZipParser, ExtractReplacesTheWholeOldFile) {
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.Path() / "ui.lua", std::string(100, 'x'));
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("infozip.qsk"));
    ASSERT_EQ(file->Extract2Dir(L"", dir.WPath()), S_OK);
    EXPECT_EQ(ReadText(dir.Path() / "ui.lua"), "-- ui\nreturn {}\n");
}

TEST(ZipParser, ExtractReusesAFileNamedInAnotherCase) {
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.Path() / "SKIN.XML", "old");
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("infozip.qsk"));
    ASSERT_EQ(file->Extract2Dir(L"", dir.WPath()), S_OK);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "skin.xml"));
    EXPECT_EQ(Crc32(ReadText(dir.Path() / "SKIN.XML")), 0x0afead2du);
}

TEST(ZipParser, ExtractWritesEntriesDifferingInCaseIntoOneFile) {
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.Path() / "OTHER.TXT", "old");
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("casefold.zip"));
    ASSERT_EQ(file->Extract2Dir(L"", dir.WPath()), S_OK);
    EXPECT_EQ(ListTree(dir.Path()), (std::set<std::string>{"Pic.png", "img/", "img/A.png", "OTHER.TXT"}));
    EXPECT_EQ(ReadText(dir.Path() / "Pic.png"), "third");
    EXPECT_EQ(ReadText(dir.Path() / "img" / "A.png"), "second in img");
    EXPECT_EQ(ReadText(dir.Path() / "OTHER.TXT"), "other");
}

// Names built to leave the target ("../x", "..\x", "/x", "C:\x", "a/../../y") land inside it or nowhere.
TEST(ZipParser, ExtractNeverWritesOutsideTheTarget) {
    testsupport::TempDir outer;
    const auto target = outer.Path() / "deep" / "target";
    std::filesystem::create_directories(target);
    testsupport::WriteFileBytes(outer.Path() / "deep" / "x", "sentinel");
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("zipslip.zip"));
    ASSERT_EQ(file->Extract2Dir(L"", target.wstring()), S_OK);
    EXPECT_EQ(ListTree(outer.Path()),
              (std::set<std::string>{"deep/", "deep/x", "deep/target/", "deep/target/x", "deep/target/ok.txt",
                                     "deep/target/a/", "deep/target/a/y"}));
    EXPECT_EQ(ReadText(outer.Path() / "deep" / "x"), "sentinel");
    EXPECT_EQ(ReadText(target / "ok.txt"), "escaped ok.txt");
}

TEST(ZipParser, DamagedArchivesDoNotOpenOrRead) {
    std::string bytes = ReadText(Fixture("infozip.qsk"));
    // Cut before the central directory: the archive cannot be opened.
    const std::string cut = bytes.substr(0, bytes.size() / 2);
    EXPECT_FALSE(zuno::OpenParser(reinterpret_cast<const BYTE*>(cut.data()), cut.size()));
    // A flipped byte inside the first entry's deflated data: its read fails (CRC or inflate error).
    std::string flipped = bytes;
    flipped[30 + 8 + 20] ^= 0x55;  // local header (30) + "skin.xml" + into the data
    RefPtr<zuno::IDBParser> parser =
        zuno::OpenParser(reinterpret_cast<const BYTE*>(flipped.data()), flipped.size());
    ASSERT_TRUE(parser);
    HRESULT hr = S_OK;
    EXPECT_EQ(Read(parser.Get(), L"skin.xml", &hr), "");
    EXPECT_EQ(hr, E_FAIL);
    HRESULT ok = E_FAIL;
    EXPECT_FALSE(Read(parser.Get(), L"ui.lua", &ok).empty());
    EXPECT_EQ(ok, S_OK);
}

}  // namespace
