// Pixel routines on 24- and 32-bit bitmap views.
#include "imaging/pixel_routines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/win32/kernel.h"

namespace {

// A view every routine can use: bits present, 24 or 32 bits per pixel, and positive width and
// height. A view with a negative (top-down) height is refused.
bool Readable(const BITMAP* v) {
    return v && v->bmBits && (v->bmBitsPixel == 24 || v->bmBitsPixel == 32) && v->bmWidth > 0 &&
           v->bmHeight > 0;
}

// Flips y because rows are stored bottom-up. Example: with height 10, y 0 is the row at offset 9 ×
// bmWidthBytes. bmWidthBytes includes each row's padding.
inline uint8_t* PixelAt(const BITMAP* v, int x, int y) {
    return static_cast<uint8_t*>(v->bmBits) + static_cast<ptrdiff_t>(v->bmHeight - 1 - y) * v->bmWidthBytes +
           static_cast<ptrdiff_t>(x) * (v->bmBitsPixel / 8);
}

// The rectangle normalised and clipped to the view (and to `clip`); false when nothing is left.
bool ClipToView(const BITMAP* view, const RECT* rect, const RECT* clip, RECT* out) {
    RECT r = *rect;
    // Normalising first lets reversed rectangles work: {10, 0, 2, 5} becomes left 2, right 10.
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, view->bmWidth);
    r.bottom = std::min<LONG>(r.bottom, view->bmHeight);
    // The clip is intersected as given, without normalising it, so a reversed clip leaves nothing.
    if (clip) {
        r.left = std::max(r.left, clip->left);
        r.top = std::max(r.top, clip->top);
        r.right = std::min(r.right, clip->right);
        r.bottom = std::min(r.bottom, clip->bottom);
    }
    *out = r;
    // Example: {-5, 3, 20, 8} on a view 16 wide gives {0, 3, 16, 8}, which is not empty.
    return r.left < r.right && r.top < r.bottom;
}

}  // namespace

HRESULT Bmp32_GetPixel(const BITMAP* view, int x, int y, DWORD* colour) {
    if (!Readable(view) || !colour || x < 0 || y < 0 || x >= view->bmWidth || y >= view->bmHeight)
        return E_FAIL;
    const uint8_t* p = PixelAt(view, x, y);
    // A 24-bit pixel has no fourth byte, so it reads as fully opaque.
    const DWORD opacity = view->bmBitsPixel == 32 ? p[3] : 255;
    *colour = p[2] | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[0]) << 16) | (opacity << 24);
    return S_OK;
}

// Byte 3 of the colour is ignored; opacity comes only from its own argument and is written as is,
// with no premultiplying.
HRESULT Bmp32_SetPixel(const BITMAP* view, int x, int y, DWORD colour, BYTE opacity) {
    if (!Readable(view) || x < 0 || y < 0 || x >= view->bmWidth || y >= view->bmHeight) return E_FAIL;
    uint8_t* p = PixelAt(view, x, y);
    p[0] = static_cast<uint8_t>(colour >> 16);
    p[1] = static_cast<uint8_t>(colour >> 8);
    p[2] = static_cast<uint8_t>(colour);
    if (view->bmBitsPixel == 32) p[3] = opacity;
    return S_OK;
}

HRESULT Bmp32_FillRect(const BITMAP* view, const RECT* rect, DWORD colour, BYTE opacity, const RECT* clip) {
    if (!view || !rect) return E_INVALIDARG;
    // A 32-bit view without bits is an argument error, while other depths without bits fall to
    // Readable and give E_FAIL.
    if (view->bmBitsPixel == 32 && !view->bmBits) return E_INVALIDARG;
    if (!Readable(view)) return E_FAIL;
    RECT r;
    // A rectangle that clips to nothing is a success that draws nothing.
    if (!ClipToView(view, rect, clip, &r)) return S_OK;
    if (view->bmBitsPixel == 32) {
        // Builds one word in memory order. Example: colour 0x00112233 with opacity 0x80 gives
        // 0x80332211, stored as bytes 11 22 33 80: blue 0x11, green 0x22, red 0x33.
        const uint32_t pixel = ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16) |
                               (static_cast<uint32_t>(opacity) << 24);
        for (LONG y = r.top; y < r.bottom; ++y) {
            // The pixels within one row are adjacent in memory even though the rows run bottom-up,
            // so each row is one run.
            std::fill_n(reinterpret_cast<uint32_t*>(PixelAt(view, r.left, y)), r.right - r.left, pixel);
        }
    } else {
        // A 24-bit pixel is three bytes and cannot take a word fill, so each pixel goes through
        // Bmp32_SetPixel, which checks its bounds again.
        for (LONG y = r.top; y < r.bottom; ++y) {
            for (LONG x = r.left; x < r.right; ++x) Bmp32_SetPixel(view, x, y, colour, opacity);
        }
    }
    return S_OK;
}

HRESULT Bmp32_DrawLine(const BITMAP* view, DWORD colour, BYTE opacity, int x1, int y1, int x2, int y2) {
    if (!view) return E_INVALIDARG;
    if (x1 == x2) {
        if (y2 < y1) return S_OK;
        // The bottom is widened by one so that y2 is drawn; 64-bit arithmetic keeps y2 = INT32_MAX
        // from overflowing.
        const RECT r{x1, y1, x1 + 1, static_cast<LONG>(std::min<int64_t>(int64_t{y2} + 1, INT32_MAX))};
        return Bmp32_FillRect(view, &r, colour, opacity);
    }
    if (y1 == y2) {
        if (x2 < x1) return S_OK;
        const RECT r{x1, y1, static_cast<LONG>(std::min<int64_t>(int64_t{x2} + 1, INT32_MAX)), y1 + 1};
        return Bmp32_FillRect(view, &r, colour, opacity);
    }
    // A diagonal line draws nothing and still reports success.
    return S_OK;
}

HRESULT Bmp32_BlendFillRect(const RECT* rect, DWORD colour, const BITMAP* view, BLENDFUNCTION blend) {
    if (!rect || !view || blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 ||
        blend.AlphaFormat > AC_SRC_ALPHA || !view->bmBits) {
        return E_INVALIDARG;
    }
    // A view of unusable depth or size draws nothing and still returns S_OK.
    if (!Readable(view)) return S_OK;
    RECT r;
    if (!ClipToView(view, rect, nullptr, &r)) return S_OK;
    const uint32_t c = blend.SourceConstantAlpha;
    const uint32_t keep = 255 - c;
    uint32_t s[3];
    // The colour is scaled by the constant opacity once, before the loop. Example: red 200 with c
    // 128 gives 200 × 128 / 255 = 100 in integer arithmetic.
    for (int i = 0; i < 3; ++i) s[i] = std::min<uint32_t>(255, ((colour >> (8 * i)) & 0xFF) * c / 255);
    const int bpp = view->bmBitsPixel / 8;
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint8_t* p = PixelAt(view, r.left, y);
        for (LONG x = r.left; x < r.right; ++x, p += bpp) {
            // Memory order is blue, green, red; s[] is red, green, blue.
            p[0] = static_cast<uint8_t>(std::min<uint32_t>(255, p[0] * keep / 255 + s[2]));
            p[1] = static_cast<uint8_t>(std::min<uint32_t>(255, p[1] * keep / 255 + s[1]));
            p[2] = static_cast<uint8_t>(std::min<uint32_t>(255, p[2] * keep / 255 + s[0]));
            // Opacity blends the same way, with c as the source. Example: 255 under c 128 gives
            // 127 + 128 = 255.
            if (bpp == 4) p[3] = static_cast<uint8_t>(std::min<uint32_t>(255, p[3] * keep / 255 + c));
        }
    }
    return S_OK;
}

HRESULT Bmp32_BlendToDC(const BITMAP* source, HDC context, const RECT* destinationRect, BLENDFUNCTION blend) {
    if (!context) return E_INVALIDARG;
    if (!source || !destinationRect) return E_INVALIDARG;
    // The selected bitmap must be a section: any other bitmap reports no bits and gives E_FAIL.
    HGDIOBJ selected = GetCurrentObject(context, OBJ_BITMAP);
    BITMAP target;
    if (!selected || GetObjectW(selected, sizeof(target), &target) != sizeof(target) || !target.bmBits)
        return E_FAIL;
    RECT clip;
    // An empty clip means nothing can be painted, which counts as success.
    if (GetClipBox(context, &clip) == NULLREGION || clip.left >= clip.right || clip.top >= clip.bottom)
        return S_OK;
    // The destination is in the context's logical coordinates; the bitmap memory is in device ones.
    POINT origin;
    GetViewportOrgEx(context, &origin);
    // Example: viewport origin (10, 5) moves {0, 0, 4, 4} to {10, 5, 14, 9}.
    const RECT destination{destinationRect->left + origin.x, destinationRect->top + origin.y,
                           destinationRect->right + origin.x, destinationRect->bottom + origin.y};
    const RECT whole{0, 0, source->bmWidth, source->bmHeight};
    return Bmp32_StretchBlend(&target, &clip, source, blend, &destination, &whole);
}

namespace {

// Source position of destination index i: integer part and remaining fraction.
struct Sample {
    LONG index;
    double fraction;
};

inline Sample Position(LONG sourceSize, LONG i, LONG destinationSize, LONG sourceStart) {
    // Maps i proportionally into the source. Example: source 4, destination 8, i 3, start 0 gives
    // 1.5, so index 1 with fraction 0.5. The max keeps a zero size from dividing by zero.
    const double s = static_cast<double>(sourceSize) * i / std::max<LONG>(1, destinationSize) + sourceStart;
    const LONG whole = static_cast<LONG>(s);
    return Sample{whole, s - whole};
}

}  // namespace

HRESULT Bmp32_StretchBlit(const BITMAP* destination, const RECT* destinationRect, const BITMAP* source,
                          const RECT* sourceRect, int mode) {
    if (!destination || !source || !destinationRect || !sourceRect || !destination->bmBits ||
        !source->bmBits) {
        return E_INVALIDARG;
    }
    if (mode != 1 && mode != 2) mode = 0;
    // An unusable view returns S_OK without drawing, as mode 2 does.
    if (mode == 2 || !Readable(destination) || !Readable(source)) return S_OK;
    const RECT& d = *destinationRect;
    const RECT& s = *sourceRect;
    const LONG dw = d.right - d.left, dh = d.bottom - d.top;
    const LONG sw = s.right - s.left, sh = s.bottom - s.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return S_OK;
    RECT r;
    // Clipping only limits the destination loop; the source mapping still uses the unclipped
    // rectangle, so pixels keep their places.
    if (!ClipToView(destination, destinationRect, nullptr, &r)) return S_OK;
    const bool direct = destination->bmBitsPixel == 32 && source->bmBitsPixel == 32;

    if (mode == 0) {
        // 8.8 fixed-point steps through the source.
        const int64_t stepX = (static_cast<int64_t>(sw) << 8) / dw;
        const int64_t stepY = (static_cast<int64_t>(sh) << 8) / dh;
        for (LONG y = r.top; y < r.bottom; ++y) {
            const int64_t sy = s.top + (((y - d.top) * stepY) >> 8);
            // Positions that map outside the source leave the destination pixel unchanged.
            if (sy < 0 || sy >= source->bmHeight) continue;
            for (LONG x = r.left; x < r.right; ++x) {
                const int64_t sx = s.left + (((x - d.left) * stepX) >> 8);
                if (sx < 0 || sx >= source->bmWidth) continue;
                // A 32-to-32 copy moves whole words. Mixed depths go through get and set, so a
                // 24-bit source lands as opaque.
                if (direct) {
                    *reinterpret_cast<uint32_t*>(PixelAt(destination, x, y)) =
                        *reinterpret_cast<const uint32_t*>(
                            PixelAt(source, static_cast<int>(sx), static_cast<int>(sy)));
                } else {
                    DWORD c;
                    if (SUCCEEDED(Bmp32_GetPixel(source, static_cast<int>(sx), static_cast<int>(sy), &c))) {
                        Bmp32_SetPixel(destination, x, y, c, static_cast<BYTE>(c >> 24));
                    }
                }
            }
        }
        return S_OK;
    }

    // Mode 1: each byte interpolated from the four neighbours; neighbours outside the source count as 0.
    for (LONG y = r.top; y < r.bottom; ++y) {
        const Sample py = Position(sh, y - d.top, dh, s.top);
        for (LONG x = r.left; x < r.right; ++x) {
            const Sample px = Position(sw, x - d.left, dw, s.left);
            const double fx = px.fraction, fy = py.fraction;
            // The weights sum to 1, in the same order as nx and ny: (x, y), (x, y+1), (x+1, y),
            // (x+1, y+1).
            const double w[4] = {(1 - fx) * (1 - fy), fy * (1 - fx), fx * (1 - fy), fx * fy};
            const LONG nx[4] = {px.index, px.index, px.index + 1, px.index + 1};
            const LONG ny[4] = {py.index, py.index + 1, py.index, py.index + 1};
            double sum[4] = {0, 0, 0, 0};  // red, green, blue, opacity
            for (int k = 0; k < 4; ++k) {
                DWORD c;
                // Neighbours whose weight is 0.001 or less are skipped without reading them.
                if (w[k] <= 0.001 || FAILED(Bmp32_GetPixel(source, nx[k], ny[k], &c))) continue;
                for (int b = 0; b < 4; ++b) sum[b] += w[k] * ((c >> (8 * b)) & 0xFF);
            }
            DWORD out = 0;
            for (int b = 0; b < 4; ++b)
                out |= static_cast<DWORD>(std::min(255.0, std::floor(sum[b]))) << (8 * b);
            // The opacity is passed separately because Bmp32_SetPixel ignores byte 3 of the
            // colour.
            Bmp32_SetPixel(destination, x, y, out, static_cast<BYTE>(out >> 24));
        }
    }
    return S_OK;
}
