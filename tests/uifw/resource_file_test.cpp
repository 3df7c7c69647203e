// Pictures read through a real package object: a folder package with Linux's case-sensitive names.
#include <gtest/gtest.h>

#include "package/storage/db_folder.h"
#include "platform/win32/text.h"
#include "support/temp_dir.h"
#include "uifw/image.h"
#include "uifw/resource_entry.h"

namespace {

TEST(ResourceFile, PictureLoadsThroughTheFolderPackage) {
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(
        dir.Path() / "Skinbox_Hover.PNG",
        testsupport::ReadFileBytes(std::string(ZUNO_FIXTURE_DIR) + "/imaging/rgba_2x1.png"));
    const zuno::RefPtr<IDBFile> folder = zuno::MakeRef<zuno::CDBFolder>(dir.WPath());

    // The entry as a skin names it, in other letter case.
    std::vector<BYTE> bytes;
    ASSERT_EQ(uifw::ReadResourceEntry(folder.Get(), L"\\skinbox_hover.png", &bytes), S_OK);
    EXPECT_EQ(bytes.size(), testsupport::ReadFileBytes(dir.Path() / "Skinbox_Hover.PNG").size());
    EXPECT_NE(uifw::ReadResourceEntry(folder.Get(), L"\\missing.png", &bytes), S_OK);

    const auto image = zuno::MakeRef<uifw::CKXImage>();
    image->SetResourceFile(folder);
    image->SetFile(L"\\skinbox_hover.png");
    SIZE size{};
    EXPECT_EQ(image->GetDrawSize(&size), S_OK);
    EXPECT_EQ(size.cx, 2);
    EXPECT_EQ(size.cy, 1);
    // The tree let go of its reference; ours still stands.
    EXPECT_TRUE(folder->IsOpen());
}

// A picture named to climb out of the folder package is a missing picture, though the file is there.
TEST(ResourceFile, PictureOutsideTheFolderPackageIsMissing) {
    testsupport::TempDir dir;
    const std::string png =
        testsupport::ReadFileBytes(std::string(ZUNO_FIXTURE_DIR) + "/imaging/rgba_2x1.png");
    std::filesystem::create_directories(dir.Path() / "package");
    testsupport::WriteFileBytes(dir.Path() / "x.png", png);
    testsupport::WriteFileBytes(dir.Path() / "package" / "x.png", png);
    const zuno::RefPtr<IDBFile> folder = zuno::MakeRef<zuno::CDBFolder>((dir.Path() / "package").wstring());
    for (const wchar_t* name : {L"\\..\\x.png", L"\\x.png"}) {
        const auto image = zuno::MakeRef<uifw::CKXImage>();
        image->SetResourceFile(folder);
        image->SetFile(name);
        SIZE size{};
        const bool inside = std::wstring_view(name) == L"\\x.png";
        EXPECT_EQ(image->GetDrawSize(&size) == S_OK, inside) << win32::WideToUtf8(name);
        EXPECT_EQ(size.cx, inside ? 2 : 0);
    }
}

}  // namespace
