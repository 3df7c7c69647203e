/*
 * Reads and writes the settings file. Load reads the whole file (at most 4 MiB), DecodeText turns
 * UTF-8, UTF-16 or BOM-less bytes into wide text, and Parse keeps each key=value line with its
 * section for Get. FormatIniFile writes sections back as UTF-8 with a BOM and CRLF line ends.
 * WriteIniFile holds a named lock on the path, leaves alone a file that already holds those bytes,
 * and otherwise replaces it through a synced temporary file and a rename.
 */
#include "platform/imeshare/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/win32/file.h"
#include "platform/win32/kernel.h"
#include "platform/win32/named_lock.h"
#include "platform/win32/text.h"

namespace imeshare {

namespace {

// A settings file is a few hundred bytes; anything far larger is not one.
constexpr uint64_t kMaxFileSize = 4u << 20;

std::wstring_view Trim(std::wstring_view s) {
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Loops over partial writes and retries an interrupted one, so either all of `bytes` is written or
// false is returned.
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// True when `path` is a regular file holding exactly `bytes`.
bool HoldsExactly(const std::string& path, const std::string& bytes) {
    // O_NOFOLLOW makes a symbolic link count as different, so the rename replaces it; O_NONBLOCK
    // keeps a FIFO at the path from blocking the open.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool same =
        fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == bytes.size();
    if (same) {
        // One byte more than expected, so a file that grew after fstat fills the extra byte and
        // fails the check: for 10 expected bytes, reading 11 makes done 11.
        std::string held(bytes.size() + 1, '\0');
        size_t done = 0;
        for (;;) {
            const ssize_t n = read(fd, held.data() + done, held.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
            if (done == held.size()) break;
        }
        same = done == bytes.size() && held.compare(0, done, bytes) == 0;
    }
    close(fd);
    return same;
}

}  // namespace

std::wstring IniFile::DecodeText(std::string_view bytes) {
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
        return win32::Utf8ToWide(bytes.substr(3));
    }
    if (bytes.size() >= 2) {
        const unsigned char b0 = static_cast<unsigned char>(bytes[0]);
        const unsigned char b1 = static_cast<unsigned char>(bytes[1]);
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
            const bool little = b0 == 0xFF;
            std::u16string units;
            // Units are assembled by byte order: after FF FE the bytes 41 00 give unit 0x0041, and
            // after FE FF the bytes 00 41 do; an odd last byte is dropped.
            for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
                const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
                const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
                units.push_back(static_cast<char16_t>(lo | (hi << 8)));
            }
            return win32::Utf16ToWide(units);
        }
    }
    // The 8-bit code page of this system is UTF-8.
    return win32::Utf8ToWide(bytes);
}

bool IniFile::Load(const std::wstring& path) {
    // Cleared first, so a failed load leaves no stale entries for Get.
    lines_.clear();
    win32::File file;
    uint64_t size = 0;
    if (!file.Open(path, win32::File::Mode::Read) || !file.Size(&size)) return false;
    if (size > kMaxFileSize) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t total = 0;
    while (total < bytes.size()) {
        size_t got = 0;
        if (!file.Read(bytes.data() + total, bytes.size() - total, &got)) return false;
        // A file that shrank after Size ends the loop early, and the string is cut to what was
        // read.
        if (got == 0) break;
        total += got;
    }
    bytes.resize(total);
    Parse(DecodeText(bytes));
    return true;
}

void IniFile::Parse(std::wstring_view text) {
    lines_.clear();
    std::wstring section;
    bool inSection = false;
    while (!text.empty()) {
        const size_t end = text.find(L'\n');
        std::wstring_view line = Trim(text.substr(0, end));
        text = end == std::wstring_view::npos ? std::wstring_view() : text.substr(end + 1);
        // Blank lines and ';' comments are skipped, and lines before the first section header are
        // dropped below.
        if (line.empty() || line.front() == L';') continue;
        if (line.front() == L'[') {
            const size_t close = line.find(L']');
            section =
                std::wstring(Trim(line.substr(1, close == std::wstring_view::npos ? line.npos : close - 1)));
            inSection = true;
            continue;
        }
        const size_t eq = line.find(L'=');
        if (!inSection || eq == std::wstring_view::npos) continue;
        // Split at the first '=', so "k=a=b" stores key "k" and value "a=b".
        lines_.push_back(
            {section, std::wstring(Trim(line.substr(0, eq))), std::wstring(Trim(line.substr(eq + 1)))});
    }
}

bool IniFile::Get(std::wstring_view section, std::wstring_view key, std::wstring* value) const {
    // A linear scan in file order, so with a duplicated key the first occurrence wins.
    for (const Line& l : lines_) {
        if (win32::EqualsNoCaseAscii(l.section, section) && win32::EqualsNoCaseAscii(l.key, key)) {
            *value = l.value;
            return true;
        }
    }
    return false;
}

std::string FormatIniFile(const IniSections& sections) {
    std::string out = "\xEF\xBB\xBF";
    for (const auto& [name, keys] : sections) {
        if (keys.empty()) continue;
        // Appended piece by piece: a chain of operator+ starting from a literal makes GCC's optimiser
        // report a (false) overlapping copy under -Wrestrict.
        out += '[';
        out += win32::WideToUtf8(name);
        out += "]\r\n";
        for (const auto& [key, value] : keys) {
            out += win32::WideToUtf8(key);
            out += '=';
            out += win32::WideToUtf8(value);
            out += "\r\n";
        }
    }
    return out;
}

bool WriteIniFile(const std::wstring& path, const IniSections& sections) {
    std::wstring lockName = path;
    // The lock name is the path with tabs, spaces and backslashes turned into '-': "/home/u/My
    // Data/UI.ini" locks "/home/u/My-Data/UI.ini".
    std::replace_if(
        lockName.begin(), lockName.end(), [](wchar_t c) { return c == L'\t' || c == L' ' || c == L'\\'; },
        L'-');
    win32::NamedMutex writerLock;
    if (!writerLock.Create(lockName)) return false;
    win32::NamedMutexLock hold(writerLock);
    if (!hold.Held()) return false;

    const std::string target = win32::ToNativePath(path);
    const std::string content = FormatIniFile(sections);
    // A file that already holds these bytes is left as it is: every run of the program saves the settings
    // when it ends, and most runs change none of them.
    if (HoldsExactly(target, content)) return true;
    const std::string temp = target + ".tmp" + std::to_string(GetCurrentProcessId());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    // Synced before the rename so the data is on disk before the name points at it; errno is saved
    // because close may change it.
    const bool written = WriteAll(fd, content) && fsync(fd) == 0;
    const int err = errno;
    if (close(fd) != 0 || !written) {
        SetLastErrorFromErrno(written ? errno : err);
        unlink(temp.c_str());
        return false;
    }
    // rename replaces the target in one step, so readers see either the old file or the new one,
    // never a partial write.
    if (rename(temp.c_str(), target.c_str()) != 0) {
        SetLastErrorFromErrno(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace imeshare
