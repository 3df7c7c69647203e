// IImage: a decoded picture that can draw itself onto a device context: still pictures (CWin32Image)
// and animated ones (CWin32AImage).
#pragma once

#include <memory>

#include "platform/win32/gdi.h"
#include "platform/win32/types.h"

namespace uifw {

class IEvent;

class IImage {
public:
    virtual ~IImage() = default;
    // E_FAIL when there is no picture.
    virtual HRESULT GetSize(int* width, int* height) = 0;
    virtual bool IsValid() = 0;
    // A copy the caller owns, or none when the picture cannot be copied.
    virtual std::unique_ptr<IImage> Clone() = 0;
    virtual HRESULT Scale(double factor) = 0;
    // The region of the pixels whose opacity is not 0; the caller deletes it.
    virtual HRGN CreateRegion() = 0;
    // A new bitmap holding the current picture; the caller deletes it.
    virtual HBITMAP CopyBitmap() = 0;
    virtual HRESULT SetEventSink(IEvent* sink) = 0;
    // Blends source (sx, sy, sw, sh) of the picture onto destination (dx, dy, dw, dh) of the context.
    virtual HRESULT Draw(HDC target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                         BYTE constantAlpha) = 0;
    virtual HRESULT Play() = 0;

    // The bitmap shown now (still: the picture; animated: the current frame), still owned by the image.
    virtual HBITMAP CurrentBitmap() = 0;
};

}  // namespace uifw
