// One PNG stream to one bitmap.
#include "imaging/png_decode.h"

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/bitmap32.h"
#include "imaging/row_conversion.h"

namespace {

// What the decoding keeps across libpng's long jump: everything with a destructor lives here, outside
// the function that holds the jump point.
struct StillDecode {
    HBITMAP bitmap = nullptr;
    std::unique_ptr<uint8_t[]> rows;
    std::unique_ptr<png_bytep[]> pointers;
};

uint8_t* AllocateOrFail(png_structp png, std::unique_ptr<uint8_t[]>& holder, size_t bytes) {
    holder.reset(new (std::nothrow) uint8_t[bytes]);
    if (!holder) png_error(png, "out of memory");
    return holder.get();
}

bool Run(PngReadSession& s, StillDecode& d) {
    png_structp png = s.png;
    png_infop info = s.info;
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    if (!PictureSizeAllowed(width, height)) png_error(png, "image too large");
    png_set_expand(png);
    png_set_scale_16(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int colourType = png_get_color_type(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    void* pixels = nullptr;
    d.bitmap = Bmp32_Create(nullptr, static_cast<int>(width), static_cast<int>(height), &pixels);
    if (!d.bitmap) png_error(png, "out of memory");
    auto* out = static_cast<uint8_t*>(pixels);
    const size_t outStride = static_cast<size_t>(width) * 4;
    if (passes > 1) {
        // Interlaced pictures need the whole image before any row is final.
        uint8_t* all = AllocateOrFail(png, d.rows, rowBytes * height);
        d.pointers.reset(new (std::nothrow) png_bytep[height]);
        if (!d.pointers) png_error(png, "out of memory");
        for (uint32_t y = 0; y < height; ++y) d.pointers[y] = all + rowBytes * y;
        png_read_image(png, d.pointers.get());
        for (uint32_t y = 0; y < height; ++y) {
            ConvertPngRow(colourType, d.pointers[y], out + (height - 1 - y) * outStride, width);
        }
    } else {
        uint8_t* row = AllocateOrFail(png, d.rows, rowBytes);
        for (uint32_t y = 0; y < height; ++y) {
            png_read_row(png, row, nullptr);
            ConvertPngRow(colourType, row, out + (height - 1 - y) * outStride, width);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

// libpng allocates a chunk's declared length before it reads the chunk; a length beyond the bytes
// there are would take memory for nothing and then fail reading. Such input ends here with the error
// libpng's reader would give.
bool ChunksFit(const uint8_t* bytes, size_t size) {
    size_t pos = 8;
    while (pos < size) {
        if (size - pos < 12) return false;
        const uint32_t length = (uint32_t{bytes[pos]} << 24) | (uint32_t{bytes[pos + 1]} << 16) |
                                (uint32_t{bytes[pos + 2]} << 8) | bytes[pos + 3];
        if (length > size - pos - 12) return false;
        if (std::memcmp(bytes + pos + 4, "IEND", 4) == 0) return true;
        pos += size_t{length} + 12;
    }
    return false;
}

}  // namespace

HRESULT DecodePngStream(const uint8_t* bytes, size_t size, HBITMAP* bitmap, PNGError* error) {
    *bitmap = nullptr;
    if (!ChunksFit(bytes, size)) {
        *error = PNGError(L"Png Err:io error");
        return E_FAIL;
    }
    PngMemorySource source{bytes, bytes, size};
    PngReadSession session(&source);
    if (!session.ok()) return E_OUTOFMEMORY;
    StillDecode decode;
    if (!Run(session, decode)) {
        *error = session.state.raised ? session.state.error : PNGError();
        if (decode.bitmap) DeleteObject(decode.bitmap);
        return E_FAIL;
    }
    *bitmap = decode.bitmap;
    return S_OK;
}
