// Pixel and picture builders shared by the tests: packed colours in both byte orders the code uses,
// small bitmaps painted by a function, single pixels read back, and the PNG file of a bitmap.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "imaging/bitmap32.h"
#include "imaging/pixel_routines.h"
#include "imaging/png_writer.h"
#include "support/temp_dir.h"

namespace testsupport {

// Colours as the pixel routines pack them: red, green, blue, opacity from byte 0 up.
constexpr DWORD Rgba(BYTE r, BYTE g, BYTE b, BYTE a = 255) {
    return DWORD{r} | (DWORD{g} << 8) | (DWORD{b} << 16) | (DWORD{a} << 24);
}

// Colours as a 32-bit section holds them in memory: blue, green, red, opacity from byte 0 up.
inline uint32_t Bgra(int b, int g, int r, int a) {
    return static_cast<uint32_t>(b | g << 8 | r << 16) | static_cast<uint32_t>(a) << 24;
}

// A bitmap whose pixel (x, y) is paint(x, y), written as given (premultiplied colours expected).
inline HBITMAP MakeBitmap(int w, int h, const std::function<DWORD(int, int)>& paint) {
    HBITMAP b = Bmp32_Create(nullptr, w, h, nullptr);
    BITMAP view;
    GetObjectW(b, sizeof(view), &view);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const DWORD c = paint(x, y);
            Bmp32_SetPixel(&view, x, y, c & 0xFFFFFF, static_cast<BYTE>(c >> 24));
        }
    }
    return b;
}

// Pixel (x, y) through the pixel routines, packed as Rgba.
inline DWORD PixelOf(HBITMAP b, int x, int y) {
    BITMAP view;
    GetObjectW(b, sizeof(view), &view);
    DWORD c = 0;
    Bmp32_GetPixel(&view, x, y, &c);
    return c;
}

// Pixel (x, y) from the top as the section's memory bytes, packed as Bgra (the section is bottom-up).
inline uint32_t MemoryPixel(HBITMAP b, int x, int y) {
    BITMAP bm;
    EXPECT_EQ(GetObjectW(b, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(bm.bmBits) + (bm.bmHeight - 1 - y) * bm.bmWidthBytes + x * 4, 4);
    return v;
}

// The PNG file of a bitmap (which the call deletes).
inline std::string PngOf(HBITMAP b) {
    TempDir dir;
    const auto path = dir.Path() / "p.png";
    SavePng(path.wstring(), b);
    DeleteObject(b);
    return ReadFileBytes(path);
}

}  // namespace testsupport
