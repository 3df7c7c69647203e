// CWin32PaintContext: fills, lines, pixels, picture transfers with their blend modes, blending onto
// another context, and the text operations that are not there yet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/shared_mem.h"
#include "platform/win32/text.h"
#include "support/pixels.h"
#include "text/freetype_engine.h"
#include "text/string_render.h"
#include "uifw/win32_paint_context.h"

using namespace uifw;
using namespace testsupport;

TEST(PaintContext, FillsLinesAndPixels) {
    CWin32PaintContext ctx(6, 4);
    EXPECT_EQ(ctx.GetSize().cx, 6);
    DWORD c = 1;
    ASSERT_EQ(ctx.ReadPixel(0, 0, &c), S_OK);
    EXPECT_EQ(c, 0u);  // starts transparent
    // A translucent fill stores the colour and the opacity as given, without scaling the colour.
    ASSERT_EQ(ctx.FillColorRect(0, 0, 2, 2, Rgba(200, 100, 50), 128), S_OK);
    ctx.ReadPixel(1, 1, &c);
    EXPECT_EQ(c, Rgba(200, 100, 50, 128));
    ctx.ReadPixel(2, 1, &c);
    EXPECT_EQ(c, 0u);
    // Blended fill: source-over with the constant opacity onto the opaque red below.
    ctx.FillColorRect(0, 2, 6, 2, Rgba(255, 0, 0), 255);
    ASSERT_EQ(ctx.AlphaFillRect(0, 2, 1, 1, Rgba(0, 0, 255), 51), S_OK);
    ctx.ReadPixel(0, 2, &c);
    EXPECT_EQ(c, Rgba(204, 0, 51, 255));
    ASSERT_EQ(ctx.DrawLine(12345, Rgba(1, 2, 3), 255, 3, 0, 5, 0), S_OK);
    for (int x = 3; x <= 5; ++x) {
        ctx.ReadPixel(x, 0, &c);
        EXPECT_EQ(c, Rgba(1, 2, 3)) << x;
    }
    ASSERT_EQ(ctx.WritePixel(5, 3, Rgba(9, 8, 7, 6)), S_OK);
    ctx.ReadPixel(5, 3, &c);
    EXPECT_EQ(c, Rgba(9, 8, 7, 6));
    EXPECT_EQ(ctx.ReadPixel(6, 0, &c), E_FAIL);
    EXPECT_EQ(ctx.SetTextOption(3), 0);
    EXPECT_EQ(ctx.SetTextOption(4), 3);
}

TEST(PaintContext, EmptyContextAndInvalidPicturesAreRefused) {
    CWin32PaintContext empty;
    CWin32Image picture(MakeBitmap(2, 2, [](int, int) { return Rgba(1, 1, 1); }));
    CWin32Image none;
    EXPECT_EQ(empty.StretchImage(RECT{0, 0, 2, 2}, &picture, RECT{0, 0, 2, 2}, 255), E_INVALIDARG);
    CWin32PaintContext ctx(2, 2);
    EXPECT_EQ(ctx.StretchImage(RECT{0, 0, 2, 2}, &none, RECT{0, 0, 2, 2}, 255), E_INVALIDARG);
    EXPECT_EQ(ctx.StretchImage(RECT{0, 0, 2, 2}, nullptr, RECT{0, 0, 2, 2}, 255), E_INVALIDARG);
    // A source reaching past the picture is refused by the picture.
    EXPECT_EQ(ctx.StretchImage(RECT{0, 0, 2, 2}, &picture, RECT{1, 0, 3, 2}, 255), E_FAIL);
    DWORD c = 0;
    EXPECT_EQ(empty.ReadPixel(0, 0, &c), E_FAIL);
}

TEST(PaintContext, TextUsesTheContextFontAndTheStringCache) {
    // The string cache asks the shared settings whether FreeType draws: keep to a block of this program.
    const std::string block = "ZUNO_UIFW_TEXT_" + std::to_string(getpid());
    setenv("ZUNO_IMESHARE_NAME", block.c_str(), 1);
    FTEnigne_Initialize();
    CWin32PaintContext ctx(120, 40);
    SIZE s{};
    TEXTMETRICW tm;
    EXPECT_EQ(ctx.MeasureText(&s, L"ab", 2), E_FAIL);  // no font yet
    EXPECT_EQ(s, (SIZE{16, 16}));
    EXPECT_EQ(ctx.GetTextMetrics(&tm), E_FAIL);
    EXPECT_EQ(ctx.DrawTextAt(0, 0, L"ab", 2, 0xFF000000u), E_FAIL);

    LOGFONTW font;
    font.lfHeight = -16;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = GB2312_CHARSET;
    std::wcscpy(font.lfFaceName, L"Arial");
    ASSERT_EQ(ctx.SetFont(font), S_OK);
    HGDIOBJ selected = GetCurrentObject(ctx.GetDC(), OBJ_FONT);
    ASSERT_EQ(ctx.SetFont(font), S_OK);  // the same record keeps the font
    EXPECT_EQ(GetCurrentObject(ctx.GetDC(), OBJ_FONT), selected);
    ASSERT_EQ(ctx.GetTextMetrics(&tm), S_OK);
    EXPECT_GT(tm.tmHeight, 12);
    ASSERT_EQ(ctx.MeasureText(&s, L"1.拼音", -1), S_OK);
    SIZE direct;
    ASSERT_EQ(MeasureString(L"1.拼音", ctx.GetDC(), &direct), S_OK);
    EXPECT_EQ(s, direct);

    auto ink = [](CWin32PaintContext& c) {
        DWORD background = 0, p = 0;
        c.ReadPixel(119, 39, &background);
        RECT r{120, 40, -1, -1};
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 120; ++x) {
                if (c.ReadPixel(x, y, &p) != S_OK || p == background) continue;
                r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1),
                         std::max<LONG>(r.bottom, y + 1)};
            }
        }
        return r;
    };
    ctx.FillColorRect(0, 0, 120, 40, 0xFFFFFFFFu, 255);
    ASSERT_EQ(ctx.DrawTextAt(5, 6, L"1.拼音", -1, 0xFF0000FFu), S_OK);
    const RECT drawn = ink(ctx);
    EXPECT_GE(drawn.left, 5);
    EXPECT_LE(drawn.left, 8);
    EXPECT_GE(drawn.top, 6);
    EXPECT_LE(drawn.right, 5 + s.cx + 1);
    EXPECT_LE(drawn.bottom, 6 + s.cy);

    ctx.FillColorRect(0, 0, 120, 40, 0xFFFFFFFFu, 255);
    ASSERT_EQ(ctx.DrawTextClipped(RECT{0, 0, 20, 40}, 5, 6, L"1.拼音", -1, 0xFF0000FFu), S_OK);
    const RECT clipped = ink(ctx);
    EXPECT_EQ(clipped.left, drawn.left);
    EXPECT_LE(clipped.right, 20);
    // The clip was put back: drawing again reaches past it.
    ASSERT_EQ(ctx.DrawTextAt(5, 6, L"1.拼音", -1, 0xFF0000FFu), S_OK);
    EXPECT_EQ(ink(ctx).right, drawn.right);
    win32::SharedMemory::Remove(win32::Utf8ToWide(block));
}

TEST(PaintContext, BlitModesReplaceOrKeepPixels) {
    // 2 x 1 source: black | white, stretched to 4 x 1 over a red destination.
    auto source = [](int x, int) { return x == 0 ? Rgba(0, 0, 0) : Rgba(255, 255, 255); };
    struct Case {
        int mode;
        DWORD expected[4];
    } cases[] = {
        {0, {Rgba(0, 0, 0), Rgba(0, 0, 0), Rgba(255, 255, 255), Rgba(255, 255, 255)}},
        {7, {Rgba(0, 0, 0), Rgba(0, 0, 0), Rgba(255, 255, 255), Rgba(255, 255, 255)}},  // counts as 0
        {2, {Rgba(255, 0, 0), Rgba(255, 0, 0), Rgba(255, 0, 0), Rgba(255, 0, 0)}},
    };
    for (const Case& c : cases) {
        CWin32Image picture(MakeBitmap(2, 1, source));
        CWin32PaintContext ctx(4, 1);
        ctx.FillColorRect(0, 0, 4, 1, Rgba(255, 0, 0), 255);
        ctx.SetBlendMode(c.mode);
        int mode = -1;
        ctx.GetBlendMode(&mode);
        EXPECT_EQ(mode, c.mode);
        ASSERT_EQ(ctx.BlitImageRect(RECT{0, 0, 4, 1}, &picture, RECT{0, 0, 2, 1}), S_OK);
        for (int x = 0; x < 4; ++x) {
            DWORD got = 0;
            ctx.ReadPixel(x, 0, &got);
            EXPECT_EQ(got, c.expected[x]) << "mode " << c.mode << " x " << x;
        }
    }
    // Bilinear: the middle pixels mix the two neighbours; the first keeps black.
    CWin32Image picture(MakeBitmap(2, 1, source));
    CWin32PaintContext ctx(4, 1);
    ctx.SetBlendMode(1);
    ctx.BlitImage(0, 0, 4, 1, &picture, 0, 0, 2, 1);
    DWORD first = 0, second = 0;
    ctx.ReadPixel(0, 0, &first);
    ctx.ReadPixel(1, 0, &second);
    EXPECT_EQ(first & 0xFF, 0u);
    EXPECT_GT(second & 0xFF, 0u);
    EXPECT_LT(second & 0xFF, 255u);
}

TEST(PaintContext, ContextsDrawOntoEachOther) {
    CWin32PaintContext a(4, 4), b(4, 4);
    a.FillColorRect(0, 0, 4, 4, Rgba(0, 0, 255), 255);
    b.FillColorRect(0, 0, 4, 4, Rgba(255, 0, 0), 255);
    // Copy replaces, including transparency.
    CWin32PaintContext hole(1, 1);
    ASSERT_EQ(a.CopyContext(RECT{0, 0, 1, 1}, &hole, RECT{0, 0, 1, 1}), S_OK);
    DWORD c = 0;
    a.ReadPixel(0, 0, &c);
    EXPECT_EQ(c, 0u);
    // Drawing blends with the constant opacity: 255 * 102 / 255 red over blue.
    ASSERT_EQ(a.DrawContext(RECT{1, 1, 3, 3}, &b, RECT{0, 0, 2, 2}, 102), S_OK);
    a.ReadPixel(1, 1, &c);
    EXPECT_EQ(c & 0xFF, 102u);
    EXPECT_EQ((c >> 16) & 0xFF, 153u);
    // BlendTo onto a plain device context with a bitmap, the source cut to the bitmap first.
    HBITMAP target = Bmp32_Create(nullptr, 4, 4, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    ASSERT_EQ(b.BlendTo(dc, RECT{0, 0, 2, 2}, RECT{2, 2, 6, 6}, 255), S_OK);
    EXPECT_EQ(PixelOf(target, 0, 0), Rgba(255, 0, 0));
    EXPECT_EQ(b.BlendToAt(dc, 10, 10, 255), S_OK);  // drawn outside: nothing changes
    EXPECT_EQ(PixelOf(target, 3, 3), 0u);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
}
