#include "imaging/jpeg_decode.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include "imaging/bitmap32.h"
#include "imaging/picture_limits.h"
#include "platform/log/log.h"

namespace {

// A progressive file decodes every scan before the first row comes out; real encoders write about ten.
// Thousands of tiny scans are a known way to make a small file cost minutes.
constexpr int kMaxScans = 256;
// libjpeg's own working memory (strip buffers, the coefficients of a progressive picture) beyond the
// picture itself: a progressive CMYK picture at the pixel limit needs 64 MB.
constexpr long kMaxLibraryMemory = 160L << 20;

// libjpeg reports fatal errors through error_exit, which must not return: it leaves through the jump
// point of Decode. Decode therefore holds no objects with destructors.
struct ErrorManager {
    jpeg_error_mgr base;  // first, so libjpeg's pointer to it is a pointer to the whole
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct ProgressManager {
    jpeg_progress_mgr base;
    ErrorManager* errors;
};

void OnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void OnMessage(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    DebugLog(LOG_LEVEL_TRACE, L"libjpeg: %S", text);
}

void OnProgress(j_common_ptr info) {
    auto* progress = reinterpret_cast<ProgressManager*>(info->progress);
    const auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
    if (decoder->input_scan_number > kMaxScans) {
        std::snprintf(progress->errors->message, sizeof(progress->errors->message), "more than %d scans",
                      kMaxScans);
        std::longjmp(progress->errors->jump, 1);
    }
}

// Adobe's CMYK pictures store the inks inverted: each channel times black is the colour.
inline uint8_t Ink(unsigned channel, unsigned black) {
    return static_cast<uint8_t>((channel * black + 127) / 255);
}

// Decodes into *bitmap, which the caller deletes when this fails after making it. Returns false with
// errors->message set.
bool Decode(jpeg_decompress_struct* decoder, ErrorManager* errors, ProgressManager* progress,
            const BYTE* bytes, DWORD size, HBITMAP* bitmap) {
    if (setjmp(errors->jump)) return false;
    jpeg_create_decompress(decoder);
    decoder->progress = &progress->base;  // after the create, which clears it
    decoder->mem->max_memory_to_use = kMaxLibraryMemory;
    jpeg_mem_src(decoder, bytes, size);
    jpeg_read_header(decoder, TRUE);
    if (!PictureSizeAllowed(decoder->image_width, decoder->image_height)) {
        std::snprintf(errors->message, sizeof(errors->message), "picture of %u x %u pixels is too large",
                      decoder->image_width, decoder->image_height);
        return false;
    }
    const bool cmyk = decoder->jpeg_color_space == JCS_CMYK || decoder->jpeg_color_space == JCS_YCCK;
    decoder->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(decoder);
    const int width = static_cast<int>(decoder->output_width);
    const int height = static_cast<int>(decoder->output_height);
    void* pixels = nullptr;
    *bitmap = Bmp32_Create(nullptr, width, height, &pixels);
    if (!*bitmap) {
        std::snprintf(errors->message, sizeof(errors->message), "out of memory");
        return false;
    }
    // CMYK rows come out four bytes a pixel, like the bitmap's, but need converting: they go through a row
    // of libjpeg's own memory, freed with the decoder.
    JSAMPLE* cmykRow =
        cmyk ? static_cast<JSAMPLE*>((*decoder->mem->alloc_small)(
                   reinterpret_cast<j_common_ptr>(decoder), JPOOL_IMAGE, static_cast<size_t>(width) * 4))
             : nullptr;
    auto* out = static_cast<uint8_t*>(pixels);
    while (decoder->output_scanline < decoder->output_height) {
        const int y = static_cast<int>(decoder->output_scanline);
        uint8_t* row = out + static_cast<size_t>(height - 1 - y) * width * 4;
        JSAMPROW target = cmyk ? cmykRow : row;
        if (jpeg_read_scanlines(decoder, &target, 1) != 1) break;
        if (cmyk) {
            const JSAMPLE* in = cmykRow;
            for (int x = 0; x < width; ++x, in += 4, row += 4) {
                row[0] = Ink(in[2], in[3]);
                row[1] = Ink(in[1], in[3]);
                row[2] = Ink(in[0], in[3]);
                row[3] = 255;
            }
        }
    }
    jpeg_finish_decompress(decoder);
    return true;
}

}  // namespace

bool HasJpegSignature(const BYTE* bytes, DWORD size) {
    return bytes != nullptr && size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

HBITMAP DecodeJpegPicture(const BYTE* bytes, DWORD size) {
    if (bytes == nullptr || size == 0) return nullptr;
    jpeg_decompress_struct decoder{};
    ErrorManager errors{};
    decoder.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.output_message = OnMessage;
    ProgressManager progress{};
    progress.base.progress_monitor = OnProgress;
    progress.errors = &errors;
    HBITMAP bitmap = nullptr;
    const bool ok = Decode(&decoder, &errors, &progress, bytes, size, &bitmap);
    jpeg_destroy_decompress(&decoder);
    if (!ok) {
        if (bitmap) DeleteObject(bitmap);
        DebugLog(LOG_LEVEL_SYSTEM_ERROR, L"Jpeg Err:%S", errors.message);
        return nullptr;
    }
    return bitmap;
}
