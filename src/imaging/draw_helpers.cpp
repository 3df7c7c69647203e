// Drawing helpers on a device context.
#include "imaging/draw_helpers.h"

#include <algorithm>

#include "imaging/bitmap32.h"

namespace {

// A memory context compatible with the target holds the bitmap for AlphaBlend. The previous
// selection is restored before DeleteDC, so the context is deleted with its original object
// selected.
BOOL Blend(HDC context, int x, int y, int width, int height, HBITMAP bitmap, int sx, int sy, int sw, int sh,
           BYTE opacity) {
    if (!context || !bitmap) return FALSE;
    HDC memory = CreateCompatibleDC(context);
    if (!memory) return FALSE;
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BOOL result = FALSE;
    // SelectObject returns null when the bitmap cannot be selected; then nothing is drawn and the
    // result is FALSE.
    if (previous) {
        result = AlphaBlend(context, x, y, width, height, memory, sx, sy, sw, sh,
                            BLENDFUNCTION{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA});
        SelectObject(memory, previous);
    }
    DeleteDC(memory);
    return result;
}

}  // namespace

BOOL DrawBitmapAt(HDC context, int x, int y, HBITMAP bitmap, BYTE opacity) {
    const SIZE size = Bmp32_GetSize(bitmap);
    return Blend(context, x, y, size.cx, size.cy, bitmap, 0, 0, size.cx, size.cy, opacity);
}

BOOL DrawBitmapStretched(HDC context, int x, int y, int width, int height, HBITMAP bitmap, BYTE opacity) {
    const SIZE size = Bmp32_GetSize(bitmap);
    return Blend(context, x, y, width, height, bitmap, 0, 0, size.cx, size.cy, opacity);
}

BOOL DrawBitmapPart(HDC context, int x, int y, int width, int height, HBITMAP bitmap, int sourceX,
                    int sourceY, BYTE opacity) {
    const SIZE size = Bmp32_GetSize(bitmap);
    // Narrowed to the bitmap's end: with a width of 100, sourceX 80 and a requested width of 50,
    // 20 columns remain. Source and destination sizes match, so there is no stretching.
    width = std::min(width, size.cx - sourceX);
    height = std::min(height, size.cy - sourceY);
    return Blend(context, x, y, width, height, bitmap, sourceX, sourceY, width, height, opacity);
}

BOOL Bmp32_AlphaBlend(HDC context, int x, int y, int width, int height, HBITMAP bitmap, int sourceX,
                      int sourceY, int sourceWidth, int sourceHeight, BYTE opacity) {
    const SIZE size = Bmp32_GetSize(bitmap);
    // Clipping is done in 64 bits so that sourceX + sourceWidth cannot overflow; sourceX −10 with
    // a width of 50 on a 30-pixel bitmap gives left 0 and right 30.
    const int64_t left = std::max<int64_t>(sourceX, 0), top = std::max<int64_t>(sourceY, 0);
    const int64_t right = std::min<int64_t>(int64_t{sourceX} + sourceWidth, size.cx);
    const int64_t bottom = std::min<int64_t>(int64_t{sourceY} + sourceHeight, size.cy);
    if (left >= right || top >= bottom) return FALSE;
    return Blend(context, x, y, width, height, bitmap, static_cast<int>(left), static_cast<int>(top),
                 static_cast<int>(right - left), static_cast<int>(bottom - top), opacity);
}

HRESULT FillSolidRect(HDC context, const RECT* rect, COLORREF colour) {
    if (!context) return E_INVALIDARG;
    SetBkColor(context, colour);
    // The background colour set here stays on the context after the call.
    return ExtTextOutW(context, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr) ? S_OK : E_FAIL;
}

HRESULT DrawLineTo(HDC context, int x1, int y1, int x2, int y2) {
    if (!context) return E_INVALIDARG;
    if (!MoveToEx(context, x1, y1, nullptr)) return E_FAIL;
    return LineTo(context, x2, y2) ? S_OK : E_FAIL;
}

HRESULT BlitRect(HDC destination, const RECT* rect, HDC source, int sourceX, int sourceY,
                 DWORD rasterOperation) {
    if (!destination || !rect) return E_INVALIDARG;
    return BitBlt(destination, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                  source, sourceX, sourceY, rasterOperation)
               ? S_OK
               : E_FAIL;
}
