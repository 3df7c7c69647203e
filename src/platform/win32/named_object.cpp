/*
 * Maps object names to per-user file and shared-memory names, and provides the lock primitive
 * built on them. NamedObjectComponent escapes a wide name into a bounded file-name component;
 * SharedObjectName and the callers' lock-file paths both start from it. NamedObjectFolder gives
 * the private folder for those lock files, refusing one another user could reach. LockFileRange
 * takes or drops open-file-description locks on them.
 */
#include "platform/win32/named_object.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/win32/kernel.h"
#include "platform/win32/text.h"

namespace win32 {

namespace {

// Keeps room below NAME_MAX (255) for the prefixes and suffixes the callers add.
constexpr size_t kMaxComponent = 180;
// Long components keep this many leading characters, then "~" and 16 hex digits follow: 157
// characters in all.
constexpr size_t kKeptPrefix = 140;

bool IsPlain(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '{' || c == '}';
}

// Runs over the unescaped UTF-8, so long names that share their first 140 escaped characters still
// differ in the suffix unless their hashes match.
uint64_t Fnv1a(std::string_view bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

bool EnsurePrivateFolder(const std::string& path) {
    // EEXIST is accepted here; the checks below decide whether the existing entry may be used.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    struct stat st {};
    // lstat, not stat: a symbolic link in the folder's place is not a directory and is refused.
    if (lstat(path.c_str(), &st) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    // Another user could have made the folder first to watch or break our locks.
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

}  // namespace

std::string NamedObjectComponent(std::wstring_view name) {
    const std::string utf8 = WideToUtf8(name);
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // A leading dot would make hidden files, "." or "..".
        if (IsPlain(c) && !(i == 0 && c == '.')) {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[4];
            // buf holds exactly the three characters of "%XX" and the terminator.
            std::snprintf(buf, sizeof(buf), "%%%02X", c);
            out += buf;
        }
    }
    // An empty name still gets a non-empty component, so a path never has an empty piece.
    if (out.empty()) out = "%00";
    if (out.size() > kMaxComponent) {
        char hash[20];
        std::snprintf(hash, sizeof(hash), "~%016llX", static_cast<unsigned long long>(Fnv1a(utf8)));
        out = out.substr(0, kKeptPrefix) + hash;
    }
    return out;
}

bool NamedObjectFolder(std::string* folder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string path;
    // A relative runtime path is ignored, so the folder never depends on the current directory.
    if (runtime != nullptr && runtime[0] == '/') {
        path = std::string(runtime) + "/zuno";
    } else {
        path = "/tmp/zuno-" + std::to_string(geteuid());
    }
    if (!EnsurePrivateFolder(path)) return false;
    *folder = path;
    return true;
}

std::string SharedObjectName(std::wstring_view name) {
    // Appended piece by piece: gcc 12 at -O3 mistakes `"/" + std::string&&` for an overlapping copy
    // (-Wrestrict), which breaks optimised builds with warnings as errors.
    std::string result = "/";
    result += NamedObjectComponent(name);
    result += '.';
    result += std::to_string(geteuid());
    return result;
}

int LockFileRange(int fd, short type, off_t start, off_t length, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    int rc;
    do {
        // F_OFD_SETLK fails at once, with an errno such as EAGAIN, while another description holds
        // a conflicting lock; F_OFD_SETLKW waits instead.
        rc = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

}  // namespace win32
