// The system colours the framework asks for (button face and highlight), from a fixed table: the
// classic light theme's values. Colours are 0x00BBGGRR with the top byte 0, as the system returns them.
#pragma once

#include "platform/win32/types.h"

constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNHIGHLIGHT = 20;

// 0 for an index the table does not hold.
DWORD GetSysColor(int index);
