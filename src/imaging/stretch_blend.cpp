// Bmp32_StretchBlend: bilinear sampling with fractions kept to tenths, then source-over blending.
//
// The weights are products of tenths, so the weighted sum of a byte is an exact integer count of
// hundredths. The result must equal the truncation of the floating-point sum computed the
// straightforward way; the two agree except when the true value is a whole number, where rounding in
// the floating-point products may land just below it. Only that case repeats the floating-point sum.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "imaging/pixel_routines.h"
#include "platform/win32/kernel.h"

namespace {

struct Column {
    LONG x;     // source column
    int tenth;  // fraction in tenths, 0..9
};

inline Column Place(LONG sourceSize, LONG i, LONG destinationSize, LONG sourceStart) {
    const double s = static_cast<double>(sourceSize) * i / std::max<LONG>(1, destinationSize) + sourceStart;
    const LONG whole = static_cast<LONG>(s);
    return Column{whole, static_cast<int>((s - whole) * 10)};
}

struct Weights {
    int w[4];     // hundredths: (X, Y), (X, Y + 1), (X + 1, Y), (X + 1, Y + 1)
    double d[4];  // the same as the straightforward floating-point products
};

Weights MakeWeights(int tx, int ty) {
    const double fx = tx / 10.0, fy = ty / 10.0;
    Weights w;
    w.w[0] = (10 - tx) * (10 - ty);
    w.w[1] = ty * (10 - tx);
    w.w[2] = tx * (10 - ty);
    w.w[3] = tx * ty;
    w.d[0] = (1 - fx) * (1 - fy);
    w.d[1] = fy * (1 - fx);
    w.d[2] = fx * (1 - fy);
    w.d[3] = fx * fy;
    return w;
}

// Truncated weighted sum of one byte over the neighbours that were read (null ones count as 0).
inline uint32_t WeightedByte(const Weights& w, const uint8_t* const n[4], int byte) {
    uint32_t hundredths = 0;
    for (int k = 0; k < 4; ++k) {
        if (n[k]) hundredths += static_cast<uint32_t>(w.w[k]) * n[k][byte];
    }
    const uint32_t q = hundredths / 100;
    if (hundredths == 0 || hundredths != q * 100) return q;
    double sum = 0;
    for (int k = 0; k < 4; ++k) {
        if (n[k]) sum += w.d[k] * n[k][byte];
    }
    return static_cast<uint32_t>(sum);
}

}  // namespace

HRESULT Bmp32_StretchBlend(const BITMAP* destination, const RECT* clip, const BITMAP* source,
                           BLENDFUNCTION blend, const RECT* destinationRect, const RECT* sourceRect) {
    if (!destination || !source || !destination->bmBits || !source->bmBits || !destinationRect)
        return E_INVALIDARG;
    if (blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 || blend.AlphaFormat > AC_SRC_ALPHA ||
        (blend.AlphaFormat == AC_SRC_ALPHA && source->bmBitsPixel != 32) ||
        (source->bmBitsPixel != 24 && source->bmBitsPixel != 32)) {
        return E_INVALIDARG;
    }
    if (!sourceRect || sourceRect->left < 0 || sourceRect->top < 0 || sourceRect->right < 0 ||
        sourceRect->bottom < 0 || sourceRect->right > source->bmWidth ||
        sourceRect->bottom > source->bmHeight || sourceRect->left > source->bmWidth ||
        sourceRect->top > source->bmHeight) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    if (clip && !(clip->left < clip->right && clip->top < clip->bottom)) return S_OK;
    if (destination->bmBitsPixel != 24 && destination->bmBitsPixel != 32) return S_OK;
    RECT d = *destinationRect;
    if (d.left > d.right) std::swap(d.left, d.right);
    if (d.bottom < d.top) return S_OK;

    const int64_t dw = static_cast<int64_t>(d.right) - d.left, dh = static_cast<int64_t>(d.bottom) - d.top;
    const LONG sw = sourceRect->right - sourceRect->left, sh = sourceRect->bottom - sourceRect->top;
    // Only the destination pixels inside the destination bitmap are visited.
    const LONG x0 = std::max<LONG>(d.left, 0), x1 = std::min<LONG>(d.right, destination->bmWidth);
    const LONG y0 = std::max<LONG>(d.top, 0), y1 = std::min<LONG>(d.bottom, destination->bmHeight);
    if (x0 >= x1 || y0 >= y1 || dw > INT32_MAX || dh > INT32_MAX) return S_OK;

    const uint32_t c = blend.SourceConstantAlpha;
    const bool perPixel = blend.AlphaFormat == AC_SRC_ALPHA;
    const int sbpp = source->bmBitsPixel / 8, dbpp = destination->bmBitsPixel / 8;
    const auto* sbits = static_cast<const uint8_t*>(source->bmBits);
    auto* dbits = static_cast<uint8_t*>(destination->bmBits);
    const LONG sWidth = source->bmWidth, sHeight = source->bmHeight;

    std::vector<Column> columns(static_cast<size_t>(x1 - x0));
    for (LONG x = x0; x < x1; ++x) {
        columns[x - x0] = Place(sw, x - d.left, static_cast<LONG>(dw), sourceRect->left);
    }
    Weights table[10][10];
    for (int tx = 0; tx < 10; ++tx) {
        for (int ty = 0; ty < 10; ++ty) table[tx][ty] = MakeWeights(tx, ty);
    }

    for (LONG y = y0; y < y1; ++y) {
        const Column row = Place(sh, y - d.top, static_cast<LONG>(dh), sourceRect->top);
        const LONG sy[2] = {row.x, row.x + 1};
        const uint8_t* srow[2];
        for (int k = 0; k < 2; ++k) {
            srow[k] = sy[k] >= 0 && sy[k] < sHeight
                          ? sbits + static_cast<ptrdiff_t>(sHeight - 1 - sy[k]) * source->bmWidthBytes
                          : nullptr;
        }
        uint8_t* out = dbits +
                       static_cast<ptrdiff_t>(destination->bmHeight - 1 - y) * destination->bmWidthBytes +
                       static_cast<ptrdiff_t>(x0) * dbpp;
        for (LONG x = x0; x < x1; ++x, out += dbpp) {
            const Column col = columns[x - x0];
            const Weights& w = table[col.tenth][row.tenth];
            const bool inX[2] = {col.x >= 0 && col.x < sWidth, col.x + 1 >= 0 && col.x + 1 < sWidth};
            const uint8_t* n[4] = {
                w.w[0] > 0 && inX[0] && srow[0] ? srow[0] + static_cast<ptrdiff_t>(col.x) * sbpp : nullptr,
                w.w[1] > 0 && inX[0] && srow[1] ? srow[1] + static_cast<ptrdiff_t>(col.x) * sbpp : nullptr,
                w.w[2] > 0 && inX[1] && srow[0] ? srow[0] + static_cast<ptrdiff_t>(col.x + 1) * sbpp
                                                : nullptr,
                w.w[3] > 0 && inX[1] && srow[1] ? srow[1] + static_cast<ptrdiff_t>(col.x + 1) * sbpp
                                                : nullptr,
            };
            uint32_t s[3];
            for (int b = 0; b < 3; ++b) s[b] = std::min<uint32_t>(255, WeightedByte(w, n, b) * c / 255);
            const uint32_t a = sbpp == 3 ? c : std::min<uint32_t>(255, WeightedByte(w, n, 3) * c / 255);
            const uint32_t keep = 255 - (perPixel ? a : c);
            for (int b = 0; b < 3; ++b)
                out[b] = static_cast<uint8_t>(std::min<uint32_t>(255, out[b] * keep / 255 + s[b]));
            if (dbpp == 4) out[3] = static_cast<uint8_t>(std::min<uint32_t>(255, out[3] * keep / 255 + a));
        }
    }
    return S_OK;
}
