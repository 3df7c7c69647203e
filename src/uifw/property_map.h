// The attributes of one element as they travel between XML and elements: an ordered map from attribute
// name (compared bytewise) to wide text and an optional nested element, plus the value encodings.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/win32/types.h"

namespace uifw {

class CKXElement;

struct PropertyValue {
    std::wstring text;
    // A nested element (pictures); the map does not own it.
    CKXElement* element = nullptr;
};

// std::string compares bytewise, so iteration order is ascending byte order of the names.
using PropertyMap = std::map<std::string, PropertyValue>;

// The text of `name`, or null when the map has no such attribute.
const std::wstring* FindPropertyText(const PropertyMap& map, const char* name);

// Value encodings. Readers take the attribute text; writers produce the text written back.
bool ParseBool(std::wstring_view text);    // exactly "true"
int32_t ParseInt(std::wstring_view text);  // like wtol: saturates at the int32 limits
// Reads up to `count` comma-separated integers the way "%d,%d,..." scans them; returns how many were
// read. Fields that are not read keep what `out` held.
int ScanInts(std::wstring_view text, int32_t* out, int count);
RECT ParseRect(std::wstring_view text, const RECT& fallback);
POINT ParsePoint(std::wstring_view text, const POINT& fallback);
SIZE ParseSize(std::wstring_view text, const SIZE& fallback);
// "r,g,b,a", each modulo 256, missing fields 0; packed r | g<<8 | b<<16 | a<<24.
uint32_t ParseColor(std::wstring_view text);

std::wstring FormatBool(bool v);
std::wstring FormatInt(int32_t v);
std::wstring FormatUInt(uint32_t v);
std::wstring FormatRect(const RECT& r);
std::wstring FormatPoint(const POINT& p);
std::wstring FormatSize(const SIZE& s);
std::wstring FormatColor(uint32_t c);

}  // namespace uifw
