// The stretch blend written the straightforward way, pixel by pixel through Bmp32_GetPixel and
// Bmp32_SetPixel in floating point. The fast routine must produce the same bytes; the tests compare
// them and the benchmark times the fast one against this.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

#include "imaging/pixel_routines.h"
#include "platform/win32/kernel.h"

// Walks each pixel of the normalised destination rectangle. It samples the source bilinearly,
// scales by the constant opacity, and blends over the destination. The clip only stops the call
// when it is empty. Destination pixels outside the bitmap are skipped, because Bmp32_GetPixel
// fails on them.
inline HRESULT ReferenceStretchBlend(const BITMAP* dst, const RECT* clip, const BITMAP* src,
                                     BLENDFUNCTION blend, const RECT* dstRect, const RECT* srcRect) {
    if (!dst || !src || !dst->bmBits || !src->bmBits) return E_INVALIDARG;
    if (blend.BlendOp != 0 || blend.BlendFlags != 0 || blend.AlphaFormat > 1 ||
        (blend.AlphaFormat == 1 && src->bmBitsPixel != 32)) {
        return E_INVALIDARG;
    }
    // The source rectangle must lie inside the source bitmap, otherwise E_FAIL with
    // ERROR_INVALID_PARAMETER.
    if (srcRect->left < 0 || srcRect->top < 0 || srcRect->right < 0 || srcRect->bottom < 0 ||
        srcRect->right > src->bmWidth || srcRect->bottom > src->bmHeight) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    if (clip && !(clip->left < clip->right && clip->top < clip->bottom)) return S_OK;
    RECT d = *dstRect;
    // Reversed left and right are swapped. A destination with bottom above top draws nothing.
    if (d.left > d.right) std::swap(d.left, d.right);
    if (d.bottom < d.top) return S_OK;
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    const int sw = srcRect->right - srcRect->left, sh = srcRect->bottom - srcRect->top;
    const int c = blend.SourceConstantAlpha;
    for (int y = d.top; y < d.bottom; ++y) {
        for (int x = d.left; x < d.right; ++x) {
            DWORD dc;
            if (FAILED(Bmp32_GetPixel(dst, x, y, &dc))) continue;
            const int i = x - d.left, j = y - d.top;
            // Maps destination offset i to source coordinates. For a 2-pixel source drawn 4 wide,
            // i = 1 lands at 2 × 1 / 4 = 0.5.
            const double sx = static_cast<double>(sw * i) / std::max(1, dw) + srcRect->left;
            const double sy = static_cast<double>(sh * j) / std::max(1, dh) + srcRect->top;
            const int X = static_cast<int>(sx), Y = static_cast<int>(sy);
            // The fractional part is cut to tenths, so 0.57 counts as 0.5.
            const double fx = std::trunc((sx - X) * 10) / 10;
            const double fy = std::trunc((sy - Y) * 10) / 10;
            // Weights for (X, Y), (X, Y + 1), (X + 1, Y) and (X + 1, Y + 1), matching nx and ny.
            const double w[4] = {(1 - fx) * (1 - fy), fy * (1 - fx), fx * (1 - fy), fx * fy};
            const int nx[4] = {X, X, X + 1, X + 1};
            const int ny[4] = {Y, Y + 1, Y, Y + 1};
            double sum[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                DWORD p;
                // Neighbours with negligible weight, or outside the source, add nothing, so edges
                // fade towards zero.
                if (w[k] <= 0.001 || FAILED(Bmp32_GetPixel(src, nx[k], ny[k], &p))) continue;
                for (int b = 0; b < 4; ++b) sum[b] += w[k] * ((p >> (8 * b)) & 0xFF);
            }
            int s[3];
            // Weighted sums are truncated before being scaled by the constant opacity c.
            for (int b = 0; b < 3; ++b) s[b] = std::min(255, static_cast<int>(sum[b]) * c / 255);
            const int a = src->bmBitsPixel == 24 ? c : std::min(255, static_cast<int>(sum[3]) * c / 255);
            // With alpha format 1 the destination keeps 255 minus the sampled opacity; otherwise
            // it keeps 255 minus c.
            const int k = blend.AlphaFormat == 1 ? a : c;
            DWORD out = 0;
            for (int b = 0; b < 3; ++b) {
                const int dstByte = (dc >> (8 * b)) & 0xFF;
                out |= static_cast<DWORD>(std::min(255, dstByte * (255 - k) / 255 + s[b])) << (8 * b);
            }
            // A 24-bit destination counts as fully opaque.
            const int da = dst->bmBitsPixel == 32 ? static_cast<int>(dc >> 24) : 255;
            Bmp32_SetPixel(dst, x, y, out, static_cast<BYTE>(std::min(255, da * (255 - k) / 255 + a)));
        }
    }
    return S_OK;
}
