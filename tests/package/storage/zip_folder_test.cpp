#include "package/storage/zip_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>
#include <zip.h>

#include "package/storage/db_file.h"
#include "storage_test_util.h"
#include "support/temp_dir.h"

namespace {

using namespace storagetest;

struct EntryInfo {
    int method = -1;
    time_t mtime = 0;
    bool utf8 = false;
};

std::map<std::string, EntryInfo> Entries(const std::filesystem::path& path) {
    int err = 0;
    zip_t* z = zip_open(path.string().c_str(), ZIP_RDONLY, &err);
    std::map<std::string, EntryInfo> out;
    if (!z) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st);
        out[st.name] = {st.comp_method, st.mtime};
    }
    zip_discard(z);
    return out;
}

TEST(ZipFolder, BuildsAPackageWithTheArchiveSettings) {
    testsupport::TempDir dir;
    const auto src = dir.Path() / "work";
    std::filesystem::create_directories(src / "images" / "sub");
    std::filesystem::create_directories(src / "empty");
    testsupport::WriteFileBytes(src / "skin.xml", std::string(2000, 's'));
    testsupport::WriteFileBytes(src / "图标.png", "icon");
    testsupport::WriteFileBytes(src / "images" / "sub" / "a.png", "a");
    testsupport::WriteFileBytes(src / "images" / "old.GZ", "gz");
    testsupport::WriteFileBytes(src / "nothing.txt", "");
    const time_t when = 1767349800;  // 2026-01-02 10:30:00 UTC (even seconds: DOS times have 2 s steps)
    utimbuf times{when, when};
    ::utime((src / "skin.xml").c_str(), &times);

    const auto zip = dir.Path() / "out.qsk";
    ASSERT_EQ(zuno::ZipFolder(zip.wstring(), src.wstring()), S_OK);
    const auto entries = Entries(zip);
    std::set<std::string> names;
    for (const auto& [name, info] : entries) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"skin.xml", "图标.png", "images/", "images/sub/",
                                            "images/sub/a.png", "images/old.GZ", "empty/", "nothing.txt"}));
    EXPECT_EQ(entries.at("skin.xml").method, ZIP_CM_DEFLATE);
    EXPECT_EQ(entries.at("images/old.GZ").method, ZIP_CM_STORE);
    // DOS times are local times: compare through the same conversion.
    tm local{};
    localtime_r(&when, &local);
    EXPECT_EQ(entries.at("skin.xml").mtime, mktime(&local));

    const auto file = zuno::MakeRef<zuno::CDBFile>(zip.wstring());
    EXPECT_EQ(Read(file.Get(), L"\\SKIN.xml"), std::string(2000, 's'));
    EXPECT_EQ(Read(file.Get(), L"图标.png"), "icon");
    testsupport::TempDir out;
    ASSERT_EQ(file->Extract2Dir(L"", out.WPath()), S_OK);
    EXPECT_EQ(ListTree(out.Path()), ListTree(src));
}

TEST(ZipFolder, EmptyFolderGivesAnEmptyZip) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "src");
    const auto zip = dir.Path() / "out.qsk";
    ASSERT_EQ(zuno::ZipFolder(zip.wstring(), (dir.Path() / "src").wstring()), S_OK);
    EXPECT_EQ(ReadText(zip).substr(0, 4), "PK\x05\x06");
    EXPECT_EQ(ReadText(zip).size(), 22u);
}

TEST(ZipFolder, FailureKeepsTheOldPackage) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "src");
    testsupport::WriteFileBytes(dir.Path() / "src" / "skin.xml", "new");
    // The target is a folder: the rename cannot happen, nothing is lost or left behind.
    std::filesystem::create_directories(dir.Path() / "pkg.qsk");
    testsupport::WriteFileBytes(dir.Path() / "pkg.qsk" / "keep", "k");
    EXPECT_EQ(zuno::ZipFolder((dir.Path() / "pkg.qsk").wstring(), (dir.Path() / "src").wstring()), E_FAIL);
    EXPECT_EQ(ListTree(dir.Path()),
              (std::set<std::string>{"src/", "src/skin.xml", "pkg.qsk/", "pkg.qsk/keep"}));
}

}  // namespace
