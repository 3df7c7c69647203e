/*
 * Makes a fresh GUID with CoCreateGuid and formats it as the 8-4-4-4-12 hex text used as a skin's
 * identifier.
 */
#include "package/format/guid_text.h"

#include "platform/win32/format.h"
#include "platform/win32/guid.h"
#include "platform/win32/text.h"

std::wstring CreateGuidString() {
    GUID g;
    if (FAILED(CoCreateGuid(&g))) return {};
    const std::wstring text = win32::FormatWide(L"%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1,
                                                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                                                g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    // Upper-casing here also covers the third group, which the format writes with lower-case
    // digits.
    return win32::ToUpperAscii(text);
}
