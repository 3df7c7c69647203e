#include "skin/working_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/log/log.h"
#include "platform/win32/file.h"
#include "platform/win32/text.h"

namespace zuno {

namespace {

std::wstring WithSeparator(const std::wstring& folder) {
    if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/') return folder;
    return folder + L"\\";
}

std::wstring PrivateFolderName() {
    return L"ZUNOSkinEditor-" + std::to_wstring(static_cast<unsigned>(::geteuid()));
}

// A folder only this user can use: a real folder (not a link), ours, closed to group and others.
bool IsPrivateFolder(const std::string& native) {
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The private folder chosen for each temporary folder, so that a fresh one made once is used again.
std::mutex g_privateMutex;
std::wstring g_privateFor;
std::wstring g_privateFolder;

// The process id a folder name carries after its first "-" ("<time>-<pid>-<n>" or "new-<pid>"); 0
// when the name is not one of ours.
pid_t OwnerOf(const std::string& name) {
    size_t start = 0;
    if (name.rfind("new-", 0) == 0) {
        start = 4;
    } else {
        const size_t dash = name.find('-');
        if (dash != 14) return 0;
        for (size_t i = 0; i < 14; ++i) {
            if (name[i] < '0' || name[i] > '9') return 0;
        }
        start = 15;
    }
    size_t end = start;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    if (end == start || end - start > 9) return 0;
    if (end != name.size() && name[end] != '-') return 0;
    return static_cast<pid_t>(std::strtol(name.c_str() + start, nullptr, 10));
}

bool IsProcessAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::wstring PrivateSkinFolder(const std::wstring& tempFolder) {
    const std::wstring base = WithSeparator(tempFolder);
    if (base.empty()) return {};
    std::lock_guard<std::mutex> lock(g_privateMutex);
    if (g_privateFor == base && IsPrivateFolder(win32::ToNativePath(g_privateFolder))) return g_privateFolder;

    const std::wstring wanted = base + PrivateFolderName();
    const std::string native = win32::ToNativePath(wanted);
    if (::mkdir(native.c_str(), 0700) != 0 && errno != EEXIST) {
        Log(LOG_LEVEL_ERROR, L"Cannot create the folder [%s] errno %d", wanted.c_str(), errno);
        return {};
    }
    std::wstring chosen;
    if (IsPrivateFolder(native)) {
        chosen = wanted + L"\\";
    } else {
        // Someone else's folder, a link or a folder others can enter: use a fresh one of our own.
        Log(LOG_LEVEL_ERROR, L"The folder [%s] is not private; using a fresh one", wanted.c_str());
        std::string pattern = native + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return {};
        chosen = win32::Utf8ToWide(pattern) + L"\\";
    }
    g_privateFor = base;
    g_privateFolder = chosen;
    return chosen;
}

std::wstring CreateWorkingFolder(const std::wstring& tempFolder) {
    const std::wstring root = PrivateSkinFolder(tempFolder);
    if (root.empty()) return {};
    static std::atomic<unsigned> counter{0};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "";
    if (::localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char name[96];
        std::snprintf(name, sizeof name, "%s-%d-%u", stamp, static_cast<int>(::getpid()),
                      counter.fetch_add(1));
        const std::wstring folder = root + win32::Utf8ToWide(name);
        if (::mkdir(win32::ToNativePath(folder).c_str(), 0700) == 0) return folder;
        if (errno != EEXIST) {
            Log(LOG_LEVEL_ERROR, L"Cannot create the working folder [%s] errno %d", folder.c_str(), errno);
            return {};
        }
    }
    return {};
}

std::wstring ProcessTempFolder(const std::wstring& tempFolder) {
    const std::wstring root = PrivateSkinFolder(tempFolder);
    if (root.empty()) return {};
    const std::wstring folder = root + L"new-" + std::to_wstring(static_cast<int>(::getpid()));
    const std::string native = win32::ToNativePath(folder);
    if (::mkdir(native.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // Inside the private folder only this user can have made it; still refuse anything but a folder.
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return folder;
}

int RemoveStaleWorkingFolders(const std::wstring& tempFolder) {
    const std::wstring root = PrivateSkinFolder(tempFolder);
    if (root.empty()) return 0;
    const std::string native = win32::ToNativePath(root);
    DIR* dir = ::opendir(native.c_str());
    if (dir == nullptr) return 0;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const pid_t owner = OwnerOf(name);
        if (owner > 0 && owner != ::getpid() && !IsProcessAlive(owner)) stale.push_back(name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& name : stale) {
        if (DeleteFolderTree(root + win32::Utf8ToWide(name))) ++removed;
    }
    return removed;
}

bool DeleteFolderTree(const std::wstring& folder) {
    if (folder.empty()) return false;
    std::error_code error;
    // remove_all removes symbolic links themselves and does not descend through them.
    std::filesystem::remove_all(std::filesystem::path(win32::ToNativePath(folder)), error);
    if (error) Log(LOG_LEVEL_TRACE, L"DeleteFolderTree [%s] failed: %d", folder.c_str(), error.value());
    return !error;
}

}  // namespace zuno
