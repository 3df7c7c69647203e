#include "package/storage/writeable_zip_parser.h"

#include <gtest/gtest.h>
#include <zip.h>

#include "package/storage/package_format.h"
#include "package/storage/zip_archive.h"
#include "package/storage/zip_layout.h"
#include "package/storage/zip_rewrite.h"
#include "storage_test_util.h"
#include "support/temp_dir.h"

namespace {

using namespace storagetest;

std::vector<std::string> EntryNames(const std::filesystem::path& path) {
    const std::string bytes = ReadText(path);
    zuno::ZipReader reader;
    EXPECT_TRUE(reader.Open(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    std::vector<std::string> names;
    for (size_t i = 0; i < reader.Count(); ++i) names.push_back(reader.Name(i));
    return names;
}

// Compression method of each entry as libzip reports it.
std::map<std::string, int> Methods(const std::filesystem::path& path) {
    int err = 0;
    zip_t* z = zip_open(path.string().c_str(), ZIP_RDONLY, &err);
    std::map<std::string, int> out;
    if (!z) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        out[st.name] = st.comp_method;
    }
    zip_discard(z);
    return out;
}

TEST(WriteableZipParser, ReplacesIgnoringCaseAndAppendsLast) {
    testsupport::TempDir dir;
    const auto path = dir.Path() / "capital.qsk";  // "ui.lua", "Skin.xml"
    std::filesystem::copy_file(Fixture("capital.qsk"), path);
    auto parser = zuno::OpenWriteableParser(path.wstring());
    ASSERT_TRUE(parser);
    const std::string skin = "<skin name=\"new\" />";
    ASSERT_EQ(parser->WriteEntry(L"\\skin.xml", reinterpret_cast<const BYTE*>(skin.data()), skin.size()),
              S_OK);
    EXPECT_EQ(EntryNames(path), (std::vector<std::string>{"ui.lua", "skin.xml"}));
    EXPECT_EQ(Read(parser.Get(), L"Skin.xml"), skin);
    EXPECT_EQ(Read(parser.Get(), L"ui.lua"), "-- ui\nreturn {}\n");

    // Replacing the first entry moves it behind the others; a new folder-bearing name gets "/".
    ASSERT_EQ(parser->WriteEntry(L"UI.LUA", reinterpret_cast<const BYTE*>("x"), 1), S_OK);
    ASSERT_EQ(parser->WriteEntry(L"\\images\\a.gz", reinterpret_cast<const BYTE*>("gz"), 2), S_OK);
    EXPECT_EQ(EntryNames(path), (std::vector<std::string>{"skin.xml", "UI.LUA", "images/a.gz"}));
    const auto methods = Methods(path);
    EXPECT_EQ(methods.at("skin.xml"), ZIP_CM_DEFLATE);
    EXPECT_EQ(methods.at("images/a.gz"), ZIP_CM_STORE);
}

// A name with a zero byte is the same name to the reader and to libzip, which rewrites the package: both
// another entry and skin.xml itself can be written, and the odd entry stays.
TEST(WriteableZipParser, RewritesAPackageWithAZeroByteInAName) {
    testsupport::TempDir dir;
    const auto path = dir.Path() / "nul_name.zip";  // "skin.xml\0junk", "skin.xml", "ui.lua"
    std::filesystem::copy_file(Fixture("nul_name.zip"), path);
    auto parser = zuno::OpenWriteableParser(path.wstring());
    ASSERT_TRUE(parser);
    const std::string other = "other", skin = "<skin name=\"new\" />";
    std::wstring why;
    ASSERT_EQ(zuno::ReplaceZipEntry(path.wstring(), "other.xml", reinterpret_cast<const BYTE*>(other.data()),
                                    other.size(), &why),
              S_OK)
        << std::string(why.begin(), why.end());
    ASSERT_EQ(zuno::ReplaceZipEntry(path.wstring(), "skin.xml", reinterpret_cast<const BYTE*>(skin.data()),
                                    skin.size(), &why),
              S_OK)
        << std::string(why.begin(), why.end());
    EXPECT_EQ(EntryNames(path),
              (std::vector<std::string>{"skin.xml junk", "ui.lua", "other.xml", "skin.xml"}));
    EXPECT_EQ(Read(parser.Get(), L"skin.xml"), skin);
    EXPECT_EQ(Read(parser.Get(), L"other.xml"), other);
}

TEST(WriteableZipParser, RejectsEmptyData) {
    testsupport::TempDir dir;
    const auto path = dir.Path() / "p.qsk";
    std::filesystem::copy_file(Fixture("infozip.qsk"), path);
    auto parser = zuno::OpenWriteableParser(path.wstring());
    ASSERT_TRUE(parser);
    EXPECT_EQ(parser->WriteEntry(L"a", nullptr, 3), E_INVALIDARG);
    EXPECT_EQ(parser->WriteEntry(L"a", reinterpret_cast<const BYTE*>("x"), 0), E_INVALIDARG);
}

// A package that is refused (here: two directory records pointing at the same data) is not rewritten, and
// no temporary file is left behind. Other entries are copied as stored, not inflated, so a damaged one
// travels unchanged rather than failing the write.
TEST(WriteableZipParser, FailureLeavesThePackageAsItWas) {
    testsupport::TempDir dir;
    const auto path = dir.Path() / "p.qsk";
    std::string bytes = ReadText(Fixture("infozip.qsk"));
    const size_t first = bytes.find("PK\x01\x02");
    const size_t second = bytes.find("PK\x01\x02", first + 4);
    ASSERT_NE(second, std::string::npos);
    bytes.replace(second + 42, 4, bytes.substr(first + 42, 4));  // the second record's local header offset
    testsupport::WriteFileBytes(path, bytes);
    auto parser = zuno::OpenWriteableParser(path.wstring());
    ASSERT_TRUE(parser);
    EXPECT_EQ(parser->WriteEntry(L"new.xml", reinterpret_cast<const BYTE*>("x"), 1), E_FAIL);
    EXPECT_EQ(ReadText(path), bytes);
    EXPECT_EQ(ListTree(dir.Path()), (std::set<std::string>{"p.qsk"}));

    std::filesystem::remove(path);
    EXPECT_EQ(parser->WriteEntry(L"new.xml", reinterpret_cast<const BYTE*>("x"), 1), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(WriteableZipParser, ExtractsLikeTheReadOnlyParser) {
    testsupport::TempDir dir;
    auto parser = zuno::OpenWriteableParser(WFixture("nested.zip"));
    ASSERT_TRUE(parser);
    ASSERT_EQ(parser->Extract2Dir(L"", dir.WPath()), S_OK);
    EXPECT_EQ(ListTree(dir.Path()).size(), 5u);
}

}  // namespace

namespace {

using namespace storagetest;

// Inputs made by the hostile-package generator of the headless tests, by name.
std::string Generated(const testsupport::TempDir& dir, const std::string& expression) {
    const auto script = dir.Path() / "gen.py";
    const auto out = dir.Path() / "gen.out";
    testsupport::WriteFileBytes(script,
                                "import sys\nsys.path.insert(0, sys.argv[1])\n"
                                "import make_hostile_packages as m\n"
                                "open(sys.argv[2], 'wb').write(" +
                                    expression + ")\n");
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + ZUNO_SOURCE_DIR +
                                "/tests/app' '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return ReadText(out);
}

// Neither rewrite writes a package that reading refuses: an input whose end records name different
// directories is refused before writing, and what libzip would copy of it (the archive comment holding the
// other end records) is caught when the result is read back. The package stays byte for byte as it was.
TEST(ZipRewrite, NeverWritesWhatItsReaderRefuses) {
    testsupport::TempDir dir;
    struct Case {
        const char* label;
        std::string bytes;
        const char* replaceWhy;  // ReplaceZipEntry
        const char* inPlaceWhy;  // ReplaceZipEntryInPlace
    } cases[] = {
        {"decoy end record", Generated(dir, "m.with_decoy_end_record(m.zip_bytes([('skin.xml', m.SKIN)]))"),
         "several end records naming different directories",
         "several end records naming different directories"},
        {"decoy over shared data",
         Generated(dir, "m.with_decoy_end_record(m.overlapping_entries(40, 10 << 20))"),
         "overlapping ZIP entries", "overlapping ZIP entries"},
    };
    const std::string xml = "<Skin><guid value=\"NEW\"/></Skin>";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto path = dir.Path() / "p.qsk";
        for (const bool inPlace : {false, true}) {
            testsupport::WriteFileBytes(path, c.bytes);
            std::wstring why;
            const auto* data = reinterpret_cast<const BYTE*>(xml.data());
            const HRESULT hr =
                inPlace ? zuno::ReplaceZipEntryInPlace(path.wstring(), "skin.xml", data, xml.size(), &why)
                        : zuno::ReplaceZipEntry(path.wstring(), "skin.xml", data, xml.size(), &why);
            EXPECT_EQ(hr, E_FAIL);
            EXPECT_NE(why.find(win32::Utf8ToWide(inPlace ? c.inPlaceWhy : c.replaceWhy)), std::wstring::npos)
                << win32::WideToUtf8(why);
            EXPECT_EQ(ReadText(path), c.bytes);
            EXPECT_EQ(ListTree(dir.Path()), (std::set<std::string>{"gen.out", "gen.py", "p.qsk"}));
        }
    }

    // The 116 bytes that once made the libzip rewrite write a package its reader refused: end records
    // inside end records' comments, all naming the one empty directory. The rewrite adds the entry and the
    // result reads back; the in-place rewrite has no entry to replace.
    const auto path = dir.Path() / "p.qsk";
    const std::string reproducer = Generated(dir, "m.RESETID_REPRODUCER");
    ASSERT_EQ(reproducer.size(), 116u);
    testsupport::WriteFileBytes(path, reproducer);
    std::wstring why;
    EXPECT_EQ(zuno::ReplaceZipEntryInPlace(path.wstring(), "skin.xml",
                                           reinterpret_cast<const BYTE*>(xml.data()), xml.size(), &why),
              E_FAIL);
    EXPECT_NE(why.find(L"has no skin.xml"), std::wstring::npos) << win32::WideToUtf8(why);
    EXPECT_EQ(ReadText(path), reproducer);
    EXPECT_EQ(zuno::ReplaceZipEntry(path.wstring(), "skin.xml", reinterpret_cast<const BYTE*>(xml.data()),
                                    xml.size(), &why),
              S_OK)
        << win32::WideToUtf8(why);
    auto parser = zuno::OpenWriteableParser(path.wstring());
    ASSERT_TRUE(parser);
    EXPECT_EQ(Read(parser.Get(), L"skin.xml"), xml);
}

// An end record in the archive comment that names no directory of this file, but names one once the
// rewrite has moved the directory: the input is fine, the result is not, and the read-back keeps the old
// file. Both rewrites copy the archive comment; "b.gz" is stored, so its new length is known.
TEST(ZipRewrite, ReadBackKeepsTheOldFileWhenTheResultIsAmbiguous) {
    testsupport::TempDir dir;
    const auto path = dir.Path() / "p.qsk";
    const std::string script = R"PY(
import struct, sys, zipfile
path = sys.argv[1]
def build(comment):
    with zipfile.ZipFile(path, 'w') as z:
        z.writestr(zipfile.ZipInfo('a.gz'), b'0123456789')
        z.writestr(zipfile.ZipInfo('b.gz'), b'0123456789')
        z.comment = comment
    return open(path, 'rb').read()
raw = build(b'\0' * 22)
end = raw.rfind(b'PK\x05\x06')
offset, = struct.unpack('<I', raw[end + 16:end + 20])
# When b.gz grows by 10 bytes the directory starts 10 bytes later; this record then names its first entry.
build(struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, 46 + len('a.gz'), offset + 10, 0))
)PY";
    testsupport::WriteFileBytes(dir.Path() / "make.py", script);
    const std::string make =
        "/usr/bin/python3 '" + (dir.Path() / "make.py").string() + "' '" + path.string() + "'";
    const std::string grown = "0123456789abcdefghij";
    const std::string same = "abcdefghij";
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "libzip");
        ASSERT_EQ(std::system(make.c_str()), 0);
        const std::string before = ReadText(path);
        std::string refusal;
        ASSERT_TRUE(zuno::CheckZipLayout(reinterpret_cast<const uint8_t*>(before.data()), before.size(),
                                         nullptr, &refusal))
            << refusal;
        auto replace = [&](const std::string& name, const std::string& bytes, std::wstring* why) {
            const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
            return inPlace ? zuno::ReplaceZipEntryInPlace(path.wstring(), name, data, bytes.size(), why)
                           : zuno::ReplaceZipEntry(path.wstring(), name, data, bytes.size(), why);
        };
        std::wstring why;
        EXPECT_EQ(replace("b.gz", grown, &why), E_FAIL);
        EXPECT_NE(why.find(L"was not changed: the rewritten package does not read back as written (the ZIP "
                           L"archive has several end records"),
                  std::wstring::npos)
            << win32::WideToUtf8(why);
        EXPECT_EQ(ReadText(path), before);
        EXPECT_EQ(ListTree(dir.Path()), (std::set<std::string>{"make.py", "p.qsk"}));
        // The same length keeps the directory where it was: that rewrite is fine.
        EXPECT_EQ(replace("B.GZ", same, &why), S_OK) << win32::WideToUtf8(why);
        EXPECT_EQ(EntryNames(path), (std::vector<std::string>{"a.gz", inPlace ? "b.gz" : "B.GZ"}));
        auto parser = zuno::OpenWriteableParser(path.wstring());
        ASSERT_TRUE(parser);
        EXPECT_EQ(Read(parser.Get(), L"b.gz"), same);
        EXPECT_EQ(Read(parser.Get(), L"a.gz"), "0123456789");
    }
}

}  // namespace
