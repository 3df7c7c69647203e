// PNG rows to premultiplied 32-bit pixels.
#include "imaging/row_conversion.h"

#include <png.h>

// Input samples must already be 8 bits. Opacity premultiplies each colour with truncation: red 200
// at opacity 128 becomes 200 × 128 / 255 = 100.
bool ConvertPngRow(int colourType, const uint8_t* in, uint8_t* out, uint32_t width) {
    switch (colourType) {
        case PNG_COLOR_TYPE_RGB_ALPHA:
            for (uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
                const unsigned a = in[3];
                out[0] = static_cast<uint8_t>(in[2] * a / 255);
                out[1] = static_cast<uint8_t>(in[1] * a / 255);
                out[2] = static_cast<uint8_t>(in[0] * a / 255);
                out[3] = static_cast<uint8_t>(a);
            }
            return true;
        // Opaque input needs no premultiplication, only the swap from RGB to BGR order.
        case PNG_COLOR_TYPE_RGB:
            for (uint32_t x = 0; x < width; ++x, in += 3, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = 255;
            }
            return true;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            for (uint32_t x = 0; x < width; ++x, in += 2, out += 4) {
                // One grey value, premultiplied once, fills all three colour bytes.
                const uint8_t v = static_cast<uint8_t>(in[0] * unsigned{in[1]} / 255);
                out[0] = out[1] = out[2] = v;
                out[3] = in[1];
            }
            return true;
        case PNG_COLOR_TYPE_GRAY:
            for (uint32_t x = 0; x < width; ++x, ++in, out += 4) {
                out[0] = out[1] = out[2] = in[0];
                out[3] = 255;
            }
            return true;
        default:
            // Any other type, palette included, writes nothing; callers must expand it first.
            return false;
    }
}
