// Linked into every test program (GoogleTest, Qt Test and the corpus replays). While statics are
// initialised, before any test or toolkit reads its environment, the run gets a private folder of its own
// that stands in for the temporary folder and the user's runtime, data and configuration folders, and a
// settings block name of its own; the folder is removed when the program ends. So two runs of the tests
// at once (in one build tree or two) never meet in each other's files, lock files, settings or shared
// objects, nor in the user's.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class RunFolders {
public:
    RunFolders() {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / "zuno-test-run-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("zuno tests: cannot make the run's folder");
            std::_Exit(2);
        }
        root_ = pattern;
        Use("TMPDIR", "tmp");
        Use("XDG_RUNTIME_DIR", "runtime");
        Use("XDG_DATA_HOME", "data");
        Use("XDG_CONFIG_HOME", "config");
        setenv("ZUNO_IMESHARE_NAME", ("ZUNO_TEST_RUN_" + std::to_string(creator_)).c_str(), 1);
    }
    // Only the process that made the folder removes it: a forked child that exits must not.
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
        std::error_code ec;
        std::filesystem::create_directory(path, ec);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        setenv(variable, path.c_str(), 1);
    }

    std::filesystem::path root_;
    pid_t creator_ = getpid();
};

const RunFolders runFolders;

}  // namespace
