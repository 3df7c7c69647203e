// Decodes one PNG stream from memory into a 32-bit premultiplied bitmap: libpng with the "expand"
// transform (palettes and low bit depths become 8-bit samples, a transparency chunk an opacity
// channel) and 16-bit samples scaled to 8 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/png_support.h"
#include "platform/win32/gdi.h"

// S_OK and the bitmap, or E_FAIL with `error` holding the PNGError (empty text when libpng jumped
// without one) or E_OUTOFMEMORY when libpng could not set itself up.
HRESULT DecodePngStream(const uint8_t* bytes, size_t size, HBITMAP* bitmap, PNGError* error);
