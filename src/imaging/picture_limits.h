// How large a decoded picture may be. Skin pictures are window backgrounds, buttons and icons: even a
// background for a whole 3840 × 2160 screen stays below these limits. Every decoder checks a picture's
// declared size against them before it takes any pixel memory, so a header of a few bytes cannot ask for
// gigabytes.
#pragma once

#include <cstdint>

// Longest side of a picture (PNG, JPEG, BMP, GIF, TGA, and the canvas of an animated PNG).
constexpr uint32_t kMaxPictureSide = 16384;
// Most pixels of one picture: 2^23 (8,388,608; 32 MB as 32-bit pixels).
constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 23;
// Most pixels of all frames of one animated picture together: 2^25 (128 MB as 32-bit pixels).
constexpr uint64_t kMaxAnimationPixels = uint64_t{1} << 25;

// True when a picture of this size may be decoded: both sides at least 1 and within the limits above.
constexpr bool PictureSizeAllowed(uint64_t width, uint64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}
