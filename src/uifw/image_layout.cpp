/*
 * Splits a picture and a destination rectangle into nine matching cells and appends (destination,
 * source) piece pairs to the caller's list. LayoutImageCells insets the stretch rectangle, clips
 * the vein to the picture, scales both per mille and places the destination centre so that the
 * borders keep their scaled size. The draw style then stretches, tiles or row- or column-tiles
 * each cell, or uses the whole vein as a single piece. CellDestination and CellSource round a
 * float piece to integer rectangles.
 */
#include "uifw/image_layout.h"

#include <algorithm>
#include <cmath>

namespace uifw {

namespace {

FloatRect F(float l, float t, float r, float b) { return FloatRect{l, t, r, b}; }

FloatRect Scaled(const FloatRect& r, float k) { return F(r.left * k, r.top * k, r.right * k, r.bottom * k); }

// The common part; an empty overlap comes out reversed, the caller decides what that means.
FloatRect Intersection(const FloatRect& a, const FloatRect& b) {
    return F(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom));
}

// The nine cells of outer rectangle `o` around centre `k`, row by row.
void NineCells(const FloatRect& o, const FloatRect& k, FloatRect out[9]) {
    const float xs[4] = {o.left, k.left, k.right, o.right};
    const float ys[4] = {o.top, k.top, k.bottom, o.bottom};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) out[row * 3 + col] = F(xs[col], ys[row], xs[col + 1], ys[row + 1]);
    }
}

bool Positive(const FloatRect& r) { return r.Width() > 0 && r.Height() > 0; }

// Rectangles come from skin files: a piece so small against its destination that adding it no longer
// moves the position, or an absurd number of pieces, ends the tiling instead of looping for ever.
constexpr size_t kMaxPieces = size_t{1} << 20;
// True when adding the step no longer moves the float position, or when the list already holds
// 2^20 pieces. Callers check it after pushing the current piece and break out of their loop.
bool Stuck(float position, float step, const ImageCellList* cells) {
    return position + step <= position || cells->size() >= kMaxPieces;
}

LONG ToLong(double v) {
    // NaN is the only value unequal to itself and maps to 0. Every other value is clamped to the
    // LONG range before the cast.
    if (!(v == v)) return 0;  // NaN
    return static_cast<LONG>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Tiling rule: the source repeated column by column over the destination, the last pieces cut.
void Tile(const FloatRect& r, const FloatRect& q, ImageCellList* cells) {
    if (!Positive(r) || !Positive(q)) return;
    const float qw = q.Width(), qh = q.Height();
    // Columns step by the source width and rows by its height. The last column and row are cut at
    // the destination edge and take a source piece of the same cut size from the source's
    // top-left. For example, a 25-wide destination over a 10-wide source gives widths 10, 10 and
    // 5.
    for (float x = r.left; x < r.right; x += qw) {
        for (float y = r.top; y < r.bottom; y += qh) {
            const FloatRect d = F(x, y, std::min(x + qw, r.right), std::min(y + qh, r.bottom));
            const FloatRect s = F(q.left, q.top, std::min(q.right, q.left + d.Width()),
                                  std::min(q.bottom, q.top + d.Height()));
            cells->push_back({d, s});
            if (Stuck(y, qh, cells)) break;
        }
        if (Stuck(x, qw, cells)) break;
    }
}

void TileX(const FloatRect& r, const FloatRect& q, ImageCellList* cells) {
    if (!Positive(r) || !Positive(q)) return;
    for (float x = r.left; x < r.right; x += q.Width()) {
        const FloatRect d = F(x, r.top, std::min(x + q.Width(), r.right), r.bottom);
        cells->push_back({d, F(q.left, q.top, q.left + d.Width(), q.bottom)});
        if (Stuck(x, q.Width(), cells)) break;
    }
}

void TileY(const FloatRect& r, const FloatRect& q, ImageCellList* cells) {
    if (!Positive(r) || !Positive(q)) return;
    for (float y = r.top; y < r.bottom; y += q.Height()) {
        const FloatRect d = F(r.left, y, r.right, std::min(y + q.Height(), r.bottom));
        cells->push_back({d, F(q.left, q.top, q.right, q.top + d.Height())});
        if (Stuck(y, q.Height(), cells)) break;
    }
}

}  // namespace

void LayoutImageCells(const ImageLayoutInput& in, int scale, const RECT& dstRect, ImageCellList* cells) {
    if (!cells) return;
    const size_t first = cells->size();
    // The stretch rectangle is inset by one on each side, and the next two lines keep it at least
    // one wide and high. For example, stretch {10,10,11,11} becomes {11,11,10,10}, then right 12
    // and bottom 12.
    FloatRect s = F(static_cast<float>(in.stretch.left) + 1, static_cast<float>(in.stretch.top) + 1,
                    static_cast<float>(in.stretch.right) - 1, static_cast<float>(in.stretch.bottom) - 1);
    s.right = std::max(s.right, s.left + 1);
    s.bottom = std::max(s.bottom, s.top + 1);
    FloatRect v;
    v.FromRect(in.vein);
    v = Intersection(v, F(0, 0, static_cast<float>(in.pictureWidth), static_cast<float>(in.pictureHeight)));
    const float k = static_cast<float>(scale) / 1000.0f;
    s = Scaled(s, k);
    v = Scaled(v, k);
    FloatRect c = Intersection(s, v);
    // When there is no overlap, Intersection gives reversed edges; swapping them puts each pair
    // back in order.
    if (c.left > c.right) std::swap(c.left, c.right);
    if (c.top > c.bottom) std::swap(c.top, c.bottom);

    FloatRect dst;
    dst.FromRect(dstRect);
    FloatRect d;
    // The destination centre keeps the vein's border sizes. With v {0,0,40,40}, c {11,11,29,29}
    // and dst {0,0,100,60}, d is {11,11,89,49}. The max calls keep d from turning inside out in a
    // small destination.
    d.left = dst.left + (c.left - v.left);
    d.top = dst.top + (c.top - v.top);
    d.bottom = std::max(d.top, dst.bottom - (v.bottom - c.bottom));
    d.right = std::max(d.left, dst.right - (v.right - c.right));

    FloatRect dcell[9], scell[9];
    NineCells(dst, d, dcell);
    NineCells(v, c, scell);
    switch (in.drawStyle) {
        case 1:
            for (int i = 0; i < 9; ++i) cells->push_back({dcell[i], scell[i]});
            break;
        case 2:
            for (int i = 0; i < 9; ++i) Tile(dcell[i], scell[i], cells);
            break;
        case 3:
            for (int i = 0; i < 9; ++i) TileX(dcell[i], scell[i], cells);
            break;
        case 4:
            for (int i = 0; i < 9; ++i) TileY(dcell[i], scell[i], cells);
            break;
        case 5:
            Tile(dst, v, cells);
            break;
        default:
            cells->push_back({dst, v});
            break;
    }
    // Only pieces appended by this call are clipped to the vein; entries already in the list are
    // left as they were.
    for (size_t i = first; i < cells->size(); ++i) (*cells)[i].src = Intersection((*cells)[i].src, v);
}

RECT CellDestination(const FloatRect& r) {
    return RECT{ToLong(std::trunc(r.left)), ToLong(std::trunc(r.top)), ToLong(std::trunc(r.right)),
                ToLong(std::trunc(r.bottom))};
}

RECT CellSource(const FloatRect& r) {
    // Source edges widen outward to whole pixels, so {1.5,2.2,3.1,4.0} becomes {1,2,4,4}. The
    // destination is truncated toward zero instead.
    return RECT{ToLong(std::floor(r.left)), ToLong(std::floor(r.top)), ToLong(std::ceil(r.right)),
                ToLong(std::ceil(r.bottom))};
}

}  // namespace uifw
