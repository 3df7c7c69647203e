// The PNG writer.
#include "imaging/png_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "imaging/png_support.h"
#include "platform/log/log.h"
#include "platform/win32/file.h"
#include "platform/win32/kernel.h"

namespace {

struct Output {
    FILE* file = nullptr;
    bool failed = false;
};

void WriteToFile(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, out->file) != length) {
        out->failed = true;
        png_error(png, "write error");
    }
}

void FlushFile(png_structp png) {
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    std::fflush(out->file);
}

// Everything with a destructor stays outside the function that holds libpng's jump point.
struct Rows {
    std::unique_ptr<uint8_t[]> pixels;  // the bitmap, bottom-up, 32 bits
    std::unique_ptr<uint8_t[]> png;     // the PNG rows, top-down, RGBA
    std::unique_ptr<png_bytep[]> pointers;
};

bool Write(PngWriteSession& s, Output* output, HBITMAP bitmap, int width, int height, Rows& rows) {
    png_structp png = s.png;
    png_infop info = s.info;
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, output, WriteToFile, FlushFile);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // No row filter and zlib's fastest level: over the previews, quality-check scenes and skin-info
    // pictures the program writes, a quarter of the time libpng's default (every filter tried on each row,
    // level 6) takes, for files 3% larger.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);

    const size_t stride = static_cast<size_t>(width) * 4;
    rows.pixels.reset(new (std::nothrow) uint8_t[stride * height]);
    rows.png.reset(new (std::nothrow) uint8_t[stride * height]);
    rows.pointers.reset(new (std::nothrow) png_bytep[height]);
    if (!rows.pixels || !rows.png || !rows.pointers) png_error(png, "out of memory");
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    if (GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(height), rows.pixels.get(), &bi, DIB_RGB_COLORS) !=
        height) {
        png_error(png, "cannot read the bitmap");
    }
    for (int y = 0; y < height; ++y) {
        // The first memory row is the bottom of the picture: the last PNG row.
        const uint8_t* in = rows.pixels.get() + stride * y;
        uint8_t* out = rows.png.get() + stride * (height - 1 - y);
        rows.pointers[height - 1 - y] = out;
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            const unsigned a = in[3];
            if (a == 255) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            } else if (a != 0) {
                // Colour bytes above the opacity are not premultiplied pixels; they are capped.
                out[0] = static_cast<uint8_t>(std::min(255u, in[2] * 255u / a));
                out[1] = static_cast<uint8_t>(std::min(255u, in[1] * 255u / a));
                out[2] = static_cast<uint8_t>(std::min(255u, in[0] * 255u / a));
            } else {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
            out[3] = static_cast<uint8_t>(a);
        }
    }
    png_write_image(png, rows.pointers.get());
    png_write_end(png, info);
    return true;
}

}  // namespace

namespace {

// Writes the PNG into an open stream; whether every byte was handed to it.
bool WriteStream(FILE* file, HBITMAP bitmap, const BITMAP& bm) {
    Output output;
    output.file = file;
    PngWriteSession session;
    Rows rows;
    if (!session.ok()) return false;
    const bool written = Write(session, &output, bitmap, bm.bmWidth, bm.bmHeight, rows);
    if (!written && session.state.raised) DebugLog(2, L"%s", session.state.error.Text());
    return written;
}

}  // namespace

int SavePng(std::wstring_view path, HBITMAP bitmap) {
    BITMAP bm;
    if (path.empty() || !bitmap || GetObjectW(bitmap, sizeof(bm), &bm) == 0) return 0;
    const std::string target = win32::ToNativePath(path);
    std::string temporary;
    const int descriptor = win32::CreateTemporaryBeside(target, &temporary);
    if (descriptor < 0) return 0;
    FILE* file = fdopen(descriptor, "wb");
    if (!file) {
        close(descriptor);
        std::remove(temporary.c_str());
        return 0;
    }
    bool written = WriteStream(file, bitmap, bm);
    written = written && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    written = std::fclose(file) == 0 && written;
    if (written && std::rename(temporary.c_str(), target.c_str()) == 0) return 1;
    std::remove(temporary.c_str());
    return 0;
}

int WritePng(int descriptor, HBITMAP bitmap) {
    BITMAP bm;
    if (descriptor < 0 || !bitmap || GetObjectW(bitmap, sizeof(bm), &bm) == 0) return EINVAL;
    // The stream works on a copy of the descriptor, so closing it leaves the caller's open.
    const int copy = dup(descriptor);
    if (copy < 0) return errno;
    FILE* file = fdopen(copy, "wb");
    if (!file) {
        const int err = errno;
        close(copy);
        return err;
    }
    errno = 0;
    bool written = WriteStream(file, bitmap, bm) && std::fflush(file) == 0;
    int err = written ? 0 : (errno != 0 ? errno : EIO);
    if (std::fclose(file) != 0 && err == 0) err = errno != 0 ? errno : EIO;
    return err;
}
