// The resampling picture and its conversions.
#include "imaging/picture32.h"

#include <stb_image_resize.h>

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

std::unique_ptr<Picture32> ResizePicture(const Picture32& picture, int width, int height) {
    if (width < 1 || height < 1 || picture.width < 1 || picture.height < 1) return nullptr;
    auto out = std::make_unique<Picture32>();
    out->width = width;
    out->height = height;
    out->pixels.resize(static_cast<size_t>(width) * 4 * height);
    const int ok = stbir_resize_uint8_generic(picture.pixels.data(), picture.width, picture.height,
                                              picture.width * 4, out->pixels.data(), width, height, width * 4,
                                              4, 3, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP,
                                              STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr);
    if (!ok) return nullptr;
    return out;
}
