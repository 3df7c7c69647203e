// Conversions between the program's wide text (wchar_t, UTF-32 on Linux), UTF-8 and UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

// Invalid UTF-8 sequences become U+FFFD; the conversion never fails.
std::wstring Utf8ToWide(std::string_view utf8);
// Characters outside Unicode (or lone surrogates) become U+FFFD.
std::string WideToUtf8(std::wstring_view wide);

// UTF-16 code units, for the places that depend on them (hashes, surrogate pairs).
std::u16string WideToUtf16(std::wstring_view wide);
std::wstring Utf16ToWide(std::u16string_view utf16);

// Lower-cases ASCII letters only, as the Windows look-ups that "ignore the case of ASCII letters" do.
wchar_t AsciiToLower(wchar_t c);
char AsciiToLower(char c);
bool EqualsNoCaseAscii(std::wstring_view a, std::wstring_view b);
bool EqualsNoCaseAscii(std::string_view a, std::string_view b);
std::wstring ToUpperAscii(std::wstring_view s);

}  // namespace win32
