// The two small readers of raw font tables the text engine uses, on the bytes GetFontData returns: the
// character map (format 4 or 12 subtable) and the English family name. The byte-level parts are exposed
// separately so that they can be checked on arbitrary bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win32/gdi.h"

// Reads bytes of one table at an offset; returns the bytes read (GDI_ERROR or fewer on failure).
using FontTableSource = std::function<DWORD(DWORD offset, void* buffer, DWORD size)>;

// Format (4 or 12) of the subtable the character map uses, or -1; `subtableSize` receives its size and the
// subtable is copied when `buffer` holds at least that many bytes.
int ReadCharacterMap(HDC hdc, void* buffer, DWORD bufferSize, DWORD* subtableSize);
int ReadCharacterMapFrom(const FontTableSource& cmap, void* buffer, DWORD bufferSize, DWORD* subtableSize);

// The glyph of a code point in a subtable ReadCharacterMap copied, 0 when absent or unreadable.
uint32_t LookupCharacterMap(int format, const uint8_t* subtable, size_t size, uint32_t code);

// The family name of the selected font in English, or an empty string.
std::wstring ReadEnglishFamilyName(HDC hdc);
std::wstring ParseEnglishFamilyName(const uint8_t* nameTable, size_t size);
