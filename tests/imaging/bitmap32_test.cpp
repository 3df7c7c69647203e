/*
 * Tests the 32-bit bitmap helpers: creating premultiplied bottom-up sections, copying rectangles,
 * scaling, building regions from alpha, converting to and from Picture32, and ResizePicture. Small
 * helpers read a bitmap through its BITMAP view from GetObjectW and fetch pixels with
 * Bmp32_GetPixel, so every check goes through the same accessors the code under test uses.
 * Gradient supplies a known 3 × 3 picture whose pixel values show where each output pixel came
 * from. The last test measures ResizePicture against Pillow bicubic reference images decoded
 * through LoadPictureFromMemory. Tests delete every GDI object they create.
 */
#include "imaging/bitmap32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/picture32.h"
#include "imaging/picture_loader.h"
#include "imaging/pixel_routines.h"
#include "picture_test_support.h"

namespace {

// GetObjectW returns the bytes written, so anything short of a full BITMAP flags a handle that is
// not a bitmap.
BITMAP ViewOf(HBITMAP b) {
    BITMAP bm{};
    EXPECT_EQ(GetObjectW(b, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    return bm;
}

// Takes a fresh view on each call, so it stays valid after other helpers change the bitmap.
DWORD Pixel(HBITMAP b, int x, int y) {
    BITMAP bm = ViewOf(b);
    DWORD c = 0;
    EXPECT_EQ(Bmp32_GetPixel(&bm, x, y, &c), S_OK);
    return c;
}

// A 3 × 3 picture of opaque grey levels 10·(index + 1).
HBITMAP Gradient() {
    // Index i runs row by row: x = i % 3, y = i / 3, so (1,1) is index 4 with grey 50 and (2,2) is
    // index 8 with grey 90. The grey goes into the three colour bytes with alpha 255.
    HBITMAP b = Bmp32_Create(nullptr, 3, 3, nullptr);
    BITMAP bm = ViewOf(b);
    for (int i = 0; i < 9; ++i) {
        const DWORD v = 10u * (i + 1);
        Bmp32_SetPixel(&bm, i % 3, i / 3, v | v << 8 | v << 16, 255);
    }
    return b;
}

std::vector<RECT> Rects(HRGN r) {
    // The first call with no buffer only reports the size needed; the second fills the header and
    // the rectangle list that follows it.
    const DWORD size = GetRegionData(r, 0, nullptr);
    std::vector<char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    GetRegionData(r, size, data);
    std::vector<RECT> out(data->rdh.nCount);
    std::memcpy(out.data(), data->Buffer, out.size() * sizeof(RECT));
    return out;
}

}  // namespace

TEST(Bitmap32, CreateMakesPremultipliedBottomUpSections) {
    Bmp32Header header;
    HBITMAP b = Bmp32_CreateWithHeader(nullptr, 5, 3, &header);
    ASSERT_NE(b, nullptr);
    // 40 is the size of BITMAPINFOHEADER; a positive biHeight marks rows as bottom-up, and
    // biSizeImage is 5 × 3 pixels × 4 bytes = 60.
    EXPECT_EQ(header.header.biSize, 40u);
    EXPECT_EQ(header.header.biHeight, 3);
    EXPECT_EQ(header.header.biBitCount, 32);
    EXPECT_EQ(header.header.biSizeImage, 60u);
    EXPECT_EQ(ViewOf(b).bmBits, header.pixels);
    EXPECT_EQ(Bmp32_GetSize(b), (SIZE{5, 3}));
    EXPECT_EQ(Bmp32_GetSize(nullptr), (SIZE{0, 0}));
    // A zero or negative dimension yields no bitmap.
    EXPECT_EQ(Bmp32_Create(nullptr, 0, 3, nullptr), nullptr);
    EXPECT_EQ(Bmp32_Create(nullptr, 3, -1, nullptr), nullptr);
    DeleteObject(b);
}

TEST(Bitmap32, CopyRectTakesThePartRowByRow) {
    HBITMAP g = Gradient();
    const RECT part{1, 1, 3, 3};
    // The part covers columns and rows 1 to 2, so the copy's (0,0) is Gradient's (1,1) = 50 and
    // its (1,1) is Gradient's (2,2) = 90.
    HBITMAP c = Bmp32_CopyRect(&part, g);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Bmp32_GetSize(c), (SIZE{2, 2}));
    EXPECT_EQ(Pixel(c, 0, 0) & 0xFF, 50u);
    EXPECT_EQ(Pixel(c, 1, 1) & 0xFF, 90u);
    HBITMAP whole = Bmp32_Copy(g);
    // 36 bytes is all nine pixels of four bytes each.
    EXPECT_EQ(std::memcmp(ViewOf(whole).bmBits, ViewOf(g).bmBits, 36), 0);
    // Outside the bitmap on any side, or empty: none.
    for (const RECT r : {RECT{0, 0, 4, 3}, RECT{0, 0, 3, 4}, RECT{-1, 0, 2, 2}, RECT{1, 1, 1, 2}}) {
        EXPECT_EQ(Bmp32_CopyRect(&r, g), nullptr);
    }
    // A bitmap that is not a section is read through GetDIBits.
    HBITMAP compatible = CreateCompatibleBitmap(nullptr, 2, 2);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, compatible);
    SetPixel(dc, 1, 0, RGB(7, 8, 9));
    SelectObject(dc, old);
    DeleteDC(dc);
    const RECT all{0, 0, 2, 2};
    HBITMAP fromDdb = Bmp32_CopyRect(&all, compatible);
    ASSERT_NE(fromDdb, nullptr);
    EXPECT_EQ(Pixel(fromDdb, 1, 0), 0xFF090807u);
    for (HBITMAP b : {g, c, whole, compatible, fromDdb}) DeleteObject(b);
}

TEST(Bitmap32, ScaleResamplesOrRefuses) {
    HBITMAP g = Gradient();
    // 3 × 0.5 leaves one pixel, while 3 × 0.3 leaves less than one, and that scale is refused.
    HBITMAP half = Bmp32_Scale(g, 0.5);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(Bmp32_GetSize(half), (SIZE{1, 1}));
    EXPECT_EQ(Pixel(half, 0, 0), 0xFF0A0A0Au);  // the top-left source pixel, weight 1
    EXPECT_EQ(Bmp32_Scale(g, 0.3), nullptr);
    // Doubling: odd destination pixels sit halfway; the last column blends with transparency.
    HBITMAP twice = Bmp32_Scale(g, 2.0);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(Bmp32_GetSize(twice), (SIZE{6, 6}));
    EXPECT_EQ(Pixel(twice, 1, 0), 0xFF0F0F0Fu);  // (10 + 20) / 2
    EXPECT_EQ(Pixel(twice, 5, 0), 0x7F0F0F0Fu);  // (30 + 0) / 2, opacity 255 / 2
    // Only 32-bit sections are scaled.
    HBITMAP ddb = CreateCompatibleBitmap(nullptr, 3, 3);
    // Refused even at scale 1.0, where the size would not change.
    EXPECT_EQ(Bmp32_Scale(ddb, 1.0), nullptr);
    for (HBITMAP b : {g, half, twice, ddb}) DeleteObject(b);
}

TEST(Bitmap32, RegionCoversPresentPixels) {
    // A new bitmap has alpha zero throughout, so its region is empty yet still a valid handle.
    HBITMAP b = Bmp32_Create(nullptr, 4, 4, nullptr);
    HRGN empty = Bmp32_CreateRegion(b);
    ASSERT_NE(empty, nullptr);
    RECT box;
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    BITMAP bm = ViewOf(b);
    // Alpha 1 is enough for a pixel to count, and each 1 × 1 pixel on the diagonal gives its own
    // rectangle.
    for (int i = 0; i < 4; ++i) Bmp32_SetPixel(&bm, i, i, 0, 1);
    HRGN diagonal = Bmp32_CreateRegion(b);
    EXPECT_EQ(Rects(diagonal), (std::vector<RECT>{{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 2, 3, 3}, {3, 3, 4, 4}}));
    // Runs within a row: a gap splits them.
    Bmp32_SetPixel(&bm, 1, 0, 0, 255);
    Bmp32_SetPixel(&bm, 3, 0, 0, 255);
    HRGN runs = Bmp32_CreateRegion(b);
    EXPECT_TRUE(PtInRegion(runs, 1, 0));
    EXPECT_FALSE(PtInRegion(runs, 2, 0));
    EXPECT_EQ(GetRgnBox(runs, &box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT{0, 0, 4, 4}));
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(b), static_cast<HGDIOBJ>(empty), static_cast<HGDIOBJ>(diagonal),
                      static_cast<HGDIOBJ>(runs)}) {
        DeleteObject(o);
    }
}

TEST(Bitmap32, PictureConversionsAndResizing) {
    HBITMAP g = Gradient();
    // The picture is top-down although the bitmap is bottom-up: its first pixel is Gradient's
    // top-left grey 10 and pixel 8 is the bottom-right 90.
    auto picture = Bmp32_ToGdiplus(g);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 3);
    EXPECT_EQ(picture->pixels[0], 10);      // top-left first
    EXPECT_EQ(picture->pixels[8 * 4], 90);  // bottom-right last
    // Converting back must give the same bytes as the original section.
    HBITMAP back = Bmp32_FromGdiplus(*picture);
    EXPECT_EQ(std::memcmp(ViewOf(back).bmBits, ViewOf(g).bmBits, 36), 0);
    // Resizing a flat premultiplied picture keeps it flat.
    Picture32 flat{4, 4, std::vector<uint8_t>(64)};
    for (size_t i = 0; i < flat.pixels.size(); i += 4) {
        flat.pixels[i] = 40;
        flat.pixels[i + 3] = 128;
    }
    // A 2 × 3 result holds 6 pixels, i.e. 24 bytes.
    auto small = ResizePicture(flat, 2, 3);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->pixels.size(), 24u);
    EXPECT_EQ(small->pixels[0], 40);
    EXPECT_EQ(small->pixels[3], 128);
    EXPECT_EQ(ResizePicture(flat, 0, 3), nullptr);
    // Flat stays flat at the edges too, whatever the scale: one pixel blown up, a long row shrunk to a few,
    // a picture shrunk to one pixel.
    struct Case {
        int inW, inH, outW, outH;
    };
    // The cases cover enlarging one pixel, shrinking a long row, collapsing to one pixel, and
    // widening while shrinking height, where filter weights near the edges must still sum to one.
    for (const Case c : {Case{1, 1, 5, 5}, Case{100, 1, 3, 1}, Case{7, 7, 1, 1}, Case{5, 9, 12, 2}}) {
        SCOPED_TRACE(testing::Message() << c.inW << "x" << c.inH << " -> " << c.outW << "x" << c.outH);
        Picture32 in{c.inW, c.inH, std::vector<uint8_t>(static_cast<size_t>(c.inW) * c.inH * 4)};
        for (size_t i = 0; i < in.pixels.size(); i += 4) {
            in.pixels[i] = 30;
            in.pixels[i + 1] = 60;
            in.pixels[i + 2] = 90;
            in.pixels[i + 3] = 200;
        }
        auto out = ResizePicture(in, c.outW, c.outH);
        ASSERT_NE(out, nullptr);
        for (size_t i = 0; i < out->pixels.size(); i += 4) {
            ASSERT_EQ(out->pixels[i], 30) << i;
            ASSERT_EQ(out->pixels[i + 1], 60) << i;
            ASSERT_EQ(out->pixels[i + 2], 90) << i;
            ASSERT_EQ(out->pixels[i + 3], 200) << i;
        }
    }
    DeleteObject(g);
    DeleteObject(back);
}

namespace {

// The bitmap is deleted once converted, so the returned picture holds its own pixels; a failed
// decode is reported and yields null.
std::unique_ptr<Picture32> DecodeFixture(const char* name) {
    const std::string bytes = picturetest::Fixture(name);
    HBITMAP b = LoadPictureFromMemory(static_cast<DWORD>(bytes.size()), picturetest::Bytes(bytes));
    EXPECT_NE(b, nullptr) << name;
    if (!b) return nullptr;
    auto picture = Bmp32_ToGdiplus(b);
    DeleteObject(b);
    return picture;
}

}  // namespace

// The exports' high-quality scaling against Pillow's bicubic resize of the same picture (which also works
// on premultiplied pixels): soft edges, thin strokes and transparent corners, down and up.
TEST(Bitmap32, ResizingMatchesPillowsBicubic) {
    auto source = DecodeFixture("resize_source.png");
    ASSERT_NE(source, nullptr);
    for (const char* name : {"resize_pil_74x30.png", "resize_pil_181x72.png"}) {
        SCOPED_TRACE(name);
        auto expected = DecodeFixture(name);
        ASSERT_NE(expected, nullptr);
        auto ours = ResizePicture(*source, expected->width, expected->height);
        ASSERT_NE(ours, nullptr);
        ASSERT_EQ(ours->pixels.size(), expected->pixels.size());
        double sum[4] = {};
        int worst = 0;
        // i % 4 is the byte's channel, so sum collects each channel's total absolute difference
        // and worst the largest single one.
        for (size_t i = 0; i < ours->pixels.size(); ++i) {
            const int d = std::abs(ours->pixels[i] - expected->pixels[i]);
            sum[i % 4] += d;
            worst = std::max(worst, d);
        }
        // Dividing by the pixel count turns each channel's sum into a mean difference, which must
        // stay at 3 or below.
        const double count = static_cast<double>(ours->pixels.size() / 4);
        for (int c = 0; c < 4; ++c) EXPECT_LE(sum[c] / count, 3.0) << "channel " << c;
        // A blurred or shifted result would show far larger single differences than the filters' own.
        EXPECT_LE(worst, 32);
    }
}
