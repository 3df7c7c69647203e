// Drawing helpers on a device context: 32-bit premultiplied bitmaps blended with AlphaBlend, solid
// fills, lines and rectangle copies.
#pragma once

#include "platform/win32/gdi.h"

// Each selects the bitmap into a temporary memory context and blends it with per-pixel alpha and the
// given constant opacity; the result is AlphaBlend's (non-zero on success).
BOOL DrawBitmapAt(HDC context, int x, int y, HBITMAP bitmap, BYTE opacity);
BOOL DrawBitmapStretched(HDC context, int x, int y, int width, int height, HBITMAP bitmap, BYTE opacity);
// The part is first narrowed so that it ends inside the bitmap; drawn without stretching.
BOOL DrawBitmapPart(HDC context, int x, int y, int width, int height, HBITMAP bitmap, int sourceX,
                    int sourceY, BYTE opacity);
// The source rectangle is cut to the bitmap and what is left is stretched over the whole destination;
// 0 when nothing of it lies on the bitmap.
BOOL Bmp32_AlphaBlend(HDC context, int x, int y, int width, int height, HBITMAP bitmap, int sourceX,
                      int sourceY, int sourceWidth, int sourceHeight, BYTE opacity);

// SetBkColor, then ExtTextOutW with ETO_OPAQUE over the rectangle and no text.
HRESULT FillSolidRect(HDC context, const RECT* rect, COLORREF colour);
// MoveToEx and LineTo with the selected pen.
HRESULT DrawLineTo(HDC context, int x1, int y1, int x2, int y2);
// BitBlt of the rectangle's size.
HRESULT BlitRect(HDC destination, const RECT* rect, HDC source, int sourceX, int sourceY,
                 DWORD rasterOperation);
