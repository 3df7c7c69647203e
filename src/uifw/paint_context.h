// IPaintContext: what frames and pictures draw on (a 32-bit bitmap with a memory device context), and
// CKXPaintView, the view a frame paints through: its drawing lands at the view's origin.
#pragma once

#include "platform/win32/gdi.h"
#include "platform/win32/types.h"
#include "uifw/coord_math.h"

// Font records of the GDI stand-in's font part.
struct LOGFONTW;
struct TEXTMETRICW;

namespace uifw {

class IImage;

class IPaintContext {
public:
    virtual ~IPaintContext() = default;
    virtual HRESULT SetFont(const LOGFONTW& logFont) = 0;
    virtual HRESULT MeasureText(SIZE* out, const wchar_t* text, int length) = 0;
    virtual HRESULT FillColorRect(int x, int y, int width, int height, DWORD colour, BYTE alpha) = 0;
    virtual HRESULT DrawImageAt(int x, int y, IImage* image, BYTE constantAlpha) = 0;
    virtual HRESULT DrawImageIn(const RECT& rect, IImage* image, BYTE constantAlpha) = 0;
    virtual HRESULT StretchImage(const RECT& dstRect, IImage* image, const RECT& srcRect,
                                 BYTE constantAlpha) = 0;
    virtual HRESULT DrawContext(const RECT& dstRect, IPaintContext* other, const RECT& srcRect,
                                BYTE constantAlpha) = 0;
    virtual HRESULT CopyContext(const RECT& dstRect, IPaintContext* other, const RECT& srcRect) = 0;
    virtual HRESULT BlitImage(int x, int y, int w, int h, IImage* image, int sx, int sy, int sw, int sh) = 0;
    virtual HRESULT BlitImageRect(const RECT& dstRect, IImage* image, const RECT& srcRect) = 0;
    virtual HRESULT DrawTextClipped(const RECT& clip, int x, int y, const wchar_t* text, int length,
                                    DWORD colour) = 0;
    virtual HRESULT DrawTextAt(int x, int y, const wchar_t* text, int length, DWORD colour) = 0;
    virtual HRESULT AlphaFillRect(int x, int y, int width, int height, DWORD colour, BYTE alpha) = 0;
    virtual int SetTextOption(int value) = 0;
    virtual HRESULT GetTextMetrics(TEXTMETRICW* out) = 0;
    virtual HRESULT SetBlendMode(int mode) {
        blendMode_ = mode;
        return S_OK;
    }
    virtual HRESULT GetBlendMode(int* out) {
        if (!out) return E_FAIL;
        *out = blendMode_;
        return S_OK;
    }
    virtual HRESULT DrawLine(int first, DWORD colour, BYTE opacity, int x1, int y1, int x2, int y2) = 0;
    virtual HRESULT ReadPixel(int x, int y, DWORD* colour) = 0;
    virtual HRESULT WritePixel(int x, int y, DWORD colour) = 0;

    // The picture this context draws into (none for an empty context); still owned by the context.
    virtual IImage* GetBitmapImage() = 0;

protected:
    int blendMode_ = 0;
};

struct CKXPaintView {
    HDC dc = nullptr;  // the target window's context; none when painting only into a bitmap
    IPaintContext* context = nullptr;
    RECT origin{0, 0, 0, 0};

    // A rectangle in the painting frame's coordinates as the context sees it.
    RECT ToContext(const RECT& r) const { return OffsetRectBy(r, origin.left, origin.top); }
};

}  // namespace uifw
