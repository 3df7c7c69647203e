// CWin32Image: a still picture held as one 32-bit premultiplied bitmap.
#pragma once

#include <string_view>

#include "platform/win32/resource.h"
#include "uifw/iimage.h"

namespace uifw {

class CWin32Image final : public IImage {
public:
    // Takes ownership of the bitmap (none makes an empty picture).
    explicit CWin32Image(HBITMAP bitmap = nullptr);
    ~CWin32Image() override;
    CWin32Image(const CWin32Image&) = delete;
    CWin32Image& operator=(const CWin32Image&) = delete;

    HRESULT GetSize(int* width, int* height) override;
    bool IsValid() override;
    std::unique_ptr<IImage> Clone() override;
    HRESULT Scale(double factor) override;
    HRGN CreateRegion() override;
    HBITMAP CopyBitmap() override;
    HRESULT SetEventSink(IEvent* sink) override;
    HRESULT Draw(HDC target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                 BYTE constantAlpha) override;
    HRESULT Play() override;
    HBITMAP CurrentBitmap() override { return bitmap_; }

    // Replaces the bitmap (deleting the old one), taking ownership.
    void Attach(HBITMAP bitmap);

    // The three loaders: decode a still picture and hold it in place of the current one. E_FAIL when
    // nothing could be decoded; the current picture then stays.
    HRESULT LoadFromMemory(DWORD size, const BYTE* bytes);
    HRESULT LoadFromFile(std::wstring_view path);
    HRESULT LoadFromResource(HMODULE module, LPCWSTR name, LPCWSTR type);

private:
    HBITMAP bitmap_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace uifw
