// String measuring and drawing through the render cache, with the shared "FT.Enable" setting switched.
#include "text/string_render.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "imaging/pixel_routines.h"
#include "platform/imeshare/ime_share_memory.h"
#include "platform/win32/shared_mem.h"
#include "platform/win32/text.h"
#include "text/freetype_engine.h"

namespace {

// The settings block and its files of this test program only: set before the block is first opened,
// removed after the block's owner has written its settings at exit.
struct PrivateSettings {
    // Stays empty when mkdtemp fails, so Remove then skips the folder and deletes nothing on disk.
    std::filesystem::path folder;
    // The process id makes the block name differ between test programs running at once, so none of
    // them sees another's "FT.Enable".
    std::wstring name;
    PrivateSettings() {
        // mkdtemp needs the trailing XXXXXX and rewrites it in place, which is why the pattern is
        // a mutable std::string passed through data().
        std::string pattern = (std::filesystem::temp_directory_path() / "zuno-text-XXXXXX").string();
        // On failure no environment variable is changed and no exit handler is registered.
        if (!mkdtemp(pattern.data())) return;
        folder = pattern;
        name = L"ZUNO_TEXT_TEST_" + std::to_wstring(getpid());
        setenv("ZUNO_IMESHARE_NAME", win32::WideToUtf8(name).c_str(), 1);
        // Both XDG folders point at the new folder, so the single remove_all in Remove clears
        // whatever was written under them.
        setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
        setenv("XDG_DATA_HOME", pattern.c_str(), 1);
        // Functions registered with atexit run in the reverse order of registration, so this
        // handler, registered during static initialisation, runs after handlers registered later.
        // The lambda captures nothing, so it converts to the plain function pointer atexit takes.
        std::atexit([] { Instance().Remove(); });
    }
    void Remove() {
        std::error_code ec;
        // The error_code overload of remove_all below reports failure without throwing, which
        // matters inside an exit handler.
        win32::SharedMemory::Remove(name);
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
    static PrivateSettings& Instance() {
        // The object is never deleted, so no destructor runs at exit before or after the handler
        // that calls Remove.
        static PrivateSettings* settings = new PrivateSettings;  // still there for the exit handler
        return *settings;
    }
};
// Binding this namespace-scope reference runs the constructor during static initialisation, before
// any test opens the settings block.
const PrivateSettings& kSettings = PrivateSettings::Instance();

class StringRender : public ::testing::Test {
protected:
    // The engine is started once for the suite; several tests compare the string functions with
    // FTEngine_GetTextExtentPoint32 directly.
    static void SetUpTestSuite() { FTEnigne_Initialize(); }
    void SetUp() override {
        // Every test starts from an empty render cache, so counts such as StringRenderCacheSize
        // hold per test.
        ClearStringRenderCache();
        GetIMEShareMemory()->SetBool("FT.Enable", true);
    }
    // One test turns "FT.Enable" off; restoring it here keeps the shared setting from leaking into
    // the next test even when that test fails early.
    void TearDown() override { GetIMEShareMemory()->SetBool("FT.Enable", true); }
};

// A white 32-bit bottom-up target (as every bitmap of the program) with a font selected.
struct Target {
    static constexpr int W = 160, H = 50;
    explicit Target(const wchar_t* face = L"Arial", LONG height = -16) {
        LOGFONTW log;
        log.lfHeight = height;
        log.lfWeight = FW_NORMAL;
        log.lfCharSet = GB2312_CHARSET;
        std::wcsncpy(log.lfFaceName, face, LF_FACESIZE - 1);
        dc = CreateCompatibleDC(nullptr);
        font = CreateFontIndirectW(&log);
        SelectObject(dc, font);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = W;
        // A positive height makes the rows bottom-up: memory row 0 is the bottom of the picture,
        // which Ink undoes with H - 1 - y.
        info.bmiHeader.biHeight = H;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        SelectObject(dc, bitmap);
        // 0xFFFFFFFF is white with alpha 255; Ink treats any other value as ink.
        std::fill_n(bits, W * H, 0xFFFFFFFFu);
    }
    ~Target() {
        DeleteDC(dc);
        DeleteObject(bitmap);
        DeleteObject(font);
    }
    // The box of the pixels that are no longer white.
    RECT Ink() const {
        // The box starts inverted, so a bitmap with no ink comes back with right = -1, which the
        // empty-clip check relies on.
        RECT r{W, H, -1, -1};
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                if (bits[(H - 1 - y) * W + x] == 0xFFFFFFFFu) continue;
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                // Right and bottom are exclusive, one past the last inked column and row.
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
        }
        return r;
    }
    HDC dc;
    HFONT font;
    HBITMAP bitmap;
    uint32_t* bits = nullptr;
};

TEST_F(StringRender, KeyHashIsTheUninvertedCrc32OfFontTextAndColour) {
    LOGFONTW log;
    log.lfHeight = -16;
    std::wcscpy(log.lfFaceName, L"宋体");
    const StringRenderKey key(LogFontToBytes(log), u"拼音 1", 0x11223344u);
    std::string bytes(reinterpret_cast<const char*>(key.font.data()), key.font.size());
    for (char16_t c : key.text) {
        // The text goes in as UTF-16 code units, low byte first.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    // The colour 0x11223344 goes in low byte first as well: 44 33 22 11.
    bytes += std::string("\x44\x33\x22\x11", 4);
    // zlib's crc32 inverts before and after: undo both.
    const uint32_t zlibCrc = static_cast<uint32_t>(
        crc32(0xFFFFFFFFu, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    EXPECT_EQ(key.hash, zlibCrc ^ 0xFFFFFFFFu);
    EXPECT_EQ(key, StringRenderKey(LogFontToBytes(log), u"拼音 1", 0x11223344u));
    // Changing the colour by one makes the keys unequal, so the colour takes part in comparison,
    // not only in the hash.
    EXPECT_FALSE(key == StringRenderKey(LogFontToBytes(log), u"拼音 1", 0x11223345u));
}

TEST_F(StringRender, MeasuringEdgesAndErrors) {
    Target t;
    SIZE size{5, 5};
    EXPECT_EQ(MeasureString(L"", t.dc, &size), S_OK);
    EXPECT_EQ(size, SIZE{});
    size = SIZE{5, 5};
    EXPECT_EQ(MeasureString(L"abc", t.dc, &size, 0), S_OK);
    EXPECT_EQ(size, SIZE{});
    EXPECT_EQ(MeasureString(L"abc", t.dc, &size, 0x40000003), S_OK);
    EXPECT_EQ(size, SIZE{});
    EXPECT_EQ(MeasureString(nullptr, t.dc, &size), E_INVALIDARG);
    EXPECT_EQ(MeasureString(L"abc", t.dc, nullptr), E_INVALIDARG);
    HDC bare = CreateCompatibleDC(nullptr);  // no font selected
    EXPECT_EQ(InternalGetStrRect(L"abc", bare, -1, &size), E_INVALIDARG);
    DeleteDC(bare);
    // Unlike MeasureString, which accepts an empty string, DrawString refuses one.
    EXPECT_EQ(DrawString(t.dc, 0, 0, L"", -1, 0, 255), E_INVALIDARG);
    EXPECT_EQ(DrawString(t.dc, 0, 0, nullptr, -1, 0, 255), E_INVALIDARG);

    // Measuring equals the engine's measurement; a prefix length measures the prefix.
    ASSERT_EQ(MeasureString(L"1.拼音", t.dc, &size), S_OK);
    SIZE engine;
    ASSERT_TRUE(FTEngine_GetTextExtentPoint32(t.dc, L"1.拼音", 4, &engine));
    EXPECT_EQ(size, engine);
    SIZE prefix;
    // Length 2 measures only "1.", so it must be narrower than the whole string.
    ASSERT_EQ(MeasureString(L"1.拼音", t.dc, &prefix, 2), S_OK);
    EXPECT_LT(prefix.cx, size.cx);
}

TEST_F(StringRender, RendersAreKeptPerColourAndBlackOnesServeMeasuring) {
    Target t;
    ASSERT_EQ(DrawString(t.dc, 10, 10, L"候选", -1, 0xFF0000FFu, 255), S_OK);
    ASSERT_EQ(DrawString(t.dc, 10, 10, L"候选", -1, 0xFF00FF00u, 255), S_OK);
    EXPECT_EQ(StringRenderCacheSize(), 2u);
    // Peeking with colour 0 finds nothing, because both entries are keyed by their own colours.
    EXPECT_EQ(PeekStringRender(t.dc, L"候选", 0), nullptr);  // measuring will not find these
    ASSERT_EQ(DrawString(t.dc, 10, 10, L"候选", -1, 0, 255), S_OK);
    EXPECT_EQ(StringRenderCacheSize(), 3u);
    const auto black = PeekStringRender(t.dc, L"候选", 0);
    ASSERT_NE(black, nullptr);
    EXPECT_TRUE(black->MadeByFreeType());
    SIZE size;
    ASSERT_EQ(MeasureString(L"候选", t.dc, &size), S_OK);
    // Measuring returns the size of the cached black render.
    EXPECT_EQ(size, black->TextSize());
    // The same string again is served from the cache.
    ASSERT_EQ(DrawString(t.dc, 10, 10, L"候选", -1, 0, 255), S_OK);
    EXPECT_EQ(StringRenderCacheSize(), 3u);
}

TEST_F(StringRender, TheHundredAndFirstStringEvictsTheLeastRecentlyDrawn) {
    Target t;
    // The strings "0" through "99" fill the cache to its 100 entries.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(DrawString(t.dc, 0, 0, std::to_wstring(i).c_str(), -1, 0, 255), S_OK);
    }
    // Drawing "0" again moves it to the most recent place, so "1" becomes the oldest.
    ASSERT_EQ(DrawString(t.dc, 0, 0, L"0", -1, 0, 255), S_OK);  // "0" becomes the most recent
    // "new" is the 101st distinct key and evicts exactly one entry, "1".
    ASSERT_EQ(DrawString(t.dc, 0, 0, L"new", -1, 0, 255), S_OK);
    EXPECT_EQ(StringRenderCacheSize(), 100u);
    const auto kept = PeekStringRender(t.dc, L"0", 0);
    EXPECT_NE(kept, nullptr);
    EXPECT_EQ(PeekStringRender(t.dc, L"1", 0), nullptr);
    // "2" survives because only one entry was evicted.
    const auto next = PeekStringRender(t.dc, L"2", 0);
    EXPECT_NE(next, nullptr);
}

TEST_F(StringRender, BothRenderersPutTheTextBoxAtThePoint) {
    SIZE size;
    RECT inkFreeType, inkGdi;
    {
        Target t;
        ASSERT_EQ(DrawString(t.dc, 30, 12, L"Hello", -1, 0xFF0000FFu, 255), S_OK);
        ASSERT_EQ(MeasureString(L"Hello", t.dc, &size), S_OK);
        inkFreeType = t.Ink();
        const auto r = PeekStringRender(t.dc, L"Hello", 0xFF0000FFu);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->MadeByFreeType());
    }
    // The cache key holds only font, text and colour, not the renderer, so without clearing it the
    // GDI pass would be served the FreeType render.
    ClearStringRenderCache();
    ASSERT_TRUE(GetIMEShareMemory()->SetBool("FT.Enable", false));
    {
        Target t;
        ASSERT_EQ(DrawString(t.dc, 30, 12, L"Hello", -1, 0xFF0000FFu, 255), S_OK);
        inkGdi = t.Ink();
        const auto r = PeekStringRender(t.dc, L"Hello", 0xFF0000FFu);
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->MadeByFreeType());
        EXPECT_EQ(r->TextSize().cx, size.cx);  // same face, no linking needed
        // The luminance formula: a white-on-black drawing pixel of full coverage becomes the colour at 255.
        DIBSECTION ds;
        GetObjectW(r->Bitmap(), sizeof(ds), &ds);
        const auto* px = static_cast<const uint8_t*>(ds.dsBm.bmBits);
        int full = 0;
        for (LONG i = 0; i < ds.dsBm.bmWidth * ds.dsBm.bmHeight; ++i, px += 4) {
            EXPECT_EQ(px[0], 0);
            EXPECT_EQ(px[1], 0);
            // The render is premultiplied, so a full-coverage pixel has red equal to its alpha,
            // both 254.
            if (px[3] == 254) {  // L = 255: 255 × 255 / 256
                ++full;
                EXPECT_EQ(px[2], 254);
            }
        }
        EXPECT_GT(full, 10);
    }
    // The ink may start up to 3 pixels right of x, for the side bearing, and may end one pixel
    // past the measured width.
    for (const RECT& ink : {inkFreeType, inkGdi}) {
        EXPECT_GE(ink.left, 30);
        EXPECT_LE(ink.left, 33);
        EXPECT_GE(ink.top, 12);
        EXPECT_LE(ink.right, 30 + size.cx + 1);
        EXPECT_LE(ink.bottom, 12 + size.cy);
    }
    EXPECT_EQ(inkFreeType.left, inkGdi.left);
    EXPECT_EQ(inkFreeType.top, inkGdi.top);
}

TEST_F(StringRender, CompositingGivesTheBytesOfTheBitmapBlendRoutine) {
    // Our own row loop against Bmp32_BlendToDC of the same render, on a patterned background, at full and
    // partial opacity, inside, across the edges and clipped.
    struct Case {
        int x, y;
        BYTE opacity;
        bool clip;
    };
    // The cases are fully inside, partly transparent, crossing the top-left corner, crossing the
    // bottom-right corner of the 160 x 50 target, and clipped to x < 40.
    for (const Case c : {Case{20, 10, 255, false}, Case{20, 10, 100, false}, Case{-7, -5, 255, false},
                         Case{140, 40, 180, false}, Case{20, 10, 255, true}}) {
        Target ours, theirs;
        for (int i = 0; i < Target::W * Target::H; ++i) {
            // Because 37 is odd, i * 37 % 256 runs through every alpha from 0 to 255.
            const uint32_t a = static_cast<uint32_t>(i * 37 % 256);
            // For i = 10: a = 114, v = 114 * 3 / 7 = 48, and the pixel is 0x72304218.
            const uint32_t v = a * static_cast<uint32_t>(i % 7) / 7;  // premultiplied: colour ≤ opacity
            ours.bits[i] = theirs.bits[i] = (a << 24) | (v << 16) | ((a - v) << 8) | (v / 2);
        }
        if (c.clip) {
            IntersectClipRect(ours.dc, 0, 0, 40, Target::H);
            IntersectClipRect(theirs.dc, 0, 0, 40, Target::H);
        }
        ASSERT_EQ(DrawString(ours.dc, c.x, c.y, L"1.拼音 g", -1, 0xFF3366CCu, c.opacity), S_OK);
        // The key has no DC in it, so theirs.dc finds the render that drawing on ours.dc made with
        // the same font, text and colour.
        const auto r = PeekStringRender(theirs.dc, L"1.拼音 g", 0xFF3366CCu);
        ASSERT_NE(r, nullptr);
        BITMAP source;
        GetObjectW(r->Bitmap(), sizeof(source), &source);
        const RECT& m = r->Margins();
        // The bitmap covers the text box plus its margins, so the box is placed with the text's
        // top-left at x, y.
        const RECT to{c.x - m.left, c.y - m.top, c.x + r->TextSize().cx + m.right,
                      c.y + r->TextSize().cy + m.bottom};
        ASSERT_EQ(
            Bmp32_BlendToDC(&source, theirs.dc, &to, BLENDFUNCTION{AC_SRC_OVER, 0, c.opacity, AC_SRC_ALPHA}),
            S_OK);
        if (c.clip) {  // the routine blends the whole box: compare inside the clip only
            for (int y = 0; y < Target::H; ++y) {
                // Copying our pixels right of the clip makes those columns compare equal, leaving
                // only the clipped area to the memcmp.
                for (int x = 40; x < Target::W; ++x)
                    theirs.bits[y * Target::W + x] = ours.bits[y * Target::W + x];
            }
        }
        EXPECT_EQ(std::memcmp(ours.bits, theirs.bits, Target::W * Target::H * 4), 0) << c.x << "," << c.y;
    }
}

TEST_F(StringRender, NothingIsDrawnOutsideTheClip) {
    Target t;
    ASSERT_EQ(DrawString(t.dc, 10, 10, L"Hello", -1, 0, 255), S_OK);
    const RECT whole = t.Ink();
    std::fill_n(t.bits, Target::W * Target::H, 0xFFFFFFFFu);
    IntersectClipRect(t.dc, 0, 0, 25, Target::H);
    ASSERT_EQ(DrawString(t.dc, 10, 10, L"Hello", -1, 0, 255), S_OK);
    const RECT cut = t.Ink();
    EXPECT_EQ(cut.left, whole.left);
    // The ink stops exactly at the clip edge, x = 25 exclusive.
    EXPECT_EQ(cut.right, 25);
    // The viewport origin moves the text and the clip alike.
    std::fill_n(t.bits, Target::W * Target::H, 0xFFFFFFFFu);
    // Removing the clip first means only the viewport origin moves the ink.
    SelectClipRgn(t.dc, nullptr);
    SetViewportOrgEx(t.dc, 7, 3, nullptr);
    ASSERT_EQ(DrawString(t.dc, 10, 10, L"Hello", -1, 0, 255), S_OK);
    EXPECT_EQ(t.Ink(), (RECT{whole.left + 7, whole.top + 3, whole.right + 7, whole.bottom + 3}));
    // The origin goes back to zero so the empty-clip check below uses the original coordinates.
    SetViewportOrgEx(t.dc, 0, 0, nullptr);
    // An empty clip draws nothing.
    std::fill_n(t.bits, Target::W * Target::H, 0xFFFFFFFFu);
    IntersectClipRect(t.dc, 0, 0, 1, 1);
    // Intersecting to one pixel and then excluding that same pixel leaves an empty region.
    ExcludeClipRect(t.dc, 0, 0, 1, 1);
    EXPECT_EQ(DrawString(t.dc, 10, 10, L"Hello", -1, 0, 255), S_OK);
    // right = -1 is Ink's value when no pixel changed.
    EXPECT_EQ(t.Ink().right, -1);
}

}  // namespace
