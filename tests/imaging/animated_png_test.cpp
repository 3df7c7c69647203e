/*
 * Tests LoadAnimatedPng, which turns APNG bytes into an AnimatedPngFrames holding the canvas size,
 * a frame count and, for each frame, a bitmap with its size, offset and delay. Each test loads a
 * fixture and checks the returned HRESULT, the frame fields, chosen pixels and the captured log.
 * Some tests first use FindChunk and PatchChunk to rewrite bytes inside one chunk, which builds a
 * single edge case or damaged input. Every refusal is expected to return E_FAIL with count zero
 * and no frames, so callers never get a partly filled result.
 */
#include "imaging/animated_png.h"

#include <gtest/gtest.h>

#include "picture_test_support.h"
#include "support/captured_log.h"
#include "support/pixels.h"

using namespace picturetest;
using namespace testsupport;

namespace {

// Passes the string's bytes and its length as a DWORD, with no pixel budget; the budget form is
// called directly where limits are tested.
HRESULT Load(const std::string& bytes, AnimatedPngFrames* frames) {
    return LoadAnimatedPng(Bytes(bytes), static_cast<DWORD>(bytes.size()), frames);
}

}  // namespace

TEST(AnimatedPng, FramesWithPlacesDelaysAndPixels) {
    AnimatedPngFrames frames;
    ASSERT_EQ(Load(Fixture("anim_rgba.png"), &frames), S_OK);
    EXPECT_EQ(frames.count, 3u);
    EXPECT_EQ(frames.width, 4u);
    EXPECT_EQ(frames.height, 4u);
    ASSERT_EQ(frames.frames.size(), 3u);
    const AnimatedPngFrame& third = frames.frames[2];
    EXPECT_EQ(third.width, 2u);
    EXPECT_EQ(third.height, 2u);
    EXPECT_EQ(third.xOffset, 2u);
    EXPECT_EQ(third.yOffset, 2u);
    // Delays are compared in milliseconds, the unit the loader reports.
    for (const AnimatedPngFrame& f : frames.frames) EXPECT_EQ(f.delay, 30u);  // 3/100 s
    EXPECT_EQ(Bmp32_GetSize(third.bitmap), (SIZE{2, 2}));
    EXPECT_EQ(third.header.header.biWidth, 2);
    EXPECT_NE(third.header.pixels, nullptr);
    EXPECT_EQ(MemoryPixel(frames.frames[0].bitmap, 3, 3), Bgra(0, 0, 255, 255));
    // Only alpha (top byte) and green (second byte) are checked: green equal to alpha at 128 fits
    // premultiplied storage of a half-transparent full green.
    const uint32_t halfGreen = MemoryPixel(frames.frames[1].bitmap, 0, 0);
    EXPECT_EQ(halfGreen >> 24, 128u);
    EXPECT_EQ((halfGreen >> 8) & 0xFF, 128u);
    EXPECT_EQ(MemoryPixel(frames.frames[1].bitmap, 1, 1), Bgra(255, 0, 0, 255));
    EXPECT_EQ(MemoryPixel(third.bitmap, 0, 0), Bgra(255, 255, 255, 255));
}

// The pixels the caller has left take the first frames that fit; the animation is cut after them (logged),
// or refused when not even the first one fits. The bound is checked before frames are decoded.
TEST(AnimatedPng, FramesPastThePixelsLeftAreCut) {
    const std::string png = Fixture("anim_rgba.png");
    AnimatedPngFrames all;
    ASSERT_EQ(Load(png, &all), S_OK);
    ASSERT_EQ(all.count, 3u);
    // Each entry adds width × height to the running sum, so upTo[2] is the pixel total of all
    // three frames and each case below sits exactly on or one below such a total.
    std::vector<uint64_t> upTo;  // pixels of the first 1, 2, 3 frames
    uint64_t sum = 0;
    for (const AnimatedPngFrame& f : all.frames) upTo.push_back(sum += uint64_t{f.width} * f.height);
    const struct {
        uint64_t left;
        HRESULT hr;
        UINT count;
        const wchar_t* logged;
    } cases[] = {
        {UINT64_MAX, S_OK, 3, nullptr},
        {upTo[2], S_OK, 3, nullptr},
        {upTo[2] - 1, S_OK, 2, L"Png Warn:animation cut to 2 of 3 frames"},
        {upTo[1], S_OK, 2, L"Png Warn:animation cut to 2 of 3 frames"},
        {upTo[0], S_OK, 1, L"Png Warn:animation cut to 1 of 3 frames"},
        {upTo[0] - 1, E_FAIL, 0, L"Png Err:no picture memory left for the animation"},
        {0, E_FAIL, 0, L"Png Err:no picture memory left for the animation"},
    };
    // A fresh log and result per case keep one case's messages and frames from leaking into the
    // next.
    for (const auto& c : cases) {
        CapturedLog log;
        AnimatedPngFrames frames;
        EXPECT_EQ(LoadAnimatedPng(Bytes(png), static_cast<DWORD>(png.size()), &frames, c.left), c.hr)
            << c.left;
        EXPECT_EQ(frames.count, c.count) << c.left;
        EXPECT_EQ(frames.frames.size(), c.count) << c.left;
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged))
                << c.left << ": " << std::string(log.Text().begin(), log.Text().end());
        } else {
            // An uncut load must log nothing with the Png prefix, not even a warning.
            EXPECT_FALSE(log.Contains(L"Png")) << c.left;
        }
    }
}

// Both fixtures hold the same animation, so palette expansion must give every pixel of every frame
// the same value as the RGBA decode.
TEST(AnimatedPng, PaletteFramesDecodeLikeTheirRgbaTwin) {
    AnimatedPngFrames palette, rgba;
    ASSERT_EQ(Load(Fixture("anim_palette.png"), &palette), S_OK);
    ASSERT_EQ(Load(Fixture("anim_rgba.png"), &rgba), S_OK);
    ASSERT_EQ(palette.count, rgba.count);
    for (UINT i = 0; i < palette.count; ++i) {
        EXPECT_EQ(palette.frames[i].delay, 50u);  // 1/20 s
        const SIZE size = Bmp32_GetSize(rgba.frames[i].bitmap);
        ASSERT_EQ(Bmp32_GetSize(palette.frames[i].bitmap), size);
        for (int y = 0; y < size.cy; ++y) {
            for (int x = 0; x < size.cx; ++x) {
                EXPECT_EQ(MemoryPixel(palette.frames[i].bitmap, x, y),
                          MemoryPixel(rgba.frames[i].bitmap, x, y))
                    << "frame " << i << " (" << x << "," << y << ")";
            }
        }
    }
}

// The default image carries no frame control, so it becomes the first entry with delay zero, while
// count still reports the animation's frames.
TEST(AnimatedPng, DefaultImageOutsideTheAnimationIsAFrameWithoutControl) {
    AnimatedPngFrames frames;
    ASSERT_EQ(Load(Fixture("anim_hidden_default.png"), &frames), S_OK);
    ASSERT_EQ(frames.count, 2u);  // the animation's count
    EXPECT_EQ(frames.frames[0].delay, 0u);
    EXPECT_EQ(frames.frames[0].width, 4u);
    EXPECT_EQ(MemoryPixel(frames.frames[0].bitmap, 0, 0), Bgra(0, 0, 255, 255));  // f1, the default image
    EXPECT_EQ(frames.frames[1].delay, 100u);
}

TEST(AnimatedPng, ZeroDelayDenominatorCountsAsHundred) {
    std::string png = Fixture("anim_rgba.png");
    // In fcTL data, offset 20 is the two-byte delay numerator and offset 22 the denominator;
    // writing 0,1,0,0 makes the delay 1/0, which by the APNG rule counts as 1/100 s, i.e. 10 ms.
    PatchChunk(png, FindChunk(png, "fcTL", 1), 20, {0, 1, 0, 0});
    AnimatedPngFrames frames;
    ASSERT_EQ(Load(png, &frames), S_OK);
    EXPECT_EQ(frames.frames[1].delay, 10u);
    // The patch touches only the second frame's control, so the first keeps its 30 ms.
    EXPECT_EQ(frames.frames[0].delay, 30u);
}

TEST(AnimatedPng, RefusesWhatIsNotASoundAnimation) {
    const std::string good = Fixture("anim_rgba.png");
    AnimatedPngFrames frames;
    // A null buffer or a length of 8, no more than the signature, is refused as a bad argument
    // before any chunk is read.
    EXPECT_EQ(LoadAnimatedPng(nullptr, 100, &frames), E_INVALIDARG);
    EXPECT_EQ(LoadAnimatedPng(Bytes(good), 8, &frames), E_INVALIDARG);

    struct Case {
        const char* what;
        std::string bytes;
        const wchar_t* logged;
    };
    std::string notPng = good;
    notPng[1] = 'X';
    std::string outside = good;  // third frame moved one pixel past the canvas
    // Offset 12 is x_offset: the third frame is 2 wide, so x = 3 reaches 3 + 2 = 5, past the
    // 4-pixel canvas.
    PatchChunk(outside, FindChunk(outside, "fcTL", 2), 12, {0, 0, 0, 3});
    std::string order = good;  // second frame control with a repeated sequence number
    // Offset 0 is the sequence number; setting it to 0 repeats a number already used earlier in
    // the file.
    PatchChunk(order, FindChunk(order, "fcTL", 1), 0, {0, 0, 0, 0});
    std::string tooMany = good;  // the animation claims a fourth frame
    // acTL offset 0 is num_frames; claiming 4 with only three frames present must fail rather than
    // return three.
    PatchChunk(tooMany, FindChunk(tooMany, "acTL"), 0, {0, 0, 0, 4});
    // Five frames claiming 2896 × 2896 each (8.4 Mpixels, one picture's limit) on a canvas of that size:
    // 42 Mpixels together.
    std::string huge = Fixture("anim_five.png");
    // IHDR offsets 0 and 4 are width and height, both set to 0x0B50.
    PatchChunk(huge, FindChunk(huge, "IHDR"), 0, {0, 0, 0x0B, 0x50, 0, 0, 0x0B, 0x50});
    for (int i = 0; i < 5; ++i) {
        // fcTL offset 4 writes width, height and zero x and y offsets, so each of the five frames
        // claims the whole enlarged canvas.
        PatchChunk(huge, FindChunk(huge, "fcTL", i), 4,
                   {0, 0, 0x0B, 0x50, 0, 0, 0x0B, 0x50, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    std::string broken = good;  // damaged image data of the second frame
    // XOR with 0x55 changes one byte inside the first fdAT chunk, so inflating or checking that
    // frame fails.
    broken[FindChunk(broken, "fdAT") + 14] ^= 0x55;
    const Case cases[] = {
        {"signature", notPng, L"invalid png signature"},
        {"still picture", Fixture("rgba_2x1.png"), L"source pFile must be animated"},
        {"truncated", good.substr(0, good.size() - 30), L"Png Err:"},
        {"frame outside canvas", outside, L"Png Err:invalid fcTL"},
        {"sequence", order, L"Png Err:out-of-order sequence number"},
        {"missing frame", tooMany, L"Png Err:"},
        {"damaged data", broken, L"Png Err:"},
        {"frames too large together", huge, L"Png Err:frames too large"},
    };
    for (const Case& c : cases) {
        CapturedLog log;
        AnimatedPngFrames f;
        // Every case here must fail the same way whatever stage rejects it, leaving count zero and
        // the frame list empty.
        EXPECT_EQ(Load(c.bytes, &f), E_FAIL) << c.what;
        EXPECT_EQ(f.count, 0u) << c.what;
        EXPECT_TRUE(f.frames.empty()) << c.what;
        EXPECT_TRUE(log.Contains(c.logged))
            << c.what << ": " << std::string(log.Text().begin(), log.Text().end());
    }
}
