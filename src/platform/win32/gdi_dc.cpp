// Memory device contexts: selected objects, colours and modes, the state stack, viewport origin and clip.
#include <algorithm>
#include <utility>

#include "platform/win32/gdi.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/kernel.h"

using namespace win32::gdi;

namespace {

// Keeps the drawing state of memory device contexts: the selected bitmap, pen, brush and font, the
// colours and background mode, the viewport origin and the clip region, plus a stack of saved
// copies. Each object referenced by the current state or by a saved entry carries one count in
// useCount, which Hold takes and Drop gives back, so SelectObject, SaveDC, RestoreDC and DeleteDC
// must pair them. A non-stock bitmap records in selectedInto the DC it is selected into, and
// SelectObject refuses to select it into a second DC. Clip operations combine pixman regions in
// device coordinates. DrawableRegion cuts the clip to the bitmap bounds for the drawing code and
// for the clip queries.
void Hold(GdiObject* o) {
    if (o) ++o->useCount;
}

// Releases one count. A bitmap's selectedInto link is cleared only when its last count goes and
// only if it points at this DC, so a bitmap still referenced by a saved state keeps its link.
void Drop(GdiObject* o, HDC dc) {
    if (!o) return;
    --o->useCount;
    if (o->kind == GdiObjectKind::Bitmap && o->useCount == 0) {
        auto* b = static_cast<GdiBitmap*>(o);
        if (b->selectedInto == dc) b->selectedInto = nullptr;
    }
}

// Takes one count on each of the four objects of a state, so that a copied or newly built state
// owns its own references.
void HoldState(const DcState& s) {
    Hold(s.bitmap);
    Hold(s.pen);
    Hold(s.brush);
    Hold(s.font);
}

// Counterpart of HoldState, run on the current state and on saved states when they are discarded
// or when the DC is deleted.
void DropState(const DcState& s, HDC dc) {
    Drop(s.bitmap, dc);
    Drop(s.pen, dc);
    Drop(s.brush, dc);
    Drop(s.font, dc);
}

// Wraps IsLiveDc and sets ERROR_INVALID_HANDLE when it fails, so each entry point only has to
// return its own error value.
bool Live(HDC dc) {
    if (IsLiveDc(dc)) return true;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

}  // namespace

namespace win32::gdi {

// Rebuilds out as the bitmap bounds, intersected with the clip when one is set. out must already
// be initialised, because it is finalised first. With no bitmap the result is empty. Example: a
// 100x50 bitmap with a clip of (80,40)-(200,200) gives (80,40)-(100,50).
void DrawableRegion(HDC dc, pixman_region32_t* out) {
    const GdiBitmap* b = dc->state.bitmap;
    pixman_region32_fini(out);
    InitRegionFromRect(out, 0, 0, b ? b->width : 0, b ? b->height : 0);
    if (dc->state.hasClip) pixman_region32_intersect(out, out, dc->state.clip.get());
}

// Writes colour into every pixel of the region's boxes. 32-bit rows take the single value from
// OpaquePixel, and other depths are written as three bytes per pixel in blue, green, red order.
void FillRegion(GdiBitmap* bitmap, const pixman_region32_t* region, COLORREF colour) {
    if (!bitmap) return;
    const uint32_t pixel = OpaquePixel(colour);
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(region), &n);
    for (int i = 0; i < n; ++i) {
        const pixman_box32_t& b = boxes[i];
        // Each box is clamped to the bitmap first. For example, a box (-5,2)-(300,4) on a 200-wide
        // bitmap fills x 0..199. A box lying wholly outside gives an empty or inverted range and
        // writes nothing.
        const int32_t x1 = std::max(0, b.x1), x2 = std::min(bitmap->width, b.x2);
        const int32_t y1 = std::max(0, b.y1), y2 = std::min(bitmap->height, b.y2);
        for (int32_t y = y1; y < y2; ++y) {
            uint8_t* row = bitmap->Row(y);
            if (bitmap->bitsPerPixel == 32) {
                std::fill_n(reinterpret_cast<uint32_t*>(row) + x1, x2 - x1, pixel);
            } else {
                for (int32_t x = x1; x < x2; ++x) {
                    row[3 * x] = GetBValue(colour);
                    row[3 * x + 1] = GetGValue(colour);
                    row[3 * x + 2] = GetRValue(colour);
                }
            }
        }
    }
}

}  // namespace win32::gdi

// Ignores the reference DC. A new DC starts with DefaultBitmap, the black stock pen and the white
// stock brush, takes one count on each, and is registered so that Live accepts it.
HDC CreateCompatibleDC(HDC) {
    auto* dc = new GdiDeviceContext;
    dc->state.bitmap = DefaultBitmap();
    dc->state.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    dc->state.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    HoldState(dc->state);
    RegisterDc(dc);
    return dc;
}

namespace win32::gdi {

// Builds a DC that draws straight into surface: the count on the default bitmap is dropped and the
// surface replaces it with a count of its own. A dead surface handle gives nullptr.
HDC NewSurfaceDc(HBITMAP surface) {
    if (!IsLiveObject(surface)) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    Drop(dc->state.bitmap, dc);
    dc->state.bitmap = surface;
    Hold(surface);
    return dc;
}

}  // namespace win32::gdi

// Unregisters the handle first so it no longer passes Live. It then gives back the counts held by
// the current state and by every saved state before freeing the DC.
BOOL DeleteDC(HDC dc) {
    if (!Live(dc)) return FALSE;
    UnregisterHandle(dc);
    DropState(dc->state, dc);
    for (const DcState& s : dc->saved) DropState(s, dc);
    delete dc;
    return TRUE;
}

// Puts the object into the slot for its kind and returns the object it replaces. Handles that are
// not live fail with ERROR_INVALID_HANDLE. Stock bitmaps may be shared between DCs, but a
// non-stock bitmap already selected into another DC is refused.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!Live(dc) || !IsLiveObject(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DcState& s = dc->state;
    GdiObject** slot = nullptr;
    switch (object->kind) {
        case GdiObjectKind::Bitmap: {
            auto* b = static_cast<GdiBitmap*>(object);
            if (!b->stock && b->selectedInto && b->selectedInto != dc) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            if (!b->stock) b->selectedInto = dc;
            slot = reinterpret_cast<GdiObject**>(&s.bitmap);
            break;
        }
        case GdiObjectKind::Pen:
            slot = reinterpret_cast<GdiObject**>(&s.pen);
            break;
        case GdiObjectKind::Brush:
            slot = reinterpret_cast<GdiObject**>(&s.brush);
            break;
        case GdiObjectKind::Font:
            slot = &s.font;
            break;
        default:
            // Clip regions go through SelectClipRgn.
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
    GdiObject* previous = *slot;
    // The new object is held before the old one is dropped. Reselecting the object already in the
    // slot therefore never lets its count reach zero, which would clear its selectedInto.
    Hold(object);
    *slot = object;
    Drop(previous, dc);
    return previous;
}

// Reads the slot without touching any counts. An unknown type or a dead DC gives nullptr.
HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    if (!Live(dc)) return nullptr;
    switch (type) {
        case OBJ_BITMAP:
            return dc->state.bitmap;
        case OBJ_PEN:
            return dc->state.pen;
        case OBJ_BRUSH:
            return dc->state.brush;
        case OBJ_FONT:
            return dc->state.font;
        default:
            return nullptr;
    }
}

// Pushes a copy of the current state and takes an extra count on its objects, because the copy and
// the current state both reference them. Returns the new depth, 1 for the first save, which
// RestoreDC accepts as a level.
int SaveDC(HDC dc) {
    if (!Live(dc)) return 0;
    HoldState(dc->state);
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

// A positive level is an absolute stack depth, and a negative one counts back from the top. With
// three saves, -1 targets 3 and -3 targets 1. Level 0, out-of-range levels and any level on an
// empty stack fail.
BOOL RestoreDC(HDC dc, int level) {
    if (!Live(dc)) return FALSE;
    const int depth = static_cast<int>(dc->saved.size());
    const int target = level < 0 ? depth + 1 + level : level;
    if (target < 1 || target > depth) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The current state's counts are given back, then every entry above the target is dropped,
    // which leaves the target on top.
    DropState(dc->state, dc);
    while (static_cast<int>(dc->saved.size()) > target) {
        DropState(dc->saved.back(), dc);
        dc->saved.pop_back();
    }
    // The restored state's holds move from the stack to the current state.
    dc->state = dc->saved.back();
    dc->saved.pop_back();
    if (dc->state.bitmap && !dc->state.bitmap->stock) dc->state.bitmap->selectedInto = dc;
    return TRUE;
}

// Each colour setter stores the new value and returns the old one. A dead DC gives CLR_INVALID and
// changes nothing.
COLORREF SetTextColor(HDC dc, COLORREF colour) {
    if (!Live(dc)) return CLR_INVALID;
    return std::exchange(dc->state.textColor, colour);
}
COLORREF GetTextColor(HDC dc) { return Live(dc) ? dc->state.textColor : CLR_INVALID; }
COLORREF SetBkColor(HDC dc, COLORREF colour) {
    if (!Live(dc)) return CLR_INVALID;
    return std::exchange(dc->state.bkColor, colour);
}
COLORREF GetBkColor(HDC dc) { return Live(dc) ? dc->state.bkColor : CLR_INVALID; }
int SetBkMode(HDC dc, int mode) {
    // Only TRANSPARENT and OPAQUE are accepted. Any other mode returns 0 and leaves the mode
    // unchanged.
    if (!Live(dc) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(dc->state.bkMode, mode);
}
int GetBkMode(HDC dc) { return Live(dc) ? dc->state.bkMode : 0; }
COLORREF SetDCBrushColor(HDC dc, COLORREF colour) {
    if (!Live(dc)) return CLR_INVALID;
    return std::exchange(dc->state.dcBrushColor, colour);
}
COLORREF SetDCPenColor(HDC dc, COLORREF colour) {
    if (!Live(dc)) return CLR_INVALID;
    return std::exchange(dc->state.dcPenColor, colour);
}

// The viewport origin is added to logical coordinates to reach bitmap pixels. If old is given, it
// receives the previous origin.
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
    if (!Live(dc)) return FALSE;
    if (old) *old = dc->state.viewport;
    dc->state.viewport = POINT{x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, POINT* origin) {
    if (!Live(dc) || !origin) return FALSE;
    *origin = dc->state.viewport;
    return TRUE;
}

// Shifts the origin rather than replacing it, so offsets add up: from (0,0), offsets of (10,0) and
// then (5,5) give (15,5).
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old) {
    if (!Live(dc)) return FALSE;
    if (old) *old = dc->state.viewport;
    dc->state.viewport.x += dx;
    dc->state.viewport.y += dy;
    return TRUE;
}

namespace {

// Classifies the clip after it is cut to the bitmap, so a clip lying wholly outside the bitmap is
// classified like an empty one.
int ClipResult(HDC dc) {
    Region32 drawable;
    DrawableRegion(dc, drawable.get());
    return RegionType(drawable.get());
}

// Combines the clip with a region; without a clip the whole bitmap stands for it, as in Windows.
int CombineClip(HDC dc, const pixman_region32_t* region, int mode) {
    DcState& s = dc->state;
    // Without a clip, the bitmap bounds seed s.clip. RGN_AND with a region larger than the bitmap
    // then stays within the bitmap, and RGN_DIFF cuts a hole out of the full area.
    if (!s.hasClip) {
        const GdiBitmap* b = s.bitmap;
        pixman_region32_fini(s.clip.get());
        InitRegionFromRect(s.clip.get(), 0, 0, b ? b->width : 0, b ? b->height : 0);
    }
    pixman_region32_t* clip = s.clip.get();
    pixman_region32_t* other = const_cast<pixman_region32_t*>(region);
    switch (mode) {
        case RGN_AND:
            pixman_region32_intersect(clip, clip, other);
            break;
        case RGN_OR:
            pixman_region32_union(clip, clip, other);
            break;
        // Xor is built as (clip minus other) united with (other minus clip).
        case RGN_XOR: {
            Region32 ab, ba;
            pixman_region32_subtract(ab.get(), clip, other);
            pixman_region32_subtract(ba.get(), other, clip);
            pixman_region32_union(clip, ab.get(), ba.get());
            break;
        }
        case RGN_DIFF:
            pixman_region32_subtract(clip, clip, other);
            break;
        case RGN_COPY:
            pixman_region32_copy(clip, other);
            break;
        default:
            return RGN_ERROR;
    }
    s.hasClip = true;
    return ClipResult(dc);
}

}  // namespace

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

// A null region removes the clip and is allowed only with RGN_COPY; the result then describes the
// whole bitmap. Otherwise the handle must be a live region, and its pixman region is combined as
// stored, in device coordinates.
int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
    if (!Live(dc)) return RGN_ERROR;
    if (!region) {
        if (mode != RGN_COPY) return RGN_ERROR;
        dc->state.hasClip = false;
        pixman_region32_clear(dc->state.clip.get());
        return ClipResult(dc);
    }
    if (!IsLiveObject(region) || region->kind != GdiObjectKind::Region) return RGN_ERROR;
    return CombineClip(dc, &region->region, mode);
}

// The rectangle is moved by the viewport origin into device coordinates before the intersection.
// With origin (10,20), the rectangle (0,0,5,5) clips to (10,20)-(15,25).
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    if (!Live(dc)) return RGN_ERROR;
    const POINT o = dc->state.viewport;
    Region32 r(RECT{left + o.x, top + o.y, right + o.x, bottom + o.y});
    return CombineClip(dc, r.get(), RGN_AND);
}

// Same conversion as IntersectClipRect, but the rectangle is subtracted from the clip.
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    if (!Live(dc)) return RGN_ERROR;
    const POINT o = dc->state.viewport;
    Region32 r(RECT{left + o.x, top + o.y, right + o.x, bottom + o.y});
    return CombineClip(dc, r.get(), RGN_DIFF);
}

// Returns -1 for a bad DC or region handle. Returns 0 with the region untouched when no clip is
// set. Otherwise copies the clip in device coordinates, not cut to the bitmap, and returns 1.
int GetClipRgn(HDC dc, HRGN region) {
    if (!Live(dc) || !IsLiveObject(region) || region->kind != GdiObjectKind::Region) return -1;
    if (!dc->state.hasClip) return 0;
    pixman_region32_copy(&region->region, dc->state.clip.get());
    return 1;
}

// Reports the bounds of the drawable area in logical coordinates by subtracting the viewport
// origin. An empty area gives a zeroed rectangle and NULLREGION. Example: a 100x50 bitmap with no
// clip and origin (10,20) gives (-10,-20,90,30).
int GetClipBox(HDC dc, RECT* rect) {
    if (!Live(dc) || !rect) return RGN_ERROR;
    Region32 drawable;
    DrawableRegion(dc, drawable.get());
    if (!pixman_region32_not_empty(drawable.get())) {
        *rect = RECT{};
        return NULLREGION;
    }
    const pixman_box32_t* e = pixman_region32_extents(drawable.get());
    const POINT o = dc->state.viewport;
    *rect = RECT{e->x1 - o.x, e->y1 - o.y, e->x2 - o.x, e->y2 - o.y};
    return RegionType(drawable.get());
}
