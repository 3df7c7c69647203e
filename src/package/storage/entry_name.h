// Entry names as the containers see them: trimming of the names callers pass, the safe relative path of an
// archive entry, and the decoding of entry names that Chinese Windows archivers store in GBK.
#pragma once

#include <string>
#include <string_view>

namespace zuno {

// Removes leading and trailing blanks, tabs and backslashes ("\skin.xml " -> "skin.xml").
std::wstring TrimEntryName(std::wstring_view name);

// The relative path under which an archive entry may be written: "/" and "\" both separate folders, a
// drive prefix, empty, "." and ".." segments are dropped, and the parts are joined with single backslashes.
// The result never leaves the folder it is joined to; it is empty when nothing is left.
std::wstring SafeRelativePath(std::wstring_view name);

// True when a name a skin gives for an entry stays inside its package whatever container holds it: after
// TrimEntryName it is not empty, does not start at the root ("/"), names no drive ("C:"), holds no NUL, and
// no component (split at "/" and "\\") is ".." or a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with
// or without an extension). A folder package reads only names for which this holds.
bool IsSafeEntryName(std::wstring_view name);

// True when the bytes are valid UTF-8.
bool IsValidUtf8(std::string_view bytes);

// An archive entry name as UTF-8: unchanged when it already is valid UTF-8, else decoded from GBK (CP936);
// bytes that are neither become U+FFFD.
std::string DecodeArchiveName(std::string_view raw);

// True for names the archive keeps stored rather than deflated (already-compressed formats).
bool IsStoredExtension(std::string_view name);

}  // namespace zuno
