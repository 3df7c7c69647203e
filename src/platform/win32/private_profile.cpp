#include "platform/win32/private_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/file.h"
#include "platform/win32/kernel.h"
#include "platform/win32/text.h"

namespace {

// Settings files are small; anything larger is not one and is left alone.
constexpr uint64_t kMaxProfileBytes = 16u << 20;

std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// The text as it goes into the file: UTF-8 with every line break turned into a blank.
std::string OneLine(const wchar_t* text) {
    std::string out = win32::WideToUtf8(text);
    for (char& c : out) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return out;
}

// The section name of a "[name]" line, or false for any other line.
bool SectionName(std::string_view line, std::string_view* name) {
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() != '[') return false;
    const size_t close = t.find(']');
    if (close == std::string_view::npos) return false;
    *name = Trim(t.substr(1, close - 1));
    return true;
}

// The key of a "key=value" line, or false for comments, blank lines and lines without "=".
bool KeyName(std::string_view line, std::string_view* name) {
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#') return false;
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    *name = Trim(t.substr(0, eq));
    return true;
}

// Reads the lines of an existing file; a missing file has none. False when the file exists but cannot
// be read.
bool ReadLines(const std::string& native, std::vector<std::string>* lines) {
    // Opened without blocking: a FIFO in the file's place would otherwise stop the run until a writer
    // came; it is refused below as anything but a regular file is.
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        SetLastErrorFromErrno(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) > kMaxProfileBytes) {
        SetLastError(ERROR_INVALID_DATA);
        ::close(fd);
        return false;
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetLastErrorFromErrno(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.size() > kMaxProfileBytes) {
            SetLastError(ERROR_INVALID_DATA);
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    std::string_view text = bytes;
    // Every byte-order mark at the start goes: one left behind would be taken for the mark on the next
    // rewrite, so rewriting the same keys would change the file again.
    while (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines->emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return true;
}

bool WriteReplacing(const std::string& target, const std::string& content) {
    std::string temp;
    const int fd = win32::CreateTemporaryBeside(target, &temp);
    if (fd < 0) return false;
    int err = 0;
    size_t done = 0;
    while (err == 0 && done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
        } else {
            done += static_cast<size_t>(n);
        }
    }
    if (err == 0 && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        SetLastErrorFromErrno(err);
        return false;
    }
    return true;
}

// Applies one change of WritePrivateProfileStringW to the lines; whether anything changed.
bool ApplyEntry(std::vector<std::string>* linesOut, const wchar_t* section, const wchar_t* key,
                const wchar_t* value) {
    std::vector<std::string>& lines = *linesOut;
    const std::string sectionText = OneLine(section);
    const std::string wanted(Trim(sectionText));
    // The section's header line and the end of its lines (the next header or the end of the file).
    size_t header = lines.size(), end = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (!SectionName(lines[i], &name)) continue;
        if (header != lines.size()) {
            end = i;
            break;
        }
        if (win32::EqualsNoCaseAscii(name, wanted)) header = i;
    }

    if (!key) {
        if (header == lines.size()) return false;
        lines.erase(lines.begin() + header, lines.begin() + end);
        return true;
    }
    const std::string keyText = OneLine(key);
    const std::string keyName(Trim(keyText));
    size_t found = lines.size();
    if (header != lines.size()) {
        for (size_t i = header + 1; i < end; ++i) {
            std::string_view name;
            if (KeyName(lines[i], &name) && win32::EqualsNoCaseAscii(name, keyName)) {
                found = i;
                break;
            }
        }
    }
    if (found != lines.size()) {
        if (value) {
            lines[found] = keyName + "=" + OneLine(value);
        } else {
            lines.erase(lines.begin() + found);
        }
        return true;
    }
    if (!value) return false;
    const std::string entry = keyName + "=" + OneLine(value);
    if (header == lines.size()) {
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + wanted + "]");
        lines.push_back(entry);
    } else {
        // After the section's last entry, so blank lines before the next section stay there.
        size_t at = end;
        while (at > header + 1 && Trim(lines[at - 1]).empty()) --at;
        lines.insert(lines.begin() + at, entry);
    }
    return true;
}

// The file's text after the changes; `changed` tells whether they changed anything.
BOOL MakeContent(const wchar_t* section, const ProfileEntry* entries, size_t count, const wchar_t* path,
                 std::string* content, bool* changed) {
    if (!section || !path || !*path || (count > 0 && !entries)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::string> lines;
    if (!ReadLines(win32::ToNativePath(path), &lines)) return FALSE;
    *changed = false;
    for (size_t i = 0; i < count; ++i)
        *changed = ApplyEntry(&lines, section, entries[i].key, entries[i].value) || *changed;
    content->clear();
    for (const auto& line : lines) *content += line + "\r\n";
    return TRUE;
}

BOOL WriteEntries(const wchar_t* section, const ProfileEntry* entries, size_t count, const wchar_t* path) {
    std::string content;
    bool changed = false;
    if (!MakeContent(section, entries, count, path, &content, &changed)) return FALSE;
    // Removing what is not there leaves the file (or its absence) alone.
    if (!changed) return TRUE;
    return WriteReplacing(win32::ToNativePath(path), content) ? TRUE : FALSE;
}

}  // namespace

BOOL WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                const wchar_t* path) {
    const ProfileEntry entry{key, value};
    return WriteEntries(section, &entry, 1, path);
}

BOOL WritePrivateProfileEntries(const wchar_t* section, const ProfileEntry* entries, size_t count,
                                const wchar_t* path) {
    return WriteEntries(section, entries, count, path);
}

BOOL MakePrivateProfileContent(const wchar_t* section, const ProfileEntry* entries, size_t count,
                               const wchar_t* path, std::string* content) {
    bool changed = false;
    if (!content) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return MakeContent(section, entries, count, path, content, &changed);
}
