/*
 * Holds a still picture as one owned bitmap whose size is cached when it is attached. The loaders,
 * Scale and Clone each produce a new bitmap and hand it to Attach or to a new CWin32Image, and
 * Attach deletes the bitmap it replaces.
 */
#include "uifw/win32_image.h"

#include <algorithm>

#include "imaging/bitmap32.h"
#include "imaging/draw_helpers.h"
#include "imaging/picture_loader.h"
#include "platform/log/log.h"
#include "platform/win32/kernel.h"

namespace uifw {

CWin32Image::CWin32Image(HBITMAP bitmap) { Attach(bitmap); }

CWin32Image::~CWin32Image() {
    if (bitmap_) DeleteObject(bitmap_);
}

void CWin32Image::Attach(HBITMAP bitmap) {
    // Attaching the bitmap already held does not delete it.
    if (bitmap_ && bitmap_ != bitmap) DeleteObject(bitmap_);
    bitmap_ = bitmap;
    const SIZE s = Bmp32_GetSize(bitmap_);
    width_ = s.cx;
    height_ = s.cy;
}

namespace {

HRESULT Hold(CWin32Image* image, HBITMAP bitmap) {
    // A failed decode returns null and the current bitmap stays.
    if (!bitmap) return E_FAIL;
    image->Attach(bitmap);
    return S_OK;
}

}  // namespace

HRESULT CWin32Image::LoadFromMemory(DWORD size, const BYTE* bytes) {
    return Hold(this, LoadPictureFromMemory(size, bytes));
}

HRESULT CWin32Image::LoadFromFile(std::wstring_view path) { return Hold(this, LoadPictureFromFile(path)); }

HRESULT CWin32Image::LoadFromResource(HMODULE module, LPCWSTR name, LPCWSTR type) {
    return Hold(this, LoadPictureFromResource(module, name, type));
}

HRESULT CWin32Image::GetSize(int* width, int* height) {
    if (!bitmap_ || !width || !height) return E_FAIL;
    *width = width_;
    *height = height_;
    return S_OK;
}

bool CWin32Image::IsValid() { return bitmap_ != nullptr; }

std::unique_ptr<IImage> CWin32Image::Clone() {
    if (!bitmap_) return nullptr;
    HBITMAP copy = Bmp32_Copy(bitmap_);
    if (!copy) return nullptr;
    return std::make_unique<CWin32Image>(copy);
}

HRESULT CWin32Image::Scale(double factor) {
    // Factors below 0.0001, zero and negative ones included, are refused.
    if (factor < 0.0001) return E_INVALIDARG;
    if (!bitmap_) return E_FAIL;
    const double w = factor * width_;
    const double h = factor * height_;
    // Example: 0.01 on a 50 by 50 picture gives 0.5, truncated to 0, so E_FAIL before any scaling.
    if (static_cast<int64_t>(w) <= 0 || static_cast<int64_t>(h) <= 0) return E_FAIL;
    HBITMAP scaled = Bmp32_Scale(bitmap_, factor);
    if (!scaled) return E_FAIL;
    Attach(scaled);
    return S_OK;
}

HRGN CWin32Image::CreateRegion() { return bitmap_ ? Bmp32_CreateRegion(bitmap_) : nullptr; }

HBITMAP CWin32Image::CopyBitmap() { return bitmap_ ? Bmp32_Copy(bitmap_) : nullptr; }

// Still pictures send no animation events.
HRESULT CWin32Image::SetEventSink(IEvent*) { return E_NOTIMPL; }

HRESULT CWin32Image::Draw(HDC target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                          BYTE constantAlpha) {
    // The source rectangle is normalized in 64 bits: sx 10 with sw -4 gives l 6 and r 10, a width
    // of 4. It must lie inside the bitmap.
    const int64_t l = std::min<int64_t>(sx, int64_t{sx} + sw);
    const int64_t r = std::max<int64_t>(sx, int64_t{sx} + sw);
    const int64_t t = std::min<int64_t>(sy, int64_t{sy} + sh);
    const int64_t b = std::max<int64_t>(sy, int64_t{sy} + sh);
    BOOL ok = FALSE;
    if (bitmap_ && l >= 0 && t >= 0 && r <= width_ && b <= height_) {
        ok = Bmp32_AlphaBlend(target, dx, dy, dw, dh, bitmap_, static_cast<int>(l), static_cast<int>(t),
                              static_cast<int>(r - l), static_cast<int>(b - t), constantAlpha);
    }
    // Also logged when the rectangle check failed and no blend was tried.
    if (!ok) {
        Log(LOG_LEVEL_ERROR, L"Bmp32_AlphaBlend Failed %08X", static_cast<unsigned>(GetLastError()));
        return E_FAIL;
    }
    return S_OK;
}

// Nothing to play; reports success.
HRESULT CWin32Image::Play() { return S_OK; }

}  // namespace uifw
