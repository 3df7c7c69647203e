// What every PNG reader and the writer share: libpng structures set up with the program's error and
// warning handlers, the memory reader, and the size limits that keep a hostile header from asking for
// gigabytes.
//
// libpng is a C library: no C++ exception may cross it. Its error handler therefore records the error
// as a PNGError and leaves through libpng's long jump; the code that set the jump point picks the
// PNGError up. Functions holding such a jump point keep no objects with destructors of their own.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>

#include "imaging/picture_limits.h"

// The error a libpng failure raises: "Png Err:<libpng's message>", at most 128 characters.
class PNGError {
public:
    PNGError() { text_[0] = 0; }
    explicit PNGError(const wchar_t* text);
    const wchar_t* Text() const { return text_; }

private:
    wchar_t text_[129];
};

// The bytes the memory reader hands out: {start, cursor, remaining}.
struct PngMemorySource {
    const uint8_t* start = nullptr;
    const uint8_t* cursor = nullptr;
    size_t remaining = 0;
};

// The state the handlers write to; `raised` tells that `error` holds the PNGError of a long jump.
struct PngErrorState {
    PNGError error;
    bool raised = false;
};

// A libpng read (or write) structure with its info structure, destroyed with the object.
class PngReadSession {
public:
    // Sets up reading from `source` with the handlers and limits; ok() is false when libpng could
    // not make its structures.
    explicit PngReadSession(PngMemorySource* source);
    ~PngReadSession();
    PngReadSession(const PngReadSession&) = delete;
    PngReadSession& operator=(const PngReadSession&) = delete;
    bool ok() const { return png != nullptr && info != nullptr; }

    png_structp png = nullptr;
    png_infop info = nullptr;
    PngErrorState state;
};

class PngWriteSession {
public:
    PngWriteSession();
    ~PngWriteSession();
    PngWriteSession(const PngWriteSession&) = delete;
    PngWriteSession& operator=(const PngWriteSession&) = delete;
    bool ok() const { return png != nullptr && info != nullptr; }

    png_structp png = nullptr;
    png_infop info = nullptr;
    PngErrorState state;
};

// True when the bytes start with the 8-byte PNG signature.
bool HasPngSignature(const uint8_t* bytes, size_t size);
