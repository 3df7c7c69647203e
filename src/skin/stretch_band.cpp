/*
 * Scans a 32-bit pixel buffer for the first pixel that differs from the start of its stretch band
 * by more than a tolerance. The span is clipped to the picture, and each pixel is compared with
 * the band's first pixel by the largest per-channel difference. Horizontal mode walks every row
 * across the clipped columns; vertical mode compares every row of the span with its top row,
 * across the full width.
 */
#include "skin/stretch_band.h"

#include <algorithm>
#include <cstdlib>

namespace skincheck {

std::optional<BandChange> FindBandChange(const uint8_t* pixels, int width, int height, int stride,
                                         bool topDown, const RECT& span, bool horizontal, int tolerance) {
    if (pixels == nullptr || width <= 0 || height <= 0) return std::nullopt;
    // An empty or inverted span after clipping fails the fewer-than-two check below.
    const int left = std::max<int>(span.left, 0), right = std::min<int>(span.right, width);
    const int top = std::max<int>(span.top, 0), bottom = std::min<int>(span.bottom, height);
    // For bottom-up buffers, y is mapped to memory row height-1-y, so callers always use top-down
    // y.
    auto row = [&](int y) { return pixels + static_cast<ptrdiff_t>(topDown ? y : height - 1 - y) * stride; };
    auto differs = [&](const uint8_t* a, const uint8_t* b) {
        int most = 0;
        // All four bytes are compared, alpha included.
        for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(int{a[c]} - int{b[c]}));
        return most;
    };
    if (horizontal) {
        if (right - left < 2) return std::nullopt;
        // Every row of the picture is scanned, not only span.top..span.bottom.
        for (int y = 0; y < height; ++y) {
            const uint8_t* line = row(y);
            const uint8_t* first = line + left * 4;
            for (int x = left + 1; x < right; ++x) {
                const int d = differs(first, line + x * 4);
                // A difference equal to `tolerance` passes; the first larger one is returned.
                if (d > tolerance) return BandChange{x, y, d};
            }
        }
    } else {
        if (bottom - top < 2) return std::nullopt;
        // Row by row, so memory is read in order; the first change found is the topmost.
        const uint8_t* first = row(top);
        for (int y = top + 1; y < bottom; ++y) {
            const uint8_t* line = row(y);
            for (int x = 0; x < width; ++x) {
                const int d = differs(first + x * 4, line + x * 4);
                if (d > tolerance) return BandChange{x, y, d};
            }
        }
    }
    return std::nullopt;
}

}  // namespace skincheck
