// The one shared setting the text drawing reads.
#include "text/freetype_switch.h"

#include "platform/imeshare/ime_share_memory.h"

bool IsFreeTypeTextEnabled() { return ReadFreeTypeEnable(); }
