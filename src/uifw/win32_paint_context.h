// CWin32PaintContext: a paint context over a 32-bit bottom-up section selected into its own memory
// device context. Text operations come with the text engine and answer E_NOTIMPL until then.
#pragma once

#include <memory>

#include "uifw/paint_context.h"
#include "uifw/win32_image.h"

namespace uifw {

class CWin32PaintContext final : public IPaintContext {
public:
    // No bitmap: only the device context.
    CWin32PaintContext();
    // Over a picture that stays the caller's.
    explicit CWin32PaintContext(CWin32Image* image);
    // A new transparent bitmap of the size, owned by the context.
    CWin32PaintContext(int width, int height);
    ~CWin32PaintContext() override;
    CWin32PaintContext(const CWin32PaintContext&) = delete;
    CWin32PaintContext& operator=(const CWin32PaintContext&) = delete;

    HRESULT SetFont(const LOGFONTW& logFont) override;
    HRESULT MeasureText(SIZE* out, const wchar_t* text, int length) override;
    HRESULT FillColorRect(int x, int y, int width, int height, DWORD colour, BYTE alpha) override;
    HRESULT DrawImageAt(int x, int y, IImage* image, BYTE constantAlpha) override;
    HRESULT DrawImageIn(const RECT& rect, IImage* image, BYTE constantAlpha) override;
    HRESULT StretchImage(const RECT& dstRect, IImage* image, const RECT& srcRect,
                         BYTE constantAlpha) override;
    HRESULT DrawContext(const RECT& dstRect, IPaintContext* other, const RECT& srcRect,
                        BYTE constantAlpha) override;
    HRESULT CopyContext(const RECT& dstRect, IPaintContext* other, const RECT& srcRect) override;
    HRESULT BlitImage(int x, int y, int w, int h, IImage* image, int sx, int sy, int sw, int sh) override;
    HRESULT BlitImageRect(const RECT& dstRect, IImage* image, const RECT& srcRect) override;
    HRESULT DrawTextClipped(const RECT& clip, int x, int y, const wchar_t* text, int length,
                            DWORD colour) override;
    HRESULT DrawTextAt(int x, int y, const wchar_t* text, int length, DWORD colour) override;
    HRESULT AlphaFillRect(int x, int y, int width, int height, DWORD colour, BYTE alpha) override;
    int SetTextOption(int value) override;
    HRESULT GetTextMetrics(TEXTMETRICW* out) override;
    HRESULT DrawLine(int first, DWORD colour, BYTE opacity, int x1, int y1, int x2, int y2) override;
    HRESULT ReadPixel(int x, int y, DWORD* colour) override;
    HRESULT WritePixel(int x, int y, DWORD colour) override;
    IImage* GetBitmapImage() override { return image_; }

    // AlphaBlend onto another context with per-pixel alpha; the source is first cut to the bitmap.
    HRESULT BlendTo(HDC target, const RECT& dstRect, const RECT& srcRect, BYTE alpha);
    HRESULT BlendToAt(HDC target, int x, int y, BYTE alpha);
    HRESULT BlendToRect(HDC target, const RECT& dstRect, BYTE alpha);

    HDC GetDC() const { return dc_; }
    HBITMAP GetBitmap() const { return image_ ? image_->CurrentBitmap() : nullptr; }
    SIZE GetSize() const;

private:
    bool View(BITMAP* out) const;
    HRESULT DrawTextIn(const RECT* clip, int x, int y, const wchar_t* text, int length, DWORD colour);

    HDC dc_ = nullptr;
    CWin32Image* image_ = nullptr;
    std::unique_ptr<CWin32Image> owned_;
    int textOption_ = 0;
    HFONT font_ = nullptr;  // selected into dc_ from the first SetFont on
    LOGFONTW logFont_;
};

}  // namespace uifw
