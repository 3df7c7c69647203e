#include "imaging/stb_decode.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "imaging/bitmap32.h"
#include "imaging/picture_limits.h"
#include "platform/log/log.h"

// The implementation is compiled here, private to this file, so that sanitizer and fuzzer builds instrument
// it like the program's own code (the system's libstb is built without them).
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 16384
#include <stb_image.h>

static_assert(static_cast<uint32_t>(STBI_MAX_DIMENSIONS) == kMaxPictureSide);

namespace {

uint32_t Le16(const BYTE* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const BYTE* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool IsBmp(const BYTE* bytes, DWORD size) { return size >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }
bool IsGif(const BYTE* bytes, DWORD size) { return size >= 4 && std::memcmp(bytes, "GIF8", 4) == 0; }

// BMP and TGA pixels are stored plainly or (TGA) in runs of at most 128: the file must hold at least the
// bytes the header's size asks for. A header of a few bytes declaring millions of pixels is refused here,
// before the decoder allocates the picture and fills it from nothing. True when the header is short or
// unknown: the decoder refuses those itself.
bool HoldsDeclaredPixels(const BYTE* bytes, DWORD size, const char** why) {
    if (IsBmp(bytes, size)) {
        if (size < 30) return true;
        uint64_t width = 0, height = 0, bits = 0;
        if (Le32(bytes + 14) == 12) {
            width = Le16(bytes + 18);
            height = Le16(bytes + 20);
            bits = Le16(bytes + 24);
        } else {
            const auto w = static_cast<int32_t>(Le32(bytes + 18));
            const auto h = static_cast<int32_t>(Le32(bytes + 22));
            // A height of INT_MIN has no positive value (the decoder would take its absolute value).
            if (w <= 0 || h == INT32_MIN || h == 0) {
                *why = "bad BMP size";
                return false;
            }
            width = static_cast<uint64_t>(w);
            height = static_cast<uint64_t>(h < 0 ? -static_cast<int64_t>(h) : h);
            bits = Le16(bytes + 28);
        }
        if (!PictureSizeAllowed(width, height)) {
            *why = "picture too large";
            return false;
        }
        const uint64_t rowBytes = (width * bits + 31) / 32 * 4;
        if (rowBytes * height > size) {
            *why = "BMP shorter than its pixels";
            return false;
        }
        return true;
    }
    if (IsGif(bytes, size) || size < 18) return true;
    const unsigned type = bytes[2];
    const uint64_t width = Le16(bytes + 12), height = Le16(bytes + 14);
    const uint64_t pixelBytes = (bytes[16] + 7u) / 8u;
    const uint64_t pixels = width * height;
    uint64_t least = 0;
    if (type == 1 || type == 2 || type == 3) {
        least = pixels * pixelBytes;
    } else if (type == 9 || type == 10 || type == 11) {
        least = (pixels + 127) / 128 * (1 + pixelBytes);  // one run header and one value per 128 pixels
    } else {
        return true;
    }
    if (!PictureSizeAllowed(width, height)) {
        *why = "picture too large";
        return false;
    }
    if (least > size) {
        *why = "TGA shorter than its pixels";
        return false;
    }
    return true;
}

}  // namespace

HBITMAP DecodeStbPicture(const BYTE* bytes, DWORD size) {
    if (bytes == nullptr || size == 0 || size > static_cast<DWORD>(INT_MAX)) return nullptr;
    const char* why = nullptr;
    if (!HoldsDeclaredPixels(bytes, size, &why)) {
        DebugLog(LOG_LEVEL_SYSTEM_ERROR, L"Picture Err:%S", why);
        return nullptr;
    }
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels)) {
        DebugLog(LOG_LEVEL_SYSTEM_ERROR, L"Picture Err:%S", stbi_failure_reason());
        return nullptr;
    }
    if (!PictureSizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height))) {
        DebugLog(LOG_LEVEL_SYSTEM_ERROR, L"Picture Err:picture of %d x %d pixels is too large", width,
                 height);
        return nullptr;
    }
    // GIF pictures are palette pictures to the platform decoder, so they come out opaque; the other
    // formats keep an alpha channel they have.
    const bool hasAlpha = (channels == 4 || channels == 2) && !IsGif(bytes, size);
    // For a GIF this is its first frame.
    stbi_uc* rgba = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
    if (!rgba) {
        DebugLog(LOG_LEVEL_SYSTEM_ERROR, L"Picture Err:%S", stbi_failure_reason());
        return nullptr;
    }
    void* pixels = nullptr;
    HBITMAP bitmap = PictureSizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height))
                         ? Bmp32_Create(nullptr, width, height, &pixels)
                         : nullptr;
    if (bitmap) {
        auto* out = static_cast<uint8_t*>(pixels);
        for (int y = 0; y < height; ++y) {
            const stbi_uc* in = rgba + static_cast<size_t>(y) * width * 4;
            uint8_t* row = out + static_cast<size_t>(height - 1 - y) * width * 4;
            for (int x = 0; x < width; ++x, in += 4, row += 4) {
                const unsigned a = hasAlpha ? in[3] : 255;
                row[0] = static_cast<uint8_t>(in[2] * a / 255);
                row[1] = static_cast<uint8_t>(in[1] * a / 255);
                row[2] = static_cast<uint8_t>(in[0] * a / 255);
                row[3] = static_cast<uint8_t>(a);
            }
        }
    }
    stbi_image_free(rgba);
    return bitmap;
}
