// The resampling picture and its conversions.
#include "imaging/picture32.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/bitmap32.h"

std::unique_ptr<Picture32> Bmp32_ToGdiplus(HBITMAP bitmap) {
    const SIZE size = Bmp32_GetSize(bitmap);
    if (size.cx <= 0 || size.cy <= 0) return nullptr;
    auto picture = std::make_unique<Picture32>();
    picture->width = size.cx;
    picture->height = size.cy;
    picture->pixels.resize(static_cast<size_t>(size.cx) * 4 * size.cy);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (GetDIBits(nullptr, bitmap, 0, size.cy, picture->pixels.data(), &info, DIB_RGB_COLORS) != size.cy) {
        return nullptr;
    }
    return picture;
}

HBITMAP Bmp32_FromGdiplus(const Picture32& picture) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() < static_cast<size_t>(picture.width) * 4 * picture.height) {
        return nullptr;
    }
    void* bits = nullptr;
    HBITMAP bitmap = Bmp32_Create(nullptr, picture.width, picture.height, &bits);
    if (!bitmap) return nullptr;
    const size_t stride = static_cast<size_t>(picture.width) * 4;
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(static_cast<uint8_t*>(bits) + (picture.height - 1 - y) * stride,
                    picture.pixels.data() + y * stride, stride);
    }
    return bitmap;
}

namespace {

// Weights are fixed point with this many fraction bits: 8-bit samples times weights of up to a few units
// stay inside 32 bits.
constexpr int kWeightBits = 22;

// The Catmull-Rom cubic (a = -0.5).
double CatmullRom(double x) {
    constexpr double a = -0.5;
    x = std::fabs(x);
    if (x < 1.0) return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
    if (x < 2.0) return (((x - 5.0) * x + 8.0) * x - 4.0) * a;
    return 0.0;
}

// For each output position along one axis: the first input position it reads and its weights. Shrinking
// widens the filter by the scale, so that every input sample contributes (no aliasing); at the ends the
// window is cut and its weights renormalised.
struct AxisTaps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int32_t> weights;  // `taps` per output position
    int taps = 0;
};

AxisTaps MakeTaps(int inSize, int outSize) {
    const double scale = static_cast<double>(inSize) / outSize;
    const double filterScale = std::max(scale, 1.0);
    const double support = 2.0 * filterScale;
    AxisTaps axis;
    axis.taps = static_cast<int>(std::ceil(support)) * 2 + 1;
    axis.first.resize(outSize);
    axis.count.resize(outSize);
    axis.weights.assign(static_cast<size_t>(outSize) * axis.taps, 0);
    std::vector<double> w(axis.taps);
    for (int i = 0; i < outSize; ++i) {
        const double center = (i + 0.5) * scale;
        const int lo = std::max(static_cast<int>(center - support + 0.5), 0);
        const int hi = std::min(static_cast<int>(center + support + 0.5), inSize);
        const int n = std::min(hi - lo, axis.taps);
        double total = 0;
        for (int k = 0; k < n; ++k) {
            w[k] = CatmullRom((lo + k - center + 0.5) / filterScale);
            total += w[k];
        }
        int32_t* out = axis.weights.data() + static_cast<size_t>(i) * axis.taps;
        for (int k = 0; k < n; ++k) {
            const double v = total != 0 ? w[k] / total : 0;
            out[k] = static_cast<int32_t>(std::lround(v * (1 << kWeightBits)));
        }
        axis.first[i] = lo;
        axis.count[i] = std::max(n, 0);
    }
    return axis;
}

inline uint8_t Clamp8(int32_t sum) {
    const int32_t v = sum >> kWeightBits;
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

constexpr int32_t kHalf = 1 << (kWeightBits - 1);

// Each of `rows` rows of `inWidth` pixels scaled across to `across`'s output width.
void ScaleRows(const uint8_t* in, int inWidth, int rows, const AxisTaps& across, uint8_t* out) {
    const int width = static_cast<int>(across.first.size());
    for (int y = 0; y < rows; ++y) {
        const uint8_t* source = in + static_cast<size_t>(y) * inWidth * 4;
        uint8_t* row = out + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const int32_t* w = across.weights.data() + static_cast<size_t>(x) * across.taps;
            const uint8_t* p = source + static_cast<size_t>(across.first[x]) * 4;
            int32_t b = kHalf, g = kHalf, r = kHalf, a = kHalf;
            for (int k = 0, n = across.count[x]; k < n; ++k, p += 4) {
                b += p[0] * w[k];
                g += p[1] * w[k];
                r += p[2] * w[k];
                a += p[3] * w[k];
            }
            row[x * 4] = Clamp8(b);
            row[x * 4 + 1] = Clamp8(g);
            row[x * 4 + 2] = Clamp8(r);
            row[x * 4 + 3] = Clamp8(a);
        }
    }
}

// Rows of `stride` bytes scaled down the picture to `down`'s output height: each output row from the
// rows its taps name, a whole row at a time (one loop the compiler runs on vectors).
void ScaleColumns(const uint8_t* in, size_t stride, const AxisTaps& down, uint8_t* out) {
    const int height = static_cast<int>(down.first.size());
    std::vector<int32_t> sums(stride);
    for (int y = 0; y < height; ++y) {
        const int32_t* w = down.weights.data() + static_cast<size_t>(y) * down.taps;
        std::fill(sums.begin(), sums.end(), kHalf);
        for (int k = 0, n = down.count[y]; k < n; ++k) {
            const uint8_t* row = in + static_cast<size_t>(down.first[y] + k) * stride;
            const int32_t weight = w[k];
            for (size_t i = 0; i < stride; ++i) sums[i] += row[i] * weight;
        }
        uint8_t* target = out + static_cast<size_t>(y) * stride;
        for (size_t i = 0; i < stride; ++i) target[i] = Clamp8(sums[i]);
    }
}

}  // namespace

std::unique_ptr<Picture32> ResizePicture(const Picture32& picture, int width, int height) {
    if (width < 1 || height < 1 || picture.width < 1 || picture.height < 1 ||
        picture.pixels.size() < static_cast<size_t>(picture.width) * 4 * picture.height) {
        return nullptr;
    }
    auto out = std::make_unique<Picture32>();
    out->width = width;
    out->height = height;
    out->pixels.resize(static_cast<size_t>(width) * 4 * height);
    const AxisTaps across = MakeTaps(picture.width, width);
    const AxisTaps down = MakeTaps(picture.height, height);
    // The pass across works pixel by pixel, the pass down on whole rows of bytes: when the picture gets
    // fewer rows, going down first leaves the pass across fewer rows to do.
    if (height < picture.height) {
        std::vector<uint8_t> middle(static_cast<size_t>(picture.width) * 4 * height);
        ScaleColumns(picture.pixels.data(), static_cast<size_t>(picture.width) * 4, down, middle.data());
        ScaleRows(middle.data(), picture.width, height, across, out->pixels.data());
    } else {
        std::vector<uint8_t> middle(static_cast<size_t>(width) * 4 * picture.height);
        ScaleRows(picture.pixels.data(), picture.width, picture.height, across, middle.data());
        ScaleColumns(middle.data(), static_cast<size_t>(width) * 4, down, out->pixels.data());
    }
    return out;
}
