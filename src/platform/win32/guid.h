// GUIDs: the Windows structure and CoCreateGuid, a random version-4 identifier.
#pragma once

#include "platform/win32/types.h"

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
};

// Fills `guid` with random bits from the operating system (RFC 4122 version 4, variant 1).
// E_INVALIDARG for a null pointer, E_FAIL when no randomness could be had.
HRESULT CoCreateGuid(GUID* guid);
