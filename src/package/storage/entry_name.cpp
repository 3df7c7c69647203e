/*
 * Checks and cleans the names of package entries. TrimEntryName cleans names for lookup and
 * SafeRelativePath makes paths for writing, while IsSafeEntryName refuses names that could escape
 * a package. The last two walk a name segment by segment, splitting at either slash and trimming
 * blanks and tabs around each segment. IsValidUtf8 decides whether DecodeArchiveName keeps its
 * bytes as they are or tries GBK through iconv, with a wide-text round trip as the last resort.
 * IsStoredExtension is a separate suffix test.
 */
#include "package/storage/entry_name.h"

#include <iconv.h>

#include <vector>

#include "platform/win32/text.h"

namespace zuno {

namespace {

bool IsTrimmed(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\\'; }

wchar_t UpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// "CON", "nul.png", "Com1.txt ": the names Windows opens as devices in every folder. The part before the
// first dot counts, less trailing blanks.
bool IsDeviceName(std::wstring_view part) {
    // Only the part before the first dot is tested, so "nul.tar.gz" and "Com1 .txt" are devices;
    // with no dot, npos keeps the whole part.
    part = part.substr(0, part.find(L'.'));
    while (!part.empty() && (part.back() == L' ' || part.back() == L'\t')) part.remove_suffix(1);
    std::wstring upper;
    for (wchar_t c : part) upper += UpperAscii(c);
    if (upper == L"CON" || upper == L"PRN" || upper == L"AUX" || upper == L"NUL") return true;
    // Exactly four characters: "COM1" matches, while "COM10" and "COM0" do not.
    return upper.size() == 4 && (upper.starts_with(L"COM") || upper.starts_with(L"LPT")) &&
           upper[3] >= L'1' && upper[3] <= L'9';
}

}  // namespace

std::wstring TrimEntryName(std::wstring_view name) {
    size_t begin = 0;
    size_t end = name.size();
    while (begin < end && IsTrimmed(name[begin])) ++begin;
    while (end > begin && IsTrimmed(name[end - 1])) --end;
    return std::wstring(name.substr(begin, end - begin));
}

std::wstring SafeRelativePath(std::wstring_view name) {
    // "C:" (or "C:name") at the very start is a drive, not a folder.
    if (name.size() >= 2 && name[1] == L':' &&
        ((name[0] >= L'A' && name[0] <= L'Z') || (name[0] >= L'a' && name[0] <= L'z'))) {
        name.remove_prefix(2);
    }
    std::wstring out;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of(L"/\\", start);
        if (end == std::wstring_view::npos) end = name.size();
        std::wstring_view part = name.substr(start, end - start);
        // Blanks and tabs around a segment are not part of any name the system writes.
        while (!part.empty() && (part.front() == L' ' || part.front() == L'\t')) part.remove_prefix(1);
        while (!part.empty() && (part.back() == L' ' || part.back() == L'\t')) part.remove_suffix(1);
        if (!part.empty() && part != L"." && part != L"..") {
            if (!out.empty()) out += L'\\';
            out += part;
        }
        start = end + 1;
    }
    return out;
}

bool IsSafeEntryName(std::wstring_view name) {
    const std::wstring trimmed = TrimEntryName(name);
    const std::wstring_view rest(trimmed);
    // Only "/" is tested at the front because trimming already removed leading backslashes.
    if (rest.empty() || rest.front() == L'/' || rest.find(L'\0') != std::wstring_view::npos) return false;
    // Any character before a colon is refused, not only a drive letter.
    if (rest.size() >= 2 && rest[1] == L':') return false;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find_first_of(L"/\\", start);
        if (end == std::wstring_view::npos) end = rest.size();
        std::wstring_view part = rest.substr(start, end - start);
        while (!part.empty() && (part.front() == L' ' || part.front() == L'\t')) part.remove_prefix(1);
        while (!part.empty() && (part.back() == L' ' || part.back() == L'\t')) part.remove_suffix(1);
        // Segments are trimmed first, so " .. " is caught; empty segments from doubled separators
        // pass.
        if (part == L".." || IsDeviceName(part)) return false;
        start = end + 1;
    }
    return true;
}

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra and must lie inside the string: a lone 0xC3
        // at the end fails here.
        if (i + extra >= s.size()) return false;
        // Each continuation byte must be 10xxxxxx and adds six bits; C0 80 decodes to 0 and is
        // then refused as overlong.
        for (size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not UTF-8.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string DecodeArchiveName(std::string_view raw) {
    if (IsValidUtf8(raw)) return std::string(raw);
    iconv_t cd = ::iconv_open("UTF-8", "CP936");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        std::string in(raw);
        // The buffer allows four output bytes per input byte, so a single iconv call is made with
        // no retry on a full buffer.
        std::vector<char> out(raw.size() * 4 + 4);
        char* inp = in.data();
        size_t inLeft = in.size();
        char* outp = out.data();
        size_t outLeft = out.size();
        const size_t rc = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
        ::iconv_close(cd);
        // A failed call or unconverted input falls through to the wide-text round trip instead of
        // returning a partial name.
        if (rc != static_cast<size_t>(-1) && inLeft == 0) return std::string(out.data(), outp - out.data());
    }
    return win32::WideToUtf8(win32::Utf8ToWide(raw));
}

bool IsStoredExtension(std::string_view name) {
    static constexpr std::string_view kStored[] = {".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};
    for (std::string_view ext : kStored) {
        // The match is an ASCII case-insensitive suffix, so "Photos.ZIP" is stored; ".tgz" needs
        // its own entry because ".gz" does not match "tgz".
        if (name.size() >= ext.size() &&
            win32::EqualsNoCaseAscii(name.substr(name.size() - ext.size()), ext)) {
            return true;
        }
    }
    return false;
}

}  // namespace zuno
