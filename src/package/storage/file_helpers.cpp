#include "package/storage/file_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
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

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = win32::AsciiToLower(c);
    return lower;
}

// Folder listings a run vouched for (TrustFolderListing), by the folder's device and inode: each name by
// its lower-case spelling, the first listed of names that differ only in case.
struct TrustedListing {
    dev_t device = 0;
    ino_t inode = 0;
    std::unordered_map<std::string, std::string> names;
};

std::mutex g_trustedMutex;
std::vector<TrustedListing> g_trusted;

// The trusted listing's answer for `name` in `folder`; false when no listing is trusted for the folder.
bool FindInTrustedListing(const std::string& folder, const std::string& name, std::string* found) {
    std::lock_guard lock(g_trustedMutex);
    if (g_trusted.empty()) return false;
    struct stat st {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
    for (const TrustedListing& listing : g_trusted) {
        if (listing.device != st.st_dev || listing.inode != st.st_ino) continue;
        const auto it = listing.names.find(AsciiLower(name));
        found->clear();
        if (it != listing.names.end()) *found = it->second;
        return true;
    }
    return false;
}

// The entry of `folder` whose name equals `name` ignoring ASCII case; empty when there is none.
std::string FindNoCase(const std::string& folder, const std::string& name) {
    if (std::string trusted; FindInTrustedListing(folder, name, &trusted)) return trusted;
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

bool TrustFolderListing(const std::string& folder) {
    const char* path = folder.empty() ? "." : folder.c_str();
    TrustedListing listing;
    struct stat st {};
    DIR* dir = ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? ::opendir(path) : nullptr;
    if (dir == nullptr) return false;
    listing.device = st.st_dev;
    listing.inode = st.st_ino;
    while (dirent* e = ::readdir(dir)) listing.names.emplace(AsciiLower(e->d_name), e->d_name);
    ::closedir(dir);
    std::lock_guard lock(g_trustedMutex);
    g_trusted.push_back(std::move(listing));
    return true;
}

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

// The file-system object a write to `native` would replace: the path a write lands in (links followed)
// and, when something is there, its status. stat() never opens the file, so a FIFO or a device cannot
// block the check. 0, or the errno value of a failure other than "missing".
int InspectTarget(const std::string& native, std::string* target, struct stat* st, bool* exists) {
    *target = FollowLinks(native);
    *exists = false;
    if (::stat(target->c_str(), st) == 0) {
        *exists = true;
        return 0;
    }
    // A missing file, or a folder on the way that is missing or a plain file: nothing to replace there
    // (making the folders says what is wrong with them).
    return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
}

// The path with "." and ".." resolved and links of existing folders followed, for telling whether two
// paths that do not exist yet name the same file.
std::string NormalisedPath(const std::string& native) {
    std::error_code error;
    const std::filesystem::path p =
        std::filesystem::weakly_canonical(std::filesystem::absolute(native), error);
    return error ? native : p.string();
}

// Whether two targets (links followed) name one file: by device and inode when both exist. Otherwise a
// plain file name that differs, or only one of them existing, settles it without reading a folder; the
// normalised paths decide the rest.
bool SameTarget(const std::string& a, bool aExists, const struct stat& aStat, const std::string& b,
                bool bExists, const struct stat& bStat) {
    if (aExists && bExists) return aStat.st_dev == bStat.st_dev && aStat.st_ino == bStat.st_ino;
    const auto name = [](const std::string& path) {
        return std::string_view(path).substr(path.rfind('/') + 1);
    };
    const auto plain = [](std::string_view n) { return !n.empty() && n != "." && n != ".."; };
    const std::string_view nameA = name(a), nameB = name(b);
    if (plain(nameA) && plain(nameB) && (nameA != nameB || aExists != bExists)) return false;
    return NormalisedPath(a) == NormalisedPath(b);
}

// CheckOutputPath on a path already resolved (ResolvePathNoCase): its target, its state and whether it
// exists are returned for the caller's own use.
std::wstring CheckResolvedOutput(std::wstring_view path, const std::string& resolved, std::wstring_view keep,
                                 std::string* targetOut, struct stat* stOut, bool* existsOut) {
    if (path.empty()) return L"no output file given";
    const std::wstring shown(path);
    // Each refusal also sets the last error from the C library's code, so that a caller can say why in
    // its own words.
    const auto refuse = [](int err, std::wstring text) {
        SetLastErrorFromErrno(err);
        return text;
    };
    std::string& target = *targetOut;
    struct stat& st = *stOut;
    bool& exists = *existsOut;
    const int err = InspectTarget(resolved, &target, &st, &exists);
    if (err != 0) return refuse(err, DescribeWriteFailure(path, err));
    if (!keep.empty()) {
        std::string kept;
        struct stat keptStat {};
        bool keptExists = false;
        if (InspectTarget(ResolvePathNoCase(keep), &kept, &keptStat, &keptExists) == 0 &&
            SameTarget(target, exists, st, kept, keptExists, keptStat)) {
            return refuse(EINVAL, L"cannot write " + shown + L": it is the package itself");
        }
    }
    if (!exists) return {};
    if (S_ISDIR(st.st_mode)) return refuse(EISDIR, L"cannot write " + shown + L": it is a folder");
    // Only a regular file is replaced: a device, FIFO or socket would be swapped for a plain file (or, when
    // written into, could block the run for ever).
    if (!S_ISREG(st.st_mode))
        return refuse(EINVAL, L"cannot write " + shown + L": it exists and is not a regular file");
    // Renaming over a read-only file or another user's file would defeat the protection the folder's
    // write permission does not give.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        const int denied = errno;
        return refuse(denied, DescribeWriteFailure(path, denied));
    }
    return {};
}

}  // namespace

std::wstring CheckOutputPath(std::wstring_view path, std::wstring_view keep) {
    if (path.empty()) return L"no output file given";
    std::string target;
    struct stat st {};
    bool exists = false;
    return CheckResolvedOutput(path, ResolvePathNoCase(path), keep, &target, &st, &exists);
}

struct OutputFileSet::Pending {
    std::wstring path;  // as given, for messages
    std::string target;
    std::string temporary;  // empty until written
    int descriptor = -1;    // the written temporary file, open until it is flushed at the commit
    bool exists = false;
    struct stat old {};
};

namespace {

// Flushes the file to the disk; 0 or the errno value (a file system that cannot flush is no failure).
int FlushToDisk(int descriptor) { return ::fsync(descriptor) != 0 && errno != EINVAL ? errno : 0; }

}  // namespace

OutputFileSet::OutputFileSet() = default;

OutputFileSet::~OutputFileSet() {
    for (const Pending& p : files_) {
        if (p.descriptor >= 0) ::close(p.descriptor);
        if (!p.temporary.empty()) ::unlink(p.temporary.c_str());
    }
}

int OutputFileSet::Add(std::wstring_view path, std::wstring_view keep, std::wstring* why) {
    Pending pending;
    // One look for the file's spelling serves the check and the pending file.
    std::wstring refusal = path.empty() ? std::wstring(L"no output file given")
                                        : CheckResolvedOutput(path, ResolvePathNoCase(path), keep,
                                                              &pending.target, &pending.old, &pending.exists);
    // Two outputs of one run that land in the same file would leave only the one renamed last.
    for (size_t i = 0; refusal.empty() && i < files_.size(); ++i) {
        const Pending& other = files_[i];
        const bool same =
            SameTarget(pending.target, pending.exists, pending.old, other.target, other.exists, other.old);
        if (same) {
            refusal = L"cannot write " + std::wstring(path) +
                      (other.path == path ? std::wstring(L": two outputs of the run would be this one file")
                                          : L": it is the same file as " + other.path);
        }
    }
    if (!refusal.empty()) {
        if (why) *why = refusal;
        return -1;
    }
    pending.path.assign(path);
    files_.push_back(std::move(pending));
    return static_cast<int>(files_.size() - 1);
}

bool OutputFileSet::Write(int index, const std::function<int(int descriptor)>& write, std::wstring* why) {
    if (index < 0 || static_cast<size_t>(index) >= files_.size()) return false;
    Pending& p = files_[static_cast<size_t>(index)];
    const auto fail = [&](int err) {
        SetLastErrorFromErrno(err);
        Log(LOG_LEVEL_SYSTEM_ERROR, L"WriteWholeFile[%s] Failed [%08X]", p.path.c_str(), GetLastError());
        if (why) *why = DescribeWriteFailure(p.path, err);
        return false;
    };
    if (p.descriptor >= 0) ::close(p.descriptor);
    p.descriptor = -1;
    if (!p.temporary.empty()) {
        ::unlink(p.temporary.c_str());
        p.temporary.clear();
    }
    // A short temporary name in the target's folder: the target's own name may already use all 255 bytes.
    const size_t slash = p.target.find_last_of('/');
    std::string temp =
        (slash == std::string::npos ? std::string() : p.target.substr(0, slash + 1)) + ".zuno-XXXXXX";
    const int descriptor = ::mkostemp(temp.data(), O_CLOEXEC);
    if (descriptor < 0) return fail(errno);
    mode_t mode;
    if (p.exists) {
        mode = p.old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int err = write(descriptor);
    if (err == 0 && p.exists && (p.old.st_uid != ::geteuid() || p.old.st_gid != ::getegid())) {
        // Keep the owner and group where the process may; a user may at least keep a group it belongs to.
        if (::fchown(descriptor, p.old.st_uid, p.old.st_gid) != 0)
            (void)::fchown(descriptor, static_cast<uid_t>(-1), p.old.st_gid);
    }
    if (err == 0 && ::fchmod(descriptor, mode) != 0) err = errno;
    if (err != 0) {
        ::close(descriptor);
        ::unlink(temp.c_str());
        return fail(err);
    }
    // Flushed at the commit, all files of the set at once.
    p.descriptor = descriptor;
    p.temporary = std::move(temp);
    return true;
}

bool OutputFileSet::Commit(std::wstring* why) {
    for (const Pending& p : files_) {
        if (p.temporary.empty()) {
            if (why) *why = L"cannot write " + p.path + L": nothing was written";
            return false;
        }
    }
    // Every file reaches the disk before any takes its place. The flushes run side by side: the file system
    // then commits them together, and the run waits for the disk about once instead of once per file.
    std::vector<int> errors(files_.size(), 0);
    {
        std::vector<std::thread> flushes;
        for (size_t i = 1; i < files_.size(); ++i) {
            try {
                flushes.emplace_back(
                    [&errors, i, fd = files_[i].descriptor] { errors[i] = FlushToDisk(fd); });
            } catch (const std::system_error&) {
                errors[i] = FlushToDisk(files_[i].descriptor);
            }
        }
        if (!files_.empty()) errors[0] = FlushToDisk(files_[0].descriptor);
        for (std::thread& t : flushes) t.join();
    }
    for (size_t i = 0; i < files_.size(); ++i) {
        Pending& p = files_[i];
        if (::close(p.descriptor) != 0 && errors[i] == 0) errors[i] = errno;
        p.descriptor = -1;
    }
    for (size_t i = 0; i < files_.size(); ++i) {
        if (errors[i] == 0) continue;
        Pending& p = files_[i];
        SetLastErrorFromErrno(errors[i]);
        Log(LOG_LEVEL_SYSTEM_ERROR, L"WriteWholeFile[%s] Failed [%08X]", p.path.c_str(), GetLastError());
        if (why) *why = DescribeWriteFailure(p.path, errors[i]);
        return false;
    }
    for (Pending& p : files_) {
        if (::rename(p.temporary.c_str(), p.target.c_str()) != 0) {
            const int err = errno;
            SetLastErrorFromErrno(err);
            if (why) *why = DescribeWriteFailure(p.path, err);
            return false;
        }
        p.temporary.clear();
    }
    return true;
}

HRESULT ReplaceFileContents(std::wstring_view path, const std::function<int(int descriptor)>& write,
                            std::wstring* why) {
    if (path.empty()) return E_INVALIDARG;
    OutputFileSet output;
    const int index = output.Add(path, {}, why);
    if (index < 0) {
        Log(LOG_LEVEL_SYSTEM_ERROR, L"WriteWholeFile[%s] refused", std::wstring(path).c_str());
        return E_FAIL;
    }
    return output.Write(index, write, why) && output.Commit(why) ? S_OK : E_FAIL;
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
