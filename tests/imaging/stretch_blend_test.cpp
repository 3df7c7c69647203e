#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "imaging/pixel_routines.h"
#include "imaging/stretch_blend_reference.h"

namespace {

// A bitmap view over owned memory, bottom-up.
struct View {
    View(int w, int h, int bpp) : bytes(static_cast<size_t>((w * bpp + 31) / 32 * 4) * h) {
        bm.bmWidth = w;
        bm.bmHeight = h;
        bm.bmWidthBytes = (w * bpp + 31) / 32 * 4;
        bm.bmBitsPixel = static_cast<WORD>(bpp);
        bm.bmPlanes = 1;
        bm.bmBits = bytes.data();
    }
    std::vector<uint8_t> bytes;
    BITMAP bm;
};

// Random premultiplied pixels (colour bytes at most the opacity); some fully opaque or transparent.
void Fill(View& v, std::mt19937& rng) {
    for (int y = 0; y < v.bm.bmHeight; ++y) {
        uint8_t* row = v.bytes.data() + static_cast<size_t>(y) * v.bm.bmWidthBytes;
        const int bpp = v.bm.bmBitsPixel / 8;
        for (int x = 0; x < v.bm.bmWidth; ++x) {
            const int kind = static_cast<int>(rng() % 4);
            const int a = kind == 0 ? 255 : kind == 1 ? 0 : static_cast<int>(rng() % 256);
            for (int b = 0; b < 3; ++b) row[x * bpp + b] = static_cast<uint8_t>(a ? rng() % (a + 1) : 0);
            if (bpp == 4) row[x * bpp + 3] = static_cast<uint8_t>(a);
        }
    }
}

}  // namespace

TEST(StretchBlend, FastRoutineMatchesTheStraightforwardFormula) {
    std::mt19937 rng(20261213);
    for (int round = 0; round < 150; ++round) {
        const int sbpp = round % 5 == 4 ? 24 : 32, dbpp = round % 7 == 6 ? 24 : 32;
        const int sw = 1 + rng() % 23, sh = 1 + rng() % 23, dw = 1 + rng() % 29, dh = 1 + rng() % 29;
        View src(sw, sh, sbpp), a(dw, dh, dbpp), b(dw, dh, dbpp);
        Fill(src, rng);
        if (round % 3 == 0) {
            // A flat picture: every weighted sum is a whole number, where rounding decides.
            for (size_t i = 0; i < src.bytes.size(); ++i) src.bytes[i] = src.bytes[i % (sbpp / 8)];
        }
        Fill(a, rng);
        b.bytes = a.bytes;
        b.bm.bmBits = b.bytes.data();
        // Sub-rectangles of the source; destinations reaching outside the bitmap and inverted ones.
        const int sl = rng() % sw, st = rng() % sh;
        const RECT s{sl, st, sl + 1 + static_cast<int>(rng() % (sw - sl)),
                     st + 1 + static_cast<int>(rng() % (sh - st))};
        RECT d{static_cast<int>(rng() % (dw + 4)) - 2, static_cast<int>(rng() % (dh + 4)) - 2,
               static_cast<int>(rng() % (dw + 8)) - 2, static_cast<int>(rng() % (dh + 8)) - 2};
        const BYTE format = sbpp == 32 ? static_cast<BYTE>(rng() % 2) : 0;
        const BLENDFUNCTION blend{0, 0, static_cast<BYTE>(rng() % 3 == 0 ? 255 : rng() % 256), format};
        const RECT clip{0, 0, 1, 1};
        ASSERT_EQ(ReferenceStretchBlend(&a.bm, &clip, &src.bm, blend, &d, &s), S_OK);
        ASSERT_EQ(Bmp32_StretchBlend(&b.bm, &clip, &src.bm, blend, &d, &s), S_OK);
        size_t firstDiff = 0;
        while (firstDiff < a.bytes.size() && a.bytes[firstDiff] == b.bytes[firstDiff]) ++firstDiff;
        ASSERT_EQ(a.bytes, b.bytes) << "first difference at byte " << firstDiff << ", round " << round
                                    << " src " << sw << "x" << sh << " dst " << dw << "x" << dh;
    }
}

TEST(StretchBlend, ChecksItsArguments) {
    View src(4, 4, 32), dst(4, 4, 32), src24(4, 4, 24), empty(4, 4, 32);
    empty.bm.bmBits = nullptr;
    const RECT all{0, 0, 4, 4}, clip{0, 0, 4, 4};
    const BLENDFUNCTION ok{0, 0, 255, 1};
    EXPECT_EQ(Bmp32_StretchBlend(&empty.bm, &clip, &src.bm, ok, &all, &all), E_INVALIDARG);
    EXPECT_EQ(Bmp32_StretchBlend(&dst.bm, &clip, &src.bm, BLENDFUNCTION{0, 1, 255, 1}, &all, &all),
              E_INVALIDARG);
    EXPECT_EQ(Bmp32_StretchBlend(&dst.bm, &clip, &src.bm, BLENDFUNCTION{0, 0, 255, 2}, &all, &all),
              E_INVALIDARG);
    EXPECT_EQ(Bmp32_StretchBlend(&dst.bm, &clip, &src24.bm, ok, &all, &all), E_INVALIDARG);
    SetLastError(0);
    const RECT past{0, 0, 5, 4}, negative{-1, 0, 4, 4};
    EXPECT_EQ(Bmp32_StretchBlend(&dst.bm, &clip, &src.bm, ok, &all, &past), E_FAIL);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Bmp32_StretchBlend(&dst.bm, &clip, &src.bm, ok, &all, &negative), E_FAIL);
    // An empty clip or an upside-down destination draws nothing and succeeds.
    src.bytes.assign(src.bytes.size(), 0xFF);
    const RECT emptyClip{2, 2, 2, 4}, upsideDown{0, 4, 4, 0};
    EXPECT_EQ(Bmp32_StretchBlend(&dst.bm, &emptyClip, &src.bm, ok, &all, &all), S_OK);
    EXPECT_EQ(Bmp32_StretchBlend(&dst.bm, &clip, &src.bm, ok, &upsideDown, &all), S_OK);
    EXPECT_EQ(dst.bytes, std::vector<uint8_t>(dst.bytes.size(), 0));
    // Reversed left and right are normalised.
    const RECT reversed{4, 0, 0, 4};
    EXPECT_EQ(Bmp32_StretchBlend(&dst.bm, &clip, &src.bm, ok, &reversed, &all), S_OK);
    EXPECT_EQ(dst.bytes, src.bytes);
}
