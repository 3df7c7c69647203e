/*
 * Checks the font side of the GDI layer against real font files and against FreeType. Face names
 * resolve to files, text metrics come from the OpenType tables, and widths equal FreeType's
 * rounded hinted advances. The tests also cover raw table reads and their in-place views,
 * antialiased text drawing and enumeration by character set. FontContext owns a memory context
 * with one font and one top-down 32-bit section selected, and releases them in reverse order.
 * FreeTypeWidth is the independent reference that the measurements are compared with.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/font_data_view.h"
#include "platform/win32/gdi.h"
#include "platform/win32/text.h"
#include "support/temp_dir.h"

namespace {

// Fixed system paths: the tests expect these packages to be installed at these locations.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
constexpr const char* kWqy = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Sets only the height, weight, character set and face name that the tests vary.
LOGFONTW Font(const wchar_t* face, LONG height, BYTE charSet = DEFAULT_CHARSET, LONG weight = FW_NORMAL) {
    LOGFONTW log;
    log.lfHeight = height;
    log.lfWeight = weight;
    log.lfCharSet = charSet;
    std::wcsncpy(log.lfFaceName, face, LF_FACESIZE - 1);
    return log;
}

// A memory context with a font and a 32-bit section selected; releases everything at the end.
struct FontContext {
    // The font is selected before the bitmap, and the destructor deselects both before deleting
    // them, because an object still selected in a context cannot be deleted. The negative section
    // height makes the rows top-down, so Pixel can index y * width + x from the top.
    explicit FontContext(const LOGFONTW& log, int width = 8, int height = 8) {
        dc = CreateCompatibleDC(nullptr);
        font = CreateFontIndirectW(&log);
        previous = SelectObject(dc, font);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        oldBitmap = SelectObject(dc, bitmap);
    }
    ~FontContext() {
        SelectObject(dc, oldBitmap);
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteObject(font);
        DeleteDC(dc);
    }
    // The width is passed in because the struct does not store it. It must equal the width given
    // to the constructor.
    uint32_t Pixel(int x, int y, int width) const { return bits[y * width + x]; }
    HDC dc = nullptr;
    HFONT font = nullptr;
    HGDIOBJ previous = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    uint32_t* bits = nullptr;
};

// Hinted advances as FreeType reports them for a file at a pixel size, summed.
long FreeTypeWidth(const char* file, int index, int pixels, const std::u32string& text) {
    // EXPECT rather than ASSERT is used here because gtest's ASSERT macros need a function that
    // returns void.
    FT_Library lib;
    FT_Face face;
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    EXPECT_EQ(FT_New_Face(lib, file, index, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, pixels);
    long width = 0;
    for (char32_t c : text) {
        FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
        // advance.x is in 26.6 fixed point, so adding 32 and shifting by 6 rounds to the nearest
        // pixel. For example, 608 (9.5 px) becomes (608 + 32) >> 6 = 10.
        width += (face->glyph->advance.x + 32) >> 6;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return width;
}

// The characters' widths summed, each checked to equal its A + B + C widths.
long CheckedCharWidths(HDC dc, const std::wstring& text) {
    // The sum is built from GetCharWidth32W, and each character's A + B + C is checked against it
    // along the way. A mismatch therefore reports the character code and the test carries on.
    long sum = 0;
    for (wchar_t ch : text) {
        ABC abc;
        INT w = 0;
        EXPECT_TRUE(GetCharABCWidthsW(dc, ch, ch, &abc));
        EXPECT_TRUE(GetCharWidth32W(dc, ch, ch, &w));
        EXPECT_EQ(abc.abcA + static_cast<int>(abc.abcB) + abc.abcC, w) << static_cast<int>(ch);
        sum += w;
    }
    return sum;
}

// The index stays -1 unless GetFontFile writes one. The font is deleted before returning, so only
// the resolved path and index leave this helper.
std::string FileOf(const LOGFONTW& log, int* index = nullptr) {
    HFONT font = CreateFontIndirectW(&log);
    std::string path;
    int i = -1;
    win32::gdi::GetFontFile(font, &path, &i);
    if (index) *index = i;
    DeleteObject(font);
    return path;
}

TEST(GdiFont, WindowsFamilyNamesResolveThroughTheProgramsAliases) {
    struct Case {
        const wchar_t* face;
        BYTE charSet;
        LONG weight;
        const char* file;
    };
    const Case cases[] = {
        {L"Arial", ANSI_CHARSET, FW_NORMAL, kLiberation},
        {L"Arial", ANSI_CHARSET, FW_BOLD, "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"},
        {L"Tahoma", DEFAULT_CHARSET, FW_NORMAL, kDejaVu},
        {L"微软雅黑", GB2312_CHARSET, FW_NORMAL, "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"},
        {L"Microsoft YaHei", GB2312_CHARSET, FW_NORMAL,
         "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"},
        {L"宋体", GB2312_CHARSET, FW_NORMAL, "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"},
        {L"楷体", GB2312_CHARSET, FW_NORMAL, "/usr/share/fonts/truetype/arphic/ukai.ttc"},
        {L"@楷体", GB2312_CHARSET, FW_NORMAL, "/usr/share/fonts/truetype/arphic/ukai.ttc"},
        // Installed under a localized name only as far as the request is concerned.
        {L"文泉驿微米黑", GB2312_CHARSET, FW_NORMAL, kWqy},
        {L"DejaVu Sans", ANSI_CHARSET, FW_NORMAL, kDejaVu},
    };
    for (const Case& c : cases) {
        // The face is streamed as UTF-8 so that a failure names the Chinese faces readably.
        EXPECT_EQ(FileOf(Font(c.face, -16, c.charSet, c.weight)), c.file) << win32::WideToUtf8(c.face);
    }
    // The simplified-Chinese member of the Noto collection, not the Japanese or Korean one.
    int index = -1;
    // The collection index returned here opens that member with FreeType, so its family name shows
    // which regional variant was picked.
    FileOf(Font(L"微软雅黑", -16, GB2312_CHARSET), &index);
    FT_Library lib;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", index, &face), 0);
    EXPECT_STREQ(face->family_name, "Noto Sans CJK SC");
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

TEST(GdiFont, AFaceThatResolvesToNothingBehavesAsUninstalled) {
    FontContext c(Font(L"No Such Face 1234", -16));
    wchar_t name[LF_FACESIZE];
    // A face that resolves to nothing yields no face name, no metrics, no extent, no data and no
    // drawing. Only its LOGFONTW is kept.
    EXPECT_EQ(GetTextFaceW(c.dc, LF_FACESIZE, name), 0);
    TEXTMETRICW tm;
    EXPECT_FALSE(GetTextMetricsW(c.dc, &tm));
    SIZE size;
    EXPECT_FALSE(GetTextExtentPoint32W(c.dc, L"abc", 3, &size));
    EXPECT_EQ(GetFontData(c.dc, 0, 0, nullptr, 0), GDI_ERROR);
    EXPECT_FALSE(TextOutW(c.dc, 0, 0, L"abc", 3));
    // The record itself is kept as given.
    LOGFONTW back;
    ASSERT_EQ(GetObjectW(c.font, sizeof(back), &back), static_cast<int>(sizeof(LOGFONTW)));
    EXPECT_STREQ(back.lfFaceName, L"No Such Face 1234");
}

TEST(GdiFont, FaceNameAndMetricsOfPinnedFiles) {
    FontContext c(Font(L"DejaVu Sans", -16));
    wchar_t name[LF_FACESIZE];
    // 11 characters are copied, not counting the terminator.
    EXPECT_EQ(GetTextFaceW(c.dc, LF_FACESIZE, name), 11);
    EXPECT_STREQ(name, L"DejaVu Sans");
    // With no buffer it returns the size needed, including the terminator: 11 + 1 = 12.
    EXPECT_EQ(GetTextFaceW(c.dc, 0, nullptr), 12);
    // A 4-character buffer holds 3 characters plus the terminator.
    EXPECT_EQ(GetTextFaceW(c.dc, 4, name), 3);
    EXPECT_STREQ(name, L"Dej");

    // DejaVu Sans: 2048 units per em, Windows ascent 1901 and descent 483 → 14.85 and 3.77 pixels at 16.
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
    // 1901 * 16 / 2048 = 14.85 rounds up to 15, and 483 * 16 / 2048 = 3.77 rounds up to 4. The
    // height is 15 + 4 = 19, and the internal leading is 19 minus the 16-pixel em, which is 3.
    EXPECT_EQ(tm.tmAscent, 15);
    EXPECT_EQ(tm.tmDescent, 4);
    EXPECT_EQ(tm.tmHeight, 19);
    EXPECT_EQ(tm.tmInternalLeading, 3);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    EXPECT_GT(tm.tmMaxCharWidth, tm.tmAveCharWidth);

    OUTLINETEXTMETRICW otm;
    // A null buffer returns the size the structure needs.
    EXPECT_EQ(GetOutlineTextMetricsW(c.dc, 0, nullptr), sizeof(OUTLINETEXTMETRICW));
    ASSERT_EQ(GetOutlineTextMetricsW(c.dc, sizeof(otm), &otm), sizeof(OUTLINETEXTMETRICW));
    EXPECT_EQ(otm.otmEMSquare, 2048u);
    EXPECT_EQ(otm.otmTextMetrics.tmHeight, 19);

    // A positive height asks for the cell height instead of the em.
    FontContext cell(Font(L"DejaVu Sans", 19));
    ASSERT_TRUE(GetTextMetricsW(cell.dc, &tm));
    // Asking for a 19-pixel cell gives the same 19-pixel height that a 16-pixel em gives above.
    EXPECT_EQ(tm.tmHeight, 19);
}

TEST(GdiFont, WidthsAgreeWithFreeTypeAndWithEachOther) {
    const std::wstring text = L"Hello, World 1.23";
    // The text is ASCII only, so widening each wchar_t to char32_t is exact.
    std::u32string wide(text.begin(), text.end());
    FontContext c(Font(L"Arial", -16));
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, text.c_str(), static_cast<int>(text.size()), &size));
    // Arial resolves to Liberation Sans, so the extent must equal FreeType's rounded advances for
    // that file at 16 pixels.
    EXPECT_EQ(size.cx, FreeTypeWidth(kLiberation, 0, 16, wide));
    TEXTMETRICW tm;
    GetTextMetricsW(c.dc, &tm);
    EXPECT_EQ(size.cy, tm.tmHeight);

    EXPECT_EQ(CheckedCharWidths(c.dc, text), size.cx);

    // Extra spacing is added after every character.
    EXPECT_EQ(GetTextCharacterExtra(c.dc), 0);
    // The return value is the previous extra spacing, 0.
    EXPECT_EQ(SetTextCharacterExtra(c.dc, 2), 0);
    SIZE spaced;
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, text.c_str(), static_cast<int>(text.size()), &spaced));
    // 17 characters, 2 pixels each, add 34.
    EXPECT_EQ(spaced.cx, size.cx + 2 * static_cast<LONG>(text.size()));

    // Chinese text in a CJK face.
    FontContext cjk(Font(L"文泉驿微米黑", -16, GB2312_CHARSET));
    ASSERT_TRUE(GetTextExtentPoint32W(cjk.dc, L"拼音", 2, &size));
    EXPECT_EQ(size.cx, FreeTypeWidth(kWqy, 0, 16, U"拼音"));
}

// Measured advances are kept per face, size and synthetic bold: measuring again, in another size or in
// bold of the same face, gives what a first measure would.
TEST(GdiFont, RepeatedMeasuresKeepSizesAndSyntheticBoldApart) {
    // 11 characters: five Chinese, one space and five Latin. Bold therefore adds 11 pixels.
    const std::wstring text = L"拼音输入法 Brimo";
    const std::u32string wide = U"拼音输入法 Brimo";
    for (int round = 0; round < 2; ++round) {
        // Measuring 16, then 20, then 16 again, twice over, shows whether a stored measure from
        // another size, or from the bold pass, leaks into a later one.
        for (LONG pixels : {16, 20, 16}) {
            FontContext regular(Font(L"文泉驿微米黑", -pixels, GB2312_CHARSET));
            SIZE size;
            ASSERT_TRUE(
                GetTextExtentPoint32W(regular.dc, text.c_str(), static_cast<int>(text.size()), &size));
            EXPECT_EQ(size.cx, FreeTypeWidth(kWqy, 0, static_cast<int>(pixels), wide)) << pixels;

            // The face has no bold: a bold font embolden every glyph and advances one pixel more each.
            FontContext bold(Font(L"文泉驿微米黑", -pixels, GB2312_CHARSET, FW_BOLD));
            SIZE boldSize;
            ASSERT_TRUE(
                GetTextExtentPoint32W(bold.dc, text.c_str(), static_cast<int>(text.size()), &boldSize));
            EXPECT_EQ(boldSize.cx, size.cx + static_cast<LONG>(text.size())) << pixels;
            EXPECT_EQ(CheckedCharWidths(bold.dc, text), boldSize.cx) << pixels;
        }
    }
}

TEST(GdiFont, FontDataGivesTablesFilesAndCollections) {
    FontContext c(Font(L"DejaVu Sans", -16));
    const std::string file = testsupport::ReadFileBytes(kDejaVu);
    // Table 0 reads the whole file. 'ttcf' is refused for a font that is not in a collection.
    EXPECT_EQ(GetFontData(c.dc, 0, 0, nullptr, 0), file.size());
    EXPECT_EQ(GetFontData(c.dc, kTtcfTag, 0, nullptr, 0), GDI_ERROR);
    // 'head': the magic number 0x5F0F3CF5 at offset 12, units per em 2048 at offset 18.
    const DWORD head = MakeTableTag('h', 'e', 'a', 'd');
    // The DejaVu 'head' table is 54 bytes long.
    ASSERT_EQ(GetFontData(c.dc, head, 0, nullptr, 0), 54u);
    uint8_t bytes[8] = {};
    ASSERT_EQ(GetFontData(c.dc, head, 12, bytes, 8), 8u);
    EXPECT_EQ(bytes[0], 0x5F);
    EXPECT_EQ(bytes[3], 0xF5);
    // Units per em is big-endian at offset 18, which is bytes 6 and 7 of a read starting at 12.
    EXPECT_EQ((bytes[6] << 8) | bytes[7], 2048);
    // Short at the end of the table, refused past it, unknown tables refused.
    EXPECT_EQ(GetFontData(c.dc, head, 50, bytes, 8), 4u);
    // Offset 55 is past the end of the table, so the read is refused rather than returning 0
    // bytes.
    EXPECT_EQ(GetFontData(c.dc, head, 55, bytes, 8), GDI_ERROR);
    EXPECT_EQ(GetFontData(c.dc, MakeTableTag('z', 'z', 'z', 'z'), 0, bytes, 8), GDI_ERROR);

    // Both faces of the WenQuanYi collection: the whole collection through 'ttcf', their own name tables.
    FontContext a(Font(L"WenQuanYi Micro Hei", -16));
    FontContext b(Font(L"WenQuanYi Micro Hei Mono", -16));
    const std::string ttc = testsupport::ReadFileBytes(kWqy);
    // Through 'ttcf', either member of the collection returns the whole .ttc file.
    ASSERT_EQ(GetFontData(a.dc, kTtcfTag, 0, nullptr, 0), ttc.size());
    uint8_t tag[4];
    ASSERT_EQ(GetFontData(b.dc, kTtcfTag, 0, tag, 4), 4u);
    EXPECT_EQ(std::memcmp(tag, "ttcf", 4), 0);
    const DWORD name = MakeTableTag('n', 'a', 'm', 'e');
    // Each vector is sized by a first call with no buffer, and filled by a second call.
    std::vector<uint8_t> na(GetFontData(a.dc, name, 0, nullptr, 0)),
        nb(GetFontData(b.dc, name, 0, nullptr, 0));
    ASSERT_FALSE(na.empty());
    GetFontData(a.dc, name, 0, na.data(), static_cast<DWORD>(na.size()));
    GetFontData(b.dc, name, 0, nb.data(), static_cast<DWORD>(nb.size()));
    EXPECT_NE(na, nb);
}

TEST(GdiFont, FontDataViewShowsInPlaceWhatFontDataReads) {
    FontContext plain(Font(L"DejaVu Sans", -16));
    FontContext member(Font(L"WenQuanYi Micro Hei Mono", -16));
    const DWORD zzzz = MakeTableTag('z', 'z', 'z', 'z');
    struct Case {
        HDC dc;
        DWORD table;
        bool found;
    } cases[] = {
        {plain.dc, 0, true},
        {plain.dc, MakeTableTag('h', 'e', 'a', 'd'), true},
        {plain.dc, MakeTableTag('n', 'a', 'm', 'e'), true},
        {plain.dc, kTtcfTag, false},
        {plain.dc, zzzz, false},
        {member.dc, kTtcfTag, true},
        {member.dc, 0, true},
        {member.dc, MakeTableTag('n', 'a', 'm', 'e'), true},
        {member.dc, zzzz, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.table);
        // The size is preset so the test can check that a failed lookup leaves it untouched.
        DWORD size = 12345;
        const BYTE* view = GetFontDataView(c.dc, c.table, &size);
        const DWORD expected = GetFontData(c.dc, c.table, 0, nullptr, 0);
        ASSERT_EQ(view != nullptr, c.found);
        if (!c.found) {
            EXPECT_EQ(expected, GDI_ERROR);
            EXPECT_EQ(size, 12345u);
            continue;
        }
        // On success the view's size matches the size GetFontData reports, and the bytes match a
        // copy read through it.
        ASSERT_EQ(size, expected);
        std::vector<uint8_t> read(size);
        ASSERT_EQ(GetFontData(c.dc, c.table, 0, read.data(), size), size);
        EXPECT_EQ(std::memcmp(view, read.data(), size), 0);
    }
    // The member's own name table, not the first member's.
    DWORD nameSize = 0;
    const BYTE* name = GetFontDataView(member.dc, MakeTableTag('n', 'a', 'm', 'e'), &nameSize);
    FontContext first(Font(L"WenQuanYi Micro Hei", -16));
    DWORD firstSize = 0;
    const BYTE* firstName = GetFontDataView(first.dc, MakeTableTag('n', 'a', 'm', 'e'), &firstSize);
    ASSERT_TRUE(name && firstName);
    // Different pointers show that each member's view points at its own name table inside the
    // collection.
    EXPECT_NE(name, firstName);
    // The view outlives the font and the context it was taken from.
    const std::string file = testsupport::ReadFileBytes(kDejaVu);
    const BYTE* whole = nullptr;
    DWORD wholeSize = 0;
    {
        // A -12 size is used, which no other context in this test uses. The view is taken inside
        // this block and read after the font and context are destroyed.
        FontContext gone(Font(L"DejaVu Sans", -12));
        whole = GetFontDataView(gone.dc, 0, &wholeSize);
    }
    ASSERT_EQ(wholeSize, file.size());
    EXPECT_EQ(std::memcmp(whole, file.data(), file.size()), 0);
    // A dead context and a missing size give none.
    HDC dead = CreateCompatibleDC(nullptr);
    DeleteDC(dead);
    // A deleted context and a null size pointer each give a null view.
    EXPECT_EQ(GetFontDataView(dead, 0, &wholeSize), nullptr);
    EXPECT_EQ(GetFontDataView(plain.dc, 0, nullptr), nullptr);
}

TEST(GdiFont, TextOutDrawsGreyGlyphsInsideTheTextBoxAndTheClip) {
    constexpr int W = 80, H = 30;
    FontContext c(Font(L"DejaVu Sans", -16), W, H);
    RECT all{0, 0, W, H};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(c.dc, RGB(255, 0, 0));
    SetBkMode(c.dc, TRANSPARENT);
    ASSERT_TRUE(TextOutW(c.dc, 5, 4, L"Hg", 2));
    SIZE size;
    GetTextExtentPoint32W(c.dc, L"Hg", 2, &size);
    int inked = 0, full = 0, grey = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const uint32_t p = c.Pixel(x, y, W);
            // White is the untouched background. Every other pixel counts as ink.
            if (p == 0xFFFFFFFFu) continue;
            ++inked;
            // One extra column past the measured extent is allowed, for glyph overhang.
            EXPECT_TRUE(x >= 5 && x < 5 + size.cx + 1 && y >= 4 && y < 4 + size.cy) << x << "," << y;
            EXPECT_EQ(p >> 24, 0xFFu);                            // still opaque
            // Red text over white keeps the red channel at 255, and coverage only lowers green and
            // blue. A blue value of 0 marks full coverage.
            EXPECT_EQ((p >> 16) & 0xFF, 0xFFu) << x << "," << y;  // red stays full, green and blue drop
            if ((p & 0xFF) == 0) ++full;
            if ((p & 0xFF) > 0) ++grey;
        }
    }
    EXPECT_GT(full, 20);  // the stems of H
    EXPECT_GT(grey, 0);   // anti-aliased edges

    // A clip rectangle keeps the right half untouched.
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The clip keeps columns 0 to 11, so the left stem of H at x = 5 is still drawn.
    IntersectClipRect(c.dc, 0, 0, 12, H);
    TextOutW(c.dc, 5, 4, L"Hg", 2);
    for (int y = 0; y < H; ++y) {
        for (int x = 12; x < W; ++x) ASSERT_EQ(c.Pixel(x, y, W), 0xFFFFFFFFu);
    }
    // (6, 10) falls on the H's left stem, inside the clip.
    EXPECT_NE(c.Pixel(6, 10, W), 0xFFFFFFFFu);

    // An opaque background fills the text box.
    SelectClipRgn(c.dc, nullptr);
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(0, 0, 255));
    // Two spaces leave no ink, so only the opaque text box shows. (6, 5) is inside that box, and
    // (4, 5) is left of its x = 5 start.
    TextOutW(c.dc, 5, 4, L"  ", 2);
    EXPECT_EQ(c.Pixel(6, 5, W), 0xFF0000FFu);
    EXPECT_EQ(c.Pixel(4, 5, W), 0xFFFFFFFFu);
}

TEST(GdiFont, DeviceTechnologyAndStockFont) {
    HDC display = CreateCompatibleDC(nullptr);
    // The driver name "WINSPOOL" makes a printer context, while an unknown driver such as "FOO"
    // gives none.
    HDC printer = CreateDCW(L"WINSPOOL", L"Printer", nullptr, nullptr);
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(GetDeviceCaps(display, TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(GetDeviceCaps(printer, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(CreateDCW(L"FOO", nullptr, nullptr, nullptr), nullptr);
    // With no font selected the stock font measures.
    EXPECT_EQ(GetCurrentObject(display, OBJ_FONT), nullptr);
    SIZE size;
    EXPECT_TRUE(GetTextExtentPoint32W(display, L"ab", 2, &size));
    EXPECT_GT(size.cx, 0);
    HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
    ASSERT_NE(stock, nullptr);
    // Stock objects refuse deletion.
    EXPECT_FALSE(DeleteObject(stock));
    DeleteDC(printer);
    DeleteDC(display);
}

// param carries the address of the caller's vector. Returning 1, a nonzero value, keeps the
// enumeration going.
int CollectFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, intptr_t param) {
    reinterpret_cast<std::vector<std::wstring>*>(param)->push_back(font->lfFaceName);
    return 1;
}

TEST(GdiFont, FamiliesAreEnumeratedByCharacterSet) {
    HDC dc = CreateCompatibleDC(nullptr);
    auto list = [&](BYTE charSet) {
        std::vector<std::wstring> names;
        LOGFONTW filter;
        filter.lfCharSet = charSet;
        EnumFontFamiliesExW(dc, &filter, CollectFamily, reinterpret_cast<intptr_t>(&names), 0);
        return names;
    };
    auto has = [](const std::vector<std::wstring>& v, const wchar_t* n) {
        return std::find(v.begin(), v.end(), n) != v.end();
    };
    const auto chinese = list(GB2312_CHARSET);
    const auto english = list(ANSI_CHARSET);
    EXPECT_TRUE(has(chinese, L"WenQuanYi Micro Hei"));
    EXPECT_TRUE(has(chinese, L"Noto Sans CJK SC"));
    EXPECT_FALSE(has(chinese, L"DejaVu Sans"));
    EXPECT_TRUE(has(english, L"DejaVu Sans"));
    EXPECT_TRUE(has(english, L"Liberation Sans"));
    EXPECT_FALSE(has(english, L"WenQuanYi Micro Hei"));
    // The '@' vertical variants of the Chinese faces are not listed.
    for (const auto& n : chinese) EXPECT_NE(n[0], L'@');
    DeleteDC(dc);
}

TEST(GdiFont, LogFontBytesHaveTheWindowsLayout) {
    LOGFONTW log = Font(L"宋体", -16, GB2312_CHARSET);
    log.lfItalic = 1;
    const LogFontBytes bytes = LogFontToBytes(log);
    // -16 is 0xFFFFFFF0, stored low byte first at offset 0, so bytes 0 and 3 hold F0 and FF.
    EXPECT_EQ(bytes[0], 0xF0);  // -16 little-endian
    EXPECT_EQ(bytes[3], 0xFF);
    // lfWeight is at offset 16, and 400 = 0x190, whose low byte is 0x90.
    EXPECT_EQ(bytes[16], 0x90);  // 400
    EXPECT_EQ(bytes[20], 1);     // italic
    // lfItalic is at 20 and lfCharSet at 23. GB2312_CHARSET is 134.
    EXPECT_EQ(bytes[23], 134);   // character set
    // lfFaceName starts at offset 28 as UTF-16LE: 宋 is U+5B8B, stored as 8B 5B, and 体 is U+4F53,
    // stored as 53 4F.
    EXPECT_EQ(bytes[28], 0x8B);  // U+5B8B
    EXPECT_EQ(bytes[29], 0x5B);
    EXPECT_EQ(bytes[30], 0x53);  // U+4F53
    EXPECT_EQ(bytes[31], 0x4F);
    // A zero follows the two characters, ending the face name.
    EXPECT_EQ(bytes[32], 0);
}

}  // namespace
