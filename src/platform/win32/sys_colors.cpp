/*
 * Looks up the two supported system colours; every other index yields 0.
 */
#include "platform/win32/sys_colors.h"

DWORD GetSysColor(int index) {
    switch (index) {
        case COLOR_BTNFACE:
            return 0x00F0F0F0;
        case COLOR_BTNHIGHLIGHT:
            return 0x00FFFFFF;
        default:
            return 0;
    }
}
