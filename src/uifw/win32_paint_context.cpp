/*
 * Implements a paint context that draws into a 32-bit bitmap through a memory device context
 * created by every constructor. The bitmap belongs to a CWin32Image, either borrowed from the
 * caller or created and owned when a size is given, and GetBitmap reads that image's current
 * bitmap on each call. Fills, lines and pixel access work directly on the bitmap's bits through
 * View. Text, picture drawing and blending select the bitmap into the device context only for the
 * call and then put the previous object back. SetFont must succeed before text can be measured,
 * drawn or asked for metrics.
 */
#include "uifw/win32_paint_context.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "imaging/bitmap32.h"
#include "imaging/pixel_routines.h"
#include "imaging/utility/hdc.h"
#include "text/string_render.h"

namespace uifw {

namespace {

// Rectangles whose sides cannot be told in an int are refused rather than wrapped.
bool FitsInt(const RECT& r) {
    // The sides are subtracted in 64 bits, so right = INT32_MAX with left = -1 gives 2^31 and is
    // refused instead of overflowing the LONG subtraction.
    return int64_t{r.right} - r.left <= INT32_MAX && int64_t{r.bottom} - r.top <= INT32_MAX &&
           int64_t{r.right} - r.left >= INT32_MIN && int64_t{r.bottom} - r.top >= INT32_MIN;
}

// The rectangle at x, y of the size, its far sides held at the ends of the int range.
RECT Span(int x, int y, int w, int h) {
    auto end = [](int a, int b) {
        // The sum is taken in 64 bits and then clamped: x = INT32_MAX - 10 with w = 100 gives
        // right = INT32_MAX rather than a wrapped negative value. A negative width leaves the
        // right side left of x, unchanged.
        return static_cast<LONG>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
    };
    return RECT{x, y, end(x, w), end(y, h)};
}

}  // namespace

// Every constructor starts here, so dc_ is null if CreateCompatibleDC fails, and the methods that
// use dc_ check it.
CWin32PaintContext::CWin32PaintContext() { dc_ = CreateCompatibleDC(nullptr); }

CWin32PaintContext::CWin32PaintContext(CWin32Image* image) : CWin32PaintContext() { image_ = image; }

CWin32PaintContext::CWin32PaintContext(int width, int height) : CWin32PaintContext() {
    HBITMAP bitmap = Bmp32_Create(dc_, width, height, nullptr);
    // When the bitmap cannot be created, the context keeps no image, GetBitmap returns null and
    // every drawing method fails.
    if (!bitmap) return;
    owned_ = std::make_unique<CWin32Image>(bitmap);
    image_ = owned_.get();
}

// Only the device context and the font are released here. owned_ frees an owned image through
// unique_ptr, and a borrowed image is left alone. The DC goes first, so the font is no longer
// selected into a live DC when it is deleted.
CWin32PaintContext::~CWin32PaintContext() {
    if (dc_) DeleteDC(dc_);
    if (font_) DeleteObject(font_);
}

SIZE CWin32PaintContext::GetSize() const { return Bmp32_GetSize(GetBitmap()); }

bool CWin32PaintContext::View(BITMAP* out) const {
    HBITMAP bitmap = GetBitmap();
    if (!bitmap || !out) return false;
    // Only a bitmap whose BITMAP carries a pointer to its bits is accepted, so the Bmp32 routines
    // always get addressable memory.
    return GetObjectW(bitmap, sizeof(BITMAP), out) != 0 && out->bmBits != nullptr;
}

// ---- text: the string render cache with this context's font ----

HRESULT CWin32PaintContext::SetFont(const LOGFONTW& logFont) {
    if (!dc_) return E_FAIL;
    // A byte comparison of the LOGFONTW avoids recreating an identical font. It applies only once
    // a font exists, so the first call always creates one.
    if (font_ && LogFontToBytes(logFont) == LogFontToBytes(logFont_)) return S_OK;
    HFONT font = CreateFontIndirectW(&logFont);
    if (!font) return E_FAIL;
    SelectObject(dc_, font);  // deselects the old font, which can then go
    if (font_) DeleteObject(font_);
    font_ = font;
    logFont_ = logFont;
    return S_OK;
}

HRESULT CWin32PaintContext::MeasureText(SIZE* out, const wchar_t* text, int length) {
    if (!out) return E_INVALIDARG;
    const HRESULT hr = font_ ? MeasureString(text, dc_, out, length) : E_FAIL;
    // On any failure, including no font set yet, the output still gets a 16 by 16 placeholder
    // size, and the error code is returned as well.
    if (FAILED(hr)) *out = SIZE{16, 16};
    return hr;
}

HRESULT CWin32PaintContext::DrawTextClipped(const RECT& clip, int x, int y, const wchar_t* text, int length,
                                            DWORD colour) {
    return DrawTextIn(&clip, x, y, text, length, colour);
}

HRESULT CWin32PaintContext::DrawTextAt(int x, int y, const wchar_t* text, int length, DWORD colour) {
    return DrawTextIn(nullptr, x, y, text, length, colour);
}

// The string cache composites onto the bitmap selected into a context: select this context's bitmap for the
// call. The colour's top byte is the opacity, as everywhere colours are packed.
HRESULT CWin32PaintContext::DrawTextIn(const RECT* clip, int x, int y, const wchar_t* text, int length,
                                       DWORD colour) {
    HBITMAP bitmap = GetBitmap();
    if (!dc_ || !font_ || !bitmap) return E_FAIL;
    // A bitmap can be selected into only one DC at a time. If selection fails, the call returns
    // before any DC state is changed.
    HGDIOBJ previous = SelectObject(dc_, bitmap);
    if (!previous) return E_FAIL;
    // SaveDC and RestoreDC bracket the clip so the intersection does not outlast this call. The
    // bitmap is deselected afterwards, in reverse order.
    const int saved = SaveDC(dc_);
    if (clip) IntersectClipRect(dc_, clip->left, clip->top, clip->right, clip->bottom);
    // For example, colour 0x80FF0000 is drawn with opacity 0x80.
    const HRESULT hr = DrawString(dc_, x, y, text, length, colour, static_cast<BYTE>(colour >> 24));
    RestoreDC(dc_, saved);
    SelectObject(dc_, previous);
    return hr;
}

HRESULT CWin32PaintContext::GetTextMetrics(TEXTMETRICW* out) {
    if (!out || !dc_ || !font_) return E_FAIL;
    return GetTextMetricsW(dc_, out) ? S_OK : E_FAIL;
}

// Returns the previous option, so the first call returns 0.
int CWin32PaintContext::SetTextOption(int value) { return std::exchange(textOption_, value); }

// ---- fills, lines and pixels ----

HRESULT CWin32PaintContext::FillColorRect(int x, int y, int width, int height, DWORD colour, BYTE alpha) {
    BITMAP view;
    if (!View(&view)) return E_FAIL;
    const RECT r = Span(x, y, width, height);
    // The colour bytes and the opacity are stored as given, not scaled by the opacity. A colour whose
    // bytes exceed its opacity (the system colours of button faces carry opacity 0) then stays in the
    // bitmap, and a per-pixel blend of the bitmap adds it, saturating, to what lies beneath.
    return Bmp32_FillRect(&view, &r, colour, alpha);
}

HRESULT CWin32PaintContext::AlphaFillRect(int x, int y, int width, int height, DWORD colour, BYTE alpha) {
    BITMAP view;
    if (!View(&view)) return E_FAIL;
    const RECT r = Span(x, y, width, height);
    // Unlike FillColorRect, this passes a source-over blend function that uses alpha as the
    // constant opacity together with per-pixel alpha.
    return Bmp32_BlendFillRect(&r, colour, &view, BLENDFUNCTION{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA});
}

// The first argument is ignored.
HRESULT CWin32PaintContext::DrawLine(int, DWORD colour, BYTE opacity, int x1, int y1, int x2, int y2) {
    BITMAP view;
    if (!View(&view)) return E_FAIL;
    return Bmp32_DrawLine(&view, colour, opacity, x1, y1, x2, y2);
}

HRESULT CWin32PaintContext::ReadPixel(int x, int y, DWORD* colour) {
    BITMAP view;
    if (!View(&view) || !colour) return E_FAIL;
    return Bmp32_GetPixel(&view, x, y, colour);
}

HRESULT CWin32PaintContext::WritePixel(int x, int y, DWORD colour) {
    BITMAP view;
    if (!View(&view)) return E_FAIL;
    // The opacity is taken from the colour's top byte, as in DrawTextIn.
    return Bmp32_SetPixel(&view, x, y, colour, static_cast<BYTE>(colour >> 24));
}

// ---- pictures ----

HRESULT CWin32PaintContext::DrawImageAt(int x, int y, IImage* image, BYTE constantAlpha) {
    int w = 0, h = 0;
    if (!image || FAILED(image->GetSize(&w, &h))) return E_INVALIDARG;
    // The source is the whole picture and the destination is the picture's own size at x, y, so
    // the picture is drawn unscaled.
    return StretchImage(Span(x, y, w, h), image, RECT{0, 0, w, h}, constantAlpha);
}

HRESULT CWin32PaintContext::DrawImageIn(const RECT& rect, IImage* image, BYTE constantAlpha) {
    int w = 0, h = 0;
    if (!image || FAILED(image->GetSize(&w, &h))) return E_INVALIDARG;
    // The whole picture is stretched to fill rect.
    return StretchImage(rect, image, RECT{0, 0, w, h}, constantAlpha);
}

HRESULT CWin32PaintContext::StretchImage(const RECT& dst, IImage* image, const RECT& src,
                                         BYTE constantAlpha) {
    if (!image || !image->IsValid() || !GetBitmap() || !dc_) return E_INVALIDARG;
    // Both rectangles are refused if their width or height would overflow int in the subtractions
    // below.
    if (!FitsInt(dst) || !FitsInt(src)) return E_INVALIDARG;
    HRESULT hr;
    {
        // The bitmap is selected only while something draws into it, so that other contexts can draw
        // it in turn.
        CBitmapDC selected(dc_, GetBitmap());
        hr = image->Draw(dc_, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, src.left,
                         src.top, src.right - src.left, src.bottom - src.top, constantAlpha);
    }
    // Play is called only after a successful draw.
    if (SUCCEEDED(hr)) image->Play();
    return hr;
}

HRESULT CWin32PaintContext::DrawContext(const RECT& dst, IPaintContext* other, const RECT& src,
                                        BYTE constantAlpha) {
    if (!other) return E_INVALIDARG;
    // The other context's image is drawn like any picture. A context with no image yields null,
    // and StretchImage then returns E_INVALIDARG.
    return StretchImage(dst, other->GetBitmapImage(), src, constantAlpha);
}

HRESULT CWin32PaintContext::CopyContext(const RECT& dst, IPaintContext* other, const RECT& src) {
    IImage* image = other ? other->GetBitmapImage() : nullptr;
    if (!image || !image->IsValid() || !GetBitmap()) return E_INVALIDARG;
    BITMAP to, from;
    // Both bitmaps are read through their memory, so neither needs to be selected into a device
    // context.
    if (!View(&to) || GetObjectW(image->CurrentBitmap(), sizeof(BITMAP), &from) == 0) return E_FAIL;
    // Plain replacement, nearest pixel when the sizes differ.
    return Bmp32_StretchBlit(&to, &dst, &from, &src, 0);
}

HRESULT CWin32PaintContext::BlitImage(int x, int y, int w, int h, IImage* image, int sx, int sy, int sw,
                                      int sh) {
    if (!image || !image->IsValid()) return E_INVALIDARG;
    BITMAP to, from;
    if (!View(&to) || GetObjectW(image->CurrentBitmap(), sizeof(BITMAP), &from) == 0) return E_FAIL;
    const RECT d = Span(x, y, w, h);
    const RECT s = Span(sx, sy, sw, sh);
    // Uses the context's blendMode_, whereas CopyContext always passes 0 for plain replacement.
    return Bmp32_StretchBlit(&to, &d, &from, &s, blendMode_);
}

HRESULT CWin32PaintContext::BlitImageRect(const RECT& dst, IImage* image, const RECT& src) {
    // Checked here because the widths are computed before BlitImage's Span, which only clamps the
    // far sides.
    if (!FitsInt(dst) || !FitsInt(src)) return E_INVALIDARG;
    return BlitImage(dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, image, src.left, src.top,
                     src.right - src.left, src.bottom - src.top);
}

// ---- blending onto other device contexts ----

HRESULT CWin32PaintContext::BlendTo(HDC target, const RECT& dst, const RECT& src, BYTE alpha) {
    HBITMAP bitmap = GetBitmap();
    if (!target || !bitmap || !dc_) return E_FAIL;
    const SIZE size = Bmp32_GetSize(bitmap);
    // The source is cut to the bitmap: src {-5, 0, 200, 50} on a 100x40 bitmap becomes {0, 0, 100,
    // 40}. The destination is not adjusted, so a cut source is stretched over the whole of dst.
    const RECT s{std::max<LONG>(src.left, 0), std::max<LONG>(src.top, 0), std::min<LONG>(src.right, size.cx),
                 std::min<LONG>(src.bottom, size.cy)};
    // An empty intersection fails rather than calling AlphaBlend with a zero size.
    if (s.left >= s.right || s.top >= s.bottom) return E_FAIL;
    CBitmapDC selected(dc_, bitmap);
    return AlphaBlend(target, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, dc_, s.left,
                      s.top, s.right - s.left, s.bottom - s.top,
                      BLENDFUNCTION{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA})
               ? S_OK
               : E_FAIL;
}

HRESULT CWin32PaintContext::BlendToAt(HDC target, int x, int y, BYTE alpha) {
    const SIZE size = GetSize();
    // Draws the whole bitmap at its own size, with its top-left corner at x, y.
    return BlendTo(target, RECT{x, y, x + size.cx, y + size.cy}, RECT{0, 0, size.cx, size.cy}, alpha);
}

HRESULT CWin32PaintContext::BlendToRect(HDC target, const RECT& dst, BYTE alpha) {
    const SIZE size = GetSize();
    return BlendTo(target, dst, RECT{0, 0, size.cx, size.cy}, alpha);
}

}  // namespace uifw
