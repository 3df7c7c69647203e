// Whether text goes through the FreeType engine: the input method's shared setting "FT.Enable".
#pragma once

// Read afresh at every call (the input method may change it while the editor runs); true when the
// settings block or the key is absent.
bool IsFreeTypeTextEnabled();
