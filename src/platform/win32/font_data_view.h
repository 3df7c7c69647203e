// The bytes GetFontData gives, read in place: font files stay mapped for the life of the process, so a
// reader that keeps the pointer (FreeType reading a face from memory) needs no copy of them.
#pragma once

#include "platform/win32/gdi.h"

// The first byte and the length (in *size) of what GetFontData(dc, table, 0, ...) reads: the whole font
// file for table 0, the whole collection for 'ttcf', otherwise the table. None where GetFontData fails.
// The bytes stay valid and unchanged until the process ends.
const BYTE* GetFontDataView(HDC dc, DWORD table, DWORD* size);
