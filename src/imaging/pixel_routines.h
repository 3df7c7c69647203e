// Software pixel routines on a bitmap view (the BITMAP a section reports): reading, writing, filling,
// lines and blending. Coordinates count from the top-left pixel; rows are stored bottom-up. 32- and
// 24-bit views are accepted; a 24-bit pixel reads as opaque.
#pragma once

#include "platform/win32/gdi.h"

// Colour values: byte 0 red, byte 1 green, byte 2 blue, byte 3 opacity.
HRESULT Bmp32_GetPixel(const BITMAP* view, int x, int y, DWORD* colour);
// Writes blue, green, red from the colour and, for 32-bit views, the opacity; no blending.
HRESULT Bmp32_SetPixel(const BITMAP* view, int x, int y, DWORD colour, BYTE opacity);
// Replaces every pixel of the rectangle (normalised, clipped to the bitmap and to `clip` when given).
HRESULT Bmp32_FillRect(const BITMAP* view, const RECT* rect, DWORD colour, BYTE opacity,
                       const RECT* clip = nullptr);
// Vertical or horizontal lines only, both ends included; nothing when the second coordinate is smaller.
HRESULT Bmp32_DrawLine(const BITMAP* view, DWORD colour, BYTE opacity, int x1, int y1, int x2, int y2);
// Source-over of a solid colour with the blend function's constant opacity.
HRESULT Bmp32_BlendFillRect(const RECT* rect, DWORD colour, const BITMAP* view, BLENDFUNCTION blend);
// Stretch with bilinear sampling (fractions kept to tenths) and source-over blending.
HRESULT Bmp32_StretchBlend(const BITMAP* destination, const RECT* clip, const BITMAP* source,
                           BLENDFUNCTION blend, const RECT* destinationRect, const RECT* sourceRect);
// Bmp32_StretchBlend of the whole source onto the bitmap selected into the context.
HRESULT Bmp32_BlendToDC(const BITMAP* source, HDC context, const RECT* destinationRect, BLENDFUNCTION blend);
// Replaces destination pixels: mode 0 nearest source pixel (8.8 fixed-point steps), mode 1 bilinear,
// mode 2 nothing; other values count as 0.
HRESULT Bmp32_StretchBlit(const BITMAP* destination, const RECT* destinationRect, const BITMAP* source,
                          const RECT* sourceRect, int mode);
