/*
 * Tests the package archive reader at two levels: CDBFile, which opens a package by path, reads
 * entries by name and extracts them to a folder, and the raw-byte calls ZipReader, CheckZipLayout
 * and OpenParser. Fixture archives are checked against a manifest of names, sizes and CRC-32
 * values. Damaged inputs are copies of a good archive with one header field or data byte changed,
 * so each failing case differs from a passing one in a single place. Extraction tests write into a
 * fresh TempDir and compare the whole resulting tree through ListTree.
 */
#include "package/storage/zip_parser.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "package/storage/db_file.h"
#include "package/storage/package_format.h"
#include "package/storage/zip_archive.h"
#include "package/storage/zip_layout.h"
#include "storage_test_util.h"
#include "support/temp_dir.h"

namespace {

using namespace storagetest;
using zuno::CDBFile;
using zuno::RefPtr;

// Every file entry reads byte for byte what Python's zipfile reads from the same package.
TEST(ZipParser, ReadsWhatPythonZipfileReads) {
    for (const char* fixture :
         {"infozip.qsk", "nested.zip", "capital.qsk", "gbk.zip", "pystream.qsk", "methods.zip"}) {
        // SCOPED_TRACE tags every failure in the nested loops with the fixture, and then with the
        // entry, so a mismatch names both.
        SCOPED_TRACE(fixture);
        const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture(fixture));
        ASSERT_TRUE(file->IsOpen());
        const auto manifest = ReadManifest(fixture);
        // An empty manifest would let the inner loop pass without checking anything, so it must
        // hold at least one entry.
        ASSERT_FALSE(manifest.empty());
        for (const auto& m : manifest) {
            SCOPED_TRACE(m.name);
            // hr starts as E_FAIL so a Read that never sets it cannot pass as S_OK.
            HRESULT hr = E_FAIL;
            const std::string bytes = Read(file.Get(), win32::Utf8ToWide(m.name), &hr);
            EXPECT_EQ(hr, S_OK);
            // Size and CRC together check the content without keeping the expected bytes in the
            // manifest.
            EXPECT_EQ(bytes.size(), m.size);
            EXPECT_EQ(Crc32(bytes), m.crc);
        }
    }
}

TEST(ZipParser, LooksNamesUpIgnoringCaseAndTrimmedSeparators) {
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("capital.qsk"));  // holds "Skin.xml"
    // The exact-case read is the reference, and it must be non-empty: otherwise two failed reads,
    // both returning "", would compare equal below.
    const std::string expected = Read(file.Get(), L"Skin.xml");
    ASSERT_FALSE(expected.empty());
    // The variants cover a leading backslash, blanks and a tab around the name, a trailing
    // backslash, upper case and a doubled leading backslash. All must resolve to the same entry.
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
        // data points at length and length is 7, so both outputs start as non-null junk. The
        // checks after the call prove that ReadEntry clears them on failure and does not leave
        // them as they were.
        DWORD length = 7;
        BYTE* data = reinterpret_cast<BYTE*>(&length);
        EXPECT_EQ(file->ReadEntry(name, &data, &length), E_FAIL) << win32::WideToUtf8(name);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(length, 0u);
    }
    // Null output pointers are reported as E_INVALIDARG, which is kept apart from the E_FAIL of a
    // name that is not found.
    EXPECT_EQ(file->ReadEntry(L"skin.xml", nullptr, nullptr), E_INVALIDARG);
}

TEST(ZipParser, DecodesGbkNamesOfNonUtf8Archives) {
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("gbk.zip"));
    HRESULT hr = E_FAIL;
    // The name is given as wide text, so it only matches if the names stored in this archive are
    // decoded as GBK.
    EXPECT_EQ(Read(file.Get(), L"\\皮肤.xml", &hr), "-- ui\nreturn {}\n");
    EXPECT_EQ(hr, S_OK);
}

TEST(ZipParser, ExtractCreatesFoldersAndNestedFiles) {
    testsupport::TempDir dir;
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("nested.zip"));
    // An empty entry name means the whole archive.
    ASSERT_EQ(file->Extract2Dir(L"", dir.WPath()), S_OK);
    // Folders show in ListTree with a trailing slash. Set equality also proves that nothing extra
    // was written.
    EXPECT_EQ(ListTree(dir.Path()), (std::set<std::string>{"skin.xml", "images/", "images/a.png",
                                                           "images/sub/", "images/sub/b.png"}));
    for (const auto& m : ReadManifest("nested.zip")) {
        EXPECT_EQ(Crc32(ReadText(dir.Path() / m.name)), m.crc) << m.name;
    }
}

TEST(ZipParser, ExtractOfANamedFolderOrFile) {
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("nested.zip"));
    testsupport::TempDir a;
    // The folder is named in upper case with backslashes on both sides. Its contents land directly
    // in the target, without the "images" part of their names.
    ASSERT_EQ(file->Extract2Dir(L"\\IMAGES\\", a.WPath()), S_OK);
    EXPECT_EQ(ListTree(a.Path()), (std::set<std::string>{"a.png", "sub/", "sub/b.png"}));
    testsupport::TempDir b;
    // Naming a single file extracts only that file, under the last component of its name.
    ASSERT_EQ(file->Extract2Dir(L"images/sub/b.png", b.WPath()), S_OK);
    EXPECT_EQ(ListTree(b.Path()), (std::set<std::string>{"b.png"}));
}

TEST(ZipParser, ExtractReplacesTheWholeOldFile) {
    testsupport::TempDir dir;
    // The old file is 100 bytes, longer than the entry. Any leftover bytes would show if the file
    // were overwritten without being truncated.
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
    // The existing upper-case file is written through, so no second, lower-case file appears next
    // to it.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "skin.xml"));
    EXPECT_EQ(Crc32(ReadText(dir.Path() / "SKIN.XML")), 0x0afead2du);
}

TEST(ZipParser, ExtractWritesEntriesDifferingInCaseIntoOneFile) {
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.Path() / "OTHER.TXT", "old");
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("casefold.zip"));
    ASSERT_EQ(file->Extract2Dir(L"", dir.WPath()), S_OK);
    // casefold.zip holds names that differ only in case. They share one file on disk, and the
    // pre-existing OTHER.TXT keeps its spelling while taking the entry's content.
    EXPECT_EQ(ListTree(dir.Path()), (std::set<std::string>{"Pic.png", "img/", "img/A.png", "OTHER.TXT"}));
    // The expected text "third" shows that later entries of the same folded name overwrite the
    // earlier ones.
    EXPECT_EQ(ReadText(dir.Path() / "Pic.png"), "third");
    EXPECT_EQ(ReadText(dir.Path() / "img" / "A.png"), "second in img");
    EXPECT_EQ(ReadText(dir.Path() / "OTHER.TXT"), "other");
}

// Names built to leave the target ("../x", "..\x", "/x", "C:\x", "a/../../y") land inside it or nowhere.
TEST(ZipParser, ExtractNeverWritesOutsideTheTarget) {
    testsupport::TempDir outer;
    // The sentinel "deep/x" sits one level above the target, exactly where a name like "../x"
    // would resolve.
    const auto target = outer.Path() / "deep" / "target";
    std::filesystem::create_directories(target);
    testsupport::WriteFileBytes(outer.Path() / "deep" / "x", "sentinel");
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("zipslip.zip"));
    ASSERT_EQ(file->Extract2Dir(L"", target.wstring()), S_OK);
    // The exact tree shows that every escaping name was either placed inside target or skipped,
    // and that nothing appeared beside it.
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
    // Halving the file drops its end, which holds the central directory, so OpenParser returns
    // null.
    EXPECT_FALSE(zuno::OpenParser(reinterpret_cast<const BYTE*>(cut.data()), cut.size()));
    // A flipped byte inside the first entry's deflated data: its read fails (CRC or inflate error).
    std::string flipped = bytes;
    // The offset is 30 bytes of fixed local header plus the 8 bytes of "skin.xml", then 20 bytes
    // into the compressed data. This assumes the first local header carries no extra field.
    flipped[30 + 8 + 20] ^= 0x55;  // local header (30) + "skin.xml" + into the data
    RefPtr<zuno::IDBParser> parser =
        zuno::OpenParser(reinterpret_cast<const BYTE*>(flipped.data()), flipped.size());
    ASSERT_TRUE(parser);
    HRESULT hr = S_OK;
    // The damaged entry reads as empty with E_FAIL. The next check shows that another entry of the
    // same parser still reads, so one bad entry does not spoil the archive.
    EXPECT_EQ(Read(parser.Get(), L"skin.xml", &hr), "");
    EXPECT_EQ(hr, E_FAIL);
    HRESULT ok = E_FAIL;
    EXPECT_FALSE(Read(parser.Get(), L"ui.lua", &ok).empty());
    EXPECT_EQ(ok, S_OK);
}

// A zero byte in a name reads as a blank, as libzip (which rewrites packages) reads it: "skin.xml\0junk"
// is another entry than the real skin.xml after it.
TEST(ZipParser, AZeroByteInANameIsABlank) {
    const std::string bytes = ReadText(Fixture("nul_name.zip"));
    zuno::ZipReader reader;
    ASSERT_TRUE(reader.Open(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    // nul_name.zip holds three entries. Entry 0 stores "skin.xml", a zero byte and "junk", and
    // that zero byte reads back as a blank.
    ASSERT_EQ(reader.Count(), 3u);
    EXPECT_EQ(reader.Name(0), "skin.xml junk");
    // Find gives index 1, not 0, so the name with the zero byte is not mistaken for the real
    // skin.xml.
    EXPECT_EQ(reader.Find("skin.xml"), 1);
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("nul_name.zip"));
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Read(file.Get(), L"skin.xml", &hr), "<?xml version=\"1.0\"?>\n<skin name=\"real\"/>\n");
    EXPECT_EQ(hr, S_OK);
}

// The reader's own checks of an entry: only stored, deflated and bzip2 data, never an enciphered entry, and
// the stored checksum and size must hold. Each case changes one thing of a good archive.
TEST(ZipParser, EntriesReadOnlyWhenMethodChecksumAndSizesHold) {
    const std::string good = ReadText(Fixture("methods.zip"));
    zuno::ZipLayout layout;
    ASSERT_TRUE(zuno::CheckZipLayout(reinterpret_cast<const uint8_t*>(good.data()), good.size(), &layout));
    ASSERT_EQ(layout.list.size(), 3u);
    // Zip headers are little-endian. Writing only the low two bytes is enough here, because every
    // value set is below 65536 and the fields' upper bytes are already zero.
    const auto setLe16 = [](std::string& b, uint64_t at, uint16_t v) {
        b[at] = static_cast<char>(v & 0xFF);
        b[at + 1] = static_cast<char>(v >> 8);
    };
    // Each call opens a fresh ZipReader. E_ABORT marks an archive that no longer opens, keeping it
    // apart from the E_FAIL of a failed Read. out is resized to the reported size, so a Read that
    // reports 0 leaves it empty.
    const auto read = [](const std::string& bytes, size_t index, std::vector<uint8_t>* out) {
        zuno::ZipReader reader;
        if (!reader.Open(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) return E_ABORT;
        uint64_t size = 0;
        const HRESULT hr = reader.Read(index, out, &size);
        out->resize(static_cast<size_t>(size));
        return hr;
    };
    // All three entries hold the same 1250 bytes. Entry 0 is stored uncompressed, so its raw data
    // starting at dataStart is the expected text.
    const std::string expected = ReadText(Fixture("methods.zip")).substr(layout.list[0].dataStart, 1250);
    for (size_t i = 0; i < 3; ++i) {
        std::vector<uint8_t> out;
        EXPECT_EQ(read(good, i, &out), S_OK) << i;
        EXPECT_EQ(std::string(out.begin(), out.end()), expected) << i;
    }
    struct Case {
        const char* what;
        size_t entry;
        std::function<void(std::string&, const zuno::ZipLayoutEntry&)> change;
    };
    // The offsets are fields of the entry's central directory header: +8 is the general-purpose
    // flags (bit 0 marks encryption), +10 the method, +16 the CRC-32 and +24 the uncompressed
    // size.
    const Case cases[] = {
        {"checksum of the stored entry", 0,
         [](std::string& b, const zuno::ZipLayoutEntry& e) { b[e.central + 16] ^= 1; }},
        {"checksum of the bzip2 entry", 2,
         [](std::string& b, const zuno::ZipLayoutEntry& e) { b[e.central + 16] ^= 1; }},
        {"enciphered flag", 1,
         [&](std::string& b, const zuno::ZipLayoutEntry& e) { setLe16(b, e.central + 8, e.flags | 1); }},
        {"unknown method", 1,
         [&](std::string& b, const zuno::ZipLayoutEntry& e) { setLe16(b, e.central + 10, 14); }},
        // The stream gives 1250 bytes; declared one less it gives more than the entry holds.
        {"deflated size one short", 1,
         [&](std::string& b, const zuno::ZipLayoutEntry& e) { setLe16(b, e.central + 24, 1249); }},
        {"deflated size one long", 1,
         [&](std::string& b, const zuno::ZipLayoutEntry& e) { setLe16(b, e.central + 24, 1251); }},
        {"bzip2 size one short", 2,
         [&](std::string& b, const zuno::ZipLayoutEntry& e) { setLe16(b, e.central + 24, 1249); }},
        {"deflated data damaged", 1,
         [](std::string& b, const zuno::ZipLayoutEntry& e) { b[e.dataStart + 20] ^= 0x55; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        c.change(bad, layout.list[c.entry]);
        std::vector<uint8_t> out;
        // Each change must still let the archive open, since E_FAIL is expected rather than
        // E_ABORT, and it must leave no output behind.
        EXPECT_EQ(read(bad, c.entry, &out), E_FAIL);
        EXPECT_TRUE(out.empty());
    }
    // An LZMA entry (Python's zipfile) opens but does not read.
    const std::string lzma = ReadText(Fixture("lzma.zip"));
    std::vector<uint8_t> out;
    // Only the result is checked here, not the output buffer.
    EXPECT_EQ(read(lzma, 0, &out), E_FAIL);
}

}  // namespace
