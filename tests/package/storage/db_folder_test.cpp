#include "package/storage/db_folder.h"

#include <gtest/gtest.h>

#include "storage_test_util.h"
#include "support/temp_dir.h"

namespace {

using namespace storagetest;
using zuno::CDBFolder;
using zuno::RefPtr;

TEST(DBFolder, ReadsEntriesIgnoringCaseOnLinux) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "images");
    testsupport::WriteFileBytes(dir.Path() / "skinbox_hover.png", "hover");
    testsupport::WriteFileBytes(dir.Path() / "images" / "A.png", "a");
    testsupport::WriteFileBytes(dir.Path() / "empty.txt", "");
    const auto folder = zuno::MakeRef<zuno::CDBFolder>(dir.WPath());
    ASSERT_TRUE(folder->IsOpen());
    const struct {
        const wchar_t* name;
        const char* bytes;
    } cases[] = {{L"\\Skinbox_hover.png", "hover"},
                 {L"skinbox_hover.png", "hover"},
                 {L"\\IMAGES\\a.PNG", "a"},
                 {L"\\empty.txt", ""}};
    for (const auto& c : cases) {
        HRESULT hr = E_FAIL;
        EXPECT_EQ(Read(folder.Get(), c.name, &hr), c.bytes) << win32::WideToUtf8(c.name);
        EXPECT_EQ(hr, S_OK);
    }
    HRESULT hr = S_OK;
    EXPECT_EQ(Read(folder.Get(), L"\\missing.png", &hr), "");
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(folder->ReadEntry(L"\\empty.txt", nullptr, nullptr), E_INVALIDARG);
    const auto none = zuno::MakeRef<zuno::CDBFolder>(L"");
    EXPECT_FALSE(none->IsOpen());
    EXPECT_EQ(none->Extract2Dir(L"", dir.WPath()), E_FAIL);
}

TEST(DBFolder, ExtractMovesTheFolder) {
    testsupport::TempDir dir;
    const auto source = dir.Path() / "src";
    std::filesystem::create_directories(source / "images");
    testsupport::WriteFileBytes(source / "skin.xml", "s");
    testsupport::WriteFileBytes(source / "images" / "a.png", "a");
    const auto folder = zuno::MakeRef<zuno::CDBFolder>(source.wstring());
    const auto target = dir.Path() / "work" / "skin";
    ASSERT_EQ(folder->Extract2Dir(L"", target.wstring()), S_OK);
    EXPECT_EQ(ListTree(target), (std::set<std::string>{"skin.xml", "images/", "images/a.png"}));
    EXPECT_FALSE(std::filesystem::exists(source));
    // The source is gone now: nothing to move.
    EXPECT_EQ(folder->Extract2Dir(L"", (dir.Path() / "again").wstring()), E_FAIL);
}

}  // namespace
