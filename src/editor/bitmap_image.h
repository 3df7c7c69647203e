// Bridges between the framework's 32-bit premultiplied sections and Qt images.
#pragma once

#include <QImage>
#include <QRect>

#include "platform/win32/gdi.h"

namespace uifw {
class CKXImage;
}

namespace editor {

// A copy of a 32-bit bitmap as a premultiplied ARGB image (same byte order), top row first whichever way
// the bitmap is stored. A null image for a bad handle or another pixel depth.
QImage ImageFromBitmap(HBITMAP bitmap);

// A copy of a picture element's picture as an image; a null image for no element or no picture.
QImage ImageOfPicture(uifw::CKXImage* picture);

// A top-down 32-bit section of the given size with a memory context selected into it, for drawing with
// the framework's painters; `Image()` views its pixels without copying.
class CDrawSurface {
public:
    CDrawSurface(int width, int height);
    ~CDrawSurface();
    CDrawSurface(const CDrawSurface&) = delete;
    CDrawSurface& operator=(const CDrawSurface&) = delete;

    bool IsValid() const { return dc_ != nullptr; }
    HDC DC() const { return dc_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Fills every pixel with one opaque colour (0x00BBGGRR).
    void Fill(COLORREF colour);
    // Fills the pixels of the rectangle that lie on the surface with one opaque colour.
    void Fill(const QRect& area, COLORREF colour);
    // The pixels as an image sharing the section's memory; valid while the surface lives.
    QImage Image() const;
    // The same pixels as an opaque image, for a surface that was filled with an opaque colour before
    // anything was blended onto it: Qt then copies it instead of blending every pixel.
    QImage OpaqueImage() const;

private:
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    void* bits_ = nullptr;
};

}  // namespace editor
