// The FreeType engine against FreeType itself on the faces it reports using.
#include "text/freetype_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win32/text.h"

namespace {

class Engine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FTEnigne_Initialize(); }
};

struct Context {
    explicit Context(const wchar_t* face, LONG height = -16, BYTE charSet = GB2312_CHARSET,
                     HDC dc = nullptr) {
        LOGFONTW log;
        log.lfHeight = height;
        log.lfWeight = FW_NORMAL;
        log.lfCharSet = charSet;
        std::wcsncpy(log.lfFaceName, face, LF_FACESIZE - 1);
        this->dc = dc ? dc : CreateCompatibleDC(nullptr);
        font = CreateFontIndirectW(&log);
        SelectObject(this->dc, font);
    }
    ~Context() {
        DeleteDC(dc);
        DeleteObject(font);
    }
    HDC dc;
    HFONT font;
};

// FreeType's rounded advance of a character in the file an engine face name resolves to.
long AdvanceIn(const std::wstring& face, char32_t c, int pixels, bool vertical = false) {
    LOGFONTW log;
    log.lfWeight = FW_NORMAL;
    std::wcsncpy(log.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&log);
    std::string file;
    int index = 0;
    const bool found = win32::gdi::GetFontFile(font, &file, &index);
    DeleteObject(font);
    if (!found) return -1;
    FT_Library lib;
    FT_Face ft;
    FT_Init_FreeType(&lib);
    FT_New_Face(lib, file.c_str(), index, &ft);
    FT_Set_Pixel_Sizes(ft, 0, pixels);
    FT_Load_Glyph(ft, FT_Get_Char_Index(ft, c),
                  FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | (vertical ? FT_LOAD_VERTICAL_LAYOUT : 0));
    const long advance = ((vertical ? ft->glyph->advance.y : ft->glyph->advance.x) + 32) >> 6;
    FT_Done_Face(ft);
    FT_Done_FreeType(lib);
    return advance;
}

TEST_F(Engine, CandidateTextIsMeasuredWithTheFacesActuallyUsed) {
    Context c(L"Arial");
    const std::u32string text = U"1.拼音";
    const std::wstring wide(text.begin(), text.end());
    SIZE size;
    ASSERT_TRUE(FTEngine_GetTextExtentPoint32(c.dc, wide.c_str(), static_cast<int>(wide.size()), &size));
    const std::vector<std::wstring> faces = FTEngine_Get()->LastRunFaces();
    ASSERT_EQ(faces.size(), text.size());
    EXPECT_EQ(faces[0], L"Liberation Sans");
    EXPECT_EQ(faces[1], L"Liberation Sans");
    EXPECT_NE(faces[2], L"Liberation Sans");  // a linked CJK face
    long sum = 0;
    for (size_t i = 0; i < text.size(); ++i) sum += AdvanceIn(faces[i], text[i], 16);
    EXPECT_EQ(size.cx, sum);
    TEXTMETRICW tm;
    GetTextMetricsW(c.dc, &tm);
    EXPECT_EQ(size.cy, tm.tmHeight);

    // The render: the requested colour, the margins (cell height / 8, widest character / 8).
    SetTextColor(c.dc, RGB(0, 0, 255));
    RECT margins;
    HBITMAP bitmap = FTEngine_GetTextRender(c.dc, wide.c_str(), -1, &margins);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(margins.left, tm.tmHeight / 8);
    EXPECT_EQ(margins.right, tm.tmHeight / 8);
    EXPECT_EQ(margins.top, tm.tmMaxCharWidth / 8);
    EXPECT_EQ(margins.bottom, tm.tmMaxCharWidth / 8);
    DIBSECTION ds;
    ASSERT_EQ(GetObjectW(bitmap, sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
    EXPECT_EQ(ds.dsBm.bmWidth, size.cx + margins.left + margins.right);
    EXPECT_EQ(ds.dsBm.bmHeight, size.cy + margins.top + margins.bottom);
    EXPECT_GT(ds.dsBmih.biHeight, 0);  // bottom-up
    const auto* px = static_cast<const uint8_t*>(ds.dsBm.bmBits);
    int solid = 0;
    for (LONG i = 0; i < ds.dsBm.bmWidth * ds.dsBm.bmHeight; ++i, px += 4) {
        const int t = px[3];
        EXPECT_EQ(px[1], 0);
        EXPECT_EQ(px[2], 0);
        EXPECT_EQ(px[0], t * 255 / 256) << i;  // (0 × (255 − t) + 255 × t) / 256
        solid += t == 255;
    }
    EXPECT_GT(solid, 20);
    DeleteObject(bitmap);
}

TEST_F(Engine, SupplementaryPlaneCharacterIsOneGlyphFromAnExtendedFace) {
    Context c(L"Arial");
    const wchar_t pair[] = {0xD840, 0xDC0B, 0};  // U+2000B as UTF-16
    SIZE size;
    ASSERT_TRUE(FTEngine_GetTextExtentPoint32(c.dc, pair, 2, &size));
    const std::vector<std::wstring> faces = FTEngine_Get()->LastRunFaces();
    ASSERT_EQ(faces.size(), 1u);
    if (faces[0].empty()) GTEST_SKIP() << "no installed face covers U+2000B";
    EXPECT_EQ(size.cx, AdvanceIn(faces[0], 0x2000B, 16));
    EXPECT_GT(size.cx, 8);
    // The same character as one wide character measures the same.
    const wchar_t single[] = {static_cast<wchar_t>(0x2000B), 0};
    SIZE same;
    ASSERT_TRUE(FTEngine_GetTextExtentPoint32(c.dc, single, 1, &same));
    EXPECT_EQ(same.cx, size.cx);
}

TEST_F(Engine, GlyphTableKeepsTheMostRecentAfterTheSweep) {
    // A size no other test uses, so the table holds only this test's glyphs.
    Context c(L"WenQuanYi Micro Hei", -13);
    std::string file;
    int index = 0;
    ASSERT_TRUE(win32::gdi::GetFontFile(c.font, &file, &index));
    FT_Library lib;
    FT_Face ft;
    FT_Init_FreeType(&lib);
    FT_New_Face(lib, file.c_str(), index, &ft);
    std::wstring distinct;  // 12000 characters with distinct glyphs
    std::set<FT_UInt> seen;
    for (wchar_t ch = 0x4E00; distinct.size() < 12000 && ch < 0xA000; ++ch) {
        const FT_UInt g = FT_Get_Char_Index(ft, ch);
        if (g != 0 && seen.insert(g).second) distinct.push_back(ch);
    }
    FT_Done_Face(ft);
    FT_Done_FreeType(lib);
    ASSERT_EQ(distinct.size(), 12000u);
    auto measure = [&](size_t from, size_t count) {
        SIZE size;
        ASSERT_TRUE(
            FTEngine_GetTextExtentPoint32(c.dc, distinct.c_str() + from, static_cast<int>(count), &size));
    };
    measure(0, 6000);
    EXPECT_EQ(FTEngine_Get()->GlyphCount(c.dc), 6000u);  // swept at 6000, below the trim size
    measure(6000, 6000);
    EXPECT_EQ(FTEngine_Get()->GlyphCount(c.dc), 4096u);
    measure(12000 - 100, 100);  // the most recent survived
    EXPECT_EQ(FTEngine_Get()->GlyphCount(c.dc), 4096u);
    measure(0, 100);  // the oldest did not
    EXPECT_EQ(FTEngine_Get()->GlyphCount(c.dc), 4196u);
}

TEST_F(Engine, PrinterContextsAndUnqualifiedCallsFallBackToGdi) {
    HDC printer = CreateDCW(L"WINSPOOL", L"Printer", nullptr, nullptr);
    Context c(L"Arial", -16, GB2312_CHARSET, printer);
    SIZE engine, gdi;
    ASSERT_TRUE(FTEngine_GetTextExtentPoint32(c.dc, L"1.拼音", 4, &engine));
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, L"1.拼音", 4, &gdi));
    EXPECT_EQ(engine, gdi);  // Arial alone (GDI has no linking) gives a different width than the engine
    EXPECT_EQ(FTEngine_GetTextRender(c.dc, L"1.拼音", 4, nullptr), nullptr);

    Context display(L"Arial");
    EXPECT_EQ(FTEngine_GetTextRender(display.dc, L"", 0, nullptr), nullptr);
    // Non-positive lengths measure through GDI: an empty size.
    ASSERT_TRUE(FTEngine_GetTextExtentPoint32(display.dc, L"abc", 0, &engine));
    EXPECT_EQ(engine.cx, 0);
}

TEST_F(Engine, VerticalFacesUseVerticalAdvancesAndAlternatesForFullWidthCharacters) {
    Context horizontal(L"楷体");
    Context vertical(L"@楷体");
    SIZE h, v;
    ASSERT_TRUE(FTEngine_GetTextExtentPoint32(horizontal.dc, L"Ab", 2, &h));
    ASSERT_TRUE(FTEngine_GetTextExtentPoint32(vertical.dc, L"Ab", 2, &v));
    EXPECT_EQ(h.cx, v.cx);  // Latin keeps its horizontal metrics
    ASSERT_TRUE(FTEngine_GetTextExtentPoint32(vertical.dc, L"。拼", 2, &v));
    EXPECT_EQ(v.cx,
              AdvanceIn(L"AR PL UKai CN", U'。', 16, true) + AdvanceIn(L"AR PL UKai CN", U'拼', 16, true));

    // The long vowel mark's vertical alternate in Noto Sans CJK is a vertical bar.
    auto inkBox = [](const wchar_t* face) {
        Context c(face);
        RECT m;
        HBITMAP b = FTEngine_GetTextRender(c.dc, L"ー", 1, &m);
        DIBSECTION ds;
        GetObjectW(b, sizeof(ds), &ds);
        const auto* px = static_cast<const uint8_t*>(ds.dsBm.bmBits);
        LONG left = ds.dsBm.bmWidth, right = -1, top = ds.dsBm.bmHeight, bottom = -1;
        for (LONG y = 0; y < ds.dsBm.bmHeight; ++y) {
            for (LONG x = 0; x < ds.dsBm.bmWidth; ++x) {
                if (px[(y * ds.dsBm.bmWidth + x) * 4 + 3] < 128) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        DeleteObject(b);
        return SIZE{right - left + 1, bottom - top + 1};
    };
    const SIZE flat = inkBox(L"Noto Sans CJK SC"), upright = inkBox(L"@Noto Sans CJK SC");
    EXPECT_GT(flat.cx, 3 * flat.cy);
    EXPECT_GT(upright.cy, 3 * upright.cx);
}

}  // namespace

namespace {

TEST_F(Engine, EachMemberOfACollectionDrawsWithItsOwnGlyphs) {
    // The regional faces of Noto Sans CJK share one collection file; their forms of 骨 and 返 differ.
    auto pixels = [](const wchar_t* face) {
        Context c(face, -32);
        RECT m;
        HBITMAP b = FTEngine_GetTextRender(c.dc, L"骨返", 2, &m);
        std::vector<uint8_t> alpha;
        DIBSECTION ds;
        if (b && GetObjectW(b, sizeof(ds), &ds)) {
            const auto* px = static_cast<const uint8_t*>(ds.dsBm.bmBits);
            for (LONG i = 0; i < ds.dsBm.bmWidth * ds.dsBm.bmHeight; ++i) alpha.push_back(px[i * 4 + 3]);
        }
        if (b) DeleteObject(b);
        return alpha;
    };
    const std::vector<uint8_t> jp = pixels(L"Noto Sans CJK JP"), sc = pixels(L"Noto Sans CJK SC"),
                               tc = pixels(L"Noto Sans CJK TC");
    ASSERT_FALSE(sc.empty());
    EXPECT_NE(jp, sc);
    EXPECT_NE(sc, tc);
    EXPECT_NE(jp, tc);
    // The same face asked for again draws the same.
    EXPECT_EQ(pixels(L"Noto Sans CJK SC"), sc);
}

TEST_F(Engine, DescriptionsAreSweptToTheMostRecentTen) {
    // Each weight is a description of its own; 150 of them pass the sweep threshold of 100 at least once.
    SIZE size;
    for (LONG weight = 101; weight <= 250; ++weight) {
        LOGFONTW log;
        log.lfHeight = -16;
        log.lfWeight = weight;
        std::wcscpy(log.lfFaceName, L"DejaVu Sans");
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT font = CreateFontIndirectW(&log);
        SelectObject(dc, font);
        ASSERT_TRUE(FTEngine_GetTextExtentPoint32(dc, L"a", 1, &size));
        DeleteDC(dc);
        DeleteObject(font);
    }
    EXPECT_LE(FTEngine_Get()->DescriptionCount(), 110u);
    // The most recent ones still work after the sweep (their faces are opened again on demand).
    Context c(L"DejaVu Sans");
    SIZE again;
    ASSERT_TRUE(FTEngine_GetTextExtentPoint32(c.dc, L"Hello", 5, &again));
    EXPECT_GT(again.cx, 30);
}

}  // namespace

namespace {

// The engine started and ended on two threads while two others measure: a measure runs on a live engine
// or reports that there is none, and no ended engine is ever touched (the sanitizers would say).
TEST_F(Engine, StartAndEndAreSafeWhileOtherThreadsMeasure) {
    std::atomic<bool> stop{false};
    std::atomic<int> measured{0};
    std::vector<std::thread> measurers;
    for (int t = 0; t < 2; ++t) {
        measurers.emplace_back([&] {
            Context c(L"SimSun");
            while (!stop) {
                SIZE size{};
                if (FTEngine_GetTextExtentPoint32(c.dc, L"中A", 2, &size)) {
                    EXPECT_GT(size.cx, 0);
                    ++measured;
                }
            }
        });
    }
    std::vector<std::thread> owners;
    for (int t = 0; t < 2; ++t) {
        owners.emplace_back([] {
            for (int i = 0; i < 4; ++i) {
                FTEnigne_Initialize();
                FTEngine_Uninitialize();
            }
        });
    }
    for (std::thread& t : owners) t.join();
    EXPECT_EQ(FTEngine_Get(), nullptr);
    FTEnigne_Initialize();
    const zuno::RefPtr<CFreeTypeFontEngine> engine = FTEngine_Get();
    ASSERT_NE(engine, nullptr);
    while (measured == 0) std::this_thread::yield();  // the live engine answers the measurers
    stop = true;
    for (std::thread& t : measurers) t.join();
    FTEnigne_Initialize();  // started already: the same engine stays
    EXPECT_EQ(FTEngine_Get(), engine);
}

}  // namespace

namespace {

// The alpha plane of the engine's picture of `text` (with its width first), or empty when none was drawn.
std::vector<int> EngineAlpha(const wchar_t* face, LONG height, const std::wstring& text) {
    Context c(face, height);
    RECT m;
    HBITMAP b = FTEngine_GetTextRender(c.dc, text.c_str(), static_cast<int>(text.size()), &m);
    std::vector<int> alpha;
    DIBSECTION ds;
    if (b && GetObjectW(b, sizeof(ds), &ds)) {
        alpha.push_back(ds.dsBm.bmWidth);
        const auto* px = static_cast<const uint8_t*>(ds.dsBm.bmBits);
        for (LONG i = 0; i < ds.dsBm.bmWidth * ds.dsBm.bmHeight; ++i) alpha.push_back(px[i * 4 + 3]);
    }
    if (b) DeleteObject(b);
    return alpha;
}

// What the GDI stand-in itself tells of a character: its ABC widths and the line's extent.
std::vector<LONG> StandInMetrics(HDC dc, wchar_t ch) {
    ABC abc;
    SIZE extent{};
    if (!GetCharABCWidthsW(dc, ch, ch, &abc) || !GetTextExtentPoint32W(dc, &ch, 1, &extent)) return {};
    return {abc.abcA, static_cast<LONG>(abc.abcB), abc.abcC, extent.cx, extent.cy};
}

// The engine and the stand-in draw from the same FreeType face. Each keeps its own size on it: the
// stand-in's calls at 40 pixels between the engine's at 16 change neither side's results, and the engine's
// face stays usable after the font objects it was found through are deleted. Each character is new to the
// engine's glyph cache (a restarted engine), so every picture loads its glyph from the shared face.
struct SharedFaceCase {
    const wchar_t* face;
    wchar_t first;  // `count` characters from here, all in the face
};
constexpr SharedFaceCase kSharedFaceCases[] = {{L"Noto Sans CJK SC", 0x4E00}, {L"DejaVu Sans", L'a'}};
constexpr int kSharedFaceChars = 24;
// Enough glyph loads on each side for the two threads to meet on the face many times.
constexpr int kThreadedChars = 120;

struct SharedFaceReference {
    std::vector<std::vector<int>> engine;    // per character, 16 pixels
    std::vector<std::vector<LONG>> standIn;  // per character, 40 pixels
};

SharedFaceReference TakeReference(const SharedFaceCase& c, int count = kSharedFaceChars) {
    SharedFaceReference r;
    {
        Context large(c.face, -40);
        for (int i = 0; i < count; ++i)
            r.standIn.push_back(StandInMetrics(large.dc, static_cast<wchar_t>(c.first + i)));
    }
    FTEngine_Uninitialize();
    FTEnigne_Initialize();
    for (int i = 0; i < count; ++i)
        r.engine.push_back(EngineAlpha(c.face, -16, std::wstring(1, static_cast<wchar_t>(c.first + i))));
    FTEngine_Uninitialize();
    FTEnigne_Initialize();
    return r;
}

TEST_F(Engine, SharedFaceKeepsEachSidesSizeWhenCallsInterleave) {
    for (const SharedFaceCase& c : kSharedFaceCases) {
        SCOPED_TRACE(testing::Message() << "face " << std::string(c.face, c.face + std::wcslen(c.face)));
        const SharedFaceReference r = TakeReference(c);
        ASSERT_FALSE(r.engine[0].empty());
        ASSERT_FALSE(r.standIn[0].empty());
        EXPECT_NE(r.engine[0][0], 0);
        Context large(c.face, -40);
        for (int i = 0; i < kSharedFaceChars; ++i) {
            const wchar_t ch = static_cast<wchar_t>(c.first + i);
            EXPECT_EQ(StandInMetrics(large.dc, ch), r.standIn[i]) << "before the engine, character " << i;
            EXPECT_EQ(EngineAlpha(c.face, -16, std::wstring(1, ch)), r.engine[i]) << "character " << i;
            EXPECT_EQ(StandInMetrics(large.dc, ch), r.standIn[i]) << "after the engine, character " << i;
        }
    }
}

TEST_F(Engine, SharedFaceIsUsedByOneThreadAtATime) {
    const SharedFaceCase& c = kSharedFaceCases[0];
    const SharedFaceReference r = TakeReference(c, kThreadedChars);
    ASSERT_FALSE(r.engine[0].empty());
    std::atomic<bool> drawn{false};
    std::atomic<int> standInRounds{0};
    std::thread standIn([&] {
        Context large(c.face, -40);
        while (!drawn) {
            for (int i = 0; i < kThreadedChars; ++i)
                EXPECT_EQ(StandInMetrics(large.dc, static_cast<wchar_t>(c.first + i)), r.standIn[i]) << i;
            ++standInRounds;
        }
    });
    while (standInRounds == 0) std::this_thread::yield();
    for (int i = 0; i < kThreadedChars; ++i) {
        EXPECT_EQ(EngineAlpha(c.face, -16, std::wstring(1, static_cast<wchar_t>(c.first + i))), r.engine[i])
            << "character " << i;
    }
    drawn = true;
    standIn.join();
}

}  // namespace

namespace {

// The usual start measures a sample with "simsun": its description and its two glyphs are cached. The
// start for command-line runs leaves the caches empty.
TEST_F(Engine, OnlyTheUsualStartWarmsTheCaches) {
    FTEngine_Uninitialize();
    FTEngine_InitializeWithoutWarmUp();
    ASSERT_NE(FTEngine_Get(), nullptr);
    EXPECT_EQ(FTEngine_Get()->DescriptionCount(), 0u);
    FTEngine_Uninitialize();
    FTEnigne_Initialize();
    EXPECT_EQ(FTEngine_Get()->DescriptionCount(), 1u);
    Context sample(L"simsun", -16, DEFAULT_CHARSET);
    EXPECT_EQ(FTEngine_Get()->GlyphCount(sample.dc), 2u);
}

}  // namespace
