/*
 * Converts property text to and from booleans, integers, rectangles, points, sizes and colours.
 * Parsing scans comma-separated integers with a saturating scanner, and each compound parser
 * starts from a fallback so that fields missing from the text keep the fallback's values.
 * Formatting writes the same comma-separated shape through swprintf into a small stack buffer, and
 * a formatted colour parses back to the same value.
 */
#include "uifw/property_map.h"

#include <cstdio>
#include <limits>

namespace uifw {

namespace {

// Matches the C locale's white space: space, tab, newline, vertical tab, form feed and carriage
// return.
bool IsSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// One "%d" conversion at `pos`: white space, optional sign, at least one digit. Values beyond the int32
// range saturate, so hostile numbers never overflow.
bool ScanOneInt(std::wstring_view s, size_t& pos, int32_t* out) {
    size_t i = pos;
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) negative = s[i++] == L'-';
    if (i >= s.size() || !IsDigit(s[i])) return false;
    int64_t v = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        // Digits stop accumulating once v reaches 2^31, so v stays below about ten times that and
        // the int64 cannot overflow, however long the run of digits.
        if (v < kLimit) v = v * 10 + (s[i] - L'0');
    }
    if (negative) v = -v;
    // Because v may be exactly 2^31 before the sign, -2147483648 lands on the minimum while
    // 2147483648 and 99999999999 clamp to the maximum.
    if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) v = std::numeric_limits<int32_t>::min();
    *out = static_cast<int32_t>(v);
    pos = i;
    return true;
}

std::wstring Format(const wchar_t* fmt, auto... args) {
    wchar_t buf[96];
    // swprintf returns a negative count when the output would not fit in 96 characters, and the
    // result is then empty.
    const int n = std::swprintf(buf, sizeof(buf) / sizeof(buf[0]), fmt, args...);
    return n < 0 ? std::wstring() : std::wstring(buf, static_cast<size_t>(n));
}

}  // namespace

const std::wstring* FindPropertyText(const PropertyMap& map, const char* name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second.text;
}

// Only the exact lowercase true counts; True, 1 or surrounding spaces give false.
bool ParseBool(std::wstring_view text) { return text == L"true"; }

// Text without a leading number gives 0; anything after the number is ignored, so 12px gives 12.
int32_t ParseInt(std::wstring_view text) {
    int32_t v = 0;
    size_t pos = 0;
    return ScanOneInt(text, pos, &v) ? v : 0;
}

// A comma must follow the previous digits directly, while white space is allowed before each
// number. Slots past the returned count keep their values: 1,2, 3 fills three, 1 ,2 only one.
int ScanInts(std::wstring_view text, int32_t* out, int count) {
    size_t pos = 0;
    int n = 0;
    while (n < count) {
        if (n > 0) {
            if (pos >= text.size() || text[pos] != L',') break;
            ++pos;
        }
        if (!ScanOneInt(text, pos, &out[n])) break;
        ++n;
    }
    return n;
}

RECT ParseRect(std::wstring_view text, const RECT& fallback) {
    int32_t v[4] = {fallback.left, fallback.top, fallback.right, fallback.bottom};
    // Text such as 5,6 replaces only left and top; right and bottom keep the fallback's values.
    ScanInts(text, v, 4);
    return RECT{v[0], v[1], v[2], v[3]};
}

POINT ParsePoint(std::wstring_view text, const POINT& fallback) {
    int32_t v[2] = {fallback.x, fallback.y};
    ScanInts(text, v, 2);
    return POINT{v[0], v[1]};
}

SIZE ParseSize(std::wstring_view text, const SIZE& fallback) {
    int32_t v[2] = {fallback.cx, fallback.cy};
    ScanInts(text, v, 2);
    return SIZE{v[0], v[1]};
}

uint32_t ParseColor(std::wstring_view text) {
    int32_t v[4] = {0, 0, 0, 0};
    ScanInts(text, v, 4);
    uint32_t c = 0;
    // Each value keeps its low byte, the first in the lowest: 255,128,0,255 gives 0xFF0080FF, and
    // missing values count as 0.
    for (int i = 0; i < 4; ++i) c |= (static_cast<uint32_t>(v[i]) & 0xFFu) << (8 * i);
    return c;
}

std::wstring FormatBool(bool v) { return v ? L"true" : L"false"; }
std::wstring FormatInt(int32_t v) { return Format(L"%d", v); }
std::wstring FormatUInt(uint32_t v) { return Format(L"%u", v); }
std::wstring FormatRect(const RECT& r) { return Format(L"%d,%d,%d,%d", r.left, r.top, r.right, r.bottom); }
std::wstring FormatPoint(const POINT& p) { return Format(L"%d,%d", p.x, p.y); }
std::wstring FormatSize(const SIZE& s) { return Format(L"%d,%d", s.cx, s.cy); }
std::wstring FormatColor(uint32_t c) {
    // Bytes are written lowest first, so 0xFF0080FF gives 255,128,0,255.
    return Format(L"%d,%d,%d,%d", static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 24) & 0xFF));
}

}  // namespace uifw
