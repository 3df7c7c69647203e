/*
 * Tests the Bmp32 pixel routines on bitmaps that live in plain byte vectors: single-pixel get and
 * set, rectangle fill, straight lines, blended fill and stretched copy. View wraps a vector in a
 * BITMAP, and most checks read results back through Bmp32_GetPixel, so the first test also pins
 * down how reads address memory. Colours are DWORDs with red in the low byte, then green, then
 * blue; reads return the opacity in the top byte, and the colour's own top byte is ignored on
 * writes.
 */
#include "imaging/pixel_routines.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct View {
    // Each row is padded to a multiple of 4 bytes: 3 pixels at 24 bits are 72 bits, giving (72 +
    // 31) / 32 × 4 = 12 bytes of which 9 hold pixels. The buffer is stride × height, and bmBits
    // points into it, so a View must not be copied while in use.
    View(int w, int h, int bpp) : bytes(static_cast<size_t>((w * bpp + 31) / 32 * 4) * h) {
        bm.bmWidth = w;
        bm.bmHeight = h;
        bm.bmWidthBytes = (w * bpp + 31) / 32 * 4;
        bm.bmBitsPixel = static_cast<WORD>(bpp);
        bm.bmPlanes = 1;
        bm.bmBits = bytes.data();
    }
    DWORD Get(int x, int y) const {
        // Seeded with a sentinel so that a failed read shows up in the returned value as well as
        // in the HRESULT check.
        DWORD c = 0xDEADBEEF;
        EXPECT_EQ(Bmp32_GetPixel(&bm, x, y, &c), S_OK);
        return c;
    }
    // Reads every pixel through Get, so each read in a count is also checked for S_OK.
    int Count(DWORD colour) const {
        int n = 0;
        for (int y = 0; y < bm.bmHeight; ++y) {
            for (int x = 0; x < bm.bmWidth; ++x) n += Get(x, y) == colour;
        }
        return n;
    }
    std::vector<uint8_t> bytes;
    BITMAP bm;
};

}  // namespace

TEST(PixelRoutines, GetAndSetAddressRowsBottomUp) {
    View v32(3, 2, 32), v24(3, 2, 24);
    // In a 3 × 2 bitmap of 32 bits the stride is 12, so row y = 0 is the second memory row and
    // starts at byte 12.
    EXPECT_EQ(Bmp32_SetPixel(&v32.bm, 0, 0, 0x11223344, 0x80), S_OK);
    // Top-left is the first pixel of the last memory row; memory order blue, green, red, opacity.
    EXPECT_EQ(v32.bytes[12], 0x22);
    EXPECT_EQ(v32.bytes[13], 0x33);
    EXPECT_EQ(v32.bytes[14], 0x44);
    EXPECT_EQ(v32.bytes[15], 0x80);
    EXPECT_EQ(v32.Get(0, 0), 0x80223344u);
    // In the 24-bit bitmap row y = 1 is memory row 0, and x = 2 begins at byte 6, which holds
    // blue, the 0x01 of 0x00010203.
    EXPECT_EQ(Bmp32_SetPixel(&v24.bm, 2, 1, 0x00010203, 0x10), S_OK);
    EXPECT_EQ(v24.bytes[6], 0x01);
    EXPECT_EQ(v24.Get(2, 1), 0xFF010203u);  // 24-bit pixels read as opaque
    DWORD c;
    // One point past each edge, on both axes; reads and writes both refuse them.
    for (const POINT p : {POINT{-1, 0}, POINT{3, 0}, POINT{0, 2}, POINT{0, -1}}) {
        EXPECT_EQ(Bmp32_GetPixel(&v32.bm, p.x, p.y, &c), E_FAIL);
        EXPECT_EQ(Bmp32_SetPixel(&v32.bm, p.x, p.y, 0, 0), E_FAIL);
    }
    View v16(2, 2, 16);
    // Only 24- and 32-bit bitmaps are read; a 16-bit one fails.
    EXPECT_EQ(Bmp32_GetPixel(&v16.bm, 0, 0, &c), E_FAIL);
    v32.bm.bmBits = nullptr;
    EXPECT_EQ(Bmp32_GetPixel(&v32.bm, 0, 0, &c), E_FAIL);
}

// The rectangle normalises to {4, -2, 8, 3}. Intersected with the clip {0, 0, 5, 2}, that leaves x
// = 4 and y = 0..1, two pixels. Opacity 200 is 0xC8 in the top byte.
TEST(PixelRoutines, FillRectNormalisesAndClips) {
    View v(6, 4, 32);
    const RECT r{8, 3, 4, -2};  // reversed and reaching outside
    const RECT clip{0, 0, 5, 2};
    EXPECT_EQ(Bmp32_FillRect(&v.bm, &r, 0x000000FF, 200, &clip), S_OK);
    EXPECT_EQ(v.Count(0xC80000FF), 2);  // x 4, y 0..1
    EXPECT_EQ(v.Get(4, 1), 0xC80000FFu);
    View v24(6, 4, 24);
    // Without a clip the fill is cut only by the 6 × 4 bitmap: x 4..5 and y 0..2 give 6 pixels,
    // opaque because the bitmap is 24-bit.
    EXPECT_EQ(Bmp32_FillRect(&v24.bm, &r, 0x000000FF, 200), S_OK);
    EXPECT_EQ(v24.Count(0xFF0000FF), 6);
    v.bm.bmBits = nullptr;
    // A missing pixel buffer gives E_INVALIDARG here, unlike the E_FAIL from the single-pixel
    // calls.
    EXPECT_EQ(Bmp32_FillRect(&v.bm, &r, 0, 0), E_INVALIDARG);
}

// Both end points are included. Only vertical or horizontal lines whose end is not before their
// start are drawn, and they are clipped to the bitmap. For example, {5, -3, 5, 2} keeps y 0..2,
// three pixels, and {-5, 0, 50, 0} covers the full width of 8.
TEST(PixelRoutines, DrawLineOnlyForwardsAndStraight) {
    struct Case {
        int x1, y1, x2, y2, drawn;
    } cases[] = {
        {5, 10, 5, 3, 0}, {5, 3, 5, 10, 8}, {1, 2, 6, 2, 6},   {6, 2, 1, 2, 0},
        {1, 1, 4, 4, 0},  {5, -3, 5, 2, 3}, {-5, 0, 50, 0, 8}, {2, 2, 2, 2, 1},
    };
    for (const Case& c : cases) {
        View v(8, 12, 32);
        EXPECT_EQ(Bmp32_DrawLine(&v.bm, 0x00FF00, 255, c.x1, c.y1, c.x2, c.y2), S_OK);
        EXPECT_EQ(v.Count(0xFF00FF00), c.drawn) << c.x1 << "," << c.y1 << " → " << c.x2 << "," << c.y2;
    }
}

TEST(PixelRoutines, BlendFillRectArithmetic) {
    View v(2, 1, 32), v24(1, 1, 24);
    // Pixel (1, 0) stays all zero, so the blend there gives S alone with opacity 100.
    Bmp32_SetPixel(&v.bm, 0, 0, 0x00C86432, 200);  // blue 200, green 100, red 50
    const RECT r{0, 0, 2, 1};
    EXPECT_EQ(Bmp32_BlendFillRect(&r, 0x00FF8040, &v.bm, BLENDFUNCTION{0, 0, 100, 0}), S_OK);
    // S = colour × 100 / 255; new = D × 155 / 255 + S; opacity = Da × 155 / 255 + 100.
    const DWORD red = 50 * 155 / 255 + 0x40 * 100 / 255, green = 100 * 155 / 255 + 0x80 * 100 / 255,
                blue = 200 * 155 / 255 + 0xFF * 100 / 255, opacity = 200 * 155 / 255 + 100;
    // For red, 50 × 155 / 255 = 30, and 64 × 100 / 255 = 25, giving 55; every step uses truncating
    // integer division. The fields of BLENDFUNCTION are operation, flags, constant opacity and
    // alpha format.
    EXPECT_EQ(v.Get(0, 0), red | green << 8 | blue << 16 | opacity << 24);
    EXPECT_EQ(v.Get(1, 0),
              (0x40u * 100 / 255) | (0x80u * 100 / 255) << 8 | (0xFFu * 100 / 255) << 16 | 100u << 24);
    // A 24-bit destination is blended too, and it reads back as opaque.
    EXPECT_EQ(Bmp32_BlendFillRect(&r, 0x00FFFFFF, &v24.bm, BLENDFUNCTION{0, 0, 255, 1}), S_OK);
    EXPECT_EQ(v24.Get(0, 0), 0xFFFFFFFFu);
    // Alpha format 2 and a non-zero operation are both rejected.
    EXPECT_EQ(Bmp32_BlendFillRect(&r, 0, &v.bm, BLENDFUNCTION{0, 0, 255, 2}), E_INVALIDARG);
    EXPECT_EQ(Bmp32_BlendFillRect(&r, 0, &v.bm, BLENDFUNCTION{1, 0, 255, 0}), E_INVALIDARG);
}

TEST(PixelRoutines, StretchBlitModes) {
    View src(2, 2, 32);
    Bmp32_SetPixel(&src.bm, 0, 0, 0x000000C8, 200);
    Bmp32_SetPixel(&src.bm, 1, 0, 0x00000064, 100);
    Bmp32_SetPixel(&src.bm, 0, 1, 0x00000000, 0);
    Bmp32_SetPixel(&src.bm, 1, 1, 0x000000FF, 255);
    const RECT s{0, 0, 2, 2}, d{0, 0, 4, 4};
    // Mode 0: each source pixel becomes a 2 × 2 block, replacing what was there.
    View nearest(4, 4, 32);
    // The destination is filled white first, so the transparent block at (1, 2) proves that mode 0
    // replaces pixels rather than blending them.
    Bmp32_FillRect(&nearest.bm, &d, 0x00FFFFFF, 255);
    EXPECT_EQ(Bmp32_StretchBlit(&nearest.bm, &d, &src.bm, &s, 0), S_OK);
    EXPECT_EQ(nearest.Get(1, 1), 0xC80000C8u);
    EXPECT_EQ(nearest.Get(2, 1), 0x64000064u);
    EXPECT_EQ(nearest.Get(1, 2), 0x00000000u);
    EXPECT_EQ(nearest.Get(3, 3), 0xFF0000FFu);
    // Mode 1: (1, 0) of the destination sits halfway between source (0, 0) and (1, 0).
    View bilinear(4, 4, 32);
    EXPECT_EQ(Bmp32_StretchBlit(&bilinear.bm, &d, &src.bm, &s, 1), S_OK);
    EXPECT_EQ(bilinear.Get(0, 0), 0xC80000C8u);
    EXPECT_EQ(bilinear.Get(1, 0), 0x96000096u);  // (200 + 100) / 2
    // Destination x = 3 maps to source x = 1.5. The missing neighbour past the edge counts as
    // zero, so 100 becomes 50.
    EXPECT_EQ(bilinear.Get(3, 0), 0x32000032u);  // half of 100, the other half beyond the edge
    // Mode 2 leaves the destination alone; other modes count as 0.
    View untouched(4, 4, 32), other(4, 4, 32);
    EXPECT_EQ(Bmp32_StretchBlit(&untouched.bm, &d, &src.bm, &s, 2), S_OK);
    EXPECT_EQ(untouched.Count(0), 16);
    EXPECT_EQ(Bmp32_StretchBlit(&other.bm, &d, &src.bm, &s, 7), S_OK);
    // Mode 0 overwrites every pixel of the white-filled bitmap, so its bytes equal those of a
    // zero-initialised bitmap drawn in mode 7.
    EXPECT_EQ(other.bytes, nearest.bytes);
    // 24-bit destinations take the colour without opacity; 24-bit sources are opaque.
    View d24(4, 4, 24);
    EXPECT_EQ(Bmp32_StretchBlit(&d24.bm, &d, &src.bm, &s, 0), S_OK);
    EXPECT_EQ(d24.Get(0, 0), 0xFF0000C8u);
    View back(2, 2, 32);
    // Scales the 4 × 4 24-bit picture back down to 2 × 2; the source has no opacity, so the result
    // is opaque.
    EXPECT_EQ(Bmp32_StretchBlit(&back.bm, &s, &d24.bm, &d, 0), S_OK);
    EXPECT_EQ(back.Get(0, 0), 0xFF0000C8u);
}
