/*
 * Copies framework bitmaps into Qt images and provides CDrawSurface, a 32-bit top-down section
 * with its own memory context. ImageFromBitmap reads the section's header and copies its pixels
 * row by row. ImageOfPicture runs it on a copy of a picture's bitmap and then deletes that copy.
 * The surface's images view its pixels in place, so they must not outlive it.
 */
#include "editor/bitmap_image.h"

#include <cstring>

#include "uifw/image.h"

namespace editor {

QImage ImageFromBitmap(HBITMAP bitmap) {
    DIBSECTION ds;
    // GetObjectW fills a whole DIBSECTION only for a DIB section, so any other bitmap is refused
    // here.
    if (!bitmap || GetObjectW(bitmap, sizeof(ds), &ds) != static_cast<int>(sizeof(ds))) return {};
    if (ds.dsBm.bmBitsPixel != 32 || !ds.dsBm.bmBits || ds.dsBm.bmWidth <= 0 || ds.dsBm.bmHeight <= 0)
        return {};
    const int width = ds.dsBm.bmWidth;
    const int height = ds.dsBm.bmHeight;
    const bool topDown = ds.dsBmih.biHeight < 0;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    const auto* bits = static_cast<const unsigned char*>(ds.dsBm.bmBits);
    for (int y = 0; y < height; ++y) {
        // A positive biHeight means the rows are stored bottom-up: with height 3, image row 0
        // takes stored row 2.
        const int row = topDown ? y : height - 1 - y;
        std::memcpy(image.scanLine(y), bits + static_cast<size_t>(row) * ds.dsBm.bmWidthBytes,
                    static_cast<size_t>(width) * 4);
    }
    return image;
}

QImage ImageOfPicture(uifw::CKXImage* picture) {
    if (picture == nullptr) return {};
    HBITMAP bitmap = picture->CopyBitmap();
    QImage image = ImageFromBitmap(bitmap);
    if (bitmap) DeleteObject(bitmap);
    return image;
}

CDrawSurface::CDrawSurface(int width, int height) : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    if (width_ == 0 || height_ == 0) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    // The negative height makes the section top-down, so Image() can view it row 0 first with a
    // stride of width × 4.
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (!bitmap_ || !bits_) {
        if (bitmap_) DeleteObject(bitmap_);
        bitmap_ = nullptr;
        return;
    }
    dc_ = CreateCompatibleDC(nullptr);
    if (!dc_) {
        DeleteObject(bitmap_);
        bitmap_ = nullptr;
        return;
    }
    // The previous object is kept so the destructor can select it back before the context and the
    // bitmap are deleted.
    old_ = SelectObject(dc_, bitmap_);
}

CDrawSurface::~CDrawSurface() {
    if (dc_) {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
}

void CDrawSurface::Fill(COLORREF colour) { Fill(QRect(0, 0, width_, height_), colour); }

void CDrawSurface::Fill(const QRect& area, COLORREF colour) {
    const QRect shown = area & QRect(0, 0, width_, height_);
    if (!bits_ || shown.isEmpty()) return;
    // A COLORREF holds red in its low byte, while the pixel holds blue low and alpha FF on top:
    // red 0x000000FF becomes 0xFFFF0000.
    const uint32_t pixel =
        0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    for (int y = shown.top(); y <= shown.bottom(); ++y) {
        uint32_t* row = static_cast<uint32_t*>(bits_) + static_cast<size_t>(y) * width_ + shown.left();
        std::fill(row, row + shown.width(), pixel);
    }
}

QImage CDrawSurface::Image() const {
    if (!bits_) return {};
    return QImage(static_cast<const uchar*>(bits_), width_, height_, width_ * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

QImage CDrawSurface::OpaqueImage() const {
    if (!bits_) return {};
    return QImage(static_cast<const uchar*>(bits_), width_, height_, width_ * 4, QImage::Format_RGB32);
}

}  // namespace editor
