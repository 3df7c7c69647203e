// Whether stretching a picture's centre band smears it: a band is stretched by repeating its pixels, so a
// gradient or a pattern across the stretched span turns into streaks. A good band holds the same pixel
// along the stretch direction.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/win32/types.h"

namespace skincheck {

// Where a band first changes: the pixel (x, y, from the picture's top-left) that differs from the band's
// first pixel in its row (horizontal stretch) or column (vertical stretch), and by how much (largest
// difference of one channel, premultiplied, 0..255).
struct BandChange {
    int x = 0;
    int y = 0;
    int difference = 0;
};

// `pixels`: 32-bit premultiplied BGRA rows, `stride` bytes apart, the first row in memory being the
// picture's top row when `topDown`, its bottom row otherwise. Looks at columns span.left..span.right - 1
// of every row (horizontal) or rows span.top..span.bottom - 1 of every column (vertical), clipped to the
// picture. None when every pixel stays within `tolerance` of the band's first pixel.
std::optional<BandChange> FindBandChange(const uint8_t* pixels, int width, int height, int stride,
                                         bool topDown, const RECT& span, bool horizontal, int tolerance);

}  // namespace skincheck
