/*
 * Checks the file helpers: whole-file and partial loading, and a whole-file write that replaces
 * the old file, keeps its permissions and reuses the case of an existing name. Also covers folder
 * creation up to the last backslash and case-insensitive resolution of Windows-style paths to real
 * POSIX paths.
 */
#include "package/storage/file_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "storage_test_util.h"
#include "support/temp_dir.h"

namespace {

using namespace storagetest;
using testsupport::TempDir;

TEST(FileHelpers, LoadFileAndHead) {
    TempDir dir;
    const auto path = dir.Path() / "f.bin";
    testsupport::WriteFileBytes(path, "0123456789");
    BYTE* data = nullptr;
    DWORD length = 0;
    ASSERT_TRUE(zuno::LoadFile(path.wstring(), &data, &length));
    // The buffer from LoadFile is held by an EntryBuffer for the rest of the test, because data is
    // reused below.
    zuno::EntryBuffer owned(data);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), "0123456789");

    // For a missing file the out pointer becomes null and the length zero, even though data still
    // held the earlier buffer.
    EXPECT_FALSE(zuno::LoadFile((dir.Path() / "none").wstring(), &data, &length));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);

    BYTE head[16];
    std::memset(head, 0xAA, sizeof(head));
    // Copies up to the requested count and zero-fills the rest of the buffer. A 10-byte file read
    // into 16 bytes returns 10 and puts six zeros where the 0xAA filler was.
    EXPECT_EQ(zuno::LoadFileHead(16, path.wstring(), head), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head), 16),
              std::string("0123456789") + std::string(6, '\0'));
    EXPECT_EQ(zuno::LoadFileHead(4, path.wstring(), head), 4u);
    // A count of 0 with a null buffer returns the file's size, 10, and copies nothing; a missing
    // file returns 0.
    EXPECT_EQ(zuno::LoadFileHead(0, path.wstring(), nullptr), 10u);
    EXPECT_EQ(zuno::LoadFileHead(16, (dir.Path() / "none").wstring(), head), 0u);
}

TEST(FileHelpers, WriteWholeFileReplacesSafely) {
    TempDir dir;
    const auto path = dir.Path() / "pkg.qsk";
    // An empty path is rejected before anything is written.
    EXPECT_EQ(zuno::WriteWholeFile(L"", "x", 1), E_INVALIDARG);
    ASSERT_EQ(zuno::WriteWholeFile(path.wstring(), "first", 5), S_OK);
    ::chmod(path.c_str(), 0640);
    // Rewriting the file keeps its mode of 0640 instead of resetting it.
    ASSERT_EQ(zuno::WriteWholeFile(path.wstring(), "2nd", 3), S_OK);
    EXPECT_EQ(ReadText(path), "2nd");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A name that differs only in case writes the existing file.
    ASSERT_EQ(zuno::WriteWholeFile((dir.Path() / "PKG.QSK").wstring(), "3rd", 3), S_OK);
    // Only pkg.qsk is left: no file named PKG.QSK was created and no temporary file remains.
    EXPECT_EQ(ListTree(dir.Path()), (std::set<std::string>{"pkg.qsk"}));
    EXPECT_EQ(ReadText(path), "3rd");
    // A write that cannot complete (the target is a folder; the folder is missing) fails and leaves no trace.
    std::filesystem::create_directory(dir.Path() / "sub");
    testsupport::WriteFileBytes(dir.Path() / "sub" / "keep", "k");
    // Writing to a path that is a folder fails, and the folder keeps its contents.
    EXPECT_EQ(zuno::WriteWholeFile((dir.Path() / "sub").wstring(), "x", 1), E_FAIL);
    EXPECT_EQ(zuno::WriteWholeFile((dir.Path() / "missing" / "f").wstring(), "x", 1), E_FAIL);
    // After both failed writes the tree is unchanged, so no partial or temporary file was left
    // behind.
    EXPECT_EQ(ListTree(dir.Path()), (std::set<std::string>{"pkg.qsk", "sub/", "sub/keep"}));
}

TEST(FileHelpers, CreateDirsCreatesUpToTheLastBackslash) {
    TempDir dir;
    const std::wstring base = dir.WPath();
    // The part after the last backslash is taken as a file name and is not created; a trailing
    // backslash makes every component a folder. Backslashes after the POSIX base act as
    // separators.
    EXPECT_TRUE(zuno::CreateDirs(base + L"\\a\\b\\file.txt"));
    EXPECT_TRUE(zuno::CreateDirs(base + L"\\c\\d\\"));
    EXPECT_TRUE(zuno::CreateDirs(base + L"\\a\\b\\again.txt"));  // existing folders are fine
    EXPECT_EQ(ListTree(dir.Path()), (std::set<std::string>{"a/", "a/b/", "c/", "c/d/"}));
    EXPECT_TRUE(zuno::IsDirectoryExist(base + L"\\c\\d"));
    testsupport::WriteFileBytes(dir.Path() / "file", "x");
    EXPECT_FALSE(zuno::IsDirectoryExist(base + L"\\file"));
    EXPECT_FALSE(zuno::IsDirectoryExist(base + L"\\none"));
    // Creation fails when one of the components is an existing file.
    EXPECT_FALSE(zuno::CreateDirs(base + L"\\file\\sub\\x"));  // a file is in the way
}

TEST(FileHelpers, ResolvePathNoCaseMatchesEachComponent) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "Images" / "Sub");
    testsupport::WriteFileBytes(dir.Path() / "Images" / "Sub" / "skinbox_hover.png", "p");
    // Results are narrow strings with forward slashes under the real base path.
    const std::string base = dir.Path().string();
    // Each component is matched to the real entry regardless of case, so the result uses the
    // spelling on disk.
    EXPECT_EQ(zuno::ResolvePathNoCase(dir.WPath() + L"\\IMAGES\\sub\\Skinbox_Hover.PNG"),
              base + "/Images/Sub/skinbox_hover.png");
    // Missing parts stay as given, after the parts that exist.
    EXPECT_EQ(zuno::ResolvePathNoCase(dir.WPath() + L"\\images\\New\\x.png"), base + "/Images/New/x.png");
    // Under a folder spelled exactly, only the name is looked up; a missing name stays as given.
    EXPECT_EQ(zuno::ResolvePathNoCase(dir.WPath() + L"\\Images\\Sub\\SKINBOX_hover.png"),
              base + "/Images/Sub/skinbox_hover.png");
    EXPECT_EQ(zuno::ResolvePathNoCase(dir.WPath() + L"\\Images\\Sub\\New.png"), base + "/Images/Sub/New.png");
    // A folder as the last component is resolved the same way.
    EXPECT_EQ(zuno::ResolvePathNoCase(dir.WPath() + L"\\Images\\SUB"), base + "/Images/Sub");
}

}  // namespace
