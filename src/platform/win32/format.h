// printf-style formatting of wide text with the Windows conventions the program's format strings use:
// in a wide format "%s" takes a wide string and "%S" an 8-bit (UTF-8) string; "%hs" and "%ls" are explicit.
#pragma once

#include <cstdarg>
#include <string>

namespace win32 {

// Formats the whole text; never fails (a null string argument prints "(null)").
std::wstring FormatWideV(const wchar_t* format, va_list args);
std::wstring FormatWide(const wchar_t* format, ...);

}  // namespace win32
