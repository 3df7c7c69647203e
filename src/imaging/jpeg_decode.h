// JPEG pictures through libjpeg-turbo: baseline, progressive and arithmetic-coded, grey, YCbCr, RGB, CMYK
// and YCCK. The result is an opaque 32-bit bottom-up section owned by the caller, or null (the reason
// logged) for damaged data and for pictures larger than picture_limits.h allows, which are refused from
// their header before any pixel memory is taken.
#pragma once

#include "platform/win32/gdi.h"

HBITMAP DecodeJpegPicture(const BYTE* bytes, DWORD size);

// True when the bytes start like a JPEG file (the start-of-image marker).
bool HasJpegSignature(const BYTE* bytes, DWORD size);
