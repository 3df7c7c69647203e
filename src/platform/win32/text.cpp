/*
 * Converts text between UTF-8, UTF-16 and the program's wide strings, which hold one code point
 * per wchar_t, and provides ASCII-only case helpers. Each conversion always succeeds. Malformed
 * input or a value that is not a Unicode scalar becomes U+FFFD. Utf8ToWide, WideToUtf8 and
 * WideToUtf16 run that check through IsValidScalar. Utf16ToWide only joins well-formed surrogate
 * pairs, so no surrogate or value above 0x10FFFF reaches any output. The case helpers change A–Z
 * and a–z only and copy every other character unchanged.
 */
#include "platform/win32/text.h"

namespace win32 {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// A scalar is any code point up to 0x10FFFF except the surrogate block 0xD800–0xDFFF; both bounds
// are inclusive.
bool IsValidScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }
}  // namespace

std::wstring Utf8ToWide(std::string_view s) {
    std::wstring out;
    // Reserving one wide character per byte is enough, because a sequence never yields more
    // characters than it has bytes.
    out.reserve(s.size());
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(static_cast<wchar_t>(c));
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // The lead byte sets the length, its payload bits and the smallest value that length may
        // encode. For example, 0xC3 gives len 2, cp 0x03 and min 0x80. With a following 0xA9, cp
        // becomes (0x03 << 6) | 0x29 = 0xE9.
        if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07, min = 0x10000;
        } else {
            // A stray continuation byte (0x80–0xBF) or a byte 0xF8–0xFF cannot start a sequence,
            // so it becomes one U+FFFD and only that byte is consumed.
            out.push_back(static_cast<wchar_t>(kReplacement));
            ++i;
            continue;
        }
        int k = 1;
        // The loop stops at the end of input or at the first byte that is not a continuation,
        // leaving k as the number of bytes actually used.
        for (; k < len && i + k < n; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) break;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Three cases are rejected: a truncated sequence, an overlong form such as C0 AF (cp 0x2F
        // is below min 0x80), and a decoded surrogate or value above 0x10FFFF. Because i advances
        // by k only, a byte that broke the sequence is read again as the next lead byte.
        if (k != len || cp < min || !IsValidScalar(cp)) {
            out.push_back(static_cast<wchar_t>(kReplacement));
            i += k;  // skip the lead byte and the continuation bytes seen
            continue;
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += len;
    }
    return out;
}

std::string WideToUtf8(std::wstring_view w) {
    std::string out;
    out.reserve(w.size());
    for (wchar_t wc : w) {
        char32_t c = static_cast<char32_t>(wc);
        // A wchar_t holding a surrogate, or a value that is out of range after the cast, is
        // encoded as U+FFFD.
        if (!IsValidScalar(c)) c = kReplacement;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // For example, U+20AC gives the bytes E2 82 AC: 0xE0|0x2, then 0x80|0x02, then
            // 0x80|0x2C.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string WideToUtf16(std::wstring_view w) {
    std::u16string out;
    out.reserve(w.size());
    for (wchar_t wc : w) {
        char32_t c = static_cast<char32_t>(wc);
        if (!IsValidScalar(c)) c = kReplacement;
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // For example, U+1F600 minus 0x10000 is 0xF600. The high unit is 0xD800 + 0x3D =
            // 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
    }
    return out;
}

std::wstring Utf16ToWide(std::u16string_view u) {
    std::wstring out;
    out.reserve(u.size());
    for (size_t i = 0; i < u.size(); ++i) {
        const char16_t c = u[i];
        // Only a high surrogate followed directly by a low surrogate is joined. When the following
        // unit is not a low surrogate, it is not consumed and is converted on its own in the next
        // pass.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00)));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(kReplacement));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

// The +32 offset maps A–Z onto a–z; every other code, including non-ASCII capitals, is returned
// unchanged.
wchar_t AsciiToLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }
char AsciiToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EqualsNoCaseAscii(std::wstring_view a, std::wstring_view b) {
    // Strings of different lengths never match. Since only ASCII letters fold, every character
    // pairs one to one.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiToLower(a[i]) != AsciiToLower(b[i])) return false;
    }
    return true;
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiToLower(a[i]) != AsciiToLower(b[i])) return false;
    }
    return true;
}

std::wstring ToUpperAscii(std::wstring_view s) {
    std::wstring out(s);
    for (auto& c : out) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
    }
    return out;
}

}  // namespace win32
