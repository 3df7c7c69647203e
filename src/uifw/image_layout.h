// The nine-cell layout of a picture: which parts of the picture (source pieces) go to which parts of
// the destination, by draw style, with the borders kept at their size and the centre stretched or tiled.
#pragma once

#include <vector>

#include "imaging/float_rect.h"

namespace uifw {

struct ImageCell {
    FloatRect dst;
    FloatRect src;
};
using ImageCellList = std::vector<ImageCell>;

struct ImageLayoutInput {
    int pictureWidth = 0;
    int pictureHeight = 0;
    RECT vein{0, 0, 0, 0};     // the part of the picture to use, as set (or the whole picture)
    RECT stretch{0, 0, 0, 0};  // the centre cell, as set (or the default)
    int drawStyle = 0;
};

// Appends the (destination, source) pairs for drawing at `scale` per mille into `dst`.
void LayoutImageCells(const ImageLayoutInput& in, int scale, const RECT& dst, ImageCellList* cells);

// The integer rectangles a cell is drawn with: destination truncated, source widened to whole pixels.
RECT CellDestination(const FloatRect& r);
RECT CellSource(const FloatRect& r);

}  // namespace uifw
