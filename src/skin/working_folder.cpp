#include "skin/working_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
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

// Each folder an editor or export works in has a lock file beside it ("<folder>.lock"), locked for as long
// as the folder is in use. A lock dies with its process, so it tells a folder in use from a stale one even
// when the process id in the name belongs to another program by now, or the owner runs in another process
// id namespace (where kill() cannot see it).
constexpr const char* kLockSuffix = ".lock";

// Locks the file `lockPath` (made when missing) and returns its descriptor, or -1 when another process holds
// the lock (or the file cannot be used). A lock taken on a file that was unlinked and made again meanwhile is
// no lock at all, so the file is checked to still be the one at the path.
int LockFile(const std::string& lockPath, bool wait) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return -1;
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            ::close(fd);
            return -1;
        }
        struct stat held {
        }, current{};
        if (::fstat(fd, &held) == 0 && ::lstat(lockPath.c_str(), &current) == 0 &&
            held.st_dev == current.st_dev && held.st_ino == current.st_ino && S_ISREG(current.st_mode)) {
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

// The locks this process holds, by the native path of the folder they guard.
std::mutex g_lockMutex;
std::map<std::string, int>& HeldLocks() {
    static std::map<std::string, int> locks;
    return locks;
}

bool HoldFolderLock(const std::string& nativeFolder, bool wait) {
    std::lock_guard<std::mutex> lock(g_lockMutex);
    if (HeldLocks().count(nativeFolder) != 0) return true;
    const int fd = LockFile(nativeFolder + kLockSuffix, wait);
    if (fd < 0) return false;
    HeldLocks()[nativeFolder] = fd;
    return true;
}

void ReleaseFolderLock(const std::string& nativeFolder) {
    std::lock_guard<std::mutex> lock(g_lockMutex);
    const auto it = HeldLocks().find(nativeFolder);
    if (it == HeldLocks().end()) return;
    // Unlinked while still locked, so no other process can take the lock of a folder that is half removed.
    ::unlink((nativeFolder + kLockSuffix).c_str());
    ::close(it->second);
    HeldLocks().erase(it);
}

std::string WithoutFinalSeparator(std::string native) {
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return native;
}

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
        const std::string native = win32::ToNativePath(folder);
        if (::mkdir(native.c_str(), 0700) == 0) {
            if (!HoldFolderLock(native, false)) {
                Log(LOG_LEVEL_ERROR, L"Cannot lock the working folder [%s]", folder.c_str());
                DeleteFolderTree(folder);
                return {};
            }
            return folder;
        }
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
    // The lock comes first: a stale folder of an ended process with this id may be in removal just now.
    if (!HoldFolderLock(native, true)) return {};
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
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    const std::string prefix = WithoutFinalSeparator(native) + "/";
    const size_t suffixLength = std::strlen(kLockSuffix);
    int removed = 0;
    for (const std::string& name : names) {
        const bool isLock = name.size() > suffixLength &&
                            name.compare(name.size() - suffixLength, suffixLength, kLockSuffix) == 0;
        const std::string folderName = isLock ? name.substr(0, name.size() - suffixLength) : name;
        if (OwnerOf(folderName) <= 0) continue;
        const std::string folder = prefix + folderName;
        const std::string lockPath = folder + kLockSuffix;
        struct stat st {};
        if (isLock) {
            // A lock file whose folder is gone: left by a process that ended between the two removals.
            if (::lstat(folder.c_str(), &st) == 0) continue;
            const int fd = LockFile(lockPath, false);
            if (fd >= 0) {
                ::unlink(lockPath.c_str());
                ::close(fd);
            }
            continue;
        }
        if (::lstat(lockPath.c_str(), &st) == 0) {
            // The lock decides: held means in use, whatever process now has the id in the name.
            const int fd = LockFile(lockPath, false);
            if (fd < 0) continue;
            if (DeleteFolderTree(root + win32::Utf8ToWide(folderName))) ++removed;
            ::unlink(lockPath.c_str());
            ::close(fd);
            continue;
        }
        // A folder without a lock file is being made just now or comes from an older version of the
        // program: only the process id can tell.
        const pid_t owner = OwnerOf(folderName);
        if (owner != ::getpid() && !IsProcessAlive(owner) &&
            DeleteFolderTree(root + win32::Utf8ToWide(folderName))) {
            ++removed;
        }
    }
    return removed;
}

bool DeleteFolderTree(const std::wstring& folder) {
    if (folder.empty()) return false;
    std::error_code error;
    // remove_all removes symbolic links themselves and does not descend through them.
    const std::string native = WithoutFinalSeparator(win32::ToNativePath(folder));
    std::filesystem::remove_all(std::filesystem::path(native), error);
    if (error) Log(LOG_LEVEL_TRACE, L"DeleteFolderTree [%s] failed: %d", folder.c_str(), error.value());
    if (!error) ReleaseFolderLock(native);
    return !error;
}

}  // namespace zuno
