// Still pictures from bytes, files and program resources: PNG through libpng, other formats (JPEG, BMP,
// GIF's first frame, TGA) through the platform decoder. The result is a 32-bit premultiplied bottom-up
// section owned by the caller, or null.
#pragma once

#include <string_view>

#include "platform/win32/gdi.h"

HBITMAP LoadPictureFromMemory(DWORD size, const BYTE* bytes);
// Reads the whole file and decodes it as LoadPictureFromMemory does; null when it cannot be read.
HBITMAP LoadPictureFromFile(std::wstring_view path);
