// The FreeType faces of the GDI stand-in, shared with the text engine so that each font file is parsed
// once per process (a CJK collection member takes milliseconds to open).
//
// A shared face has one glyph slot and one active size for all its users. Every use of it (activating a
// size, loading a glyph, making or dropping sizes and references) therefore happens while the lock of
// LockFontFaces is held: the stand-in's font calls take it themselves, and the text engine holds it for
// the whole of each of its calls, so no other thread can come between its size lookup and its glyph load.
// A user activates its own size before each glyph load; the stand-in does so in every font call.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

#include "platform/win32/gdi.h"

namespace win32::gdi {

// The FreeType library every face of the stand-in belongs to, or null when FreeType could not start. It
// lives as long as the process; a user that keeps it takes a reference (FT_Reference_Library).
FT_Library SharedFreeTypeLibrary();

// The lock that guards the stand-in's faces and library. Recursive: font calls of the stand-in can be
// made while it is held.
std::unique_lock<std::recursive_mutex> LockFontFaces();

// The face behind the font selected into `dc` and its face index, opened from the bytes that
// GetFontDataView(dc, 0, ...) shows (the whole font file). Null when the font's face is not installed. The
// face stays open until the process ends; a user that keeps it takes a reference (FT_Reference_Face)
// while holding the lock.
FT_Face SharedFontFace(HDC dc, FT_Long* index);

}  // namespace win32::gdi
