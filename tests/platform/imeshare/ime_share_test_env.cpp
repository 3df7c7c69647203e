#include "ime_share_test_env.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "platform/imeshare/shared_mem_map.h"
#include "platform/win32/shared_mem.h"

namespace imeshare_test {

namespace {

// Lock files go to a folder of this test program, removed when it ends (by the process that made it, not
// by a forked child that exits).
struct RuntimeFolder {
    std::filesystem::path path;
    pid_t creator = getpid();
    RuntimeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zuno-imeshare-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
            setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
        }
    }
    ~RuntimeFolder() {
        std::error_code ec;
        if (getpid() == creator && !path.empty()) std::filesystem::remove_all(path, ec);
    }
};
const RuntimeFolder runtimeFolder;

}  // namespace

std::wstring UniqueBlockName() {
    static std::atomic<int> counter{0};
    return L"ZUNO_TEST_" + std::to_wstring(getpid()) + L"_" + std::to_wstring(counter++);
}

void RemoveBlockObjects(const std::wstring& name) {
    win32::SharedMemory::Remove(name);
    win32::SharedMemory::Remove(CSharedMemMap::ChangeSignalName(name));
}

}  // namespace imeshare_test
