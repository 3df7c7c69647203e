// What the GDI stand-in's source files share: the device context record, pixman views of bitmaps and
// the region helpers. Not for use outside platform/win32.
#pragma once

#include <pixman.h>

#include <vector>

#include "platform/win32/gdi.h"

namespace win32::gdi {

// An owned pixman region with value semantics.
class Region32 {
public:
    Region32() { pixman_region32_init(&r_); }
    explicit Region32(const RECT& rect);
    Region32(const Region32& other) {
        pixman_region32_init(&r_);
        pixman_region32_copy(&r_, const_cast<pixman_region32_t*>(&other.r_));
    }
    Region32& operator=(const Region32& other) {
        if (this != &other) pixman_region32_copy(&r_, const_cast<pixman_region32_t*>(&other.r_));
        return *this;
    }
    ~Region32() { pixman_region32_fini(&r_); }
    pixman_region32_t* get() { return &r_; }
    const pixman_region32_t* get() const { return &r_; }

private:
    pixman_region32_t r_;
};

// NULLREGION, SIMPLEREGION or COMPLEXREGION for a region.
int RegionType(const pixman_region32_t* region);
// The rectangle as a pixman box, or an empty box when the rectangle is empty or inverted.
void InitRegionFromRect(pixman_region32_t* region, LONG left, LONG top, LONG right, LONG bottom);

struct DcState {
    GdiBitmap* bitmap = nullptr;
    GdiPen* pen = nullptr;
    GdiBrush* brush = nullptr;
    GdiObject* font = nullptr;  // a GdiFont; null draws with the stock font
    int charExtra = 0;          // SetTextCharacterExtra
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    COLORREF dcBrushColor = RGB(255, 255, 255);
    COLORREF dcPenColor = RGB(0, 0, 0);
    POINT viewport;
    POINT position;
    bool hasClip = false;
    Region32 clip;  // device coordinates
};

}  // namespace win32::gdi

struct GdiDeviceContext {
    int technology = 1;  // GetDeviceCaps(TECHNOLOGY): a raster display unless made for a printer
    win32::gdi::DcState state;
    std::vector<win32::gdi::DcState> saved;
};

namespace win32::gdi {

// Allocates a bitmap with zeroed memory; null when the size is unreasonable or memory is short.
GdiBitmap* NewBitmap(LONG width, LONG height, WORD bitsPerPixel, bool topDown, bool isSection);
// The stock 1 x 1 bitmap every new memory context starts with.
GdiBitmap* DefaultBitmap();
// True for a live context or object made by this layer (stale and foreign handles are refused).
bool IsLiveDc(HDC dc);
bool IsLiveObject(const GdiObject* object);
void RegisterObject(GdiObject* object);
void RegisterDc(HDC dc);
void UnregisterHandle(const void* handle);

// A memory context drawing on a window's surface. Unlike SelectObject, several such contexts may share the
// surface at once, as a window's contexts do.
HDC NewSurfaceDc(HBITMAP surface);
// A pixman image over the bitmap's memory in picture coordinates (row 0 at the top). With `opaque`
// the opacity bytes of a 32-bit bitmap are ignored; `memory` replaces the bitmap's own memory by a copy
// of the same layout. The caller unreferences it.
pixman_image_t* ImageOf(GdiBitmap* bitmap, bool opaque = false, const uint8_t* memory = nullptr);
// The part of the selected bitmap that drawing may touch, in device coordinates.
void DrawableRegion(HDC dc, pixman_region32_t* out);
// A colour as the 32-bit pixel value of an opaque premultiplied pixel.
inline uint32_t OpaquePixel(COLORREF c) {
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) |
           (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
// Writes an opaque colour into every pixel of the region (device coordinates) of the bitmap.
void FillRegion(GdiBitmap* bitmap, const pixman_region32_t* region, COLORREF colour);

// Font hooks (gdi_font.cpp): text drawing for ExtTextOutW, GetObjectW of a font, the stock font.
BOOL DrawTextGlyphs(HDC dc, int x, int y, const RECT* clip, LPCWSTR text, UINT count, const INT* dx);
int GetFontObject(const GdiObject* object, int size, void* out);
HGDIOBJ StockFontObject();

}  // namespace win32::gdi
