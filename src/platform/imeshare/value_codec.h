// How the settings block stores each kind of value as text, and how the text is read back.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/types.h"

namespace imeshare {

std::string EncodeBool(bool value);              // "true" / "false"
std::string EncodeInt(int value);                // "%d"
std::string EncodeUInt32(DWORD value);           // "%08X"
std::string EncodeUInt64(ULONGLONG value);       // "%016llX"
std::string EncodeByte(BYTE value);              // "%02X"
std::string EncodePointHex(const POINT& value);  // "%08X" of y * 65536 + (x & 0xFFFF)
std::string EncodePoint(const POINT& value);     // "%d" of the same packed value

// Exactly "true" or "false"; any other text fails.
bool DecodeBool(std::string_view text, bool* value);
// Decimal as atoi reads it: leading blanks and a sign, digits up to the first other character, 0 when
// there are none; out-of-range values stop at the int limits. Never fails.
bool DecodeInt(std::string_view text, int* value);
// Hexadecimal (leading blanks and "0x" allowed); fails without at least one hex digit. Longer numbers
// keep their low bits.
bool DecodeUInt32(std::string_view text, DWORD* value);
bool DecodeUInt64(std::string_view text, ULONGLONG* value);
bool DecodeByte(std::string_view text, BYTE* value);
// The packed point: x is the low 16 bits, y the high 16 bits, both sign-extended.
bool DecodePointHex(std::string_view text, POINT* value);
bool DecodePoint(std::string_view text, POINT* value);

}  // namespace imeshare
