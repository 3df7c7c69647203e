#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win32/gdi.h"

namespace {

HBITMAP Section(int width, int height, uint32_t** bits, int bitCount = 32) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
    info.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    if (bits) *bits = static_cast<uint32_t*>(p);
    return b;
}

// Pixel (x, y) counted from the top of a bottom-up 32-bit section.
uint32_t& At(uint32_t* bits, int width, int height, int x, int y) {
    return bits[(height - 1 - y) * width + x];
}

// A memory context with a fresh section selected; cleans up at the end of the test.
struct Surface {
    Surface(int w, int h) : width(w), height(h) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = Section(w, h, &bits);
        previous = SelectObject(dc, bitmap);
    }
    ~Surface() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    uint32_t& px(int x, int y) { return At(bits, width, height, x, y); }
    int width, height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    uint32_t* bits;
};

}  // namespace

TEST(GdiBitmap, SectionsReportTheirLayout) {
    uint32_t* bits = nullptr;
    HBITMAP b = Section(3, 2, &bits);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(bits[0], 0u);  // starts zeroed
    DIBSECTION ds;
    ASSERT_EQ(GetObjectW(b, sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
    EXPECT_EQ(ds.dsBm.bmWidth, 3);
    EXPECT_EQ(ds.dsBm.bmHeight, 2);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biHeight, 2);
    // A 24-bit row of 3 pixels is padded to 12 bytes; a compatible bitmap keeps its memory private.
    HBITMAP b24 = Section(3, 2, nullptr, 24);
    BITMAP bm;
    ASSERT_EQ(GetObjectW(b24, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidthBytes, 12);
    HBITMAP c = CreateCompatibleBitmap(nullptr, 4, 4);
    ASSERT_EQ(GetObjectW(c, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmBits, nullptr);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // Refused: zero, negative, absurd sizes and other depths.
    EXPECT_EQ(Section(0, 5, nullptr), nullptr);
    EXPECT_EQ(Section(-1, 5, nullptr), nullptr);
    EXPECT_EQ(Section(100000, 100000, nullptr), nullptr);
    EXPECT_EQ(Section(4, 4, nullptr, 8), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 0, 4), nullptr);
    for (HBITMAP x : {b, b24, c}) EXPECT_TRUE(DeleteObject(x));
}

TEST(GdiBitmap, GetDIBitsConvertsOrderAndDepth) {
    uint32_t* bits = nullptr;
    HBITMAP b = Section(2, 2, &bits);
    At(bits, 2, 2, 0, 0) = 0x80112233;  // top-left
    At(bits, 2, 2, 1, 1) = 0xFF445566;  // bottom-right
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    ASSERT_EQ(GetDIBits(nullptr, b, 0, 2, nullptr, &info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);
    EXPECT_EQ(info.bmiHeader.biHeight, 2);
    info.bmiHeader.biHeight = -2;  // ask for top-down rows
    uint32_t out[4] = {};
    ASSERT_EQ(GetDIBits(nullptr, b, 0, 2, out, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(out[0], 0x80112233u);
    EXPECT_EQ(out[3], 0xFF445566u);
    // 24-bit output drops the opacity; rows are padded to 4 bytes.
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biHeight = 2;
    uint8_t out24[16] = {};
    ASSERT_EQ(GetDIBits(nullptr, b, 0, 2, out24, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(out24[3], 0x66);   // bottom row first: pixel (1, 1) blue
    EXPECT_EQ(out24[8], 0x33);   // top row: pixel (0, 0) blue
    info.bmiHeader.biWidth = 3;  // a header of another size is refused
    EXPECT_EQ(GetDIBits(nullptr, b, 0, 2, out24, &info, DIB_RGB_COLORS), 0);
    DeleteObject(b);
}

TEST(GdiDc, SelectionProtectsObjectsAndRestoresState) {
    HDC dc = CreateCompatibleDC(nullptr);
    HDC other = CreateCompatibleDC(nullptr);
    HBITMAP b = Section(4, 4, nullptr);
    HGDIOBJ placeholder = SelectObject(dc, b);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(SelectObject(other, b), nullptr);  // one context at a time
    EXPECT_FALSE(DeleteObject(b));               // still selected
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);

    const int level = SaveDC(dc);
    EXPECT_EQ(level, 1);
    SetTextColor(dc, RGB(9, 9, 9));
    SetBkMode(dc, TRANSPARENT);
    SetViewportOrgEx(dc, 5, 6, nullptr);
    SelectObject(dc, oldPen);
    EXPECT_FALSE(DeleteObject(pen));  // the saved state still holds it
    EXPECT_EQ(SaveDC(dc), 2);
    EXPECT_TRUE(RestoreDC(dc, -2));  // back past both saves to level 1's state
    EXPECT_FALSE(RestoreDC(dc, 1));  // that level is gone now
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    POINT org;
    GetViewportOrgEx(dc, &org);
    EXPECT_EQ(org, (POINT{0, 0}));

    EXPECT_EQ(SelectObject(dc, placeholder), b);
    SelectObject(dc, oldPen);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_NE(SelectObject(other, b), nullptr);  // free again
    EXPECT_TRUE(DeleteDC(other));                // deleting the context lets go of the bitmap
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
}

TEST(GdiDc, ClipBoxFollowsClipAndViewport) {
    Surface s(20, 10);
    RECT box;
    EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 20, 10}));
    SetViewportOrgEx(s.dc, 5, 2, nullptr);
    EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{-5, -2, 15, 8}));
    // IntersectClipRect is logical, SelectClipRgn is in device coordinates.
    EXPECT_EQ(IntersectClipRect(s.dc, 0, 0, 4, 4), SIMPLEREGION);
    EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 4, 4}));
    HRGN r = CreateRectRgn(0, 0, 3, 3);
    EXPECT_EQ(SelectClipRgn(s.dc, r), SIMPLEREGION);
    EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{-5, -2, -2, 1}));
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(s.dc, copy), 1);
    EXPECT_TRUE(EqualRgn(copy, r));
    SetRectRgn(r, 100, 100, 110, 110);
    EXPECT_EQ(SelectClipRgn(s.dc, r), NULLREGION);  // outside the bitmap
    EXPECT_EQ(GetClipBox(s.dc, &box), NULLREGION);
    EXPECT_EQ(SelectClipRgn(s.dc, nullptr), SIMPLEREGION);
    EXPECT_EQ(GetClipRgn(s.dc, copy), 0);
    DeleteObject(r);
    DeleteObject(copy);
}

TEST(GdiDraw, FillsAndLinesHonourOriginAndClip) {
    Surface s(8, 8);
    SetViewportOrgEx(s.dc, 1, 1, nullptr);
    IntersectClipRect(s.dc, 0, 0, 4, 8);  // device columns 1..4
    SetBkColor(s.dc, RGB(10, 20, 30));
    const RECT r{-5, 0, 10, 1};
    EXPECT_TRUE(ExtTextOutW(s.dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr));
    EXPECT_EQ(s.px(0, 1), 0u);
    EXPECT_EQ(s.px(1, 1), 0xFF0A141Eu);
    EXPECT_EQ(s.px(4, 1), 0xFF0A141Eu);
    EXPECT_EQ(s.px(5, 1), 0u);
    EXPECT_TRUE(ExtTextOutW(s.dc, 0, 0, 0, nullptr, L"x", 1, nullptr));  // drawn with the stock font

    SelectClipRgn(s.dc, nullptr);
    SetViewportOrgEx(s.dc, 0, 0, nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(s.dc, pen);
    MoveToEx(s.dc, 2, 5, nullptr);
    LineTo(s.dc, 6, 5);  // end point left out
    MoveToEx(s.dc, 7, 6, nullptr);
    LineTo(s.dc, 7, 3);  // upwards: 6, 5, 4
    int red = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) red += s.px(x, y) == 0xFFFF0000u;
    }
    EXPECT_EQ(red, 7);
    EXPECT_EQ(s.px(5, 5), 0xFFFF0000u);
    EXPECT_EQ(s.px(6, 5), 0u);
    EXPECT_EQ(s.px(7, 4), 0xFFFF0000u);
    EXPECT_EQ(s.px(7, 3), 0u);
    SelectObject(s.dc, GetStockObject(NULL_PEN));
    MoveToEx(s.dc, 0, 0, nullptr);
    LineTo(s.dc, 0, 7);
    EXPECT_EQ(s.px(0, 3), 0u);
    SelectObject(s.dc, old);
    DeleteObject(pen);
    EXPECT_EQ(GetPixel(s.dc, 7, 4), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(s.dc, 8, 0), CLR_INVALID);
    const RECT all{0, 0, 8, 8};
    EXPECT_TRUE(FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    EXPECT_EQ(s.px(3, 3), 0xFF000000u);
}

TEST(GdiDraw, TransfersBetweenSections) {
    Surface src(4, 4), dst(8, 8);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) src.px(x, y) = 0xFF000000u | (y << 8) | x;
    }
    // BitBlt copies all four bytes at the logical position.
    SetViewportOrgEx(dst.dc, 2, 3, nullptr);
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 1, 1, SRCCOPY));
    EXPECT_EQ(dst.px(2, 3), 0xFF000101u);
    EXPECT_EQ(dst.px(3, 4), 0xFF000202u);
    EXPECT_EQ(dst.px(4, 3), 0u);
    SetViewportOrgEx(dst.dc, 0, 0, nullptr);
    // StretchBlt doubles each pixel (nearest).
    IntersectClipRect(dst.dc, 0, 0, 8, 2);
    EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, 4, 4, SRCCOPY));
    EXPECT_EQ(dst.px(0, 0), 0xFF000000u);
    EXPECT_EQ(dst.px(3, 1), 0xFF000001u);
    EXPECT_EQ(dst.px(7, 1), 0xFF000003u);
    EXPECT_EQ(dst.px(2, 3), 0xFF000101u);  // clipped: left from the BitBlt
    SelectClipRgn(dst.dc, nullptr);
    EXPECT_FALSE(StretchBlt(dst.dc, 0, 0, -8, 8, src.dc, 0, 0, 4, 4, SRCCOPY));
    // Copies inside one bitmap read the original pixels even when the rectangles overlap.
    EXPECT_TRUE(BitBlt(src.dc, 1, 0, 3, 1, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(src.px(1, 0), 0xFF000000u);
    EXPECT_EQ(src.px(3, 0), 0xFF000002u);
}

TEST(GdiDraw, AlphaBlendIsPremultipliedSourceOver) {
    Surface src(2, 1), dst(2, 1);
    src.px(0, 0) = 0x80400000u;  // half-transparent red, premultiplied
    src.px(1, 0) = 0x00000000u;
    dst.px(0, 0) = 0xFF0000FFu;
    dst.px(1, 0) = 0xFF00FF00u;
    EXPECT_TRUE(
        AlphaBlend(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
    const uint32_t p = dst.px(0, 0);
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_EQ((p >> 16) & 0xFF, 0x40u);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 0x7F, 1);
    EXPECT_EQ(dst.px(1, 0), 0xFF00FF00u);  // a transparent source pixel changes nothing
    // Constant opacity without per-pixel alpha: half of an opaque source.
    src.px(1, 0) = 0x00FF0000u;  // opacity byte ignored with alpha format 0
    EXPECT_TRUE(AlphaBlend(dst.dc, 1, 0, 1, 1, src.dc, 1, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 128, 0}));
    EXPECT_NEAR(static_cast<int>((dst.px(1, 0) >> 16) & 0xFF), 128, 1);
    EXPECT_NEAR(static_cast<int>((dst.px(1, 0) >> 8) & 0xFF), 127, 1);
    // A source rectangle outside the source, a bad blend operation and negative sizes fail.
    const BLENDFUNCTION ok{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 1, src.dc, 1, 0, 2, 1, ok));
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 1, src.dc, -1, 0, 2, 1, ok));
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, BLENDFUNCTION{1, 0, 255, 1}));
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, -2, 1, src.dc, 0, 0, 2, 1, ok));
}
