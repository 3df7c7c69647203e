// Turns decoded PNG rows (8 bits per sample) into the premultiplied blue, green, red, opacity pixels of
// a 32-bit bitmap.
#pragma once

#include <cstdint>

// Converts one row of `width` pixels of the given PNG colour type; returns false (and writes nothing)
// for colour types without a conversion.
bool ConvertPngRow(int colourType, const uint8_t* in, uint8_t* out, uint32_t width);
