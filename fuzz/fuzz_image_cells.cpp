// Skin-supplied picture geometry through the nine-cell layout and the drawing of its pieces: any vein,
// stretch area and draw style, a scale and a destination of bounded size, over a small picture.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "imaging/bitmap32.h"
#include "uifw/image_layout.h"
#include "uifw/win32_image.h"
#include "uifw/win32_paint_context.h"

using namespace uifw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader r{data, size};
    ImageLayoutInput in;
    in.pictureWidth = Bounded(r.Next(), 1, 40);
    in.pictureHeight = Bounded(r.Next(), 1, 40);
    in.vein = RECT{r.Next(), r.Next(), r.Next(), r.Next()};
    in.stretch = RECT{r.Next(), r.Next(), r.Next(), r.Next()};
    in.drawStyle = r.Next();
    const int scale = Bounded(r.Next(), 1, 4000);
    const RECT dst{Bounded(r.Next(), -64, 64), Bounded(r.Next(), -64, 64), Bounded(r.Next(), -64, 200),
                   Bounded(r.Next(), -64, 200)};
    ImageCellList cells;
    LayoutImageCells(in, scale, dst, &cells);

    CWin32Image picture(Bmp32_Create(nullptr, in.pictureWidth, in.pictureHeight, nullptr));
    CWin32PaintContext target(128, 128);
    for (const ImageCell& c : cells) {
        const RECT d = CellDestination(c.dst);
        const RECT s = CellSource(c.src);
        if (d.left >= d.right || d.top >= d.bottom || s.left >= s.right || s.top >= s.bottom) continue;
        // Pieces of an absurd geometry may be enormous: only draw what could touch the bitmap.
        if (int64_t{d.right} - d.left > 4096 || int64_t{d.bottom} - d.top > 4096) continue;
        target.StretchImage(d, &picture, s, 255);
        target.BlitImageRect(d, &picture, s);
    }
    return 0;
}
