// Character map and family name readers over raw table bytes.
#include "text/font_data_readers.h"

#include <vector>

#include "platform/win32/text.h"
#include "text/font_table_reader.h"

namespace {

constexpr DWORD kCmapTag = MakeTableTag('c', 'm', 'a', 'p');
constexpr DWORD kNameTag = MakeTableTag('n', 'a', 'm', 'e');
// A character map subtable larger than this is not a real one (the largest real ones are a few hundred
// kilobytes); refusing it keeps a hostile length from asking the caller for gigabytes.
constexpr uint32_t kMaxSubtableSize = 64u << 20;

// Succeeds only when the source returns exactly `size` bytes, so a GDI_ERROR result and a short
// read both count as failure.
bool ReadExactly(const FontTableSource& source, DWORD offset, void* buffer, DWORD size) {
    return source(offset, buffer, size) == size;
}

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

// Works as a two-call pattern: with a null or too small buffer it still returns the format and
// stores the length, so a caller can size a buffer and call again; the copy happens only when
// bufferSize covers the whole subtable.
int ReadCharacterMapFrom(const FontTableSource& cmap, void* buffer, DWORD bufferSize, DWORD* subtableSize) {
    // Reset first so that every early failure leaves 0 in the caller's size.
    if (subtableSize) *subtableSize = 0;
    uint8_t header[4];
    if (!ReadExactly(cmap, 0, header, 4)) return -1;
    // The header is a 16-bit version followed by the 16-bit count of 8-byte encoding records,
    // which start at offset 4.
    const uint16_t count = Be16(header + 2);
    bool windowsUnicode = false;
    uint32_t lastOffset = 0;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t record[8];
        if (!ReadExactly(cmap, 4 + 8u * i, record, 8)) return -1;
        const uint16_t platform = Be16(record), encoding = Be16(record + 2);
        // Only decides whether the font has a Windows Unicode record at all; the subtable that is
        // read is picked by position, from the last record.
        if (platform == 3 && (encoding == 0 || encoding == 1)) windowsUnicode = true;
        lastOffset = Be32(record + 4);
    }
    if (!windowsUnicode) return -1;
    // The last record's subtable: the Windows Unicode one in the usual order, the full-repertoire
    // format 12 one when the list ends with it.
    uint8_t head[8];
    // Format 4 keeps a 16-bit length at byte 2, while format 12 has two reserved bytes there and a
    // 32-bit length at byte 4, so the second read differs by format.
    if (!ReadExactly(cmap, lastOffset, head, 2)) return -1;
    const uint16_t format = Be16(head);
    uint32_t length = 0;
    if (format == 4) {
        if (!ReadExactly(cmap, lastOffset + 2, head + 2, 2)) return -1;
        length = Be16(head + 2);
    } else if (format == 12) {
        if (!ReadExactly(cmap, lastOffset + 2, head + 2, 6)) return -1;
        length = Be32(head + 4);
    } else {
        return -1;
    }
    // Below 8 bytes there is no room for either header.
    if (length < 8 || length > kMaxSubtableSize) return -1;
    if (subtableSize) *subtableSize = length;
    if (buffer && bufferSize >= length && !ReadExactly(cmap, lastOffset, buffer, length)) return -1;
    return format;
}

int ReadCharacterMap(HDC hdc, void* buffer, DWORD bufferSize, DWORD* subtableSize) {
    return ReadCharacterMapFrom(
        [hdc](DWORD offset, void* out, DWORD size) { return GetFontData(hdc, kCmapTag, offset, out, size); },
        buffer, bufferSize, subtableSize);
}

// Reads only the copied subtable bytes, each through FontTableReader or inside a range checked
// with Has, so a truncated subtable yields 0 instead of a read past `size`.
uint32_t LookupCharacterMap(int format, const uint8_t* subtable, size_t size, uint32_t code) {
    const FontTableReader r(subtable, size);
    if (format == 4) {
        if (code > 0xFFFF) return 0;
        uint16_t segX2 = 0;
        if (!r.U16(6, &segX2)) return 0;
        const size_t segments = segX2 / 2;
        // Format 4 layout: end codes at 14, a 2-byte pad, then start codes, deltas and range
        // offsets, each an array of `segments` 16-bit values; with 2 segments, starts are at 20,
        // deltas at 24 and ranges at 28.
        const size_t ends = 14, starts = 16 + 2 * segments, deltas = starts + 2 * segments,
                     ranges = deltas + 2 * segments;
        // Segments are sorted by end code: find the first that ends at or after the code.
        size_t lo = 0, hi = segments;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            uint16_t end = 0;
            if (!r.U16(ends + 2 * mid, &end)) return 0;
            if (end < code) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        if (lo >= segments) return 0;
        uint16_t start = 0, delta = 0, rangeOffset = 0;
        if (!r.U16(starts + 2 * lo, &start) || !r.U16(deltas + 2 * lo, &delta) ||
            !r.U16(ranges + 2 * lo, &rangeOffset) || code < start)
            return 0;
        // Deltas add modulo 65536: code 0x41 with delta 0xFFE3 gives (0x41 + 0xFFE3) & 0xFFFF =
        // 36.
        if (rangeOffset == 0) return (code + delta) & 0xFFFF;
        uint16_t glyph = 0;
        // A range offset counts from its own slot: for segment 1 with rangeOffset 6 and code -
        // start = 3 (ranges at 28), the glyph is read at 28 + 2 + 6 + 6 = 42; a 0 there means
        // missing, before any delta.
        if (!r.U16(ranges + 2 * lo + rangeOffset + 2 * (code - start), &glyph) || glyph == 0) return 0;
        return (glyph + delta) & 0xFFFF;
    }
    if (format == 12) {
        uint32_t groups = 0;
        // Groups are 12 bytes (start code, end code, start glyph) from byte 16; checking all of
        // them up front lets the search below read them through raw pointers.
        if (!r.U32(12, &groups) || !r.Has(16, static_cast<size_t>(groups) * 12)) return 0;
        size_t lo = 0, hi = groups;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            const uint8_t* g = subtable + 16 + 12 * mid;
            if (Be32(g + 4) < code) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        if (lo >= groups) return 0;
        const uint8_t* g = subtable + 16 + 12 * lo;
        if (code < Be32(g)) return 0;
        // Codes inside a group map consecutively: a group starting at 0x4E00 with start glyph 100
        // gives glyph 105 for 0x4E05.
        return Be32(g + 8) + (code - Be32(g));
    }
    return 0;
}

// The header holds the record count at 2 and the string storage offset at 4; each 12-byte record
// starts at 6 + 12 * i and points into that storage.
std::wstring ParseEnglishFamilyName(const uint8_t* table, size_t size) {
    const FontTableReader r(table, size);
    uint16_t count = 0, stringOffset = 0;
    if (!r.U16(2, &count) || !r.U16(4, &stringOffset)) return {};
    // Preference: Windows English, Macintosh Roman English, Unicode.
    int bestRank = 4;
    size_t bestAt = 0, bestLength = 0;
    uint16_t bestPlatform = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const size_t rec = 6 + 12u * i;
        uint16_t platform, encoding, language, nameId, length, offset;
        if (!r.U16(rec, &platform) || !r.U16(rec + 2, &encoding) || !r.U16(rec + 4, &language) ||
            !r.U16(rec + 6, &nameId) || !r.U16(rec + 8, &length) || !r.U16(rec + 10, &offset))
            break;
        if (nameId != 1) continue;
        const size_t at = size_t{stringOffset} + offset;
        if (!r.Has(at, length)) continue;
        int rank = 4;
        // Only the low 10 bits of a Windows language ID are compared, so every English variant
        // ranks first.
        if (platform == 3 && (encoding == 0 || encoding == 1) && (language & 0x3FF) == 9) {
            rank = 1;
        } else if (platform == 1 && encoding == 0 && language == 0) {
            rank = 2;
        } else if (platform == 0 && encoding < 4) {
            rank = 3;
        }
        // Strict less-than: among records of equal rank, the first in table order wins.
        if (rank < bestRank) {
            bestRank = rank;
            bestAt = at;
            bestLength = length;
            bestPlatform = platform;
        }
    }
    if (bestRank == 4) return {};
    std::wstring name;
    constexpr size_t kMaxCharacters = 63;
    // Macintosh Roman bytes are widened one byte per character, capped at 63 characters.
    if (bestPlatform == 1) {
        for (size_t i = 0; i < bestLength && name.size() < kMaxCharacters; ++i)
            name.push_back(table[bestAt + i]);
        return name;
    }
    std::u16string units;
    // Other platforms hold big-endian UTF-16 here; an odd trailing byte is dropped.
    for (size_t i = 0; i + 1 < bestLength && units.size() < kMaxCharacters; i += 2)
        units.push_back(static_cast<char16_t>(Be16(table + bestAt + i)));
    // A pair cut at the 63rd unit would leave half a character.
    if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
    return win32::Utf16ToWide(units);
}

std::wstring ReadEnglishFamilyName(HDC hdc) {
    // A size query with a null buffer comes first; zero or GDI_ERROR means the selected font has
    // no name table.
    const DWORD size = GetFontData(hdc, kNameTag, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0) return {};
    std::vector<uint8_t> table(size);
    if (GetFontData(hdc, kNameTag, 0, table.data(), size) != size) return {};
    return ParseEnglishFamilyName(table.data(), table.size());
}
