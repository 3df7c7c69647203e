// The string render cache, the uncached measurement and the GDI renderer.
#include "text/string_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <list>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/pixel_routines.h"
#include "platform/log/log.h"
#include "platform/win32/kernel.h"
#include "platform/win32/text.h"
#include "text/freetype_engine.h"
#include "text/freetype_switch.h"

namespace {

// Most entries the render cache keeps: GetRender evicts the oldest until the count is back at this
// limit, so at most 100 remain after each insert.
constexpr size_t kCacheLimit = 100;
// Any length with this bit set measures as zero size in InternalGetStrRect and MeasureString,
// whatever the text holds.
constexpr int kNoTextFlag = 0x40000000;

// Returns the CRC the key's constructor already computed, so a lookup never rehashes the text;
// equality still goes through the key's own comparison.
struct KeyHash {
    size_t operator()(const StringRenderKey& k) const { return k.hash; }
};

// One per process, made on first use; lives to the end of the process so renders released late find it.
struct RenderCache {
    // Guards both containers; every entry point below takes it for its whole lookup or update.
    CRITICAL_SECTION lock;
    // entries maps each key to its node here, so a hit moves to the back in constant time and the
    // front is always the next to evict.
    std::list<StringRenderKey> order;  // oldest first
    std::unordered_map<StringRenderKey,
                       std::pair<zuno::RefPtr<CStringRender>, std::list<StringRenderKey>::iterator>, KeyHash>
        entries;

    RenderCache() { InitializeCriticalSection(&lock); }
};

RenderCache& Cache() {
    // Made once and never deleted, so no destructor runs for the cache or its critical section at
    // process exit.
    static RenderCache* cache = new RenderCache;
    return *cache;
}

// Owns a font made from a record and a memory context with it selected.
class FontContext {
public:
    // Both objects are created even if one fails; the font is selected only when both exist, and
    // previous_ stays null otherwise.
    explicit FontContext(const LOGFONTW& log) {
        dc_ = CreateCompatibleDC(nullptr);
        font_ = CreateFontIndirectW(&log);
        if (dc_ && font_) previous_ = SelectObject(dc_, font_);
    }
    // Puts the original font back before deleting the context and the font, so the font is no
    // longer selected when it is deleted.
    ~FontContext() {
        if (dc_ && previous_) SelectObject(dc_, previous_);
        if (dc_) DeleteDC(dc_);
        if (font_) DeleteObject(font_);
    }
    FontContext(const FontContext&) = delete;
    FontContext& operator=(const FontContext&) = delete;
    HDC dc() const { return dc_; }

private:
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// False when no font is selected or GetObjectW returns anything other than a full LOGFONTW.
bool CurrentFont(HDC hdc, LOGFONTW* log) {
    HGDIOBJ font = GetCurrentObject(hdc, OBJ_FONT);
    if (!font) return false;
    return GetObjectW(font, sizeof(LOGFONTW), log) == static_cast<int>(sizeof(LOGFONTW));
}

// The text a length selects: negative = up to the terminator.
std::wstring Slice(LPCWSTR text, int length) {
    // A non-negative length copies exactly that many units, embedded nulls included.
    if (length < 0) return std::wstring(text);
    return std::wstring(text, static_cast<size_t>(length));
}

}  // namespace

// Byte-wise table CRC: the table is built on first call, and each byte indexes it with the low
// byte of crc xor data. Passing a previous result as crc chains buffers, as the key constructor
// does; no inversion is applied at either end.
uint32_t StringRenderCrc(uint32_t crc, const void* data, size_t size) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Chains the font record, the text as little-endian UTF-16 bytes and the colour low byte first, so
// the hash does not depend on host byte order; the text u"A" adds the bytes 0x41 then 0x00.
StringRenderKey::StringRenderKey(const LogFontBytes& f, std::u16string t, uint32_t c)
    : font(f), text(std::move(t)), colour(c) {
    hash = StringRenderCrc(0, font.data(), font.size());
    std::string bytes;
    for (char16_t u : text) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    hash = StringRenderCrc(hash, bytes.data(), bytes.size());
    const uint8_t colourBytes[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                                    static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
    hash = StringRenderCrc(hash, colourBytes, 4);
}

CStringRender::CStringRender(const StringRenderKey& key, const LOGFONTW& font) {
    FontContext context(font);
    HDC dc = context.dc();
    if (!dc) return;
    // The top byte is masked off for drawing but still takes part in the key, so two colours
    // differing only there get separate renders.
    const COLORREF colour = key.colour & 0x00FFFFFF;
    SetTextColor(dc, colour);
    const std::wstring text = win32::Utf16ToWide(key.text);
    // Passed to the engine as the margins it fills; the GDI path sets its own in RenderWithGdi.
    margins_ = RECT{20, 20, 20, 20};
    if (IsFreeTypeTextEnabled()) {
        bitmap_ = FTEngine_GetTextRender(dc, text.c_str(), static_cast<int>(text.size()), &margins_);
        byFreeType_ = bitmap_ != nullptr;
    }
    // GDI is the fallback when FreeType is off or gave no bitmap; if both fail, bitmap_ stays null
    // and textSize_ is never set.
    if (!bitmap_ && !RenderWithGdi(dc, text, colour)) return;
    BITMAP info;
    GetObjectW(bitmap_, sizeof(info), &info);
    // The text size is the bitmap less its margins: a 140×60 bitmap with 20 on every side gives
    // 100×20.
    textSize_ =
        SIZE{info.bmWidth - margins_.left - margins_.right, info.bmHeight - margins_.top - margins_.bottom};
}

bool CStringRender::RenderWithGdi(HDC dc, const std::wstring& text, COLORREF colour) {
    TEXTMETRICW tm;
    SIZE extent;
    if (!GetTextMetricsW(dc, &tm) ||
        !GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent))
        return false;
    // Left and right margins come from tmHeight / 8, top and bottom from tmMaxCharWidth / 8:
    // height 16 and maximum width 24 give 2 and 3.
    margins_ = RECT{tm.tmHeight / 8, tm.tmMaxCharWidth / 8, tm.tmHeight / 8, tm.tmMaxCharWidth / 8};
    const LONG width = extent.cx + margins_.left + margins_.right;
    const LONG height = extent.cy + margins_.top + margins_.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height makes a bottom-up DIB; CompositeRender flips rows on that basis.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        Log(LOG_LEVEL_ERROR, L"GetOutLineInteral-CreateDIBSection faild %08X, size=%d-%d", GetLastError(),
            width, height);
        return false;
    }
    HGDIOBJ previous = SelectObject(dc, bitmap);
    // White text on a transparent background, so only glyph pixels change and their brightness
    // measures coverage.
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, margins_.left, margins_.top, text.c_str(), static_cast<int>(text.size()));
    SelectObject(dc, previous);
    // The white drawing's luminance becomes the opacity of the colour.
    const uint32_t cr = GetRValue(colour), cg = GetGValue(colour), cb = GetBValue(colour);
    auto* p = static_cast<uint8_t*>(bits);
    for (LONG i = 0; i < width * height; ++i, p += 4) {
        // BT.601 luminance of BGRA bytes: p[0] is blue, p[1] green, p[2] red.
        const uint32_t l = static_cast<uint32_t>(std::lround(0.114 * p[0] + 0.299 * p[2] + 0.587 * p[1]));
        if (l == 0) {
            std::memset(p, 0, 4);
            continue;
        }
        // Premultiplied output: a fully covered pixel (l = 255) with red 200 gets red 255 × 200 /
        // 256 = 199 and alpha 255 × 255 / 256 = 254.
        p[0] = static_cast<uint8_t>(std::min<uint32_t>(255, l * cb / 256));
        p[1] = static_cast<uint8_t>(std::min<uint32_t>(255, l * cg / 256));
        p[2] = static_cast<uint8_t>(std::min<uint32_t>(255, l * cr / 256));
        p[3] = static_cast<uint8_t>(std::min<uint32_t>(255, l * 255 / 256));
    }
    bitmap_ = bitmap;
    return true;
}

CStringRender::~CStringRender() {
    if (bitmap_) DeleteObject(bitmap_);
}

// Measures through a fresh memory context holding a copy of hdc's font rather than hdc itself.
// Null arguments or no selected font give E_INVALIDARG.
HRESULT InternalGetStrRect(LPCWSTR text, HDC hdc, int length, SIZE* size) {
    if (!hdc || !text || !size) return E_INVALIDARG;
    if (length < 0) length = static_cast<int>(std::wcslen(text));
    if (length == 0 || (length & kNoTextFlag)) {
        *size = SIZE{};
        return S_OK;
    }
    LOGFONTW log;
    if (!CurrentFont(hdc, &log)) return E_INVALIDARG;
    FontContext context(log);
    // A FALSE from the engine falls through to GDI; only a GDI failure is logged and returns
    // E_FAIL.
    if (IsFreeTypeTextEnabled() && FTEngine_GetTextExtentPoint32(context.dc(), text, length, size))
        return S_OK;
    if (GetTextExtentPoint32W(context.dc(), text, length, size)) return S_OK;
    const DWORD error = GetLastError();
    Log(LOG_LEVEL_ERROR, L"[InternalGetStrRect] GetTextExtentPoint32(%08X,%s,%d)=FALSE %08X",
        static_cast<unsigned>(reinterpret_cast<uintptr_t>(hdc)), Slice(text, length).c_str(), length, error);
    return E_FAIL;
}

// A render cached for the same font record and text with colour 0 supplies the size without
// measuring; renders of any other colour are never found here, since colour is part of the key.
// The cache lock stays held through the uncached measurement.
HRESULT MeasureString(LPCWSTR text, HDC hdc, SIZE* size, int length) {
    if (!size || !text) return E_INVALIDARG;
    RenderCache& cache = Cache();
    CCritSecLock lock(cache.lock);
    if (length < 0) length = static_cast<int>(std::wcslen(text));
    if (length == 0 || (length & kNoTextFlag)) {
        *size = SIZE{};
        return S_OK;
    }
    LOGFONTW log;
    if (CurrentFont(hdc, &log)) {
        const StringRenderKey key(LogFontToBytes(log), win32::WideToUtf16(Slice(text, length)), 0);
        if (auto it = cache.entries.find(key); it != cache.entries.end()) {
            *size = it->second.first->TextSize();
            return S_OK;
        }
    }
    return SUCCEEDED(InternalGetStrRect(text, hdc, length, size)) ? S_OK : E_FAIL;
}

namespace {

#if defined(__SSE2__)
// floor(x / 255) for the products of two bytes, as the bitmap blend routine computes it.
inline __m128i Div255(__m128i x) {
    // Computes (x + 1 + (x >> 8)) >> 8 per 16-bit lane: x = 255 × 255 = 65025 gives (65026 + 254)
    // >> 8 = 255, and x = 254 gives 0.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}
#endif

// Source-over of the render at its natural size onto a 32-bit target: the arithmetic of Bmp32_StretchBlend at
// scale 1 (integer division by 255, sums limited to 255) without its resampling set-up, skipping the
// transparent pixels that make up most of a text bitmap. `to` is in picture coordinates of the target.
void CompositeRow(const uint8_t* src, uint8_t* dst, LONG count, uint32_t c) {
    // Blends count premultiplied BGRA pixels: every source byte, alpha included, is first scaled
    // by c / 255, then dst = dst × (255 − alpha) / 255 + src.
    LONG x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i all = _mm_set1_epi16(255);
    const __m128i constant = _mm_set1_epi16(static_cast<short>(c));
    // Two pixels per step, widened to 16-bit lanes; a pair of all-zero pixels is skipped, leaving
    // dst as the blend would.
    for (; x + 2 <= count; x += 2, src += 8, dst += 8) {
        uint64_t two;
        std::memcpy(&two, src, 8);
        if (two == 0) continue;  // adds nothing and keeps everything
        __m128i s = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src)), zero);
        if (c != 255) s = Div255(_mm_mullo_epi16(s, constant));
        // Copies each pixel's alpha word (lanes 3 and 7) into all four of its lanes.
        const __m128i alpha =
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero);
        // Every product fits 16 unsigned bits (at most 65025), and the pack saturates each sum to
        // 255.
        const __m128i result = _mm_add_epi16(Div255(_mm_mullo_epi16(d, _mm_sub_epi16(all, alpha))), s);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(result, zero));
    }
#endif
    // Scalar tail for an odd last pixel, or the whole row without SSE2; the min matches the
    // saturating pack.
    for (; x < count; ++x, src += 4, dst += 4) {
        uint32_t pixel;
        std::memcpy(&pixel, src, 4);
        if (pixel == 0) continue;
        uint32_t v[4] = {src[0], src[1], src[2], src[3]};
        if (c != 255) {
            for (uint32_t& b : v) b = b * c / 255;
        }
        const uint32_t keep = 255 - v[3];
        for (int b = 0; b < 4; ++b)
            dst[b] = static_cast<uint8_t>(std::min<uint32_t>(255, dst[b] * keep / 255 + v[b]));
    }
}

// Rows run top-down in picture coordinates while both bitmaps are bottom-up, so picture row r sits
// at bmHeight − 1 − r. The width and height come from `to`; `from` gives only the start.
void CompositeRender(const BITMAP& target, const BITMAP& source, const RECT& to, const RECT& from,
                     BYTE opacity) {
    for (LONG row = 0; row < to.bottom - to.top; ++row) {
        const auto* src =
            static_cast<const uint8_t*>(source.bmBits) +
            static_cast<ptrdiff_t>(source.bmHeight - 1 - (from.top + row)) * source.bmWidthBytes +
            static_cast<ptrdiff_t>(from.left) * 4;
        auto* dst = static_cast<uint8_t*>(target.bmBits) +
                    static_cast<ptrdiff_t>(target.bmHeight - 1 - (to.top + row)) * target.bmWidthBytes +
                    static_cast<ptrdiff_t>(to.left) * 4;
        CompositeRow(src, dst, to.right - to.left, opacity);
    }
}

// On a miss the render is built while the cache lock is held and cached only if valid. Null when
// hdc has no font or the render fails.
zuno::RefPtr<CStringRender> GetRender(HDC hdc, const std::wstring& text, uint32_t colour) {
    LOGFONTW log;
    if (!CurrentFont(hdc, &log)) return nullptr;
    RenderCache& cache = Cache();
    CCritSecLock lock(cache.lock);
    StringRenderKey key(LogFontToBytes(log), win32::WideToUtf16(text), colour);
    if (auto it = cache.entries.find(key); it != cache.entries.end()) {
        // Moves the hit to the newest end without touching other nodes.
        cache.order.splice(cache.order.end(), cache.order, it->second.second);
        return it->second.first;
    }
    zuno::RefPtr<CStringRender> render = zuno::MakeRef<CStringRender>(key, log);
    // A failed render is not cached, so the next call with the same key tries again.
    if (!render->IsValid()) return nullptr;
    cache.order.push_back(key);
    cache.entries.emplace(std::move(key), std::make_pair(render, std::prev(cache.order.end())));
    // The caller's RefPtr keeps a render alive even when it is evicted right here.
    while (cache.entries.size() > kCacheLimit) {
        cache.entries.erase(cache.order.front());
        cache.order.pop_front();
    }
    return render;
}

}  // namespace

// (x, y) is the top-left of the text box and the bitmap starts its margins earlier. S_OK is
// returned also when nothing is drawn, as with an empty clip or no DIB selected.
HRESULT DrawString(HDC hdc, int x, int y, LPCWSTR text, int length, uint32_t colour, BYTE opacity) {
    if (!text) return E_INVALIDARG;
    const std::wstring s = Slice(text, length);
    if (s.empty()) return E_INVALIDARG;
    const zuno::RefPtr<CStringRender> render = GetRender(hdc, s, colour);
    if (!render) return E_FAIL;
    const RECT& m = render->Margins();
    const SIZE t = render->TextSize();
    // With x = 10, margins of 20 and text 100 wide, the bitmap spans −10 to 130.
    const RECT destination{x - m.left, y - m.top, x + t.cx + m.right, y + t.cy + m.bottom};
    // Only the part inside the clip box is composited: a clipped draw (the candidate window cutting text at
    // its edge) must not paint outside it.
    RECT clip;
    RECT part{};
    // For an empty clip region, part stays empty and the draw below is skipped.
    if (GetClipBox(hdc, &clip) != NULLREGION) {
        part = RECT{std::max(destination.left, clip.left), std::max(destination.top, clip.top),
                    std::min(destination.right, clip.right), std::min(destination.bottom, clip.bottom)};
    }
    HGDIOBJ selected = GetCurrentObject(hdc, OBJ_BITMAP);
    BITMAP target, source;
    // Direct compositing needs the selected bitmap to be a DIB, which bmBits being non-null shows.
    if (part.left < part.right && part.top < part.bottom && selected &&
        GetObjectW(selected, sizeof(target), &target) == sizeof(target) && target.bmBits &&
        GetObjectW(render->Bitmap(), sizeof(source), &source) == sizeof(source)) {
        const int saved = SaveDC(hdc);
        POINT origin;
        // part is in logical coordinates; adding the viewport origin gives pixel positions in the
        // target bitmap.
        GetViewportOrgEx(hdc, &origin);
        const RECT device{part.left + origin.x, part.top + origin.y, part.right + origin.x,
                          part.bottom + origin.y};
        // The same rectangle measured from the render bitmap's top-left corner.
        const RECT from{part.left - destination.left, part.top - destination.top,
                        part.right - destination.left, part.bottom - destination.top};
        // Clamps to the target bitmap, since the clip box alone does not keep device inside it.
        const RECT inside{std::max<LONG>(device.left, 0), std::max<LONG>(device.top, 0),
                          std::min<LONG>(device.right, target.bmWidth),
                          std::min<LONG>(device.bottom, target.bmHeight)};
        if (target.bmBitsPixel == 32 && source.bmBitsPixel == 32) {
            if (inside.left < inside.right && inside.top < inside.bottom) {
                // The source start shifts by whatever was clamped: device.left = −5 gives
                // inside.left = 0 and cut.left = from.left + 5.
                const RECT cut{from.left + inside.left - device.left, from.top + inside.top - device.top, 0,
                               0};
                CompositeRender(target, source, inside, cut, opacity);
            }
        } else {
            // Any other depth goes through the general routine with constant opacity and per-pixel
            // alpha.
            const BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
            Bmp32_StretchBlend(&target, &device, &source, blend, &device, &from);
        }
        RestoreDC(hdc, saved);
    }
    return S_OK;
}

// Looks up without creating a render or changing eviction order; text is read up to its
// terminator.
zuno::RefPtr<CStringRender> PeekStringRender(HDC hdc, LPCWSTR text, uint32_t colour) {
    LOGFONTW log;
    if (!text || !CurrentFont(hdc, &log)) return nullptr;
    RenderCache& cache = Cache();
    CCritSecLock lock(cache.lock);
    const StringRenderKey key(LogFontToBytes(log), win32::WideToUtf16(text), colour);
    auto it = cache.entries.find(key);
    if (it == cache.entries.end()) return nullptr;
    return it->second.first;
}

size_t StringRenderCacheSize() {
    RenderCache& cache = Cache();
    CCritSecLock lock(cache.lock);
    return cache.entries.size();
}

// Renders still held by callers live on after the cache drops them.
void ClearStringRenderCache() {
    RenderCache& cache = Cache();
    CCritSecLock lock(cache.lock);
    cache.entries.clear();
    cache.order.clear();
}
