// String measuring and drawing: a string is rendered once per (font, text, colour) into a 32-bit bitmap
// with per-pixel opacity (CStringRender), kept in a 100-entry most-recently-used cache and composited onto
// the target. The FreeType engine renders unless "FT.Enable" is off or it declines; GDI does it then.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/gdi.h"
#include "platform/win32/ref_counted.h"

struct StringRenderKey {
    LogFontBytes font{};
    std::u16string text;
    uint32_t colour = 0;
    uint32_t hash = 0;

    StringRenderKey() = default;
    StringRenderKey(const LogFontBytes& f, std::u16string t, uint32_t c);
    bool operator==(const StringRenderKey& other) const {
        return hash == other.hash && font == other.font && text == other.text && colour == other.colour;
    }
};

// CRC-32 update (reflected polynomial 0xEDB88320) from `crc` over the bytes, without the customary
// inversions.
uint32_t StringRenderCrc(uint32_t crc, const void* data, size_t size);

// Shared between the cache and the draws in progress, so a render in use survives its eviction.
class CStringRender : public zuno::RefCounted<> {
public:
    // Renders `key` (a font made from its record, its colour); check IsValid().
    explicit CStringRender(const StringRenderKey& key, const LOGFONTW& font);
    ~CStringRender() override;

    bool IsValid() const { return bitmap_ != nullptr; }
    HBITMAP Bitmap() const { return bitmap_; }
    const RECT& Margins() const { return margins_; }
    SIZE TextSize() const { return textSize_; }
    bool MadeByFreeType() const { return byFreeType_; }

private:
    bool RenderWithGdi(HDC dc, const std::wstring& text, COLORREF colour);

    HBITMAP bitmap_ = nullptr;
    RECT margins_{20, 20, 20, 20};
    SIZE textSize_;
    bool byFreeType_ = false;
};

HRESULT InternalGetStrRect(LPCWSTR text, HDC hdc, int length, SIZE* size);
HRESULT MeasureString(LPCWSTR text, HDC hdc, SIZE* size, int length = -1);
// Composites only inside the context's clip box (and the selected bitmap).
HRESULT DrawString(HDC hdc, int x, int y, LPCWSTR text, int length, uint32_t colour, BYTE opacity);

// The cached render for a string in the font of `hdc` and a colour, or null (inspection for tests; does
// not change the usage order).
zuno::RefPtr<CStringRender> PeekStringRender(HDC hdc, LPCWSTR text, uint32_t colour);
size_t StringRenderCacheSize();
void ClearStringRenderCache();
