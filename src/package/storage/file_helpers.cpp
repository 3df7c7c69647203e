#include "package/storage/file_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

std::string Join(const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    if (base.back() == '/') return base + name;
    return base + "/" + name;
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

std::string ResolvePathNoCase(std::wstring_view path) {
    const std::string native = win32::ToNativePath(path);
    if (native.empty() || Exists(native)) return native;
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
        std::string next = Join(current, part);
        if (resolving && part != "." && part != ".." && !Exists(next)) {
            const std::string match = FindNoCase(current, part);
            if (!match.empty()) {
                next = Join(current, match);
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

HRESULT WriteWholeFile(std::wstring_view path, const void* data, DWORD length) {
    if (path.empty()) return E_INVALIDARG;
    if (data == nullptr && length != 0) return E_INVALIDARG;
    const std::string target = ResolvePathNoCase(path);
    const auto fail = [&](int err) {
        SetLastErrorFromErrno(err);
        Log(LOG_LEVEL_SYSTEM_ERROR, L"WriteWholeFile[%s] Failed [%08X]", std::wstring(path).c_str(),
            GetLastError());
        return E_FAIL;
    };
    std::string temp = target + ".~zuno-XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) return fail(errno);
    temp.assign(name.data());
    // A replaced file keeps its permissions; a new one gets the usual ones for the user's umask.
    struct stat old {};
    mode_t mode;
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int err = 0;
    if (::fchmod(descriptor, mode) != 0) err = errno;
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (err == 0 && done < length) {
        const ssize_t n = ::write(descriptor, p + done, length - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
        } else {
            done += static_cast<size_t>(n);
        }
    }
    if (err == 0 && ::fsync(descriptor) != 0 && errno != EINVAL) err = errno;
    if (::close(descriptor) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return fail(err);
    }
    return S_OK;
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
