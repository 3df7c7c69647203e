// Drawing on memory device contexts: lines, solid fills, single pixels and the bit transfers.
// Coordinates are logical (moved by the viewport origin); everything is clipped to the clip region and
// the selected bitmap. Solid colours are written opaque so that the bitmap stays premultiplied.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/win32/gdi.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/kernel.h"

using namespace win32::gdi;

namespace {

// Turns drawing calls on memory DCs into writes on the selected bitmap. Lines, fills and pixel
// writes get a colour from the current pen or brush, or from the DC pen and brush colours when the
// stock DC objects are selected. They then pass a logical rectangle to FillLogicalRect, which
// moves it by the viewport origin, cuts it to DrawableRegion and writes it with FillRegion. Bit
// transfers go through Compose, which wraps both bitmaps as pixman images, clips the destination
// and composites with an optional constant-alpha mask and scaling transform. Each public call
// reaches Live before it touches a DC.
bool Live(HDC dc) {
    if (IsLiveDc(dc)) return true;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

// Returns false when there is nothing to draw, that is no pen or a PS_NULL style; LineTo then
// succeeds without drawing. The stock DC pen uses dcPenColor instead of its own colour, and widths
// below 1, such as 0, become 1.
bool PenColour(HDC dc, COLORREF* colour, LONG* width) {
    const GdiPen* pen = dc->state.pen;
    if (!pen || (pen->log.lopnStyle & PS_STYLE_MASK) == PS_NULL) return false;
    *colour = pen == GetStockObject(DC_PEN) ? dc->state.dcPenColor : pen->log.lopnColor;
    *width = std::max<LONG>(1, pen->log.lopnWidth.x);
    return true;
}

// Brushes follow the same rule: no brush or BS_NULL draws nothing, and the stock DC brush stands
// for dcBrushColor. The brush is passed in so that FillRect can use one that is not selected.
bool BrushColour(HDC dc, const GdiBrush* brush, COLORREF* colour) {
    if (!brush || brush->log.lbStyle == BS_NULL) return false;
    *colour = brush == GetStockObject(DC_BRUSH) ? dc->state.dcBrushColor : brush->log.lbColor;
    return true;
}

// Fills the logical rectangle (clipped) with an opaque colour.
void FillLogicalRect(HDC dc, LONG left, LONG top, LONG right, LONG bottom, COLORREF colour) {
    const POINT o = dc->state.viewport;
    Region32 area(RECT{left + o.x, top + o.y, right + o.x, bottom + o.y});
    Region32 drawable;
    DrawableRegion(dc, drawable.get());
    // Intersecting with the drawable region keeps the fill inside both the clip and the bitmap.
    pixman_region32_intersect(area.get(), area.get(), drawable.get());
    FillRegion(dc->state.bitmap, area.get(), colour);
}

// Lets std::unique_ptr release pixman images through pixman_image_unref.
struct ImageDeleter {
    void operator()(pixman_image_t* image) const {
        if (image) pixman_image_unref(image);
    }
};
using Image = std::unique_ptr<pixman_image_t, ImageDeleter>;

// Settings for one transfer. The defaults give a plain source copy. AlphaBlend switches to OVER,
// sets its constant alpha, and sets opaqueSource when the blend has no per-pixel alpha;
// opaqueSource is passed to ImageOf for the source.
struct Transfer {
    pixman_op_t op = PIXMAN_OP_SRC;
    BYTE constantAlpha = 255;
    bool opaqueSource = false;
};

// Each origin is moved by its own DC's viewport. A DC without a bitmap makes the transfer fail.
BOOL Compose(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
             const Transfer& how) {
    GdiBitmap* target = dst->state.bitmap;
    GdiBitmap* source = src->state.bitmap;
    if (!target || !source) return FALSE;
    x += dst->state.viewport.x;
    y += dst->state.viewport.y;
    sx += src->state.viewport.x;
    sy += src->state.viewport.y;

    std::unique_ptr<uint8_t[]> copy;
    const uint8_t* memory = nullptr;
    if (source == target) {
        // Overlapping transfers within one bitmap read from a snapshot.
        const size_t bytes = static_cast<size_t>(source->stride) * source->height;
        copy.reset(new (std::nothrow) uint8_t[bytes]);
        if (!copy) return FALSE;
        std::memcpy(copy.get(), source->bits, bytes);
        memory = copy.get();
    }
    Image srcImage(ImageOf(source, how.opaqueSource, memory));
    Image dstImage(ImageOf(target));
    if (!srcImage || !dstImage) return FALSE;
    Region32 drawable;
    DrawableRegion(dst, drawable.get());
    // The destination clip is the drawable region, so pixman writes nothing outside the DC's clip
    // or bitmap.
    pixman_image_set_clip_region32(dstImage.get(), drawable.get());

    Image mask;
    if (how.constantAlpha != 255) {
        // Constant alpha is scaled by 257 to pixman's 16-bit range, so 255 maps to 65535 and 128
        // to 32896. At 255 no mask is made.
        const pixman_color_t c{0, 0, 0, static_cast<uint16_t>(how.constantAlpha * 257)};
        mask.reset(pixman_image_create_solid_fill(&c));
    }
    int srcX = sx, srcY = sy;
    // When the sizes differ, a transform maps destination offsets to source positions: it scales
    // by sw/width and sh/height and translates by the source origin, so srcX and srcY become 0.
    // Example: width 100 drawn from sw 50 scales by 0.5, and destination column 10 samples near
    // source column sx+5.
    if (sw != width || sh != height) {
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        t.matrix[0][0] = pixman_double_to_fixed(static_cast<double>(sw) / width);
        t.matrix[0][2] = pixman_int_to_fixed(sx);
        t.matrix[1][1] = pixman_double_to_fixed(static_cast<double>(sh) / height);
        t.matrix[1][2] = pixman_int_to_fixed(sy);
        pixman_image_set_transform(srcImage.get(), &t);
        // Nearest filtering copies whole source pixels without blending neighbours.
        pixman_image_set_filter(srcImage.get(), PIXMAN_FILTER_NEAREST, nullptr, 0);
        srcX = 0;
        srcY = 0;
    }
    pixman_image_composite32(how.op, srcImage.get(), mask.get(), dstImage.get(), srcX, srcY, 0, 0, x, y,
                             width, height);
    return TRUE;
}

}  // namespace

// Sets the position where the next LineTo starts. If old is given, it receives the former
// position.
BOOL MoveToEx(HDC dc, int x, int y, POINT* old) {
    if (!Live(dc)) return FALSE;
    if (old) *old = dc->state.position;
    dc->state.position = POINT{x, y};
    return TRUE;
}

// The position moves to the end point even when no pen draws, so the next LineTo starts from
// there.
BOOL LineTo(HDC dc, int x, int y) {
    if (!Live(dc)) return FALSE;
    const POINT from = dc->state.position;
    dc->state.position = POINT{x, y};
    COLORREF colour;
    LONG width;
    if (!PenColour(dc, &colour, &width)) return TRUE;
    // Thick lines are centred on the path, with the extra pixel of an even width falling above or
    // left. Width 3 gives before 1 and covers y-1..y+1; width 4 gives before 2 and covers
    // y-2..y+1.
    const LONG before = width / 2;
    if (from.y == y) {
        // Horizontal: the end point is left out.
        const LONG l = x > from.x ? from.x : x + 1, r = x > from.x ? x : from.x + 1;
        FillLogicalRect(dc, l, y - before, r, y - before + width, colour);
    } else if (from.x == x) {
        const LONG t = y > from.y ? from.y : y + 1, b = y > from.y ? y : from.y + 1;
        FillLogicalRect(dc, x - before, t, x - before + width, b, colour);
    } else {
        // Other directions: a one-pixel Bresenham line, end point left out.
        int64_t x0 = from.x, y0 = from.y;
        const int64_t dx = std::llabs(static_cast<int64_t>(x) - x0),
                      dy = -std::llabs(static_cast<int64_t>(y) - y0);
        const int sxs = x0 < x ? 1 : -1, sys = y0 < y ? 1 : -1;
        int64_t err = dx + dy;
        // steps is the length of the longer axis, so that many pixels are plotted starting at from
        // and stopping short of the end. The loop is capped at 65536 plots.
        int64_t steps = std::max(dx, -dy);
        for (int64_t i = 0; i < steps && i < (1 << 16); ++i) {
            FillLogicalRect(dc, static_cast<LONG>(x0), static_cast<LONG>(y0), static_cast<LONG>(x0 + 1),
                            static_cast<LONG>(y0 + 1), colour);
            const int64_t e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sxs;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sys;
            }
        }
    }
    return TRUE;
}

// Uses the brush argument, not the selected brush. A null brush style draws nothing but still
// returns 1. A bad DC, rectangle or brush handle returns 0.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!Live(dc) || !rect || !IsLiveObject(brush) || brush->kind != GdiObjectKind::Brush) return 0;
    COLORREF colour;
    if (BrushColour(dc, brush, &colour))
        FillLogicalRect(dc, rect->left, rect->top, rect->right, rect->bottom, colour);
    return 1;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    if (!Live(dc)) return FALSE;
    // Negative sizes are turned round by swapping edges, so width -10 at x 20 fills 10..19.
    RECT r{x, y, x + width, y + height};
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    COLORREF colour;
    // Only three raster operations are handled. PATCOPY with a null brush succeeds without
    // drawing, and any other code fails with ERROR_INVALID_PARAMETER.
    switch (rop) {
        case PATCOPY:
            if (!BrushColour(dc, dc->state.brush, &colour)) return TRUE;
            break;
        case BLACKNESS:
            colour = RGB(0, 0, 0);
            break;
        case WHITENESS:
            colour = RGB(255, 255, 255);
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
    }
    FillLogicalRect(dc, r.left, r.top, r.right, r.bottom, colour);
    return TRUE;
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const INT* dx) {
    if (!Live(dc)) return FALSE;
    // ETO_OPAQUE fills the rectangle with the background colour before any glyph is drawn. The
    // rectangle is passed on as a clip only with ETO_CLIPPED, and an empty string still succeeds
    // after the fill.
    if ((options & ETO_OPAQUE) && rect) {
        FillLogicalRect(dc, rect->left, rect->top, rect->right, rect->bottom, dc->state.bkColor);
    }
    if (count > 0) return DrawTextGlyphs(dc, x, y, (options & ETO_CLIPPED) ? rect : nullptr, text, count, dx);
    return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    if (!Live(dc)) return CLR_INVALID;
    Region32 drawable;
    DrawableRegion(dc, drawable.get());
    x += dc->state.viewport.x;
    y += dc->state.viewport.y;
    // Pixels outside the clip or the bitmap give CLR_INVALID. With no bitmap the drawable region
    // is empty, so a null bitmap is never read. At either depth, the first three bytes of a pixel
    // hold blue, green and red.
    if (!pixman_region32_contains_point(drawable.get(), x, y, nullptr)) return CLR_INVALID;
    const uint8_t* p =
        dc->state.bitmap->Row(y) + static_cast<ptrdiff_t>(x) * (dc->state.bitmap->bitsPerPixel / 8);
    return RGB(p[2], p[1], p[0]);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    if (!Live(dc)) return CLR_INVALID;
    Region32 drawable;
    DrawableRegion(dc, drawable.get());
    // The drawable test uses device coordinates, while FillLogicalRect takes the logical point and
    // converts it itself. The return value is the colour with its top byte cleared.
    const int dx = x + dc->state.viewport.x, dy = y + dc->state.viewport.y;
    if (!pixman_region32_contains_point(drawable.get(), dx, dy, nullptr)) return CLR_INVALID;
    FillLogicalRect(dc, x, y, x + 1, y + 1, colour);
    return colour & 0x00FFFFFF;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
    // Pattern operations go to PatBlt, which ignores src. Anything else is a StretchBlt with equal
    // sizes, so no scaling transform is built.
    if (rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS) return PatBlt(dst, x, y, width, height, rop);
    return StretchBlt(dst, x, y, width, height, src, sx, sy, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                DWORD rop) {
    if (!Live(dst)) return FALSE;
    // Pattern operations return before src is checked.
    if (rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS) return PatBlt(dst, x, y, width, height, rop);
    if (!Live(src)) return FALSE;
    // Mirroring through negative sizes is not needed by the program and not supported.
    if (rop != SRCCOPY || width < 0 || height < 0 || sw < 0 || sh < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (width == 0 || height == 0 || sw == 0 || sh == 0) return TRUE;
    return Compose(dst, x, y, width, height, src, sx, sy, sw, sh, Transfer{});
}

BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend) {
    if (!Live(dst) || !Live(src)) return FALSE;
    const GdiBitmap* source = src->state.bitmap;
    const int64_t left = static_cast<int64_t>(sx) + src->state.viewport.x;
    const int64_t top = static_cast<int64_t>(sy) + src->state.viewport.y;
    // Accepts only AC_SRC_OVER with zero flags and AlphaFormat 0 or AC_SRC_ALPHA. The source
    // rectangle, moved by the source viewport and computed in 64 bits so the sums cannot overflow,
    // must lie inside the source bitmap. For example, sx 90 with sw 20 on a 100-wide bitmap fails.
    if (blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 || blend.AlphaFormat > AC_SRC_ALPHA ||
        width < 0 || height < 0 || sw < 0 || sh < 0 || !source || left < 0 || top < 0 ||
        left + sw > source->width || top + sh > source->height) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (width == 0 || height == 0 || sw == 0 || sh == 0) return TRUE;
    Transfer how;
    how.op = PIXMAN_OP_OVER;
    how.constantAlpha = blend.SourceConstantAlpha;
    how.opaqueSource = blend.AlphaFormat == 0;
    return Compose(dst, x, y, width, height, src, sx, sy, sw, sh, how);
}
