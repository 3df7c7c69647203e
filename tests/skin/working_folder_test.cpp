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
        if (entry.is_directory() &&
            entry.path().filename().string().find("-" + childPid) != std::string::npos)
            ++childFolders;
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

// The process id in a folder's name is only a hint: the folder's lock says whether a process still uses it.
// A live editor's folder stays even when its name carries the id of an ended process (ids are reused, and
// an editor in another process id namespace looks ended); an ended editor's folder goes even when its id
// now belongs to a running process.
TEST(WorkingFolderTest, TheLockNotTheProcessIdDecidesWhatIsStale) {
    testsupport::TempDir temp;
    const fs::path root = Native(zuno::PrivateSkinFolder(temp.WPath()));
    // Renames a folder and its lock file so that the name carries `pid` instead of the maker's id.
    const auto renameTo = [&](const fs::path& folder, pid_t maker, pid_t pid) {
        std::string name = folder.filename().string();
        const std::string from = "-" + std::to_string(maker);
        name.replace(name.find(from), from.size(), "-" + std::to_string(pid));
        fs::rename(folder, root / name);
        fs::rename(folder.string() + ".lock", (root / name).string() + ".lock");
        return root / name;
    };
    // The id of a process that has ended.
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);

    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t live = ::fork();
    ASSERT_GE(live, 0);
    if (live == 0) {
        // A running editor: makes its folders, says where, and waits until told to end.
        const std::string folder = win32::ToNativePath(zuno::CreateWorkingFolder(temp.WPath())) + "\n";
        if (::write(fromChild[1], folder.data(), folder.size()) != static_cast<ssize_t>(folder.size()))
            ::_exit(1);
        char c;
        (void)::read(toChild[0], &c, 1);
        ::_exit(0);
    }
    char buffer[4096] = {};
    ssize_t got = 0;
    while (got < 1 || buffer[got - 1] != '\n') {
        const ssize_t n = ::read(fromChild[0], buffer + got, sizeof buffer - 1 - got);
        ASSERT_GT(n, 0);
        got += n;
    }
    const fs::path inUse = renameTo(fs::path(std::string(buffer, got - 1)), live, ended);

    EXPECT_EQ(zuno::RemoveStaleWorkingFolders(temp.WPath()), 0);
    EXPECT_TRUE(fs::is_directory(inUse));

    // The editor ends; its folder now carries the id of a process that runs (this one's parent).
    ASSERT_EQ(::write(toChild[1], "x", 1), 1);
    ASSERT_EQ(::waitpid(live, nullptr, 0), live);
    const fs::path left = renameTo(inUse, ended, ::getppid());
    EXPECT_EQ(zuno::RemoveStaleWorkingFolders(temp.WPath()), 1);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_FALSE(fs::exists(left.string() + ".lock"));
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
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
