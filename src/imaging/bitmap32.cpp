// 32-bit bitmaps: creation, copies, scaling and the region of their present pixels.
#include "imaging/bitmap32.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imaging/pixel_routines.h"

namespace {

// Builds the header of an uncompressed 32-bit bitmap; a positive height means bottom-up rows. The
// size is width × 4 × height bytes, formed in 64 bits (100 × 50 gives 20000).
BITMAPINFOHEADER SectionHeader(int width, int height) {
    BITMAPINFOHEADER h;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(static_cast<uint64_t>(width) * 4 * static_cast<uint64_t>(height));
    return h;
}

// True only when GetObjectW fills a whole BITMAP and the bitmap exposes its pixel memory through
// bmBits, as a DIB section does; other bitmaps report bmBits as null.
bool SectionView(HBITMAP bitmap, BITMAP* view) {
    return bitmap && GetObjectW(bitmap, sizeof(BITMAP), view) == sizeof(BITMAP) && view->bmBits;
}

}  // namespace

// The header is filled and then dropped; only the pixel pointer is passed on, and it is null on
// failure because Bmp32_CreateWithHeader clears it first.
HBITMAP Bmp32_Create(HDC context, int width, int height, void** pixels) {
    Bmp32Header header;
    HBITMAP bitmap = Bmp32_CreateWithHeader(context, width, height, &header);
    if (pixels) *pixels = header.pixels;
    return bitmap;
}

HBITMAP Bmp32_CreateWithHeader(HDC context, int width, int height, Bmp32Header* header) {
    if (!header) return nullptr;
    // Cleared before any check, so every failure path leaves the caller a null pixel pointer.
    header->pixels = nullptr;
    if (width <= 0 || height <= 0) return nullptr;
    header->header = SectionHeader(width, height);
    BITMAPINFO info{};
    info.bmiHeader = header->header;
    // With no file mapping handle, the system allocates the pixel memory and stores its address in
    // header->pixels.
    return CreateDIBSection(context, &info, DIB_RGB_COLORS, &header->pixels, nullptr, 0);
}

SIZE Bmp32_GetSize(HBITMAP bitmap) {
    BITMAP bm;
    if (!bitmap || GetObjectW(bitmap, sizeof(bm), &bm) == 0) return SIZE{};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

// A missing bitmap measures (0, 0), so the rectangle is empty and Bmp32_CopyRect returns null.
HBITMAP Bmp32_Copy(HBITMAP bitmap) {
    const SIZE size = Bmp32_GetSize(bitmap);
    const RECT all{0, 0, size.cx, size.cy};
    return Bmp32_CopyRect(&all, bitmap);
}

HBITMAP Bmp32_CopyRect(const RECT* rect, HBITMAP bitmap) {
    BITMAP bm;
    if (!rect || !bitmap || GetObjectW(bitmap, sizeof(bm), &bm) == 0) return nullptr;
    // A rectangle reaching outside the bitmap on any side, or an empty one, would read memory that is
    // not the picture's.
    if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
        bm.bmWidth < rect->right || bm.bmHeight < rect->bottom) {
        return nullptr;
    }
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    void* pixels = nullptr;
    HBITMAP copy = Bmp32_Create(nullptr, width, height, &pixels);
    if (!copy) return nullptr;
    auto* out = static_cast<uint8_t*>(pixels);
    // Four bytes a pixel always meets the 4-byte row alignment of a DIB, so the copy's rows carry
    // no padding.
    const size_t outStride = static_cast<size_t>(width) * 4;

    // Bitmaps that are not 32-bit sections are read as 32-bit bottom-up rows first; a 24-bit picture
    // has no opacity, so its copy is opaque.
    std::unique_ptr<uint8_t[]> rows;
    const uint8_t* base = static_cast<const uint8_t*>(bm.bmBits);
    size_t stride = static_cast<size_t>(bm.bmWidthBytes);
    const bool opaque = bm.bmBitsPixel != 32;
    // A 32-bit bitmap with no bmBits is also read through GetDIBits and keeps its alpha, because
    // `opaque` depends only on bit depth.
    if (!base || bm.bmBitsPixel != 32) {
        // Rows requested with SectionHeader come back packed at width × 4 bytes, whatever the
        // source's own stride is.
        stride = static_cast<size_t>(bm.bmWidth) * 4;
        rows.reset(new (std::nothrow) uint8_t[stride * bm.bmHeight]);
        BITMAPINFO info{};
        info.bmiHeader = SectionHeader(bm.bmWidth, bm.bmHeight);
        if (!rows ||
            GetDIBits(nullptr, bitmap, 0, bm.bmHeight, rows.get(), &info, DIB_RGB_COLORS) != bm.bmHeight) {
            DeleteObject(copy);
            return nullptr;
        }
        base = rows.get();
    }
    for (int k = 0; k < height; ++k) {
        // Both bitmaps are bottom-up: picture row top + k sits at memory row bmHeight − 1 − (top +
        // k). With a height of 10, a top of 2 and k of 0, that is row 7, written to row 2 of a
        // 3-row copy.
        const uint8_t* src = base + (bm.bmHeight - 1 - (rect->top + k)) * stride + rect->left * 4;
        uint8_t* dst = out + (height - 1 - k) * outStride;
        std::memcpy(dst, src, outStride);
        if (opaque) {
            for (int x = 0; x < width; ++x) dst[4 * x + 3] = 255;
        }
    }
    return copy;
}

HBITMAP Bmp32_Scale(HBITMAP bitmap, double factor) {
    BITMAP bm;
    if (!SectionView(bitmap, &bm) || bm.bmBitsPixel != 32) return nullptr;
    const double w = bm.bmWidth * factor, h = bm.bmHeight * factor;
    // The negated test also rejects a NaN factor; a 3-pixel side at factor 0.3 gives 0.9 and is
    // refused, and the upper bound keeps the int cast in range.
    if (!(w >= 1 && h >= 1) || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return nullptr;
    // Sides are truncated, so 101 × 0.5 = 50.5 becomes 50.
    const int width = static_cast<int>(w), height = static_cast<int>(h);
    HBITMAP scaled = Bmp32_Create(nullptr, width, height, nullptr);
    BITMAP out;
    if (!SectionView(scaled, &out)) {
        if (scaled) DeleteObject(scaled);
        return nullptr;
    }
    const RECT all{0, 0, width, height};
    const RECT source{0, 0, bm.bmWidth, bm.bmHeight};
    // The whole source rectangle goes onto the whole new bitmap with constant opacity 255 and
    // per-pixel alpha.
    Bmp32_StretchBlend(&out, &all, &bm, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}, &all, &source);
    return scaled;
}

HRGN Bmp32_CreateRegion(HBITMAP bitmap) {
    BITMAP bm;
    if (!bitmap || GetObjectW(bitmap, sizeof(bm), &bm) == 0) return nullptr;
    const int width = bm.bmWidth, height = bm.bmHeight;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * 4 * height);
    BITMAPINFO info{};
    info.bmiHeader = SectionHeader(width, height);
    // A negative height asks for top-down rows, so y is the picture's row and the rectangles need
    // no flipping.
    info.bmiHeader.biHeight = -height;  // top row first
    if (GetDIBits(nullptr, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS) != height) return nullptr;
    // A 24-bit picture has no opacity: every pixel is present.
    const bool opaque = bm.bmBitsPixel != 32;

    std::vector<RECT> rects;
    rects.reserve(256);
    // Bounds start inverted so that the first run sets them; with no present pixel they stay {max,
    // max, 0, 0} and the region has no rectangles.
    RECT bounds{2147483647, 2147483647, 0, 0};
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels.data() + static_cast<size_t>(y) * width * 4;
        int x = 0;
        while (x < width) {
            while (x < width && !opaque && row[4 * x + 3] == 0) ++x;
            if (x == width) break;
            const int start = x;
            while (x < width && (opaque || row[4 * x + 3] != 0)) ++x;
            // Capacity grows in fixed steps of 256 rectangles.
            if (rects.size() == rects.capacity()) rects.reserve(rects.size() + 256);
            rects.push_back(RECT{start, y, x, y + 1});
            bounds.left = std::min<LONG>(bounds.left, start);
            bounds.top = std::min<LONG>(bounds.top, y);
            bounds.right = std::max<LONG>(bounds.right, x);
            bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
        }
    }
    // RGNDATA is the header followed at once by the rectangles, so both are packed into one
    // buffer.
    std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATAHEADER header;
    header.dwSize = sizeof(RGNDATAHEADER);
    header.iType = RDH_RECTANGLES;
    header.nCount = static_cast<DWORD>(rects.size());
    header.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    header.rcBound = bounds;
    std::memcpy(data.data(), &header, sizeof(header));
    if (!rects.empty()) std::memcpy(data.data() + sizeof(header), rects.data(), rects.size() * sizeof(RECT));
    return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                           reinterpret_cast<const RGNDATA*>(data.data()));
}
