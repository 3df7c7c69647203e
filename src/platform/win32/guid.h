// CoCreateGuid: a random version-4 identifier (GUID itself is in types.h).
#pragma once

#include "platform/win32/types.h"

// Fills `guid` with random bits from the operating system (RFC 4122 version 4, variant 1).
// E_INVALIDARG for a null pointer, E_FAIL when no randomness could be had.
HRESULT CoCreateGuid(GUID* guid);
