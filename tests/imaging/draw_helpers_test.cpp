/*
 * Exercises the drawing helpers by drawing into 32-bit bitmaps held by memory contexts and reading
 * the pixels straight back. Target owns a context with a new bitmap selected into it. Picture
 * builds an opaque source whose pixel value x | y << 8 encodes its position, so any pixel read
 * back names the source pixel that was drawn there. The tests cover natural, stretched and partial
 * draws, sources reaching past the bitmap, fills, lines and blits. They also blend into a
 * context's selected bitmap under a viewport origin and a clip.
 */
#include "imaging/draw_helpers.h"

#include <gtest/gtest.h>

#include "imaging/bitmap32.h"
#include "imaging/pixel_routines.h"

namespace {

// A target section selected into a memory context.
struct Target {
    // Keeps the bitmap that was selected before, so the destructor can put it back.
    Target(int w, int h) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = Bmp32_Create(nullptr, w, h, nullptr);
        old = SelectObject(dc, bitmap);
        // Get and CountOpaque read pixels through this view of the selected bitmap.
        GetObjectW(bitmap, sizeof(view), &view);
    }
    ~Target() {
        // Reselects the original bitmap first, because GDI does not delete a bitmap that is still
        // selected into a context.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    DWORD Get(int x, int y) const {
        DWORD c = 0;
        Bmp32_GetPixel(&view, x, y, &c);
        return c;
    }
    int CountOpaque() const {
        int n = 0;
        for (int y = 0; y < view.bmHeight; ++y) {
            // Counts pixels whose top byte is 255; every Picture pixel has it, so the count is the
            // number of drawn pixels.
            for (int x = 0; x < view.bmWidth; ++x) n += (Get(x, y) >> 24) == 255;
        }
        return n;
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    BITMAP view;
};

// An opaque picture whose red byte is the column and green byte the row.
HBITMAP Picture(int w, int h) {
    HBITMAP b = Bmp32_Create(nullptr, w, h, nullptr);
    BITMAP bm;
    GetObjectW(b, sizeof(bm), &bm);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) Bmp32_SetPixel(&bm, x, y, static_cast<DWORD>(x | y << 8), 255);
    }
    return b;
}

}  // namespace

TEST(DrawHelpers, BitmapsAtNaturalSizeStretchedAndInPart) {
    HBITMAP p = Picture(10, 4);
    Target t(40, 20);
    EXPECT_TRUE(DrawBitmapAt(t.dc, 2, 3, p, 255));
    EXPECT_EQ(t.Get(2, 3), 0xFF000000u);
    // (11, 6) lies 9 right and 3 down from the draw origin (2, 3), so it holds source pixel (9,
    // 3), value 0x309.
    EXPECT_EQ(t.Get(11, 6), 0xFF000309u);
    EXPECT_EQ(t.CountOpaque(), 40);

    Target s(40, 20);
    // Doubling 10 × 4 to 20 × 8 fills 160 pixels; the last one, (19, 7), comes from source (9, 3).
    EXPECT_TRUE(DrawBitmapStretched(s.dc, 0, 0, 20, 8, p, 255));
    EXPECT_EQ(s.Get(19, 7), 0xFF000309u);
    EXPECT_EQ(s.CountOpaque(), 160);

    // A part reaching 10 pixels past the right edge is drawn 10 pixels narrower.
    Target part(40, 20);
    // The source starts at (5, 1) and the picture is 10 wide, so only columns 5..9 land, 5 × 2
    // pixels: (0, 0) is source (5, 1) and (4, 1) is source (9, 2).
    EXPECT_TRUE(DrawBitmapPart(part.dc, 0, 0, 15, 2, p, 5, 1, 255));
    EXPECT_EQ(part.CountOpaque(), 10);
    EXPECT_EQ(part.Get(0, 0), 0xFF000105u);
    EXPECT_EQ(part.Get(4, 1), 0xFF000209u);
    EXPECT_EQ(part.Get(5, 0), 0u);
    DeleteObject(p);
}

TEST(DrawHelpers, AlphaBlendStretchesTheInsidePart) {
    HBITMAP p = Picture(4, 4);
    Target t(8, 8);
    // Source (2, 0, 4, 4) reaches 2 columns past the bitmap: columns 2..3 fill all 8 destination columns.
    EXPECT_TRUE(Bmp32_AlphaBlend(t.dc, 0, 0, 8, 4, p, 2, 0, 4, 4, 255));
    // Each of the 2 inside source columns spans 4 destination columns, giving 8 × 4 = 32 pixels;
    // (7, 3) comes from source (3, 3).
    EXPECT_EQ(t.CountOpaque(), 32);
    EXPECT_EQ(t.Get(0, 0) & 0xFF, 2u);
    EXPECT_EQ(t.Get(3, 0) & 0xFF, 2u);
    EXPECT_EQ(t.Get(4, 0) & 0xFF, 3u);
    EXPECT_EQ(t.Get(7, 3), 0xFF000303u);
    EXPECT_FALSE(Bmp32_AlphaBlend(t.dc, 0, 0, 8, 4, p, 4, 0, 4, 4, 255));  // nothing of it on the bitmap
    EXPECT_FALSE(Bmp32_AlphaBlend(nullptr, 0, 0, 8, 4, p, 0, 0, 4, 4, 255));
    DeleteObject(p);
}

TEST(DrawHelpers, FillsLinesAndBlits) {
    Target t(6, 6);
    // Right and bottom edges are exclusive, so the fill covers pixels 1..2 in each direction.
    const RECT r{1, 1, 3, 3};
    EXPECT_EQ(FillSolidRect(t.dc, &r, RGB(0, 0, 255)), S_OK);
    // The fill leaves its color set as the context's background color.
    EXPECT_EQ(GetBkColor(t.dc), RGB(0, 0, 255));
    EXPECT_EQ(t.Get(2, 2), 0xFFFF0000u);
    EXPECT_EQ(FillSolidRect(nullptr, &r, 0), E_INVALIDARG);
    EXPECT_EQ(DrawLineTo(t.dc, 0, 5, 6, 5), S_OK);  // the stock black pen
    EXPECT_EQ(t.Get(5, 5), 0xFF000000u);
    EXPECT_EQ(DrawLineTo(nullptr, 0, 0, 1, 0), E_INVALIDARG);
    Target copy(6, 6);
    const RECT area{0, 0, 3, 3};
    // Copies 3 × 3 from source origin (1, 1): copy (1, 1) reads t (2, 2), which is inside the
    // fill, while copy (2, 2) reads t (3, 3), which is outside it.
    EXPECT_EQ(BlitRect(copy.dc, &area, t.dc, 1, 1, SRCCOPY), S_OK);
    EXPECT_EQ(copy.Get(1, 1), 0xFFFF0000u);
    EXPECT_EQ(copy.Get(2, 2), 0u);
}

TEST(DrawHelpers, BlendToDCUsesTheSelectedBitmapAndItsClip) {
    HBITMAP p = Picture(2, 2);
    BITMAP src;
    GetObjectW(p, sizeof(src), &src);
    Target t(4, 4);
    // The origin shift moves destination rectangle (0, 0, 2, 2) onto device pixels (1, 1) to (2,
    // 2).
    SetViewportOrgEx(t.dc, 1, 1, nullptr);
    const RECT d{0, 0, 2, 2};
    // Source-over at full constant alpha, with 1 as AC_SRC_ALPHA so that per-pixel alpha is used.
    const BLENDFUNCTION blend{0, 0, 255, 1};
    EXPECT_EQ(Bmp32_BlendToDC(&src, t.dc, &d, blend), S_OK);
    EXPECT_EQ(t.Get(1, 1), 0xFF000000u);
    // (2, 2) receives source pixel (1, 1), value 0x101.
    EXPECT_EQ(t.Get(2, 2), 0xFF000101u);
    EXPECT_EQ(t.CountOpaque(), 4);
    // A region at (10, 10) lies outside the 4 × 4 targets, so a context clipped to it has an empty
    // clip box.
    HRGN outside = CreateRectRgn(10, 10, 11, 11);
    SelectClipRgn(t.dc, outside);
    Target u(4, 4);
    SelectClipRgn(u.dc, outside);
    EXPECT_EQ(Bmp32_BlendToDC(&src, u.dc, &d, blend), S_OK);  // empty clip box: nothing happens
    EXPECT_EQ(u.CountOpaque(), 0);
    EXPECT_EQ(Bmp32_BlendToDC(&src, nullptr, &d, blend), E_INVALIDARG);
    HDC bare = CreateCompatibleDC(nullptr);  // only the placeholder bitmap, which is not readable
    EXPECT_EQ(Bmp32_BlendToDC(&src, bare, &d, blend), E_FAIL);
    DeleteDC(bare);
    DeleteObject(outside);
    DeleteObject(p);
}
