// The entry point of every test program. A run gets a private folder of its own, removed when it ends,
// that stands in for the temporary folder and the user's runtime, data and configuration folders, and a
// settings block name of its own, so two runs of the tests at once (in one build tree or two) never meet
// in each other's files, lock files or shared objects, nor in the user's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class RunFolders {
public:
    RunFolders() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zuno-test-run-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("zuno tests: cannot make the run's folder");
            std::exit(2);
        }
        root_ = pattern;
        Use("TMPDIR", "tmp");
        Use("XDG_RUNTIME_DIR", "runtime");
        Use("XDG_DATA_HOME", "data");
        Use("XDG_CONFIG_HOME", "config");
        setenv("ZUNO_IMESHARE_NAME", ("ZUNO_TEST_RUN_" + std::to_string(creator_)).c_str(), 1);
    }
    // Only the process that made the folder removes it: a forked child leaving early must not.
    ~RunFolders() {
        if (getpid() != creator_) return;
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    RunFolders(const RunFolders&) = delete;
    RunFolders& operator=(const RunFolders&) = delete;

private:
    void Use(const char* variable, const char* folder) {
        const std::filesystem::path path = root_ / folder;
        std::filesystem::create_directory(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        setenv(variable, path.c_str(), 1);
    }

    std::filesystem::path root_;
    pid_t creator_ = getpid();
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    RunFolders folders;
    return RUN_ALL_TESTS();
}
