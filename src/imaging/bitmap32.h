// 32-bit bitmaps: bottom-up device-independent sections with premultiplied blue, green, red, opacity,
// and the routines that create, copy, scale and outline them.
#pragma once

#include "platform/win32/gdi.h"

// A bitmap header followed by the pixel pointer, as Bmp32_CreateWithHeader fills it.
struct Bmp32Header {
    BITMAPINFOHEADER header;
    void* pixels = nullptr;
};

// Null when a side is 0 or less. `pixels` (optional) receives the memory.
HBITMAP Bmp32_Create(HDC context, int width, int height, void** pixels);
HBITMAP Bmp32_CreateWithHeader(HDC context, int width, int height, Bmp32Header* header);
// (0, 0) for no bitmap.
SIZE Bmp32_GetSize(HBITMAP bitmap);
HBITMAP Bmp32_Copy(HBITMAP bitmap);
// A new bitmap holding the rectangle's part of the picture; null when the rectangle does not lie inside.
HBITMAP Bmp32_CopyRect(const RECT* rect, HBITMAP bitmap);
// A resampled copy of (width × factor, height × factor), sides truncated; null unless the source is a
// 32-bit section and both new sides are positive.
HBITMAP Bmp32_Scale(HBITMAP bitmap, double factor);
// The region of the pixels whose opacity is not 0, one rectangle per run in a row.
HRGN Bmp32_CreateRegion(HBITMAP bitmap);
