// Bmp32_StretchBlend: bilinear sampling with fractions kept to tenths, then source-over blending.
//
// The result must equal the truncation of the floating-point sum computed the straightforward way.
// With AVX2 the rows compute exactly that sum, four bytes at once in double precision. Without it they
// use integers: the weights are products of tenths, so the weighted sum of a byte is an exact count of
// hundredths, and it agrees with the floating-point one except when the true value is a whole number,
// where rounding in the floating-point products may land just below it; only that case repeats the
// floating-point sum.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "imaging/pixel_routines.h"
#include "imaging/stretch_blend_path.h"
#include "platform/win32/kernel.h"

namespace {

std::atomic<StretchBlendPath> g_path{StretchBlendPath::Best};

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

// The four bytes of a pixel spread into 16-bit lanes, so that one multiplication weighs all of them:
// a weighted lane is at most 100 × 255, which fits.
inline uint64_t Spread(uint32_t p) {
    return (uint64_t{p} & 0xFF) | ((uint64_t{p} & 0xFF00) << 8) | ((uint64_t{p} & 0xFF0000) << 16) |
           ((uint64_t{p} & 0xFF000000) << 24);
}

// The weighted sum of one byte in floating point, as the straightforward formula computes it.
inline uint32_t FloatSum(const Weights& w, const uint32_t px[4], int mask, int lane) {
    double sum = 0;
    for (int k = 0; k < 4; ++k) {
        if (mask & (1 << k)) sum += w.d[k] * ((px[k] >> (8 * lane)) & 0xFF);
    }
    return static_cast<uint32_t>(sum);
}

// Where each destination column samples the source: byte offsets of columns X and X + 1 in a source
// row (-1 outside the source) and the fraction in tenths.
struct ColumnPlan {
    ptrdiff_t offset[2];
    int tenth;
};

inline uint32_t Load(const uint8_t* p, int bpp) {
    uint32_t v = 0;
    if (bpp == 4) {
        std::memcpy(&v, p, 4);
    } else {
        v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    }
    return v;
}

// One destination row. Template parameters fix the pixel sizes, whether the source's own opacity
// blends (alpha format 1) and whether the constant opacity is 255, so the inner loop has no such tests.
template <int SBPP, int DBPP, bool PER_PIXEL, bool FULL>
void BlendRow(const ColumnPlan* plan, size_t count, const uint8_t* const rows[2], const Weights* weights,
              uint32_t c, uint8_t* out) {
    for (size_t i = 0; i < count; ++i, out += DBPP) {
        const ColumnPlan& col = plan[i];
        const Weights& w = weights[col.tenth];
        uint32_t px[4] = {0, 0, 0, 0};
        int mask = 0;
        for (int k = 0; k < 4; ++k) {
            const uint8_t* r = rows[k & 1];
            const ptrdiff_t o = col.offset[k >> 1];
            if (w.w[k] != 0 && r && o >= 0) {
                px[k] = Load(r + o, SBPP);
                mask |= 1 << k;
            }
        }
        const uint64_t sums =
            Spread(px[0]) * static_cast<uint64_t>(w.w[0]) + Spread(px[1]) * static_cast<uint64_t>(w.w[1]) +
            Spread(px[2]) * static_cast<uint64_t>(w.w[2]) + Spread(px[3]) * static_cast<uint64_t>(w.w[3]);
        uint32_t s[4];
        bool whole = false;
        for (int b = 0; b < 4; ++b) {
            const uint32_t h = static_cast<uint32_t>(sums >> (16 * b)) & 0xFFFF;
            s[b] = h / 100;
            whole |= h != 0 && h == s[b] * 100;
        }
        if (whole) {
            // A whole-number sum: the floating-point rounding decides.
            for (int b = 0; b < 4; ++b) {
                const uint32_t h = static_cast<uint32_t>(sums >> (16 * b)) & 0xFFFF;
                if (h != 0 && h == s[b] * 100) s[b] = FloatSum(w, px, mask, b);
            }
        }
        if (!FULL) {
            for (int b = 0; b < 4; ++b) s[b] = s[b] * c / 255;
        }
        const uint32_t a = SBPP == 3 ? c : s[3];
        const uint32_t keep = 255 - (PER_PIXEL ? a : c);
        for (int b = 0; b < 3; ++b)
            out[b] = static_cast<uint8_t>(std::min<uint32_t>(255, out[b] * keep / 255 + s[b]));
        if (DBPP == 4) out[3] = static_cast<uint8_t>(std::min<uint32_t>(255, out[3] * keep / 255 + a));
    }
}

using RowFunction = void (*)(const ColumnPlan*, size_t, const uint8_t* const[2], const Weights*, uint32_t,
                             uint8_t*);

// The neighbours (X, Y), (X, Y + 1), (X + 1, Y), (X + 1, Y + 1) of a column with a side outside the source;
// the outside ones stay as given (zero).
inline void EdgeNeighbours(const ColumnPlan& col, const uint8_t* const rows[2], uint32_t px[4]) {
    if (col.offset[0] >= 0) {
        std::memcpy(&px[0], rows[0] + col.offset[0], 4);
        std::memcpy(&px[1], rows[1] + col.offset[0], 4);
    }
    if (col.offset[1] >= 0) {
        std::memcpy(&px[2], rows[0] + col.offset[1], 4);
        std::memcpy(&px[3], rows[1] + col.offset[1], 4);
    }
}

#if defined(__SSE2__)
// x / 255 for 16-bit lanes up to 65534, exactly.
inline __m128i Div255(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// The same row for 32-bit source and destination with all four bytes of a pixel in 16-bit lanes of one
// register: the weighted sums, their division by 100 and the blend are each a few instructions.
template <bool PER_PIXEL, bool FULL>
void BlendRow32(const ColumnPlan* plan, size_t count, const uint8_t* const rows[2], const Weights* weights,
                uint32_t c, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i hundred = _mm_set1_epi16(100);
    const __m128i magic = _mm_set1_epi16(5243);  // (h × 5243) >> 19 = h / 100 for h ≤ 25500
    const __m128i constant = _mm_set1_epi16(static_cast<short>(c));
    const __m128i keepConstant = _mm_set1_epi16(static_cast<short>(255 - c));
    // The weights of each column fraction as lanes: neighbours (X, Y), (X, Y + 1) and (X + 1, Y), (X + 1, Y +
    // 1).
    __m128i vectors[20];
    for (int t = 0; t < 10; ++t) {
        const Weights& w = weights[t];
        vectors[2 * t] = _mm_set_epi16(w.w[1], w.w[1], w.w[1], w.w[1], w.w[0], w.w[0], w.w[0], w.w[0]);
        vectors[2 * t + 1] = _mm_set_epi16(w.w[3], w.w[3], w.w[3], w.w[3], w.w[2], w.w[2], w.w[2], w.w[2]);
    }
    for (size_t i = 0; i < count; ++i, out += 4) {
        const ColumnPlan& col = plan[i];
        const Weights& w = weights[col.tenth];
        // Rows outside the source are a row of zeros here; a neighbour of no weight adds 0 whatever it
        // holds, so only columns outside the source need a test. Inside, X and X + 1 are one 8-byte load.
        __m128i all;
        if (col.offset[0] >= 0 && col.offset[1] >= 0) {
            const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[0] + col.offset[0]));
            const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[1] + col.offset[0]));
            all = _mm_unpacklo_epi32(top, bottom);  // (X, Y), (X, Y + 1), (X + 1, Y), (X + 1, Y + 1)
        } else {
            uint32_t px[4] = {0, 0, 0, 0};
            EdgeNeighbours(col, rows, px);
            all = _mm_set_epi32(static_cast<int>(px[3]), static_cast<int>(px[2]), static_cast<int>(px[1]),
                                static_cast<int>(px[0]));
        }
        const __m128i n01 = _mm_unpacklo_epi8(all, zero);
        const __m128i n23 = _mm_unpackhi_epi8(all, zero);
        const __m128i w01 = _mm_load_si128(&vectors[2 * col.tenth]);
        const __m128i w23 = _mm_load_si128(&vectors[2 * col.tenth + 1]);
        __m128i h = _mm_add_epi16(_mm_mullo_epi16(n01, w01), _mm_mullo_epi16(n23, w23));
        h = _mm_add_epi16(h, _mm_srli_si128(h, 8));
        __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(h, magic), 3);
        const __m128i whole =
            _mm_andnot_si128(_mm_cmpeq_epi16(h, zero), _mm_cmpeq_epi16(h, _mm_mullo_epi16(q, hundred)));
        // With the whole weight on one neighbour the floating-point sum is exact (weight 1): no check.
        if (w.w[0] != 100 && (_mm_movemask_epi8(whole) & 0xFF)) {
            // Some sum is a whole number, where the floating-point rounding decides: compute all four
            // as the straightforward formula does (neighbours not read are 0 and add nothing).
            __m128d lo = _mm_setzero_pd(), hi = _mm_setzero_pd();
            const __m128i bytes[4] = {_mm_unpacklo_epi16(n01, zero), _mm_unpackhi_epi16(n01, zero),
                                      _mm_unpacklo_epi16(n23, zero), _mm_unpackhi_epi16(n23, zero)};
            for (int k = 0; k < 4; ++k) {
                const __m128d weight = _mm_set1_pd(w.d[k]);
                lo = _mm_add_pd(lo, _mm_mul_pd(weight, _mm_cvtepi32_pd(bytes[k])));
                hi = _mm_add_pd(hi, _mm_mul_pd(weight, _mm_cvtepi32_pd(_mm_srli_si128(bytes[k], 8))));
            }
            const __m128i ints = _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
            q = _mm_packs_epi32(ints, zero);
        }
        if (!FULL) q = Div255(_mm_mullo_epi16(q, constant));
        // Opacity lane 3 of q is the source opacity a; k = a (per-pixel) or c.
        __m128i keep = keepConstant;
        if (PER_PIXEL)
            keep = _mm_sub_epi16(_mm_set1_epi16(255), _mm_shufflelo_epi16(q, _MM_SHUFFLE(3, 3, 3, 3)));
        uint32_t d;
        std::memcpy(&d, out, 4);
        const __m128i dst = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d)), zero);
        const __m128i result = _mm_add_epi16(Div255(_mm_mullo_epi16(dst, keep)), q);
        const uint32_t packed = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(result, zero)));
        std::memcpy(out, &packed, 4);
    }
}
#endif

#if defined(__x86_64__)
// Whether the processor and the system's saved register state allow AVX2, asked once when first needed.
// (GCC's own check runs its processor detection in every process at start, and each CPUID instruction
// is slow in a virtual machine.)
bool HasAvx2() {
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
        constexpr unsigned kOsXsave = 1u << 27, kAvx = 1u << 28;
        if ((c & kOsXsave) == 0 || (c & kAvx) == 0) return false;
        unsigned lo = 0, hi = 0;
        __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        if ((lo & 6u) != 6u) return false;  // the system saves the XMM and YMM registers
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
        return (b & (1u << 5)) != 0;
    }();
    return has;
}

// The four weighted sums of one destination pixel, truncated to whole numbers.
__attribute__((target("avx2"))) inline __m128i WeightedSums(const ColumnPlan& col,
                                                            const uint8_t* const rows[2],
                                                            const __m256d (*vectors)[4]) {
    __m128i top, bottom;  // (X, Y), (X + 1, Y) and (X, Y + 1), (X + 1, Y + 1)
    if (col.offset[0] >= 0 && col.offset[1] >= 0) {
        top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[0] + col.offset[0]));
        bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[1] + col.offset[0]));
    } else {
        uint32_t px[4] = {0, 0, 0, 0};
        EdgeNeighbours(col, rows, px);
        top = _mm_set_epi32(0, 0, static_cast<int>(px[2]), static_cast<int>(px[0]));
        bottom = _mm_set_epi32(0, 0, static_cast<int>(px[3]), static_cast<int>(px[1]));
    }
    const __m256d* w = vectors[col.tenth];
    __m256d sum = _mm256_mul_pd(w[0], _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(top)));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(w[1], _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(bottom))));
    sum = _mm256_add_pd(sum,
                        _mm256_mul_pd(w[2], _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(top, 4)))));
    sum = _mm256_add_pd(
        sum, _mm256_mul_pd(w[3], _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bottom, 4)))));
    return _mm256_cvttpd_epi32(sum);
}

// The same row with the weighted sums taken in double precision, four bytes of a pixel at once: these
// are the very products and additions of the straightforward formula, in its order (neighbours not read
// hold 0, and adding 0 changes nothing), so no whole-number check is needed and no lane ever takes a
// branch. The weights only use multiplications and additions of their own: no fused multiply-add, whose
// single rounding would differ. Two pixels share the blending, one per half of a register.
template <bool PER_PIXEL, bool FULL>
__attribute__((target("avx2"))) void BlendRow32Avx2(const ColumnPlan* plan, size_t count,
                                                    const uint8_t* const rows[2], const Weights* weights,
                                                    uint32_t c, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i constant = _mm_set1_epi16(static_cast<short>(c));
    const __m128i keepConstant = _mm_set1_epi16(static_cast<short>(255 - c));
    const __m128i opaque = _mm_set1_epi16(255);
    __m256d vectors[10][4];
    for (int t = 0; t < 10; ++t) {
        for (int k = 0; k < 4; ++k) vectors[t][k] = _mm256_set1_pd(weights[t].d[k]);
    }
    for (size_t i = 0; i < count; i += 2, out += 8) {
        const bool pair = i + 1 < count;
        const __m128i first = WeightedSums(plan[i], rows, vectors);
        const __m128i second = pair ? WeightedSums(plan[i + 1], rows, vectors) : zero;
        __m128i q = _mm_packs_epi32(first, second);
        if (!FULL) q = Div255(_mm_mullo_epi16(q, constant));
        __m128i keep = keepConstant;
        if (PER_PIXEL) {
            keep = _mm_sub_epi16(opaque, _mm_shufflehi_epi16(_mm_shufflelo_epi16(q, _MM_SHUFFLE(3, 3, 3, 3)),
                                                             _MM_SHUFFLE(3, 3, 3, 3)));
        }
        uint64_t d = 0;
        std::memcpy(&d, out, pair ? 8 : 4);
        const __m128i dst = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(d)), zero);
        const __m128i result = _mm_add_epi16(Div255(_mm_mullo_epi16(dst, keep)), q);
        const uint64_t packed = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(result, zero)));
        std::memcpy(out, &packed, pair ? 8 : 4);
    }
}
#endif

template <int SBPP, int DBPP>
RowFunction PickRow(bool perPixel, bool full) {
    if (perPixel) return full ? BlendRow<SBPP, DBPP, true, true> : BlendRow<SBPP, DBPP, true, false>;
    return full ? BlendRow<SBPP, DBPP, false, true> : BlendRow<SBPP, DBPP, false, false>;
}

}  // namespace

void SelectStretchBlendPath(StretchBlendPath path) { g_path.store(path, std::memory_order_relaxed); }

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

    std::vector<ColumnPlan> plan(static_cast<size_t>(x1 - x0));
    for (LONG x = x0; x < x1; ++x) {
        const Column col = Place(sw, x - d.left, static_cast<LONG>(dw), sourceRect->left);
        ColumnPlan& p = plan[x - x0];
        for (int k = 0; k < 2; ++k) {
            const int64_t sx = int64_t{col.x} + k;
            p.offset[k] = sx >= 0 && sx < sWidth ? static_cast<ptrdiff_t>(sx) * sbpp : -1;
        }
        p.tenth = col.tenth;
    }
    // Weights by [row tenth][column tenth], so that a row walks one line of the table.
    Weights table[10][10];
    for (int ty = 0; ty < 10; ++ty) {
        for (int tx = 0; tx < 10; ++tx) table[ty][tx] = MakeWeights(tx, ty);
    }
    RowFunction row = nullptr;
    const bool full = c == 255;
    const StretchBlendPath path = g_path.load(std::memory_order_relaxed);
    if (sbpp == 4) {
        row = dbpp == 4 ? PickRow<4, 4>(perPixel, full) : PickRow<4, 3>(perPixel, full);
#if defined(__SSE2__)
        if (dbpp == 4 && path != StretchBlendPath::Plain) {
            row = perPixel ? (full ? BlendRow32<true, true> : BlendRow32<true, false>)
                           : (full ? BlendRow32<false, true> : BlendRow32<false, false>);
        }
#endif
#if defined(__x86_64__)
        if (dbpp == 4 && path == StretchBlendPath::Best && HasAvx2()) {
            row = perPixel ? (full ? BlendRow32Avx2<true, true> : BlendRow32Avx2<true, false>)
                           : (full ? BlendRow32Avx2<false, true> : BlendRow32Avx2<false, false>);
        }
#endif
    } else {
        row = dbpp == 4 ? PickRow<3, 4>(perPixel, full) : PickRow<3, 3>(perPixel, full);
    }

    // The 32-bit rows read neighbours without testing the row: rows outside the source point here.
    bool zeroRows = false;
#if defined(__SSE2__)
    zeroRows = sbpp == 4 && dbpp == 4;
#endif
    std::vector<uint8_t> zeros(zeroRows ? static_cast<size_t>(sWidth) * 4 : 0);
    for (LONG y = y0; y < y1; ++y) {
        const Column place = Place(sh, y - d.top, static_cast<LONG>(dh), sourceRect->top);
        const uint8_t* rows[2];
        for (int k = 0; k < 2; ++k) {
            const int64_t sy = int64_t{place.x} + k;
            rows[k] = sy >= 0 && sy < sHeight
                          ? sbits + static_cast<ptrdiff_t>(sHeight - 1 - sy) * source->bmWidthBytes
                          : nullptr;
        }
        uint8_t* out = dbits +
                       static_cast<ptrdiff_t>(destination->bmHeight - 1 - y) * destination->bmWidthBytes +
                       static_cast<ptrdiff_t>(x0) * dbpp;
        if (zeroRows) {
            for (int k = 0; k < 2; ++k) {
                if (!rows[k]) rows[k] = zeros.data();
            }
        }
        row(plan.data(), plan.size(), rows, table[place.tenth], c, out);
    }
    return S_OK;
}
