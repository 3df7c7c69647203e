// The GDI stand-in: device-independent bitmaps, memory device contexts with their selected objects and
// state stack, pens, solid brushes, regions, and the bit transfers (BitBlt, StretchBlt, AlphaBlend) the
// drawing code calls by their Windows names. Pixels are 32-bit premultiplied blue, green, red, opacity.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/win32/types.h"

// ---- Objects -------------------------------------------------------------------------------------------

enum class GdiObjectKind { Bitmap, Pen, Brush, Region, Font };

struct GdiDeviceContext;

// Every GDI object. `useCount` counts the device-context states (current or saved) that hold the object:
// such an object cannot be deleted, which keeps a context from drawing with freed memory.
struct GdiObject {
    explicit GdiObject(GdiObjectKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    const GdiObjectKind kind;
    bool stock = false;
    int useCount = 0;
};

struct GdiBitmap : GdiObject {
    GdiBitmap() : GdiObject(GdiObjectKind::Bitmap) {}
    LONG width = 0;
    LONG height = 0;  // always positive; `topDown` tells the row order in memory
    WORD bitsPerPixel = 32;
    LONG stride = 0;  // bytes per row, a multiple of 4
    bool topDown = false;
    // A bitmap made by CreateDIBSection shows its memory through GetObjectW; a compatible bitmap does not.
    bool isSection = false;
    // Zeroed memory from calloc: the C library hands freshly mapped pages over without clearing them again.
    struct FreeStorage {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t[], FreeStorage> storage;
    uint8_t* bits = nullptr;
    GdiDeviceContext* selectedInto = nullptr;  // a bitmap lives in at most one context at a time

    // The memory of picture row y (0 = top).
    uint8_t* Row(LONG y) const {
        return bits + static_cast<ptrdiff_t>(topDown ? y : height - 1 - y) * stride;
    }
};

struct LOGPEN {
    UINT lopnStyle = 0;
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};

struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    uintptr_t lbHatch = 0;
};

struct GdiPen : GdiObject {
    GdiPen() : GdiObject(GdiObjectKind::Pen) {}
    LOGPEN log;
};

struct GdiBrush : GdiObject {
    GdiBrush() : GdiObject(GdiObjectKind::Brush) {}
    LOGBRUSH log;
};

struct GdiRegion : GdiObject {
    GdiRegion();
    ~GdiRegion() override;
    pixman_region32_t region;
};

using HGDIOBJ = GdiObject*;
using HBITMAP = GdiBitmap*;
using HPEN = GdiPen*;
using HBRUSH = GdiBrush*;
using HRGN = GdiRegion*;
using HDC = GdiDeviceContext*;

// ---- Structures ----------------------------------------------------------------------------------------

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 0;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3] = {};
    void* dshSection = nullptr;
    DWORD dsOffset = 0;
};

constexpr BYTE AC_SRC_OVER = 0;
constexpr BYTE AC_SRC_ALPHA = 1;

struct BLENDFUNCTION {
    BYTE BlendOp = 0;
    BYTE BlendFlags = 0;
    BYTE SourceConstantAlpha = 0;
    BYTE AlphaFormat = 0;
};
static_assert(sizeof(BLENDFUNCTION) == 4);

constexpr DWORD RDH_RECTANGLES = 1;

struct RGNDATAHEADER {
    DWORD dwSize = 0;
    DWORD iType = 0;
    DWORD nCount = 0;
    DWORD nRgnSize = 0;
    RECT rcBound;
};
static_assert(sizeof(RGNDATAHEADER) == 32);

struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
};

struct XFORM;

// ---- Constants -----------------------------------------------------------------------------------------

// Region types returned by region and clip operations.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = 0;

constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

constexpr UINT PS_SOLID = 0;
constexpr UINT PS_DASH = 1;
constexpr UINT PS_DOT = 2;
constexpr UINT PS_DASHDOT = 3;
constexpr UINT PS_DASHDOTDOT = 4;
constexpr UINT PS_NULL = 5;
constexpr UINT PS_INSIDEFRAME = 6;
constexpr UINT PS_STYLE_MASK = 0x0000000F;
constexpr UINT PS_GEOMETRIC = 0x00010000;
constexpr UINT PS_COSMETIC = 0x00000000;

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int DC_BRUSH = 18;
constexpr int DC_PEN = 19;

constexpr int OBJ_PEN = 1;
constexpr int OBJ_BRUSH = 2;
constexpr int OBJ_FONT = 6;
constexpr int OBJ_BITMAP = 7;
constexpr int OBJ_REGION = 8;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// ---- Bitmaps -------------------------------------------------------------------------------------------

// 24- and 32-bit BI_RGB sections, bottom-up for a positive height, top-down for a negative one; the
// memory starts zeroed. The context is not needed (every context has the same format).
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD offset);
// A 32-bit bitmap whose memory is private (GetObjectW reports no bits); null for a side of 0 or less.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Fills a BITMAP (or a DIBSECTION for a section), LOGPEN or LOGBRUSH; returns the bytes written, or the
// size needed when `out` is null, 0 on failure.
int GetObjectW(HGDIOBJ object, int size, void* out);
// Copies rows of a bitmap into `bits` as 24- or 32-bit pixels in the order the header's height asks for
// (negative = top-down); `start` and `lines` count rows from the bottom as Windows does. With no `bits`
// and a bit count of 0 it fills the header instead. Returns the number of rows copied, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
// Deletes any object; fails (FALSE) for stock objects and objects still selected into a context.
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);

// ---- Pens and brushes ----------------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF colour);
HPEN CreatePenIndirect(const LOGPEN* pen);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// ---- Regions -------------------------------------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
// Only the identity transform (null) is supported; the data must be a rectangle list of the stated size.
HRGN ExtCreateRegion(const XFORM* transform, DWORD count, const RGNDATA* data);
// Returns the size the data needs; with a buffer at least that large, writes it (rectangles in y-x bands).
DWORD GetRegionData(HRGN region, DWORD count, RGNDATA* data);
int CombineRgn(HRGN destination, HRGN first, HRGN second, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN first, HRGN second);
int GetRgnBox(HRGN region, RECT* rect);

// ---- Device contexts -----------------------------------------------------------------------------------

// A memory context with a 1 x 1 placeholder bitmap selected, as Windows makes them.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Returns the object of the same kind selected before, or null on failure (a bitmap in another
// context, a deleted or unknown object).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
// Pushes the state (selected objects, colours, modes, origin, clip, position); returns its level.
int SaveDC(HDC dc);
// A positive level restores that state, a negative one counts back from the current level.
BOOL RestoreDC(HDC dc, int level);

COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetDCBrushColor(HDC dc, COLORREF colour);
COLORREF SetDCPenColor(HDC dc, COLORREF colour);

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old);

// Clip regions are in device coordinates (the viewport origin does not move them); a null region
// removes the clip.
int SelectClipRgn(HDC dc, HRGN region);
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
// 1 and a copy of the clip region, 0 when there is none, -1 on failure.
int GetClipRgn(HDC dc, HRGN region);
// The bounds of the drawable area (clip within the selected bitmap) in logical coordinates.
int GetClipBox(HDC dc, RECT* rect);

// ---- Drawing -------------------------------------------------------------------------------------------

BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
// Draws from the current position up to, not including, (x, y) with the selected pen.
BOOL LineTo(HDC dc, int x, int y);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// Fills the opaque rectangle, then draws the text with the selected font (gdi_font.h), the top of the
// cell at y; ETO_CLIPPED clips the glyphs to the rectangle.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const INT* dx);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                DWORD rop);
// Source-over of premultiplied pixels with a constant opacity; the source rectangle must lie inside the
// source bitmap. Stretching samples the nearest source pixel.
BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend);

#include "platform/win32/gdi_font.h"  // the fonts and text output
