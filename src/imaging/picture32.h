// The in-memory picture used for high-quality resampling (the exports' bicubic scaling): top-down rows
// of premultiplied blue, green, red, opacity, and its conversions to and from 32-bit bitmaps.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32/gdi.h"

struct Picture32 {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width × 4 bytes per row, top row first
};

// A picture of the bitmap's size holding its pixels; null for no bitmap.
std::unique_ptr<Picture32> Bmp32_ToGdiplus(HBITMAP bitmap);
// A new 32-bit section of the picture's size holding the picture; null for an empty picture.
HBITMAP Bmp32_FromGdiplus(const Picture32& picture);
// Bicubic (Catmull-Rom, widened when shrinking) resampling of premultiplied pixels to the given size, in
// fixed point; null for a side below 1.
std::unique_ptr<Picture32> ResizePicture(const Picture32& picture, int width, int height);
