// GDI objects: the handle registry, bitmaps and their memory, pens, brushes, stock objects.
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "platform/win32/gdi.h"
#include "platform/win32/gdi_font.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/kernel.h"

namespace win32::gdi {
namespace {

// Bitmaps beyond this many bytes are refused rather than attempted: no picture the program handles
// comes near it, and a hostile size must not take the machine's memory.
constexpr uint64_t kMaxBitmapBytes = 1ull << 30;

// One set holds both object and context pointers, so a handle of either kind is live exactly while
// it is in the set; the mutex guards every lookup and change, so they may come from any thread.
struct Registry {
    std::mutex mutex;
    std::unordered_set<const void*> live;
};

Registry& Handles() {
    static Registry* registry = new Registry;  // outlives static objects that may delete handles
    return *registry;
}

}  // namespace

void RegisterObject(GdiObject* object) {
    Registry& r = Handles();
    std::lock_guard lock(r.mutex);
    r.live.insert(object);
}

void RegisterDc(HDC dc) {
    Registry& r = Handles();
    std::lock_guard lock(r.mutex);
    r.live.insert(dc);
}

// Called before the object or context is freed (DeleteObject does it first), so a later check of
// the same address reports it stale.
void UnregisterHandle(const void* handle) {
    Registry& r = Handles();
    std::lock_guard lock(r.mutex);
    r.live.erase(handle);
}

bool IsLiveObject(const GdiObject* object) {
    if (!object) return false;
    Registry& r = Handles();
    std::lock_guard lock(r.mutex);
    return r.live.count(object) != 0;
}

bool IsLiveDc(HDC dc) {
    if (!dc) return false;
    Registry& r = Handles();
    std::lock_guard lock(r.mutex);
    return r.live.count(dc) != 0;
}

// Only 24- and 32-bit bitmaps of positive size are made. Each row is padded to a multiple of four
// bytes: width 3 at 24 bits gives (72 + 31) / 32 = 3 words, so 12 bytes per row.
GdiBitmap* NewBitmap(LONG width, LONG height, WORD bitsPerPixel, bool topDown, bool isSection) {
    if (width <= 0 || height <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32)) return nullptr;
    const uint64_t stride = ((static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32) * 4;
    const uint64_t bytes = stride * static_cast<uint64_t>(height);
    // The row length must fit the LONG stride field, and the total stays within kMaxBitmapBytes;
    // the arithmetic is done in 64 bits so that neither product wraps before it is checked.
    if (stride > 0x7FFFFFFF || bytes > kMaxBitmapBytes) return nullptr;
    auto* bitmap = new (std::nothrow) GdiBitmap;
    if (!bitmap) return nullptr;
    // calloc gives the zeroed memory the declaration promises; when it fails, the half-made bitmap
    // is deleted before it is ever registered.
    bitmap->storage.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1)));
    if (!bitmap->storage) {
        delete bitmap;
        return nullptr;
    }
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = bitsPerPixel;
    bitmap->stride = static_cast<LONG>(stride);
    bitmap->topDown = topDown;
    bitmap->isSection = isSection;
    bitmap->bits = bitmap->storage.get();
    RegisterObject(bitmap);
    return bitmap;
}

GdiBitmap* DefaultBitmap() {
    // Made once, on the first call, and marked stock so that DeleteObject refuses it.
    static GdiBitmap* bitmap = [] {
        GdiBitmap* b = NewBitmap(1, 1, 32, false, false);
        b->stock = true;
        return b;
    }();
    return bitmap;
}

pixman_image_t* ImageOf(GdiBitmap* bitmap, bool opaque, const uint8_t* memory) {
    // 24-bit memory maps to packed r8g8b8. A 32-bit bitmap is a8r8g8b8 unless `opaque` asks for
    // x8r8g8b8, whose fourth byte pixman disregards.
    pixman_format_code_t format = PIXMAN_a8r8g8b8;
    if (bitmap->bitsPerPixel == 24) {
        format = PIXMAN_r8g8b8;
    } else if (opaque) {
        format = PIXMAN_x8r8g8b8;
    }
    // Bottom-up memory becomes a top-down image through a negative stride from the last row.
    uint8_t* first = bitmap->Row(0);
    // The copy has the bitmap's layout, so the first row sits at the same offset in it as in the
    // bitmap's own memory.
    if (memory) first = const_cast<uint8_t*>(memory) + (first - bitmap->bits);
    // A top-down bitmap steps forward through memory; a bottom-up one steps back from its last
    // stored row, so image row 0 is always the top of the picture.
    const int stride = bitmap->topDown ? bitmap->stride : -bitmap->stride;
    return pixman_image_create_bits_no_clear(format, bitmap->width, bitmap->height,
                                             reinterpret_cast<uint32_t*>(first), stride);
}

}  // namespace win32::gdi

using namespace win32::gdi;

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset) {
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section || offset != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // INT32_MIN is refused because its negation, taken below for top-down pictures, would
    // overflow.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || h.biPlanes != 1 ||
        (h.biBitCount != 24 && h.biBitCount != 32) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A negative height means the rows are stored top-down, as in a Windows DIB header.
    const bool topDown = h.biHeight < 0;
    GdiBitmap* bitmap = NewBitmap(h.biWidth, topDown ? -h.biHeight : h.biHeight, h.biBitCount, topDown, true);
    if (!bitmap) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (bits) *bits = bitmap->bits;
    return bitmap;
}

// Always a 32-bit bottom-up bitmap that is not a section; the error code tells a bad size from a
// failed allocation.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    GdiBitmap* bitmap = NewBitmap(width, height, 32, false, false);
    if (!bitmap) SetLastError(width <= 0 || height <= 0 ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
    return bitmap;
}

int GetObjectW(HGDIOBJ object, int size, void* out) {
    if (!IsLiveObject(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (object->kind) {
        case GdiObjectKind::Bitmap: {
            auto* b = static_cast<GdiBitmap*>(object);
            DIBSECTION ds;
            ds.dsBm.bmWidth = b->width;
            ds.dsBm.bmHeight = b->height;
            ds.dsBm.bmWidthBytes = b->stride;
            ds.dsBm.bmPlanes = 1;
            ds.dsBm.bmBitsPixel = b->bitsPerPixel;
            // Only sections expose their memory through bmBits.
            ds.dsBm.bmBits = b->isSection ? b->bits : nullptr;
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = b->width;
            ds.dsBmih.biHeight = b->topDown ? -b->height : b->height;
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = b->bitsPerPixel;
            ds.dsBmih.biCompression = BI_RGB;
            ds.dsBmih.biSizeImage = static_cast<DWORD>(b->stride) * static_cast<DWORD>(b->height);
            // With no buffer the size of the record that would be written is returned. A section
            // fills a DIBSECTION when the buffer holds one and otherwise falls back to the plain
            // BITMAP.
            if (!out) return b->isSection ? sizeof(DIBSECTION) : sizeof(BITMAP);
            if (b->isSection && size >= static_cast<int>(sizeof(DIBSECTION))) {
                std::memcpy(out, &ds, sizeof(DIBSECTION));
                return sizeof(DIBSECTION);
            }
            if (size >= static_cast<int>(sizeof(BITMAP))) {
                std::memcpy(out, &ds.dsBm, sizeof(BITMAP));
                return sizeof(BITMAP);
            }
            break;
        }
        case GdiObjectKind::Pen:
            if (!out) return sizeof(LOGPEN);
            if (size >= static_cast<int>(sizeof(LOGPEN))) {
                std::memcpy(out, &static_cast<GdiPen*>(object)->log, sizeof(LOGPEN));
                return sizeof(LOGPEN);
            }
            break;
        case GdiObjectKind::Brush:
            if (!out) return sizeof(LOGBRUSH);
            if (size >= static_cast<int>(sizeof(LOGBRUSH))) {
                std::memcpy(out, &static_cast<GdiBrush*>(object)->log, sizeof(LOGBRUSH));
                return sizeof(LOGBRUSH);
            }
            break;
        case GdiObjectKind::Font:
            // A zero from the font hook ends in the shared invalid-parameter failure below.
            if (int n = GetFontObject(object, size, out)) return n;
            break;
        default:
            break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
    if (!IsLiveObject(bitmap) || bitmap->kind != GdiObjectKind::Bitmap || !info || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A null buffer with biBitCount 0 only asks for the bitmap's format: the header is filled in
    // and 1 is returned.
    if (!bits && h.biBitCount == 0) {
        h.biWidth = bitmap->width;
        h.biHeight = bitmap->height;
        h.biPlanes = 1;
        h.biBitCount = bitmap->bitsPerPixel;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(bitmap->stride) * static_cast<DWORD>(bitmap->height);
        return 1;
    }
    // The request must have the bitmap's width and its height with either sign; only the bit depth
    // may differ.
    if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB ||
        h.biWidth != bitmap->width || (h.biHeight != bitmap->height && h.biHeight != -bitmap->height)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool outTopDown = h.biHeight < 0;
    const uint64_t outStride = ((static_cast<uint64_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    // `start` and `lines` count rows from the bottom, as for a bottom-up DIB. With a null buffer
    // only the number of rows that would be copied is returned.
    if (start >= static_cast<UINT>(bitmap->height)) return 0;
    const UINT count = std::min<UINT>(lines, static_cast<UINT>(bitmap->height) - start);
    if (!bits) return static_cast<int>(count);
    auto* out = static_cast<uint8_t*>(bits);
    for (UINT k = 0; k < count; ++k) {
        // Row `start + k` counted from the bottom of the picture.
        const LONG pictureRow = bitmap->height - 1 - static_cast<LONG>(start + k);
        const uint8_t* src = bitmap->Row(pictureRow);
        // Top-down output puts each row at its picture row's offset from the buffer start;
        // bottom-up output puts the k-th row copied at offset k.
        uint8_t* dst = outTopDown ? out + static_cast<uint64_t>(pictureRow) * outStride : out + k * outStride;
        if (h.biBitCount == bitmap->bitsPerPixel) {
            std::memcpy(dst, src, static_cast<size_t>(bitmap->width) * (h.biBitCount / 8));
        } else if (h.biBitCount == 32) {
            for (LONG x = 0; x < bitmap->width; ++x) {
                dst[4 * x] = src[3 * x];
                dst[4 * x + 1] = src[3 * x + 1];
                dst[4 * x + 2] = src[3 * x + 2];
                dst[4 * x + 3] = 0;
            }
        } else {
            for (LONG x = 0; x < bitmap->width; ++x) {
                dst[3 * x] = src[4 * x];
                dst[3 * x + 1] = src[4 * x + 1];
                dst[3 * x + 2] = src[4 * x + 2];
            }
        }
    }
    return static_cast<int>(count);
}

BOOL DeleteObject(HGDIOBJ object) {
    // Stock objects are never freed, and neither is an object whose use count is above zero.
    if (!IsLiveObject(object) || object->stock || object->useCount > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UnregisterHandle(object);
    delete object;
    return TRUE;
}

namespace {

// Only the low 24 bits of the colour are kept, the byte above them is cleared; the brush below
// does the same.
GdiPen* NewPen(UINT style, LONG width, COLORREF colour) {
    auto* pen = new GdiPen;
    pen->log.lopnStyle = style;
    pen->log.lopnWidth.x = width;
    pen->log.lopnColor = colour & 0x00FFFFFF;
    RegisterObject(pen);
    return pen;
}

GdiBrush* NewBrush(UINT style, COLORREF colour) {
    auto* brush = new GdiBrush;
    brush->log.lbStyle = style;
    brush->log.lbColor = colour & 0x00FFFFFF;
    RegisterObject(brush);
    return brush;
}

// Marks the object so that DeleteObject refuses it.
template <typename T>
T* Stock(T* object) {
    object->stock = true;
    return object;
}

}  // namespace

HGDIOBJ GetStockObject(int index) {
    // Created once, on the first call. The array's positions serve as the stock indices from 0 to
    // NULL_PEN, so its order must stay in step with those constants.
    static GdiObject* const objects[] = {
        Stock(NewBrush(BS_SOLID, RGB(255, 255, 255))),
        Stock(NewBrush(BS_SOLID, RGB(192, 192, 192))),
        Stock(NewBrush(BS_SOLID, RGB(128, 128, 128))),
        Stock(NewBrush(BS_SOLID, RGB(64, 64, 64))),
        Stock(NewBrush(BS_SOLID, RGB(0, 0, 0))),
        Stock(NewBrush(BS_NULL, 0)),
        Stock(NewPen(PS_SOLID, 1, RGB(255, 255, 255))),
        Stock(NewPen(PS_SOLID, 1, RGB(0, 0, 0))),
        Stock(NewPen(PS_NULL, 1, 0)),
    };
    static GdiObject* const dcBrush = Stock(NewBrush(BS_SOLID, RGB(255, 255, 255)));
    static GdiObject* const dcPen = Stock(NewPen(PS_SOLID, 1, 0));
    if (index >= 0 && index <= NULL_PEN) return objects[index];
    if (index == DC_BRUSH) return dcBrush;
    if (index == DC_PEN) return dcPen;
    // Both font indices return the same object from the font code.
    if (index == SYSTEM_FONT || index == DEFAULT_GUI_FONT) return StockFontObject();
    return nullptr;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    // A negative style is refused; otherwise the style bits must name a kind up to PS_INSIDEFRAME,
    // and the flag bits above them are kept. A negative width becomes 0.
    if (style < 0 || (static_cast<UINT>(style) & PS_STYLE_MASK) > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return NewPen(static_cast<UINT>(style), width < 0 ? 0 : width, colour);
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
    // A width above 0x7FFFFFFF is refused so that the int passed to CreatePen stays non-negative.
    if (!brush || (styleCount > 0 && !styles) || width > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Dash patterns are drawn solid: the program only uses solid lines.
    const UINT kind = brush->lbStyle == BS_NULL ? PS_NULL : (style & PS_STYLE_MASK);
    return CreatePen(static_cast<int>(kind), static_cast<int>(width), brush->lbColor);
}

HBRUSH CreateSolidBrush(COLORREF colour) { return NewBrush(BS_SOLID, colour); }

// Only solid and null brushes can be made; any other style is refused.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return NewBrush(brush->lbStyle, brush->lbColor);
}
