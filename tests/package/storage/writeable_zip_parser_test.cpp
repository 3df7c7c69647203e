#include "package/storage/writeable_zip_parser.h"

#include <gtest/gtest.h>
#include <zip.h>

#include "package/storage/package_format.h"
#include "package/storage/zip_archive.h"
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
