#include "skin/working_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/win32/file.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

fs::path Native(const std::wstring& path) { return fs::path(win32::ToNativePath(path)); }

// A real folder of ours that nobody else may enter.
void ExpectPrivate(const fs::path& folder) {
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
}

std::string OurFolderName() { return "ZUNOSkinEditor-" + std::to_string(::geteuid()); }

}  // namespace

TEST(WorkingFolderTest, PrivateFolderIsMadeClosedToOthers) {
    testsupport::TempDir temp;
    const std::wstring folder = zuno::PrivateSkinFolder(temp.WPath());
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(Native(folder).parent_path(), temp.Path() / OurFolderName());
    ExpectPrivate(temp.Path() / OurFolderName());
}

// What another user (or an accident) may have left under the private folder's name; none of it is used.
TEST(WorkingFolderTest, PlantedNamesAreNotUsed) {
    enum Plant { Link, OpenFolder, File };
    for (Plant plant : {Link, OpenFolder, File}) {
        SCOPED_TRACE(plant);
        testsupport::TempDir temp;
        const fs::path planted = temp.Path() / OurFolderName();
        const fs::path elsewhere = temp.Path() / "elsewhere";
        fs::create_directory(elsewhere);
        if (plant == Link) fs::create_directory_symlink(elsewhere, planted);
        if (plant == OpenFolder) {
            fs::create_directory(planted);
            ::chmod(planted.c_str(), 0777);
        }
        if (plant == File) testsupport::WriteFileBytes(planted, "x");

        const std::wstring working = zuno::CreateWorkingFolder(temp.WPath());
        ASSERT_FALSE(working.empty());
        const fs::path root = Native(working).parent_path();
        EXPECT_NE(root, planted);
        EXPECT_EQ(root.parent_path(), temp.Path());
        ExpectPrivate(root);
        EXPECT_TRUE(fs::is_empty(elsewhere));
    }
}

TEST(WorkingFolderTest, EveryOpenGetsItsOwnFolder) {
    testsupport::TempDir temp;
    std::set<std::wstring> seen;
    for (int i = 0; i < 20; ++i) {
        const std::wstring folder = zuno::CreateWorkingFolder(temp.WPath());
        ASSERT_FALSE(folder.empty());
        EXPECT_TRUE(seen.insert(folder).second) << "folder given twice";
        ExpectPrivate(Native(folder));
        EXPECT_TRUE(fs::is_empty(Native(folder)));
    }
}

TEST(WorkingFolderTest, FoldersOfEndedProcessesAreRemoved) {
    testsupport::TempDir temp;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ends without cleaning up, as a crashed editor would.
        const bool made = !zuno::CreateWorkingFolder(temp.WPath()).empty() &&
                          !zuno::ProcessTempFolder(temp.WPath()).empty();
        ::_exit(made ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);

    const std::wstring ours = zuno::CreateWorkingFolder(temp.WPath());
    const std::wstring oursNew = zuno::ProcessTempFolder(temp.WPath());
    const fs::path root = Native(zuno::PrivateSkinFolder(temp.WPath()));
    fs::create_directory(root / "not-ours");
    const std::string childPid = std::to_string(child);
    int childFolders = 0;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.path().filename().string().find("-" + childPid) != std::string::npos) ++childFolders;
    }
    ASSERT_EQ(childFolders, 2);

    EXPECT_EQ(zuno::RemoveStaleWorkingFolders(temp.WPath()), 2);
    for (const auto& entry : fs::directory_iterator(root)) {
        EXPECT_EQ(entry.path().filename().string().find("-" + childPid), std::string::npos) << entry.path();
    }
    EXPECT_TRUE(fs::is_directory(Native(ours)));
    EXPECT_TRUE(fs::is_directory(Native(oursNew)));
    EXPECT_TRUE(fs::is_directory(root / "not-ours"));
}

TEST(WorkingFolderTest, DeletingATreeNeverFollowsLinks) {
    testsupport::TempDir temp;
    const fs::path outside = temp.Path() / "outside";
    fs::create_directory(outside);
    testsupport::WriteFileBytes(outside / "keep.txt", "keep");
    const fs::path tree = temp.Path() / "tree";
    fs::create_directories(tree / "sub");
    testsupport::WriteFileBytes(tree / "sub" / "a.png", "a");
    fs::create_directory_symlink(outside, tree / "sub" / "link");

    EXPECT_TRUE(zuno::DeleteFolderTree(tree.wstring()));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ(testsupport::ReadFileBytes(outside / "keep.txt"), "keep");
}
