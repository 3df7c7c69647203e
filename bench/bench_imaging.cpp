// Imaging hot paths against references measured in the same run:
//  (a) Bmp32_StretchBlend (fast) against pixman's bilinear OVER of the same scaling, and against the
//      straightforward version the tests keep;
//  (b) AlphaBlend of 256 × 256 premultiplied pixels onto a 1024 × 768 section against pixman directly;
//  (c) LoadPictureFromMemory of a 1024 × 768 RGBA PNG against plain libpng decoding into a buffer.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <png.h>
#include <stb_image_resize.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../tests/imaging/stretch_blend_reference.h"
#include "imaging/bitmap32.h"
#include "imaging/picture32.h"
#include "imaging/picture_loader.h"
#include "imaging/pixel_routines.h"
#include "support/ratio_report.h"

namespace {

// Premultiplied pixels with smooth shapes and some noise, so that PNG compression is realistic.
std::vector<uint32_t> MakePixels(int w, int h, uint32_t seed) {
    // Each call with the same seed yields the same pixels, so StretchBlendWith and StretchPixman
    // (both seed 1) work on identical sources.
    std::mt19937 rng(seed);
    std::vector<uint32_t> p(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Alpha ramps across each row from 0 at x = 0 to 255 at x = w - 1; std::max(1, w - 1)
            // keeps a one-pixel-wide picture from dividing by zero. For w = 256, x = 128 gives
            // 127.
            const uint32_t a = static_cast<uint32_t>((x * 255) / std::max(1, w - 1));
            // Every colour is scaled by a / 255, so no channel exceeds alpha and the premultiplied
            // rule holds; blue takes five random bits (0 to 31) before scaling.
            const uint32_t r = ((x ^ y) & 0xFF) * a / 255, g = (y & 0xFF) * a / 255,
                           b = (rng() & 0x1F) * a / 255;
            // Packed with alpha in the top byte, then red, green, blue, the layout PIXMAN_a8r8g8b8
            // reads below.
            p[static_cast<size_t>(y) * w + x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return p;
}

// A BITMAP header over the vector's own storage with no row padding (w * 4 bytes per row); the
// vector must outlive it and must not be resized while it is in use.
BITMAP ViewOver(std::vector<uint32_t>& p, int w, int h) {
    BITMAP bm{};
    bm.bmWidth = w;
    bm.bmHeight = h;
    bm.bmWidthBytes = w * 4;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = 32;
    bm.bmBits = p.data();
    return bm;
}

// Source and destination sides: the stretch enlarges by 384 / 256 = 1.5 on each axis.
constexpr int kSrc = 256, kDst = 384;

// The 256 x 256 -> 384 x 384 scaling through `stretch`, the fast routine or the tests' reference: a
// template argument, so that each is called directly.
template <auto stretch>
void StretchBlendWith(benchmark::State& state) {
    auto src = MakePixels(kSrc, kSrc, 1);
    std::vector<uint32_t> dst(kDst * kDst, 0);
    BITMAP s = ViewOver(src, kSrc, kSrc), d = ViewOver(dst, kDst, kDst);
    const RECT dr{0, 0, kDst, kDst}, sr{0, 0, kSrc, kSrc};
    for (auto _ : state) {
        // BLENDFUNCTION{0, 0, 255, 1} is source-over with full constant alpha and the source's
        // per-pixel alpha. The destination is never cleared, so each iteration blends onto the
        // previous result, as the pixman version does too.
        stretch(&d, &dr, &s, BLENDFUNCTION{0, 0, 255, 1}, &dr, &sr);
        benchmark::DoNotOptimize(dst.data());
    }
}

void StretchBlendFast(benchmark::State& state) { StretchBlendWith<Bmp32_StretchBlend>(state); }

void StretchBlendReference(benchmark::State& state) { StretchBlendWith<ReferenceStretchBlend>(state); }

void StretchPixman(benchmark::State& state) {
    auto src = MakePixels(kSrc, kSrc, 1);
    std::vector<uint32_t> dst(kDst * kDst, 0);
    // Both pixman images wrap the vectors' memory with a stride of side * 4 bytes, so the vectors
    // must outlive them.
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSrc, kSrc, src.data(), kSrc * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kDst, kDst, dst.data(), kDst * 4);
    pixman_transform_t t;
    // pixman's transform maps destination coordinates to source ones, so enlarging by 1.5 takes
    // the inverse factor 256 / 384 ≈ 0.667.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(kSrc) / kDst),
                                pixman_double_to_fixed(double(kSrc) / kDst));
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        // Covers the whole 384 × 384 destination, the same area the stretch benchmarks write.
        pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kDst, kDst);
        benchmark::DoNotOptimize(dst.data());
    }
    // Only the pixman images are released here; the vectors still own the pixels and free them on
    // return.
    pixman_image_unref(s);
    pixman_image_unref(d);
}

// Builds a 256 × 256 and a 1024 × 768 bitmap, fills them with seeds 2 and 3, and selects each into
// its own memory DC. AlphaBlendOurs draws through the DCs, while AlphaBlendPixman wraps srcBits
// and dstBits, so both blend the same pixels.
struct BlendSetup {
    BlendSetup() {
        void* sb = nullptr;
        void* db = nullptr;
        srcBitmap = Bmp32_Create(nullptr, 256, 256, &sb);
        dstBitmap = Bmp32_Create(nullptr, 1024, 768, &db);
        const auto pixels = MakePixels(256, 256, 2);
        // The copy assumes the bitmap's bits are width × height × 4 contiguous bytes, the same
        // layout the pixman wrappers rely on.
        std::memcpy(sb, pixels.data(), pixels.size() * 4);
        const auto back = MakePixels(1024, 768, 3);
        std::memcpy(db, back.data(), back.size() * 4);
        srcBits = static_cast<uint32_t*>(sb);
        dstBits = static_cast<uint32_t*>(db);
        srcDc = CreateCompatibleDC(nullptr);
        dstDc = CreateCompatibleDC(nullptr);
        // The objects that were selected before are kept so the destructor can put them back; a
        // bitmap still selected into a DC should not be deleted.
        oldSrc = SelectObject(srcDc, srcBitmap);
        oldDst = SelectObject(dstDc, dstBitmap);
    }
    // Order matters: restore the old objects, delete the DCs, and only then delete the bitmaps.
    ~BlendSetup() {
        SelectObject(srcDc, oldSrc);
        SelectObject(dstDc, oldDst);
        DeleteDC(srcDc);
        DeleteDC(dstDc);
        DeleteObject(srcBitmap);
        DeleteObject(dstBitmap);
    }
    HBITMAP srcBitmap, dstBitmap;
    uint32_t *srcBits, *dstBits;
    HDC srcDc, dstDc;
    HGDIOBJ oldSrc, oldDst;
};

void AlphaBlendOurs(benchmark::State& state) {
    BlendSetup s;
    for (auto _ : state) {
        // Places the whole source at (300, 200), so it ends at (556, 456), well inside the 1024 ×
        // 768 destination.
        AlphaBlend(s.dstDc, 300, 200, 256, 256, s.srcDc, 0, 0, 256, 256, BLENDFUNCTION{0, 0, 255, 1});
        benchmark::DoNotOptimize(s.dstBits);
    }
}

void AlphaBlendPixman(benchmark::State& state) {
    BlendSetup s;
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, s.srcBits, 256 * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1024, 768, s.dstBits, 1024 * 4);
    for (auto _ : state) {
        // Same placement and size through pixman: destination offset (300, 200) and a 256 × 256
        // area.
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 300, 200, 256, 256);
        benchmark::DoNotOptimize(s.dstBits);
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// libpng's write callback: it appends each block of encoded bytes to the std::string given as the
// io pointer.
void Append(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), n);
}

// Encoded once, on first use, and shared by both decode benchmarks, so the encoding stays out of
// their timings.
const std::string& TestPng() {
    static const std::string bytes = [] {
        const int w = 1024, h = 768;
        const auto pixels = MakePixels(w, h, 4);
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t p = pixels[i];
            // Unpacks each ARGB word into the R, G, B, A byte order that PNG_COLOR_TYPE_RGB_ALPHA
            // rows use.
            rgba[4 * i] = (p >> 16) & 0xFF;
            rgba[4 * i + 1] = (p >> 8) & 0xFF;
            rgba[4 * i + 2] = p & 0xFF;
            rgba[4 * i + 3] = p >> 24;
        }
        std::string out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, Append, nullptr);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // One row per call, each row 1024 × 4 = 4096 bytes into the RGBA buffer.
        for (int y = 0; y < h; ++y) png_write_row(png, rgba.data() + static_cast<size_t>(y) * w * 4);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return out;
    }();
    return bytes;
}

void DecodeOurs(benchmark::State& state) {
    const std::string& png = TestPng();
    for (auto _ : state) {
        // Each iteration creates and deletes the bitmap, so the allocation is part of the measured
        // time.
        HBITMAP b =
            LoadPictureFromMemory(static_cast<DWORD>(png.size()), reinterpret_cast<const BYTE*>(png.data()));
        benchmark::DoNotOptimize(b);
        DeleteObject(b);
    }
}

// A read cursor over the in-memory PNG: p advances and left counts the bytes still unread.
struct Reader {
    const uint8_t* p;
    size_t left;
};

void ReadMem(png_structp png, png_bytep out, size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // A request past the end goes to png_error instead of being copied.
    if (n > r->left) png_error(png, "io error");
    std::memcpy(out, r->p, n);
    r->p += n;
    r->left -= n;
}

void DecodeLibpng(benchmark::State& state) {
    const std::string& bytes = TestPng();
    for (auto _ : state) {
        Reader r{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_read_fn(png, &r, ReadMem);
        png_read_info(png, info);
        // No transforms are requested, so the rows stay as stored: 8-bit RGBA, 4096 bytes per row,
        // 3,145,728 bytes for 768 rows.
        png_read_update_info(png, info);
        const size_t rowBytes = png_get_rowbytes(png, info);
        const uint32_t h = png_get_image_height(png, info);
        std::vector<uint8_t> buffer(rowBytes * h);
        std::vector<png_bytep> rows(h);
        // Every row pointer points into the one contiguous buffer, as png_read_image needs.
        for (uint32_t y = 0; y < h; ++y) rows[y] = buffer.data() + rowBytes * y;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(buffer.data());
    }
}

// A preview drawn at its own size (600x164, premultiplied, soft edges and text-like strokes) scaled into
// an export's 300x200 box, as the export scales it.
const Picture32& PreviewPicture() {
    static const Picture32 picture = [] {
        Picture32 p{600, 164, std::vector<uint8_t>(600 * 164 * 4)};
        std::mt19937 random(7);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                uint8_t* px = p.pixels.data() + (static_cast<size_t>(y) * p.width + x) * 4;
                // Pixels more than six in from each edge are opaque. The border gets a random
                // alpha from 0 to 95 for soft edges.
                const bool inside = x > 6 && x < 594 && y > 6 && y < 158;
                const uint8_t a = inside ? 255 : static_cast<uint8_t>(random() % 96);
                // Dark ink (40) where x / 3 + y / 5 is a multiple of 7 and light (250) elsewhere,
                // giving stroke-like stripes.
                const uint8_t ink = (x / 3 + y / 5) % 7 == 0 ? 40 : 250;
                // Colours are multiplied by alpha, so the picture is premultiplied like the
                // export's.
                for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(ink * a / 255);
                px[3] = a;
            }
        }
        return p;
    }();
    return picture;
}

void ResizeOurs(benchmark::State& state) {
    // The target size is the same as ResizeStb's. Passing the result to DoNotOptimize keeps the
    // resize from being dropped.
    for (auto _ : state) benchmark::DoNotOptimize(ResizePicture(PreviewPicture(), 298, 81));
}

void ResizeStb(benchmark::State& state) {
    const Picture32& in = PreviewPicture();
    std::vector<uint8_t> out(298 * 81 * 4);
    for (auto _ : state) {
        // Four channels with alpha at index 3. The premultiplied flag stops stb from
        // premultiplying again, and the linear colourspace skips sRGB conversion, so the filter
        // runs on the raw premultiplied bytes.
        stbir_resize_uint8_generic(in.pixels.data(), in.width, in.height, in.width * 4, out.data(), 298, 81,
                                   298 * 4, 4, 3, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP,
                                   STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

BENCHMARK(ResizeOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(ResizeStb)->Unit(benchmark::kMicrosecond);
BENCHMARK(StretchBlendFast)->Unit(benchmark::kMicrosecond);
BENCHMARK(StretchBlendReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(StretchPixman)->Unit(benchmark::kMicrosecond);
BENCHMARK(AlphaBlendOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(AlphaBlendPixman)->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodeOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodeLibpng)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter(benchsupport::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each ratio line pairs a benchmark with its reference, using the exact names the BENCHMARK
    // lines register.
    reporter.PrintRatio(
        "stretchblend_vs_pixman", "StretchBlendFast", "StretchPixman",
        "(Bmp32_StretchBlend 256x256 -> 384x384 against pixman bilinear OVER of the same scaling)");
    reporter.PrintRatio("stretchblend_vs_reference", "StretchBlendFast", "StretchBlendReference",
                        "(the fast routine against the straightforward per-pixel version kept in the tests)");
    reporter.PrintRatio("alphablend_vs_pixman", "AlphaBlendOurs", "AlphaBlendPixman",
                        "(AlphaBlend 256x256 onto a 1024x768 section against pixman_image_composite32 OVER)");
    reporter.PrintRatio(
        "png_decode_vs_libpng", "DecodeOurs", "DecodeLibpng",
        "(LoadPictureFromMemory of a 1024x768 RGBA PNG against plain libpng decoding into a buffer)");
    reporter.PrintRatio(
        "resize_vs_stb", "ResizeOurs", "ResizeStb",
        "(ResizePicture of a 600x164 preview into 298x81 against stb_image_resize's Catmull-Rom "
        "on the same premultiplied pixels)");
    // Called after all ratio lines are printed, once the reporter's figures are no longer needed.
    benchmark::Shutdown();
    return 0;
}
