// Writes a 32-bit premultiplied bitmap as a PNG file: 8-bit RGBA, not interlaced, colours divided back
// by their opacity.
#pragma once

#include <string_view>

#include "platform/win32/gdi.h"

// 1 on success, 0 on failure. The file is written to a temporary file beside the target and renamed
// over it, so a failure leaves an existing file as it was.
int SavePng(std::wstring_view path, HBITMAP bitmap);

// Writes the PNG into the open file `descriptor` (which stays open): 0, or an errno value on failure (EIO
// when the encoder failed without one).
int WritePng(int descriptor, HBITMAP bitmap);
