/*
 * Checks that Bmp32_StretchBlend writes exactly the bytes of ReferenceStretchBlend under each
 * selectable row routine. Random and fixed-size cases are built in CompareOnce. It fills a source
 * and one destination, copies that destination, runs the reference on one copy and the routine on
 * the other, and reports the first differing byte. The fixture selects a routine in SetUp and
 * restores Best in TearDown, so later tests see the default. A separate test covers argument
 * checks and the cases that succeed without drawing.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "imaging/pixel_routines.h"
#include "imaging/stretch_blend_path.h"
#include "imaging/stretch_blend_reference.h"

namespace {

// A bitmap view over owned memory, bottom-up.
struct View {
    // Rows are padded to multiples of 4 bytes. Row 0 in memory is the bottom row.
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
            // Opaque, transparent and random opacities, in ratio 1 : 1 : 2.
            const int kind = static_cast<int>(rng() % 4);
            const int a = kind == 0 ? 255 : kind == 1 ? 0 : static_cast<int>(rng() % 256);
            // Colour bytes are drawn from 0..a, so a transparent pixel is all zero. A 24-bit pixel
            // gets the same limit but stores no opacity.
            for (int b = 0; b < 3; ++b) row[x * bpp + b] = static_cast<uint8_t>(a ? rng() % (a + 1) : 0);
            if (bpp == 4) row[x * bpp + 3] = static_cast<uint8_t>(a);
        }
    }
}

// Blends one random case with the reference and the routine under test; returns the first differing
// byte's description, or an empty string when they agree.
std::string CompareOnce(std::mt19937& rng, int round, int sw, int sh, int dw, int dh, bool flat,
                        bool wholeRects) {
    // About one round in five uses a 24-bit source, and one in seven a 24-bit destination.
    const int sbpp = round % 5 == 4 ? 24 : 32, dbpp = round % 7 == 6 ? 24 : 32;
    View src(sw, sh, sbpp), a(dw, dh, dbpp), b(dw, dh, dbpp);
    Fill(src, rng);
    if (flat) {
        // A flat picture: every weighted sum is a whole number, where rounding decides.
        for (size_t i = 0; i < src.bytes.size(); ++i) src.bytes[i] = src.bytes[i % (sbpp / 8)];
    }
    Fill(a, rng);
    // Copying may reallocate the vector, so bmBits is pointed at the new buffer.
    b.bytes = a.bytes;
    b.bm.bmBits = b.bytes.data();
    RECT s{0, 0, sw, sh}, d{0, 0, dw, dh};
    if (!wholeRects) {
        // Sub-rectangles of the source; destinations reaching outside the bitmap and inverted ones.
        const int sl = rng() % sw, st = rng() % sh;
        s = RECT{sl, st, sl + 1 + static_cast<int>(rng() % (sw - sl)),
                 st + 1 + static_cast<int>(rng() % (sh - st))};
        // Edges range from −2 up to 3 or 7 past the bitmap size, so destinations may overhang, be
        // inverted or be empty.
        d = RECT{static_cast<int>(rng() % (dw + 4)) - 2, static_cast<int>(rng() % (dh + 4)) - 2,
                 static_cast<int>(rng() % (dw + 8)) - 2, static_cast<int>(rng() % (dh + 8)) - 2};
    }
    // Alpha format 1 is chosen only for 32-bit sources, since it is rejected for 24-bit ones.
    const BYTE format = sbpp == 32 ? static_cast<BYTE>(rng() % 2) : 0;
    // One round in three uses a constant opacity of 255; the rest draw it at random.
    const BLENDFUNCTION blend{0, 0, static_cast<BYTE>(rng() % 3 == 0 ? 255 : rng() % 256), format};
    // Non-empty, so the reference's early return for an empty clip never fires.
    const RECT clip{0, 0, 1, 1};
    if (ReferenceStretchBlend(&a.bm, &clip, &src.bm, blend, &d, &s) != S_OK) return "reference failed";
    if (Bmp32_StretchBlend(&b.bm, &clip, &src.bm, blend, &d, &s) != S_OK) return "routine failed";
    size_t firstDiff = 0;
    while (firstDiff < a.bytes.size() && a.bytes[firstDiff] == b.bytes[firstDiff]) ++firstDiff;
    if (firstDiff == a.bytes.size()) return "";
    return "first difference at byte " + std::to_string(firstDiff) + ", round " + std::to_string(round) +
           " src " + std::to_string(sw) + "x" + std::to_string(sh) + "x" + std::to_string(sbpp) + " dst " +
           std::to_string(dw) + "x" + std::to_string(dh) + "x" + std::to_string(dbpp);
}

}  // namespace

class StretchBlendPaths : public ::testing::TestWithParam<StretchBlendPath> {
protected:
    void SetUp() override { SelectStretchBlendPath(GetParam()); }
    void TearDown() override { SelectStretchBlendPath(StretchBlendPath::Best); }
};

TEST_P(StretchBlendPaths, FastRoutineMatchesTheStraightforwardFormula) {
    // A fixed seed makes each round, and any failure, reproducible.
    std::mt19937 rng(20261213);
    for (int round = 0; round < 150; ++round) {
        const int sw = 1 + rng() % 23, sh = 1 + rng() % 23, dw = 1 + rng() % 29, dh = 1 + rng() % 29;
        // Every third round uses a flat source, where exact whole-number sums test rounding.
        const std::string diff = CompareOnce(rng, round, sw, sh, dw, dh, round % 3 == 0, false);
        ASSERT_EQ(diff, "");
    }
}

TEST_P(StretchBlendPaths, MatchesOnWholePicturesOfCommonScales) {
    // Whole pictures at the scales skins use (2:3, 1:2, 3:2, 5:7 …) and wide rows, where every tenth
    // of a fraction turns up and whole-number sums are frequent.
    std::mt19937 rng(7);
    // Each row gives source width and height, then destination width and height. For example, 32 ×
    // 20 to 48 × 30 is 2:3.
    const int sizes[][4] = {{32, 20, 48, 30}, {40, 8, 80, 16}, {48, 12, 32, 8}, {50, 14, 70, 19},
                            {97, 5, 131, 9},  {3, 3, 61, 7},   {64, 6, 64, 6},  {7, 40, 10, 57}};
    int round = 0;
    for (const auto& z : sizes) {
        // Each size runs once plain and once flat. The round number also varies which bit depths
        // CompareOnce picks.
        for (int flat = 0; flat < 2; ++flat, ++round) {
            const std::string diff = CompareOnce(rng, round, z[0], z[1], z[2], z[3], flat == 1, true);
            ASSERT_EQ(diff, "");
        }
    }
}

// The lambda names each instantiation after its routine.
INSTANTIATE_TEST_SUITE_P(EveryRowRoutine, StretchBlendPaths,
                         ::testing::Values(StretchBlendPath::Best, StretchBlendPath::Sse2,
                                           StretchBlendPath::Plain),
                         [](const auto& info) {
                             switch (info.param) {
                                 case StretchBlendPath::Best:
                                     return std::string("Best");
                                 case StretchBlendPath::Sse2:
                                     return std::string("Sse2");
                                 default:
                                     return std::string("Plain");
                             }
                         });

TEST(StretchBlend, ChecksItsArguments) {
    View src(4, 4, 32), dst(4, 4, 32), src24(4, 4, 24), empty(4, 4, 32);
    empty.bm.bmBits = nullptr;
    const RECT all{0, 0, 4, 4}, clip{0, 0, 4, 4};
    const BLENDFUNCTION ok{0, 0, 255, 1};
    // In order: missing destination pixels, non-zero flags, alpha format 2, and alpha format 1
    // with a 24-bit source.
    EXPECT_EQ(Bmp32_StretchBlend(&empty.bm, &clip, &src.bm, ok, &all, &all), E_INVALIDARG);
    EXPECT_EQ(Bmp32_StretchBlend(&dst.bm, &clip, &src.bm, BLENDFUNCTION{0, 1, 255, 1}, &all, &all),
              E_INVALIDARG);
    EXPECT_EQ(Bmp32_StretchBlend(&dst.bm, &clip, &src.bm, BLENDFUNCTION{0, 0, 255, 2}, &all, &all),
              E_INVALIDARG);
    EXPECT_EQ(Bmp32_StretchBlend(&dst.bm, &clip, &src24.bm, ok, &all, &all), E_INVALIDARG);
    SetLastError(0);
    const RECT past{0, 0, 5, 4}, negative{-1, 0, 4, 4};
    // A source rectangle one past the width, then one with a negative left, fail with the
    // lookup-style error.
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
    // With constant opacity 255 and alpha format 1 the destination weight is 255 − 255 = 0, so
    // each byte becomes the source's 255 and dst equals src.
    EXPECT_EQ(Bmp32_StretchBlend(&dst.bm, &clip, &src.bm, ok, &reversed, &all), S_OK);
    EXPECT_EQ(dst.bytes, src.bytes);
}
