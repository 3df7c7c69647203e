// Still pictures.
#include "imaging/picture_loader.h"

#include <stb_image.h>

#include <cstring>

#include "imaging/bitmap32.h"
#include "imaging/png_decode.h"
#include "package/storage/db_interfaces.h"
#include "package/storage/file_helpers.h"
#include "platform/log/log.h"

namespace {

HBITMAP LoadPng(const BYTE* bytes, DWORD size) {
    HBITMAP bitmap = nullptr;
    PNGError error;
    const HRESULT hr = DecodePngStream(bytes, size, &bitmap, &error);
    if (hr == E_FAIL) DebugLog(2, L"%s", error.Text());
    return SUCCEEDED(hr) ? bitmap : nullptr;
}

// The platform decoder. Formats it delivers with 32 bits per pixel keep their opacity (premultiplied
// here, as every bitmap is); the others come out opaque. GIF pictures are palette pictures to the
// platform decoder, so they come out opaque as well.
HBITMAP LoadOther(const BYTE* bytes, DWORD size) {
    if (size > static_cast<DWORD>(INT32_MAX)) return nullptr;
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels)) return nullptr;
    if (width <= 0 || height <= 0 || static_cast<uint64_t>(width) * height > kMaxPicturePixels)
        return nullptr;
    const bool isGif = size >= 4 && std::memcmp(bytes, "GIF8", 4) == 0;
    const bool hasAlpha = (channels == 4 || channels == 2) && !isGif;
    stbi_uc* rgba = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
    if (!rgba) return nullptr;
    void* pixels = nullptr;
    HBITMAP bitmap = Bmp32_Create(nullptr, width, height, &pixels);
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

}  // namespace

HBITMAP LoadPictureFromMemory(DWORD size, const BYTE* bytes) {
    if (!bytes || size == 0) return nullptr;
    if (size > 8 && HasPngSignature(bytes, size)) return LoadPng(bytes, size);
    return LoadOther(bytes, size);
}

HBITMAP LoadPictureFromFile(std::wstring_view path) {
    BYTE* raw = nullptr;
    DWORD length = 0;
    if (!zuno::LoadFile(path, &raw, &length)) return nullptr;
    const zuno::EntryBuffer bytes(raw);
    return LoadPictureFromMemory(length, bytes.get());
}

HBITMAP LoadPictureFromResource(HMODULE module, LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return nullptr;
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes || size == 0) return nullptr;
    return LoadPictureFromMemory(size, static_cast<const BYTE*>(bytes));
}
