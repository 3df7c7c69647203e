// BMP, GIF (the first frame) and TGA pictures through stb_image, which this program compiles in itself for
// these three formats only (no JPEG, PNG, PSD, HDR, PIC or PNM). The result is a 32-bit premultiplied
// bottom-up section owned by the caller, or null (the reason logged). Pictures larger than
// picture_limits.h allows, and BMP and TGA files too short for the pixels their header declares, are
// refused from the header before any pixel memory is taken.
#pragma once

#include "platform/win32/gdi.h"

HBITMAP DecodeStbPicture(const BYTE* bytes, DWORD size);
