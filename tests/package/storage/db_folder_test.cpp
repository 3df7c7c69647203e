/*
 * Checks CDBFolder, the package backend over a plain folder. Entry names in backslash form are
 * matched to files on disk regardless of case. Names that would leave the folder or name a device
 * are refused. Extract2Dir moves the whole folder to a target.
 */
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
    // The leading backslash is optional, and case is ignored in every component, folder and file
    // alike. An empty file reads as empty with S_OK, so success does not depend on the length.
    for (const auto& c : cases) {
        HRESULT hr = E_FAIL;
        EXPECT_EQ(Read(folder.Get(), c.name, &hr), c.bytes) << win32::WideToUtf8(c.name);
        EXPECT_EQ(hr, S_OK);
    }
    HRESULT hr = S_OK;
    // A missing entry gives E_FAIL and no bytes.
    EXPECT_EQ(Read(folder.Get(), L"\\missing.png", &hr), "");
    EXPECT_EQ(hr, E_FAIL);
    // ReadEntry needs both out pointers; null ones give E_INVALIDARG.
    EXPECT_EQ(folder->ReadEntry(L"\\empty.txt", nullptr, nullptr), E_INVALIDARG);
    // An empty folder path leaves the object unopened, and extraction from it fails.
    const auto none = zuno::MakeRef<zuno::CDBFolder>(L"");
    EXPECT_FALSE(none->IsOpen());
    EXPECT_EQ(none->Extract2Dir(L"", dir.WPath()), E_FAIL);
}

// The folder is joined to the name, so names that climb out of it, start at the root, name a drive or a
// device are refused even where the file they point at exists; names that only look alike still read.
TEST(DBFolder, NamesThatLeaveTheFolderAreMissing) {
    testsupport::TempDir dir;
    const auto package = dir.Path() / "deep" / "package";
    std::filesystem::create_directories(package / "img");
    testsupport::WriteFileBytes(dir.Path() / "deep" / "x.png", "outside");
    testsupport::WriteFileBytes(package / "img" / "x.png", "inside");
    testsupport::WriteFileBytes(package / "con.png", "device name");
    testsupport::WriteFileBytes(package / "..x.png", "dots");
    testsupport::WriteFileBytes(package / "com10.png", "com10");
    // The file outside the package and the device-named and dot-prefixed files all exist on disk,
    // so a refusal below cannot come from a missing file.
    const auto folder = zuno::MakeRef<zuno::CDBFolder>(package.wstring());
    const std::wstring outsideAbsolute = (dir.Path() / "deep" / "x.png").wstring();
    const struct {
        std::wstring name;
        const char* bytes;  // null: refused
    } cases[] = {
        {L"\\..\\x.png", nullptr},
        {L"..\\x.png", nullptr},
        {L"../x.png", nullptr},
        {L"img\\..\\..\\x.png", nullptr},
        {L"img/ .. /../x.png", nullptr},
        {L"\\..\\..\\..\\..\\..\\..\\..\\..\\etc\\hostname", nullptr},
        {outsideAbsolute, nullptr},
        {L"C:\\x.png", nullptr},
        {L"\\con.png", nullptr},
        {L"img\\NUL", nullptr},
        {L"Lpt1.txt", nullptr},
        {std::wstring(L"img\\x.png\0..\\x", 14), nullptr},
        {L"\\img\\x.png", "inside"},
        {L"img/./x.png", "inside"},
        {L"..x.png", "dots"},
        {L"com10.png", "com10"},
    };
    // Refused: both separators, spaces around a .. component, absolute paths, drive letters, and
    // reserved device names in any case or folder. An embedded NUL that would hide a climb is
    // refused too. A . component, a name that only begins with two dots and com10, which is not a
    // reserved device name, all read normally.
    for (const auto& c : cases) {
        HRESULT hr = S_OK;
        const std::string bytes = Read(folder.Get(), c.name, &hr);
        // Each refused name must give E_FAIL with nothing read, even though deep/x.png, holding
        // "outside", is really there.
        EXPECT_EQ(hr, c.bytes ? S_OK : E_FAIL) << win32::WideToUtf8(c.name);
        EXPECT_EQ(bytes, c.bytes ? c.bytes : "") << win32::WideToUtf8(c.name);
    }
}

TEST(DBFolder, ExtractMovesTheFolder) {
    testsupport::TempDir dir;
    const auto source = dir.Path() / "src";
    std::filesystem::create_directories(source / "images");
    testsupport::WriteFileBytes(source / "skin.xml", "s");
    testsupport::WriteFileBytes(source / "images" / "a.png", "a");
    const auto folder = zuno::MakeRef<zuno::CDBFolder>(source.wstring());
    const auto target = dir.Path() / "work" / "skin";
    // An empty entry name takes the whole folder, and the missing parent folder work is created
    // for the target.
    ASSERT_EQ(folder->Extract2Dir(L"", target.wstring()), S_OK);
    EXPECT_EQ(ListTree(target), (std::set<std::string>{"skin.xml", "images/", "images/a.png"}));
    // The source folder is gone afterwards, so extraction moves the folder rather than copying it.
    EXPECT_FALSE(std::filesystem::exists(source));
    // The source is gone now: nothing to move.
    EXPECT_EQ(folder->Extract2Dir(L"", (dir.Path() / "again").wstring()), E_FAIL);
}

}  // namespace
