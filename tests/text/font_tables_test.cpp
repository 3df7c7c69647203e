// The raw table readers (character map, family name) and the vertical substitution table, against FreeType
// and HarfBuzz on installed font files and on small hand-made tables.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/text.h"
#include "text/font_data_readers.h"
#include "text/vertical_table.h"

namespace {

constexpr const char* kUkai = "/usr/share/fonts/truetype/arphic/ukai.ttc";
constexpr const char* kNotoSans = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Owns a memory device context with a normal-weight font of the given face and character set
// selected into it; the negative height asks for a 16-unit character height, and the context is
// deleted before the font it holds.
struct Context {
    explicit Context(const wchar_t* face, BYTE charSet = DEFAULT_CHARSET) {
        LOGFONTW log;
        log.lfHeight = -16;
        log.lfWeight = FW_NORMAL;
        log.lfCharSet = charSet;
        std::wcsncpy(log.lfFaceName, face, LF_FACESIZE - 1);
        dc = CreateCompatibleDC(nullptr);
        font = CreateFontIndirectW(&log);
        SelectObject(dc, font);
    }
    ~Context() {
        DeleteDC(dc);
        DeleteObject(font);
    }
    HDC dc;
    HFONT font;
};

// Opens face `index` of a font file in FreeType; `face` stays null when the file cannot be opened,
// which the callers assert on.
struct FreeTypeFace {
    FreeTypeFace(const std::string& file, int index) {
        FT_Init_FreeType(&lib);
        if (FT_New_Face(lib, file.c_str(), index, &face) != 0) face = nullptr;
    }
    ~FreeTypeFace() {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
};

// Big-endian byte building for hand-made tables.
struct Bytes {
    std::vector<uint8_t> v;
    // High byte first: u16(0x1234) appends 0x12 then 0x34; u32 is two u16 calls, high half first.
    Bytes& u16(uint32_t x) {
        v.push_back(static_cast<uint8_t>(x >> 8));
        v.push_back(static_cast<uint8_t>(x));
        return *this;
    }
    Bytes& u32(uint32_t x) { return u16(x >> 16).u16(x & 0xFFFF); }
    Bytes& tag(const char* t) {
        v.insert(v.end(), t, t + 4);
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& b) {
        v.insert(v.end(), b.begin(), b.end());
        return *this;
    }
    size_t size() const { return v.size(); }
};

// Answers reads from the in-memory table: an offset past the end fails with GDI_ERROR, otherwise
// up to `size` bytes are copied and counted, so a cut table gives short reads. It holds `table` by
// reference, so the vector must outlive it.
FontTableSource SourceOf(const std::vector<uint8_t>& table) {
    return [&table](DWORD offset, void* buffer, DWORD size) -> DWORD {
        if (offset > table.size()) return GDI_ERROR;
        const DWORD n = static_cast<DWORD>(std::min<size_t>(size, table.size() - offset));
        std::memcpy(buffer, table.data() + offset, n);
        return n;
    };
}

// Each face must report its expected subtable format; every code point below 0x30000 is then
// looked up by our parser and by FreeType, the first four mismatches are printed, and more than
// 600 must map to a glyph.
TEST(CharacterMap, LookupsEqualFreeTypeForEveryCodePoint) {
    struct Case {
        const wchar_t* face;
        int format;
    };
    for (const Case c : {Case{L"DejaVu Sans", 12}, Case{L"WenQuanYi Micro Hei", 12},
                         Case{L"Liberation Sans", 4}, Case{L"Noto Sans CJK SC", 12}}) {
        Context context(c.face);
        DWORD size = 0;
        ASSERT_EQ(ReadCharacterMap(context.dc, nullptr, 0, &size), c.format) << win32::WideToUtf8(c.face);
        std::vector<uint8_t> subtable(size);
        ASSERT_EQ(ReadCharacterMap(context.dc, subtable.data(), size, &size), c.format);
        std::string file;
        int index = 0;
        ASSERT_TRUE(win32::gdi::GetFontFile(context.font, &file, &index));
        FreeTypeFace ft(file, index);
        ASSERT_NE(ft.face, nullptr);
        int mismatches = 0, found = 0;
        for (uint32_t code = 0; code < 0x30000; ++code) {
            const uint32_t ours = LookupCharacterMap(c.format, subtable.data(), subtable.size(), code);
            const uint32_t theirs = FT_Get_Char_Index(ft.face, code);
            if (ours != theirs && ++mismatches < 5)
                ADD_FAILURE() << std::hex << code << ": " << ours << " vs " << theirs;
            found += ours != 0;
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(found, 600);
    }
}

// A cmap table with the given (platform, encoding) records, all pointing at one subtable of `format`.
std::vector<uint8_t> MakeCmap(const std::vector<std::pair<int, int>>& records,
                              const std::vector<int>& formats) {
    // Version 0 and the record count; records are 8 bytes, so the first subtable starts at 4 + 8 ×
    // records, e.g. 28 for three.
    Bytes b;
    b.u16(0).u16(static_cast<uint32_t>(records.size()));
    const uint32_t first = 4 + 8 * static_cast<uint32_t>(records.size());
    // Subtable 0: format 4 mapping 'A' to 7; subtable 1: format 12 mapping U+20000 to 9.
    Bytes f4;
    // Format 4 header: format, length 32, language, doubled segment count, then search fields 2,
    // 0, 0.
    f4.u16(4).u16(32).u16(0).u16(4).u16(2).u16(0).u16(0);  // 2 segments
    // End codes, a pad, start codes, deltas and zero range offsets: 'A' gives 0x41 + (7 − 0x41) =
    // 7 modulo 65536, and the closing 0xFFFF segment gives 0. The 14 header bytes plus these 18
    // make 32.
    f4.u16(0x41)
        .u16(0xFFFF)
        .u16(0)
        .u16(0x41)
        .u16(0xFFFF)
        .u16(static_cast<uint16_t>(7 - 0x41))
        .u16(1)
        .u16(0)
        .u16(0);
    Bytes f12;
    // Format, reserved, length 28 (16-byte header plus one 12-byte group), language, one group
    // mapping 0x20000 alone from glyph 9.
    f12.u16(12).u16(0).u32(28).u32(0).u32(1).u32(0x20000).u32(0x20000).u32(9);
    // The format 12 subtable follows the 32-byte format 4 one; a record asking for 12 points at
    // it, any other at format 4.
    const uint32_t offsets[2] = {first, first + static_cast<uint32_t>(f4.size())};
    for (size_t i = 0; i < records.size(); ++i) {
        b.u16(records[i].first).u16(records[i].second).u32(offsets[formats[i] == 12 ? 1 : 0]);
    }
    return b.raw(f4.v).raw(f12.v).v;
}

TEST(CharacterMap, UsesTheLastRecordAndNeedsAWindowsUnicodeOne) {
    std::vector<uint8_t> cmap = MakeCmap({{0, 3}, {1, 0}, {3, 1}}, {4, 4, 4});
    DWORD size = 0;
    std::vector<uint8_t> sub(64);
    EXPECT_EQ(ReadCharacterMapFrom(SourceOf(cmap), sub.data(), 64, &size), 4);
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(LookupCharacterMap(4, sub.data(), size, 'A'), 7u);
    EXPECT_EQ(LookupCharacterMap(4, sub.data(), size, 'B'), 0u);

    // With (3, 1) first and (3, 10) last, the last record's format 12 subtable is the one read.
    cmap = MakeCmap({{3, 1}, {3, 10}}, {4, 12});
    EXPECT_EQ(ReadCharacterMapFrom(SourceOf(cmap), sub.data(), 64, &size), 12);
    EXPECT_EQ(LookupCharacterMap(12, sub.data(), size, 0x20000), 9u);

    // With no (3, 1) record the read fails although (3, 10) is present.
    cmap = MakeCmap({{1, 0}, {3, 10}}, {4, 12});
    EXPECT_EQ(ReadCharacterMapFrom(SourceOf(cmap), sub.data(), 64, &size), -1);

    // Short reads fail: a table cut inside the records, and one cut inside the subtable.
    cmap = MakeCmap({{3, 1}}, {4});
    // The header and one record make 12 bytes, so 10 ends inside the record; 30 bytes keep only 18
    // of the subtable's 32.
    std::vector<uint8_t> cut(cmap.begin(), cmap.begin() + 10);
    EXPECT_EQ(ReadCharacterMapFrom(SourceOf(cut), sub.data(), 64, &size), -1);
    cut.assign(cmap.begin(), cmap.begin() + 30);
    EXPECT_EQ(ReadCharacterMapFrom(SourceOf(cut), sub.data(), 64, &size), -1);
    // A buffer too small only reports the size.
    std::vector<uint8_t> small(8, 0xEE);
    // With 8 of the 32 bytes of room the format still comes back and the buffer keeps its fill.
    EXPECT_EQ(ReadCharacterMapFrom(SourceOf(cmap), small.data(), 8, &size), 4);
    EXPECT_EQ(small[0], 0xEE);
}

// A name table holding the given (platform, encoding, language, text bytes) family records.
std::vector<uint8_t> MakeNameTable(
    const std::vector<std::tuple<int, int, int, std::vector<uint8_t>>>& records) {
    // Format 0, count, and storage offset 6 + 12 × count (18 for one record); each record has name
    // ID 1 (family), the text length and its offset within storage, where texts are packed back to
    // back.
    Bytes b;
    b.u16(0).u16(static_cast<uint32_t>(records.size())).u16(6 + 12 * static_cast<uint32_t>(records.size()));
    Bytes strings;
    for (const auto& [platform, encoding, language, text] : records) {
        b.u16(platform).u16(encoding).u16(language).u16(1).u16(static_cast<uint32_t>(text.size()));
        b.u16(static_cast<uint32_t>(strings.size()));
        strings.raw(text);
    }
    return b.raw(strings.v).v;
}

std::vector<uint8_t> Utf16Be(const std::u16string& s) {
    std::vector<uint8_t> out;
    for (char16_t c : s) {
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
    }
    return out;
}

TEST(EnglishFamilyName, PrefersWindowsEnglishThenMacintoshThenUnicode) {
    // A lone Macintosh record comes back with byte 0xE9 read as U+00E9.
    const std::vector<uint8_t> mac = {'M', 'a', 'c', 0xE9};
    auto table = MakeNameTable({{1, 0, 0, mac}});
    EXPECT_EQ(ParseEnglishFamilyName(table.data(), table.size()), std::wstring(L"Mac\u00E9"));
    // Whatever the order, Windows English (0x409) wins over Windows Chinese (0x804), Macintosh and
    // Unicode records.
    table = MakeNameTable({{0, 3, 0, Utf16Be(u"Uni")},
                           {3, 1, 0x804, Utf16Be(u"宋体")},
                           {1, 0, 0, mac},
                           {3, 1, 0x409, Utf16Be(u"SimSun")}});
    EXPECT_EQ(ParseEnglishFamilyName(table.data(), table.size()), L"SimSun");
    // A Windows record in another language loses to the Unicode one.
    table = MakeNameTable({{3, 1, 0x804, Utf16Be(u"宋体")}, {0, 3, 0, Utf16Be(u"Uni")}});
    EXPECT_EQ(ParseEnglishFamilyName(table.data(), table.size()), L"Uni");
    // At most 63 characters; a string running past the table is ignored.
    table = MakeNameTable({{3, 1, 0x409, Utf16Be(std::u16string(80, u'x'))}});
    EXPECT_EQ(ParseEnglishFamilyName(table.data(), table.size()), std::wstring(63, L'x'));
    // Dropping the last byte leaves the only string running past the end, so no name is found.
    table.resize(table.size() - 1);
    EXPECT_EQ(ParseEnglishFamilyName(table.data(), table.size()), L"");
    EXPECT_EQ(ParseEnglishFamilyName(nullptr, 0), L"");

    // Installed faces requested by a localized name.
    Context wqy(L"文泉驿微米黑", GB2312_CHARSET);
    EXPECT_EQ(ReadEnglishFamilyName(wqy.dc), L"WenQuanYi Micro Hei");
    Context ukai(L"楷体", GB2312_CHARSET);
    EXPECT_EQ(ReadEnglishFamilyName(ukai.dc), L"AR PL UKai CN");
}

// The fixture's first line holds the sample text after "# text: "; each later line gives a font
// file, face index and a bracketed '|'-separated glyph per character. Each character's alternate,
// or its own glyph when it has none, must match, with at least five alternates per font and
// exactly two fonts.
TEST(VerticalTable, AlternatesMatchHarfBuzzTopToBottom) {
    std::ifstream in(std::string(ZUNO_FIXTURE_DIR) + "/text/vertical_glyphs_hb.txt");
    std::string line;
    std::getline(in, line);
    const std::wstring text = win32::Utf8ToWide(line.substr(std::string("# text: ").size()));
    int fonts = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string file, glyphs;
        int index = 0;
        fields >> file >> index >> glyphs;
        std::vector<uint32_t> expected;
        std::istringstream list(glyphs.substr(1, glyphs.size() - 2));
        for (std::string g; std::getline(list, g, '|');)
            expected.push_back(static_cast<uint32_t>(std::stoul(g)));
        ASSERT_EQ(expected.size(), text.size());
        FreeTypeFace ft(file, index);
        ASSERT_NE(ft.face, nullptr) << file;
        VerticalTable* table = LoadVerticalTable(ft.face);
        EXPECT_TRUE(table->hasVert);
        EXPECT_FALSE(table->vertical.empty());
        int alternates = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] >= 0xFF61 && text[i] <= 0xFF9F) continue;  // half-width kana stay horizontal
            const uint32_t glyph = FT_Get_Char_Index(ft.face, text[i]);
            const uint32_t vertical = GetVerticalGlyph(table, glyph);
            alternates += vertical != 0;
            EXPECT_EQ(vertical ? vertical : glyph, expected[i]) << file << " U+" << std::hex << int(text[i]);
        }
        EXPECT_GE(alternates, 5) << file;
        FreeVerticalTable(table);
        ++fonts;
    }
    EXPECT_EQ(fonts, 2);
}

// A GSUB table with one "kana" script whose default system uses the listed features; each feature has
// one lookup of single substitutions given as subtable blobs.
struct Feature {
    const char* tag;
    std::vector<std::vector<uint8_t>> subtables;
};

// A 10-byte header (version 1.0 and three offsets) puts the script list at 10, with the feature
// and lookup lists each placed right after the one before.
std::vector<uint8_t> MakeGsub(const std::vector<Feature>& features, const char* script = "kana") {
    const uint32_t n = static_cast<uint32_t>(features.size());
    Bytes scripts;                      // at 10
    scripts.u16(1).tag(script).u16(8);  // script table right after the record
    scripts.u16(4).u16(0);              // default langsys at +4, no other systems
    // Default language system: no lookup order, no required feature (0xFFFF), then feature indices
    // 0 to n − 1.
    scripts.u16(0).u16(0xFFFF).u16(n);
    for (uint32_t i = 0; i < n; ++i) scripts.u16(i);
    Bytes featureList;
    featureList.u16(n);
    // Feature tables are 6 bytes each after the count and n 6-byte records: with two features the
    // second is at 2 + 12 + 6 = 20.
    for (uint32_t i = 0; i < n; ++i) featureList.tag(features[i].tag).u16(2 + 6 * n + 6 * i);
    for (uint32_t i = 0; i < n; ++i) featureList.u16(0).u16(1).u16(i);
    Bytes lookups;
    lookups.u16(n);
    std::vector<Bytes> tables(n);
    // Lookup tables start after the count and n 2-byte offsets.
    uint32_t offset = 2 + 2 * n;
    for (uint32_t i = 0; i < n; ++i) {
        Bytes& t = tables[i];
        const uint32_t count = static_cast<uint32_t>(features[i].subtables.size());
        // Type 1 (single substitution), flag 0, subtable count; subtable offsets count from the
        // lookup's own start, the first at 6 + 2 × count, e.g. 10 for two.
        t.u16(1).u16(0).u16(count);
        uint32_t sub = 6 + 2 * count;
        for (const auto& s : features[i].subtables) {
            t.u16(sub);
            sub += static_cast<uint32_t>(s.size());
        }
        for (const auto& s : features[i].subtables) t.raw(s);
        lookups.u16(offset);
        offset += static_cast<uint32_t>(t.size());
    }
    for (const Bytes& t : tables) lookups.raw(t.v);
    const uint32_t scriptAt = 10, featureAt = scriptAt + static_cast<uint32_t>(scripts.size()),
                   lookupAt = featureAt + static_cast<uint32_t>(featureList.size());
    Bytes gsub;
    gsub.u32(0x00010000).u16(scriptAt).u16(featureAt).u16(lookupAt);
    return gsub.raw(scripts.v).raw(featureList.v).raw(lookups.v).v;
}

// Single substitution, format 1 (delta) with coverage format 1.
std::vector<uint8_t> Delta(int16_t delta, std::vector<uint16_t> glyphs) {
    // Format 1 with coverage at 6, right after the 6-byte header, then coverage format 1 listing
    // the glyphs; a covered glyph g becomes g + delta.
    Bytes b;
    b.u16(1).u16(6).u16(static_cast<uint16_t>(delta)).u16(1).u16(static_cast<uint32_t>(glyphs.size()));
    for (uint16_t g : glyphs) b.u16(g);
    return b.v;
}

// Single substitution, format 2 (substitutes) with coverage format 2 (one range).
std::vector<uint8_t> Substitutes(uint16_t first, std::vector<uint16_t> substitutes) {
    Bytes b;
    const uint32_t n = static_cast<uint32_t>(substitutes.size());
    // Format 2, coverage after the 6-byte header and n substitutes, count n; the coverage is the
    // one range first to first + n − 1 from index 0, so Substitutes(50, {500, 501}) maps 51 to
    // 501.
    b.u16(2).u16(6 + 2 * n).u16(n);
    for (uint16_t s : substitutes) b.u16(s);
    b.u16(2).u16(1).u16(first).u16(first + n - 1).u16(0);
    return b.v;
}

TEST(VerticalTable, FeaturesSubtablesAndFormats) {
    VerticalTable table;
    // Only "vert": used. The glyph 50 is covered by the second subtable only.
    auto gsub = MakeGsub({{"vert", {Delta(10, {5, 6}), Substitutes(50, {500, 501})}}});
    ParseVerticalTable(gsub.data(), gsub.size(), "test", &table);
    EXPECT_TRUE(table.hasVert);
    // 5 + 10 = 15 from the delta subtable; 7 is covered by neither subtable, giving 0.
    EXPECT_EQ(GetVerticalGlyph(&table, 5), 15u);
    EXPECT_EQ(GetVerticalGlyph(&table, 51), 501u);
    EXPECT_EQ(GetVerticalGlyph(&table, 7), 0u);

    // "vrt2" takes the place of "vert"; a delta wraps at 65536 as Noto's do.
    VerticalTable both;
    gsub = MakeGsub({{"vert", {Delta(1, {5})}},
                     {"vrt2", {Delta(-2, {5}), Delta(static_cast<int16_t>(-65000 + 65536), {1000})}}});
    ParseVerticalTable(gsub.data(), gsub.size(), "test", &both);
    EXPECT_TRUE(both.hasVrt2);
    // With vrt2 present its lookup is used: 5 − 2 = 3, and 1000 + 536 = 1536.
    EXPECT_EQ(GetVerticalGlyph(&both, 5), 3u);
    EXPECT_EQ(GetVerticalGlyph(&both, 1000), (1000u + 536u) & 0xFFFF);

    // An unknown subtable format is skipped, the next subtable still serves.
    std::vector<uint8_t> unknown = Delta(1, {5});
    // Byte 1 is the low byte of the subtable format, making it 9; glyph 5 then comes from the next
    // subtable, 5 + 3 = 8.
    unknown[1] = 9;
    VerticalTable skipped;
    gsub = MakeGsub({{"vert", {unknown, Delta(3, {5})}}});
    ParseVerticalTable(gsub.data(), gsub.size(), "test", &skipped);
    EXPECT_EQ(GetVerticalGlyph(&skipped, 5), 8u);

    // A script other than kana/hani gives no vertical feature; a truncated table gives nothing and no crash.
    VerticalTable latin;
    gsub = MakeGsub({{"vert", {Delta(1, {5})}}}, "latn");
    ParseVerticalTable(gsub.data(), gsub.size(), "test", &latin);
    EXPECT_FALSE(latin.hasVert);
    EXPECT_EQ(GetVerticalGlyph(&latin, 5), 0u);
    gsub = MakeGsub({{"vert", {Delta(1, {5})}}});
    // Every prefix of a valid table must give either the full answer 5 + 1 = 6 or no alternate.
    for (size_t cut = 0; cut < gsub.size(); ++cut) {
        VerticalTable partial;
        ParseVerticalTable(gsub.data(), cut, "test", &partial);
        EXPECT_EQ(GetVerticalGlyph(&partial, 5) == 6u || GetVerticalGlyph(&partial, 5) == 0u, true);
    }
    EXPECT_EQ(GetVerticalGlyph(nullptr, 5), 0u);
}

}  // namespace
