// Still pictures from bytes, files and program resources: PNG through libpng, other formats (JPEG, BMP,
// GIF's first frame, TGA) through the platform decoder. The result is a 32-bit premultiplied bottom-up
// section owned by the caller, or null.
#pragma once

#include <string_view>

#include "platform/win32/gdi.h"
#include "platform/win32/resource.h"

HBITMAP LoadPictureFromMemory(DWORD size, const BYTE* bytes);
// Reads the whole file and decodes it as LoadPictureFromMemory does; null when it cannot be read.
HBITMAP LoadPictureFromFile(std::wstring_view path);
// Decodes a resource embedded into the program (name and type as FindResourceW takes them) as
// LoadPictureFromMemory does; null, with the last error of the lookup, when there is no such resource.
HBITMAP LoadPictureFromResource(HMODULE module, LPCWSTR name, LPCWSTR type);
