// libpng set-up shared by the PNG readers and the writer.
#include "imaging/png_support.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "platform/log/log.h"
#include "platform/win32/format.h"

namespace {

// Runs for every libpng error: the error pointer is the session's PngErrorState, so the message is
// stored there as "Png Err:<message>", `raised` is set, and control long-jumps back to the
// caller's setjmp and never returns here.
void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    {
        // The formatted text must be gone before the long jump skips this frame.
        const std::wstring text = win32::FormatWide(L"Png Err:%S", message ? message : "");
        state->error = PNGError(text.c_str());
    }
    state->raised = true;
    png_longjmp(png, 1);
}

// Warnings only go to the debug log, and libpng carries on.
void OnWarning(png_structp, png_const_charp message) {
    DebugLog(2, L"libpng warning: %S", message ? message : "");
}

void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<PngMemorySource*>(png_get_io_ptr(png));
    // A read past the end raises "io error" through OnError, so a truncated stream ends in the
    // long jump and nothing partial is copied.
    if (!source || count > source->remaining) {
        png_error(png, "io error");
    }
    std::memcpy(out, source->cursor, count);
    source->cursor += count;
    source->remaining -= count;
}

}  // namespace

// wcsncpy copies at most 128 characters and adds no terminator when the text is that long or
// longer, so the last slot is set by hand; a null text gives an empty message.
PNGError::PNGError(const wchar_t* text) {
    std::wcsncpy(text_, text ? text : L"", 128);
    text_[128] = 0;
}

PngReadSession::PngReadSession(PngMemorySource* source) {
    // On a failed step the constructor stops early and ok() reports it; the destructor frees
    // whatever was made.
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (!png) return;
    info = png_create_info_struct(png);
    if (!info) return;
    png_set_read_fn(png, source, ReadFromMemory);
    // libpng then rejects a header whose width or height exceeds kMaxPictureSide.
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    // Ancillary chunks (text, profiles) never need more than this.
    png_set_chunk_malloc_max(png, 8u << 20);
}

PngReadSession::~PngReadSession() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
}

PngWriteSession::PngWriteSession() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (!png) return;
    info = png_create_info_struct(png);
}

PngWriteSession::~PngWriteSession() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
}

bool HasPngSignature(const uint8_t* bytes, size_t size) {
    // A null pointer or fewer than 8 bytes gives false before png_sig_cmp reads anything.
    return bytes && size >= 8 && png_sig_cmp(const_cast<png_bytep>(bytes), 0, 8) == 0;
}
