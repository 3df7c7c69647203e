// Animated PNG pictures: every frame of the animation as a 32-bit premultiplied bitmap with its place
// on the canvas, its delay and its dispose and blend operations.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/bitmap32.h"

struct AnimatedPngFrame {
    UINT width = 0;
    UINT height = 0;
    UINT xOffset = 0;
    UINT yOffset = 0;
    UINT delay = 0;  // milliseconds
    BYTE disposeOp = 0;
    BYTE blendOp = 0;
    HBITMAP bitmap = nullptr;  // owned by the frames record until taken (set to null by the taker)
    Bmp32Header header;
};

struct AnimatedPngFrames {
    AnimatedPngFrames() = default;
    ~AnimatedPngFrames();
    AnimatedPngFrames(const AnimatedPngFrames&) = delete;
    AnimatedPngFrames& operator=(const AnimatedPngFrames&) = delete;
    // Deletes the bitmaps still held and empties the record.
    void Clear();

    UINT count = 0;
    std::vector<AnimatedPngFrame> frames;
    UINT width = 0;  // canvas, from the picture header
    UINT height = 0;
};

// S_OK with the frames; E_INVALIDARG for no bytes or 8 bytes or fewer; E_FAIL for a picture that is not
// an animated PNG or does not decode (the reason is logged). All frames together hold at most
// kMaxAnimationPixels pixels, or the picture is refused; an animation within that bound but with more
// pixels than `pixelsLeft` keeps only its first frames that fit (logged), and is refused when not even the
// first one fits. Both bounds are checked on the frame headers before any frame is decoded.
HRESULT LoadAnimatedPng(const BYTE* bytes, DWORD size, AnimatedPngFrames* frames,
                        uint64_t pixelsLeft = UINT64_MAX);

// What an animated PNG asks for, read from its chunk headers without decoding: its frame count and the
// pixels of those frames together (the measure the kMaxAnimationPixels bound applies to). False for a
// picture that is not an animated PNG or whose chunks do not walk.
bool MeasureAnimatedPng(const BYTE* bytes, DWORD size, uint32_t* frameCount, uint64_t* totalPixels);
