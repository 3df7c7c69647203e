// Regions on pixman regions: creation, rectangle lists, combination and queries.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/kernel.h"

namespace win32::gdi {

// Goes through InitRegionFromRect, so an empty or inverted rectangle yields an empty region rather
// than a degenerate box.
Region32::Region32(const RECT& rect) {
    InitRegionFromRect(&r_, rect.left, rect.top, rect.right, rect.bottom);
}

// Only a rectangle with positive width and height becomes a one-box region; for example left=5,
// right=5 has zero width and gives an empty region. The region is initialised afresh, so any
// earlier contents must be finished first, as SetRectRgn does.
void InitRegionFromRect(pixman_region32_t* region, LONG left, LONG top, LONG right, LONG bottom) {
    if (left < right && top < bottom) {
        const pixman_box32_t box{left, top, right, bottom};
        pixman_region32_init_rects(region, &box, 1);
    } else {
        pixman_region32_init(region);
    }
}

// Classifies by box count: 0 boxes is NULLREGION, 1 is SIMPLEREGION, 2 or more is COMPLEXREGION.
// The const_cast is there because pixman_region32_n_rects takes a non-const pointer.
int RegionType(const pixman_region32_t* region) {
    const int n = pixman_region32_n_rects(const_cast<pixman_region32_t*>(region));
    return n == 0 ? NULLREGION : (n == 1 ? SIMPLEREGION : COMPLEXREGION);
}

}  // namespace win32::gdi

using namespace win32::gdi;

// The region starts empty and the destructor finishes it, so code that replaces its contents must
// call pixman_region32_fini before initialising it again.
GdiRegion::GdiRegion() : GdiObject(GdiObjectKind::Region) { pixman_region32_init(&region); }
GdiRegion::~GdiRegion() { pixman_region32_fini(&region); }

namespace {

// A handle counts as a region only when it is a live registered object of kind Region; each public
// call below checks this before touching the region.
bool IsRegion(HRGN r) { return IsLiveObject(r) && r->kind == GdiObjectKind::Region; }

// Returns an empty, already registered region; callers that rebuild it from boxes finish this
// empty one first.
HRGN NewRegion() {
    auto* r = new GdiRegion;
    RegisterObject(r);
    return r;
}

// Builds a region from per-row spans [left, right) for rows top..top+spans.size()-1.
HRGN RegionFromSpans(LONG top, const std::vector<std::pair<LONG, LONG>>& spans) {
    // Rows with an empty span (first >= second) are skipped, so the (0, 0) placeholders the shape
    // builders push add nothing. Each kept row becomes a one-pixel-high box: span (3, 7) at index
    // 2 with top 10 gives x 3..7, y 12..13.
    std::vector<pixman_box32_t> boxes;
    for (size_t i = 0; i < spans.size(); ++i) {
        if (spans[i].first >= spans[i].second) continue;
        const int32_t y = top + static_cast<int32_t>(i);
        boxes.push_back({spans[i].first, y, spans[i].second, y + 1});
    }
    // pixman_region32_init_rects builds the union of the row boxes; an empty list gives an empty
    // region.
    HRGN r = NewRegion();
    pixman_region32_fini(&r->region);
    pixman_region32_init_rects(&r->region, boxes.data(), static_cast<int>(boxes.size()));
    return r;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    HRGN r = NewRegion();
    SetRectRgn(r, left, top, right, bottom);
    return r;
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    // Swapping makes the result independent of corner order; a zero width or height leaves rx or
    // ry at 0, and the region is then empty.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // Each row covers the pixels whose centres lie inside the ellipse through the rectangle's edges.
    const double cx = (static_cast<double>(left) + right) / 2.0;
    const double cy = (static_cast<double>(top) + bottom) / 2.0;
    const double rx = (static_cast<double>(right) - left) / 2.0;
    const double ry = (static_cast<double>(bottom) - top) / 2.0;
    std::vector<std::pair<LONG, LONG>> spans;
    // Rows are only produced for a positive size and a height of at most 1 << 20; otherwise spans
    // stays empty and so does the region.
    if (rx > 0 && ry > 0 && static_cast<int64_t>(bottom) - top <= 1 << 20) {
        for (LONG y = top; y < bottom; ++y) {
            // dy is the row centre's vertical distance from the centre in units of ry; t <= 0
            // means that centre lies on or outside the ellipse, and the empty span keeps later
            // rows at their right index.
            const double dy = (y + 0.5 - cy) / ry;
            const double t = 1.0 - dy * dy;
            if (t <= 0) {
                spans.emplace_back(0, 0);
                continue;
            }
            // A pixel is covered when its centre x + 0.5 lies within cx ± dx, hence the 0.5
            // offsets, ceil on the left and floor + 1 for the exclusive right. Example: box
            // 0,0,4,4 gives cx=cy=2, rx=ry=2; row 0 has dy=-0.75, t=0.4375, dx≈1.32, so the span
            // is ceil(0.18)=1 to floor(2.82)+1=3, pixels 1 and 2.
            const double dx = rx * std::sqrt(t);
            spans.emplace_back(static_cast<LONG>(std::ceil(cx - dx - 0.5)),
                               static_cast<LONG>(std::floor(cx + dx - 0.5)) + 1);
        }
    }
    return RegionFromSpans(top, spans);
}

HRGN CreateEllipticRgnIndirect(const RECT* rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const int64_t w = static_cast<int64_t>(right) - left;
    const int64_t h = static_cast<int64_t>(bottom) - top;
    // Radii are half the corner ellipse size, clamped so the ellipse never exceeds the rectangle;
    // negative sizes count by magnitude, and a size of 0 leaves dy at 0 and gives square corners.
    const double rx = std::min<double>(std::abs(ellipseWidth), static_cast<double>(w)) / 2.0;
    const double ry = std::min<double>(std::abs(ellipseHeight), static_cast<double>(h)) / 2.0;
    std::vector<std::pair<LONG, LONG>> spans;
    if (w > 0 && h > 0 && h <= 1 << 20) {
        for (LONG y = top; y < bottom; ++y) {
            // Inset of the row from both sides: zero between the corner arcs.
            double inset = 0;
            const double yc = y + 0.5;
            double dy = 0;
            // Only rows whose centre lies within ry of the top or bottom edge get a distance into
            // a corner ellipse; rows between the arcs keep dy at 0 and a full-width span.
            if (ry > 0 && yc < top + ry) dy = (top + ry - yc) / ry;
            if (ry > 0 && yc > bottom - ry) dy = (yc - (bottom - ry)) / ry;
            if (dy > 0) {
                const double t = 1.0 - dy * dy;
                // The inset is rx minus the arc's half-width at that row, or the full rx at the
                // arc's tip. Example: rx=ry=2, top=0, row 0: yc=0.5, dy=0.75, sqrt(0.4375)≈0.66,
                // inset≈0.68.
                inset = t <= 0 ? rx : rx - rx * std::sqrt(t);
            }
            // Rounds by pixel centres as the ellipse does; the clamps keep each span inside [left,
            // right).
            const LONG l = static_cast<LONG>(std::ceil(left + inset - 0.5));
            const LONG r = static_cast<LONG>(std::floor(right - inset - 0.5)) + 1;
            spans.emplace_back(std::max<LONG>(l, left), std::min<LONG>(r, right));
        }
    }
    return RegionFromSpans(top, spans);
}

HRGN ExtCreateRegion(const XFORM* transform, DWORD count, const RGNDATA* data) {
    // Only untransformed rectangle lists are taken: a transform, a size below the header, a header
    // of another size or a type other than RDH_RECTANGLES all fail with ERROR_INVALID_PARAMETER.
    if (transform || !data || count < sizeof(RGNDATAHEADER) || data->rdh.dwSize != sizeof(RGNDATAHEADER) ||
        data->rdh.iType != RDH_RECTANGLES) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Computed in 64 bits so a huge nCount cannot wrap the product and slip past the size check.
    const uint64_t needed = sizeof(RGNDATAHEADER) + static_cast<uint64_t>(data->rdh.nCount) * sizeof(RECT);
    if (needed > count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(data->rdh.nCount);
    const char* p = data->Buffer;
    for (DWORD i = 0; i < data->rdh.nCount; ++i) {
        RECT rc;
        // memcpy reads each RECT from the byte buffer without needing alignment; empty or inverted
        // rectangles are dropped, not rejected.
        std::memcpy(&rc, p + i * sizeof(RECT), sizeof(RECT));
        if (rc.left < rc.right && rc.top < rc.bottom) boxes.push_back({rc.left, rc.top, rc.right, rc.bottom});
    }
    HRGN r = NewRegion();
    pixman_region32_fini(&r->region);
    pixman_region32_init_rects(&r->region, boxes.data(), static_cast<int>(boxes.size()));
    return r;
}

DWORD GetRegionData(HRGN region, DWORD count, RGNDATA* data) {
    if (!IsRegion(region)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&region->region, &n);
    const DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + static_cast<size_t>(n) * sizeof(RECT));
    // With no buffer the call only reports the bytes needed, so a caller can size a buffer and
    // call again.
    if (!data) return needed;
    if (count < needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(n);
    data->rdh.nRgnSize = static_cast<DWORD>(n * sizeof(RECT));
    const pixman_box32_t* e = pixman_region32_extents(&region->region);
    // An empty region reports an all-zero bounding rectangle.
    data->rdh.rcBound = n ? RECT{e->x1, e->y1, e->x2, e->y2} : RECT{};
    for (int i = 0; i < n; ++i) {
        const RECT rc{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2};
        std::memcpy(data->Buffer + i * sizeof(RECT), &rc, sizeof(RECT));
    }
    return needed;
}

int CombineRgn(HRGN destination, HRGN first, HRGN second, int mode) {
    if (!IsRegion(destination) || !IsRegion(first) || (mode != RGN_COPY && !IsRegion(second))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return RGN_ERROR;
    }
    // The result is built in a temporary and copied at the end, so destination may be the same
    // handle as first or second.
    Region32 result;
    pixman_region32_t* a = &first->region;
    switch (mode) {
        case RGN_AND:
            pixman_region32_intersect(result.get(), a, &second->region);
            break;
        case RGN_OR:
            pixman_region32_union(result.get(), a, &second->region);
            break;
        case RGN_XOR: {
            Region32 ab, ba;
            // XOR is formed as the union of the two differences, first minus second and second
            // minus first.
            pixman_region32_subtract(ab.get(), a, &second->region);
            pixman_region32_subtract(ba.get(), &second->region, a);
            pixman_region32_union(result.get(), ab.get(), ba.get());
            break;
        }
        case RGN_DIFF:
            pixman_region32_subtract(result.get(), a, &second->region);
            break;
        // RGN_COPY never reads second, which is why its handle is not checked for this mode.
        case RGN_COPY:
            pixman_region32_copy(result.get(), a);
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return RGN_ERROR;
    }
    pixman_region32_copy(&destination->region, result.get());
    return RegionType(&destination->region);
}

int OffsetRgn(HRGN region, int dx, int dy) {
    if (!IsRegion(region)) return RGN_ERROR;
    // Moves every box by (dx, dy) in place and reports the type of the moved region.
    pixman_region32_translate(&region->region, dx, dy);
    return RegionType(&region->region);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    if (!IsRegion(region)) return FALSE;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // The old contents are finished before InitRegionFromRect initialises the region again;
    // corners were swapped first, so (10, 0, 0, 10) covers the same area as (0, 0, 10, 10).
    pixman_region32_fini(&region->region);
    InitRegionFromRect(&region->region, left, top, right, bottom);
    return TRUE;
}

BOOL PtInRegion(HRGN region, int x, int y) {
    if (!IsRegion(region)) return FALSE;
    return pixman_region32_contains_point(&region->region, x, y, nullptr) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
    if (!IsRegion(region) || !rect) return FALSE;
    RECT r = *rect;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    // An empty normalised rectangle becomes an empty region, so the intersection is empty and the
    // answer FALSE.
    Region32 box(r), common;
    pixman_region32_intersect(common.get(), box.get(), &region->region);
    return pixman_region32_not_empty(common.get()) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN first, HRGN second) {
    if (!IsRegion(first) || !IsRegion(second)) return FALSE;
    return pixman_region32_equal(&first->region, &second->region) ? TRUE : FALSE;
}

int GetRgnBox(HRGN region, RECT* rect) {
    if (!IsRegion(region) || !rect) return RGN_ERROR;
    if (!pixman_region32_not_empty(&region->region)) {
        *rect = RECT{};
        return NULLREGION;
    }
    const pixman_box32_t* e = pixman_region32_extents(&region->region);
    *rect = RECT{e->x1, e->y1, e->x2, e->y2};
    // The extents are the bounding box of all boxes; the type still comes from the box count.
    return RegionType(&region->region);
}
