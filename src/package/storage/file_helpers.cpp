#include "package/storage/file_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/log/log.h"
#include "platform/win32/file.h"
#include "platform/win32/kernel.h"
#include "platform/win32/text.h"

namespace zuno {

namespace {

bool Exists(const std::string& native) {
    struct stat st {};
    return ::lstat(native.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` ignoring ASCII case; empty when there is none.
std::string FindNoCase(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return {};
    std::string found;
    while (dirent* e = ::readdir(dir)) {
        if (win32::EqualsNoCaseAscii(std::string_view(e->d_name), name)) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

std::string JoinNativePath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string ResolvePathNoCase(std::wstring_view path) {
    const std::string native = win32::ToNativePath(path);
    if (native.empty() || Exists(native)) return native;
    // Most often only the last component is missing or spelled in another case (a file about to be
    // written, a reference to a picture) under a folder that exists as given: one look at that folder.
    const size_t lastSlash = native.find_last_of('/');
    if (lastSlash != std::string::npos && lastSlash + 1 < native.size()) {
        const std::string folder = lastSlash == 0 ? std::string("/") : native.substr(0, lastSlash);
        const std::string name = native.substr(lastSlash + 1);
        if (name != "." && name != ".." && Exists(folder)) {
            const std::string match = FindNoCase(folder, name);
            return match.empty() ? native : JoinNativePath(folder, match);
        }
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= native.size()) {
        size_t slash = native.find('/', start);
        if (slash == std::string::npos) slash = native.size();
        parts.push_back(native.substr(start, slash - start));
        start = slash + 1;
    }
    std::string current = native[0] == '/' ? "/" : "";
    bool resolving = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty()) continue;
        std::string next = JoinNativePath(current, part);
        if (resolving && part != "." && part != ".." && !Exists(next)) {
            const std::string match = FindNoCase(current, part);
            if (!match.empty()) {
                next = JoinNativePath(current, match);
            } else {
                resolving = false;  // the rest does not exist yet
            }
        }
        current = std::move(next);
    }
    if (native.back() == '/') current += '/';
    return current;
}

bool LoadFile(std::wstring_view path, BYTE** data, DWORD* length) {
    if (data) *data = nullptr;
    if (length) *length = 0;
    if (data == nullptr || length == nullptr) return false;
    win32::File file;
    if (!file.Open(path, win32::File::Mode::Read)) {
        Log(LOG_LEVEL_SYSTEM_ERROR, L"LoadFile: CreateFile[%s] Failed [%08X]", std::wstring(path).c_str(),
            GetLastError());
        return false;
    }
    uint64_t size = 0;
    if (!file.Size(&size) || size > 0xFFFFFFFFu) {
        Log(LOG_LEVEL_ERROR, L"LoadFile: GetFileSize[%s] Failed [%08X]", std::wstring(path).c_str(),
            GetLastError());
        return false;
    }
    auto buffer = std::make_unique<BYTE[]>(size == 0 ? 1 : static_cast<size_t>(size));
    size_t read = 0;
    if (!file.Read(buffer.get(), static_cast<size_t>(size), &read) || read != size) {
        Log(LOG_LEVEL_SYSTEM_ERROR, L"LoadFile: ReadFile[%s] Failed [%08X]", std::wstring(path).c_str(),
            GetLastError());
        return false;
    }
    *data = buffer.release();
    *length = static_cast<DWORD>(size);
    return true;
}

DWORD LoadFileHead(DWORD count, std::wstring_view path, BYTE* buffer) {
    if (buffer) std::memset(buffer, 0, count);
    win32::File file;
    if (!file.Open(path, win32::File::Mode::Read)) {
        Log(LOG_LEVEL_SYSTEM_ERROR, L"LoadFileHead: CreateFile[%s] Failed [%08X]", std::wstring(path).c_str(),
            GetLastError());
        return 0;
    }
    if (buffer == nullptr) {
        uint64_t size = 0;
        if (count != 0 || !file.Size(&size)) return 0;
        return static_cast<DWORD>(std::min<uint64_t>(size, 0xFFFFFFFFu));
    }
    size_t read = 0;
    if (!file.Read(buffer, count, &read)) {
        Log(LOG_LEVEL_SYSTEM_ERROR, L"LoadFileHead: ReadFile[%s] Failed [%08X]", std::wstring(path).c_str(),
            GetLastError());
        return 0;
    }
    return static_cast<DWORD>(read);
}

std::wstring DescribeWriteFailure(std::wstring_view path, int err) {
    return L"cannot write " + std::wstring(path) + L": " + win32::Utf8ToWide(std::strerror(err));
}

namespace {

// The file a write to `native` lands in: symbolic links are followed to their target (also a target that
// does not exist yet), so the link itself stays a link.
std::string FollowLinks(const std::string& native) {
    std::string current = native;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size() - 1);
        if (n <= 0) return current;
        std::string next(link.data(), static_cast<size_t>(n));
        if (next[0] != '/') {
            const size_t slash = current.find_last_of('/');
            if (slash != std::string::npos) next = current.substr(0, slash + 1) + next;
        }
        current = std::move(next);
    }
    return current;
}

}  // namespace

HRESULT ReplaceFileContents(std::wstring_view path, const std::function<int(int descriptor)>& write,
                            std::wstring* why) {
    if (path.empty()) return E_INVALIDARG;
    const std::string target = FollowLinks(ResolvePathNoCase(path));
    const auto fail = [&](int err) {
        SetLastErrorFromErrno(err);
        Log(LOG_LEVEL_SYSTEM_ERROR, L"WriteWholeFile[%s] Failed [%08X]", std::wstring(path).c_str(),
            GetLastError());
        if (why) *why = DescribeWriteFailure(path, err);
        return E_FAIL;
    };
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        // Only a regular file is replaced, and only one the user may write: renaming over a read-only file
        // or another user's file would defeat the protection the folder's write permission does not give.
        if (!S_ISREG(old.st_mode)) return fail(S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno);
    }
    // A short temporary name in the target's folder: the target's own name may already use all 255 bytes.
    const size_t slash = target.find_last_of('/');
    std::string temp =
        (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".zuno-XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) return fail(errno);
    temp.assign(name.data());
    mode_t mode;
    if (exists) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int err = write(descriptor);
    if (err == 0 && exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Keep the owner and group where the process may; a user may at least keep a group it belongs to.
        if (::fchown(descriptor, old.st_uid, old.st_gid) != 0)
            (void)::fchown(descriptor, static_cast<uid_t>(-1), old.st_gid);
    }
    if (err == 0 && ::fchmod(descriptor, mode) != 0) err = errno;
    if (err == 0 && ::fsync(descriptor) != 0 && errno != EINVAL) err = errno;
    if (::close(descriptor) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return fail(err);
    }
    return S_OK;
}

int WriteAll(int descriptor, const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(descriptor, p + done, length - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

HRESULT WriteWholeFile(std::wstring_view path, const void* data, DWORD length, std::wstring* why) {
    if (path.empty()) return E_INVALIDARG;
    if (data == nullptr && length != 0) return E_INVALIDARG;
    return ReplaceFileContents(
        path, [&](int descriptor) { return WriteAll(descriptor, data, length); }, why);
}

bool CreateDirs(std::wstring_view path) {
    const size_t last = path.find_last_of(L"\\/");
    if (last == std::wstring_view::npos) return true;
    const std::wstring_view folders = path.substr(0, last);
    for (size_t i = 0; i <= folders.size(); ++i) {
        if (i < folders.size() && folders[i] != L'\\' && folders[i] != L'/') continue;
        const std::wstring_view prefix = folders.substr(0, i);
        if (prefix.empty() || prefix.back() == L'\\' || prefix.back() == L'/') continue;
        const std::string native = win32::ToNativePath(prefix);
        if (::mkdir(native.c_str(), 0777) == 0) continue;
        const int err = errno;
        struct stat st {};
        if (err == EEXIST && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        SetLastErrorFromErrno(err == EEXIST ? ENOTDIR : err);
        Log(LOG_LEVEL_SYSTEM_ERROR, L"CreateDirectory[%s] Failed [%08X]", std::wstring(prefix).c_str(),
            GetLastError());
        return false;
    }
    return true;
}

bool IsDirectoryExist(std::wstring_view path) {
    if (path.empty()) return false;
    struct stat st {};
    return ::stat(win32::ToNativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace zuno
