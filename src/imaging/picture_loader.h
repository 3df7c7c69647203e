// Still pictures from bytes, files and program resources: PNG through libpng, JPEG through libjpeg-turbo,
// BMP, GIF (its first frame) and TGA through the program's own build of stb_image; nothing else. Pictures
// larger than picture_limits.h allows are refused from their header. The result is a 32-bit premultiplied
// bottom-up section owned by the caller, or null.
#pragma once

#include <string_view>

#include "platform/win32/gdi.h"
#include "platform/win32/resource.h"

HBITMAP LoadPictureFromMemory(DWORD size, const BYTE* bytes);

// Pictures decoded ahead of need, on another thread while the program starts: PredecodePicture decodes
// a PNG now (nothing is kept when it does not decode) and LoadPictureFromMemory then hands that picture
// out, once, to whoever asks for the very same bytes, instead of decoding them again. Both may run on any
// thread. DropPredecodedPictures frees what was not asked for.
void PredecodePicture(DWORD size, const BYTE* bytes);
void DropPredecodedPictures();
// Reads the whole file and decodes it as LoadPictureFromMemory does; null when it cannot be read.
HBITMAP LoadPictureFromFile(std::wstring_view path);
// Decodes a resource embedded into the program (name and type as FindResourceW takes them) as
// LoadPictureFromMemory does; null, with the last error of the lookup, when there is no such resource.
HBITMAP LoadPictureFromResource(HMODULE module, LPCWSTR name, LPCWSTR type);
