/*
 * Converts setting values to and from the text the settings block stores. Booleans are stored as
 * words, ints and points as decimal, and unsigned values and points as fixed-width uppercase hex.
 * Points are packed into 32 bits by Pack and unpacked by Unpack. Every hex decoder goes through
 * DecodeHex and then narrows the result to its own width.
 */
#include "platform/imeshare/value_codec.h"

#include <climits>
#include <cstdio>

namespace imeshare {

namespace {

// The same characters isspace accepts in the C locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "0x" is skipped only when a hex digit follows, so the text "0x" reads as the digit 0 and stops
// at 'x'. Bits past 64 fall off the top, so only the last 16 digits count.
bool DecodeHex(std::string_view text, uint64_t* value) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        HexDigit(text[i + 2]) >= 0) {
        i += 2;
    }
    uint64_t v = 0;
    size_t digits = 0;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i, ++digits)
        v = (v << 4) | static_cast<uint64_t>(HexDigit(text[i]));
    if (digits == 0) return false;
    *value = v;
    return true;
}

POINT Unpack(uint32_t packed) {
    POINT p;
    // Casting through int16_t sign-extends each half, so 0xFFFF0001 unpacks to x = 1, y = -1.
    p.x = static_cast<int16_t>(packed & 0xFFFF);
    p.y = static_cast<int16_t>(packed >> 16);
    return p;
}

uint32_t Pack(const POINT& p) {
    // y is shifted in modulo 2^32 and x keeps only its low 16 bits, so x = -1, y = 2 packs to
    // 0x0002FFFF.
    return (static_cast<uint32_t>(p.y) << 16) + (static_cast<uint32_t>(p.x) & 0xFFFF);
}

std::string Printf(const char* format, auto value) {
    // 32 bytes hold the longest result, sixteen hex digits or a signed int with its sign.
    char buf[32];
    std::snprintf(buf, sizeof(buf), format, value);
    return buf;
}

}  // namespace

std::string EncodeBool(bool value) { return value ? "true" : "false"; }
std::string EncodeInt(int value) { return Printf("%d", value); }
std::string EncodeUInt32(DWORD value) { return Printf("%08X", static_cast<unsigned>(value)); }
std::string EncodeUInt64(ULONGLONG value) {
    return Printf("%016llX", static_cast<unsigned long long>(value));
}
std::string EncodeByte(BYTE value) { return Printf("%02X", static_cast<unsigned>(value)); }
std::string EncodePointHex(const POINT& value) { return Printf("%08X", static_cast<unsigned>(Pack(value))); }
// The packed value is printed as a signed int, so a negative y gives a negative number: x = 1, y =
// -1 prints -65535.
std::string EncodePoint(const POINT& value) { return Printf("%d", static_cast<int>(Pack(value))); }

bool DecodeBool(std::string_view text, bool* value) {
    if (text == "true") {
        *value = true;
        return true;
    }
    if (text == "false") {
        *value = false;
        return true;
    }
    return false;
}

bool DecodeInt(std::string_view text, int* value) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Clamping at INT_MAX + 1 keeps long inputs bounded while still letting "-2147483648"
        // reach INT_MIN after negation; "99999999999" ends at INT_MAX.
        if (v > static_cast<int64_t>(INT_MAX) + 1) v = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    *value = static_cast<int>(v);
    return true;
}

bool DecodeUInt32(std::string_view text, DWORD* value) {
    uint64_t v;
    if (!DecodeHex(text, &v)) return false;
    *value = static_cast<DWORD>(v);
    return true;
}

bool DecodeUInt64(std::string_view text, ULONGLONG* value) {
    uint64_t v;
    if (!DecodeHex(text, &v)) return false;
    *value = v;
    return true;
}

// Only the low byte is kept, so "1FF" gives 0xFF.
bool DecodeByte(std::string_view text, BYTE* value) {
    uint64_t v;
    if (!DecodeHex(text, &v)) return false;
    *value = static_cast<BYTE>(v & 0xFF);
    return true;
}

bool DecodePointHex(std::string_view text, POINT* value) {
    uint64_t v;
    if (!DecodeHex(text, &v)) return false;
    *value = Unpack(static_cast<uint32_t>(v));
    return true;
}

bool DecodePoint(std::string_view text, POINT* value) {
    int v = 0;
    // DecodeInt cannot fail, so text without digits gives the point (0, 0).
    DecodeInt(text, &v);
    *value = Unpack(static_cast<uint32_t>(v));
    return true;
}

}  // namespace imeshare
