// CKXWindow: the window's shape, cut out of its background picture so that transparent corners of the
// picture are not part of the window.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/win32/gdi.h"
#include "uifw/coord_math.h"
#include "uifw/image.h"
#include "uifw/window.h"

namespace uifw {

namespace {

// A band is made of at most this many copies of its edge piece; a window so wide (or high) that it needs
// more keeps the band's far end out of its shape.
constexpr int64_t kMaxCopies = 1 << 16;

// An owned region handle.
class Rgn {
public:
    Rgn() : h_(CreateRectRgn(0, 0, 0, 0)) {}
    explicit Rgn(HRGN h) : h_(h ? h : CreateRectRgn(0, 0, 0, 0)) {}
    Rgn(LONG l, LONG t, LONG r, LONG b)
        : h_(l < r && t < b ? CreateRectRgn(l, t, r, b) : CreateRectRgn(0, 0, 0, 0)) {}
    Rgn(const Rgn&) = delete;
    Rgn& operator=(const Rgn&) = delete;
    Rgn(Rgn&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    Rgn& operator=(Rgn&&) = delete;
    ~Rgn() {
        if (h_) DeleteObject(h_);
    }
    HRGN get() const { return h_; }
    HRGN release() { return std::exchange(h_, nullptr); }
    void Add(HRGN other) { CombineRgn(h_, h_, other, RGN_OR); }
    void Intersect(HRGN other) { CombineRgn(h_, h_, other, RGN_AND); }
    // A region that the move would carry past the coordinate range is emptied: only absurd stretch
    // areas or sizes get there, and the region library cannot keep such a piece intact.
    void Move(int64_t dx, int64_t dy) {
        RECT box{};
        if (GetRgnBox(h_, &box) == NULLREGION) return;
        if (box.left + dx < INT32_MIN || box.right + dx > INT32_MAX || box.top + dy < INT32_MIN ||
            box.bottom + dy > INT32_MAX) {
            SetRectRgn(h_, 0, 0, 0, 0);
            return;
        }
        OffsetRgn(h_, static_cast<int>(dx), static_cast<int>(dy));
    }

private:
    HRGN h_;
};

// The picture's present pixels inside `r` (picture coordinates), with r's top-left corner at 0,0. The
// picture has no pixels left of or above 0, so the part of `r` there is left out before asking and
// made up by the move.
Rgn PieceOf(CKXImage* image, const RECT& r) {
    if (r.left >= r.right || r.top >= r.bottom) return Rgn();
    const RECT inside{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), r.right, r.bottom};
    if (inside.left >= inside.right || inside.top >= inside.bottom) return Rgn();
    HRGN h = nullptr;
    if (FAILED(image->GetRegion(&h, inside))) return Rgn();
    Rgn piece(h);
    piece.Move(int64_t{inside.left} - r.left, int64_t{inside.top} - r.top);
    return piece;
}

// Copies of `piece` at 0, step, 2 * step, ... along x (or y) while a counter that starts at `extent` and
// loses `step` per copy stays positive, all moved by `offset` on the other axis. The copies are gathered
// by doubling (a block of 1, 2, 4, ... copies joined with a moved copy of itself), so that the work grows
// with the size of the result rather than with its square: a wide window with a narrow, ragged edge piece
// would otherwise take minutes.
Rgn Copies(HRGN piece, int step, int extent, int offset, bool horizontal) {
    Rgn all;
    if (step <= 0 || extent <= 0) return all;
    int64_t remaining = std::min<int64_t>((int64_t{extent} + step - 1) / step, kMaxCopies);
    auto moved = [&](HRGN source, int64_t along) {
        Rgn copy;
        CombineRgn(copy.get(), source, nullptr, RGN_COPY);
        if (horizontal) {
            copy.Move(along, 0);
        } else {
            copy.Move(0, along);
        }
        return copy;
    };
    Rgn block = moved(piece, 0);
    int64_t blockCopies = 1;
    int64_t placed = 0;
    while (remaining > 0) {
        if (remaining & 1) {
            Rgn part = moved(block.get(), placed * step);
            all.Add(part.get());
            placed += blockCopies;
        }
        remaining >>= 1;
        if (remaining > 0) {
            Rgn twin = moved(block.get(), blockCopies * step);
            block.Add(twin.get());
            blockCopies *= 2;
        }
    }
    if (horizontal) {
        all.Move(0, offset);
    } else {
        all.Move(offset, 0);
    }
    return all;
}

}  // namespace

HRESULT CKXWindow::GetWindowShape(HRGN* out) {
    if (!out) return E_FAIL;
    *out = nullptr;
    CKXImage* image = nullptr;
    if (!regionFromPicture_ || FAILED(GetBkground(&image)) || !image) return E_FAIL;
    int style = 0;
    image->GetDrawStyle(&style);
    SIZE draw{};
    if (FAILED(image->GetDrawSize(&draw))) return E_FAIL;
    const LONG W = draw.cx;
    const LONG H = draw.cy;

    if (style == 0) {
        HRGN region = nullptr;
        if (FAILED(image->GetRegion(&region, RECT{0, 0, W, H})) || !region) return E_FAIL;
        *out = region;
        return S_OK;
    }
    if (style != 2) return E_FAIL;

    SIZE size{};
    GetSize(&size);
    const LONG w = size.cx;
    const LONG h = size.cy;
    RECT s{};
    image->GetStretchArea(&s);

    // Corners in picture coordinates.
    const RECT tl{0, 0, s.left, s.top};
    const LONG afterRight = AddCoord(s.right, 1);
    const LONG afterBottom = AddCoord(s.bottom, 1);
    const RECT tr{std::min<LONG>(afterRight, W), 0, W, s.top};
    const RECT bl{0, afterBottom, s.left, H};
    const RECT br{afterRight, afterBottom, W, H};
    const LONG tw = RectWidth(tr);
    const LONG bh = RectHeight(bl);
    const LONG rw = RectWidth(br);
    const LONG rh = RectHeight(br);

    Rgn result;
    {
        Rgn c = PieceOf(image, tl);
        result.Add(c.get());
    }
    {
        Rgn c = PieceOf(image, tr);
        c.Move(SubCoord(w, tw), 0);
        result.Add(c.get());
    }
    {
        Rgn c = PieceOf(image, bl);
        c.Move(0, SubCoord(h, bh));
        result.Add(c.get());
    }
    {
        Rgn c = PieceOf(image, br);
        c.Move(SubCoord(w, tw), SubCoord(h, bh));
        result.Add(c.get());
    }

    // Edge pieces in picture coordinates and the steps of their copies.
    const RECT leftPiece{0, s.top, s.left, afterBottom};
    const RECT rightPiece{tr.left, s.top, W, afterBottom};
    const RECT topPiece{s.left, 0, tr.left, s.top};
    const RECT bottomPiece{s.left, afterBottom, afterRight, H};
    const LONG p = RectWidth(topPiece);
    const LONG q = RectHeight(leftPiece);

    // A stretch area turned inside out leaves no step to tile with: those two bands stay out of the shape.
    if (p > 0) {
        Rgn top = PieceOf(image, topPiece);
        Rgn bottom = PieceOf(image, bottomPiece);
        Rgn topCopies = Copies(top.get(), p, w, 0, true);
        Rgn bottomCopies = Copies(bottom.get(), p, w, SubCoord(h, SubCoord(H, afterBottom)), true);
        Rgn topBand(s.left, 0, SubCoord(w, tw), s.top);
        topBand.Intersect(topCopies.get());
        Rgn bottomBand(s.left, SubCoord(h, bh), SubCoord(w, rw), h);
        bottomBand.Intersect(bottomCopies.get());
        result.Add(topBand.get());
        result.Add(bottomBand.get());
    }
    if (q > 0) {
        Rgn left = PieceOf(image, leftPiece);
        Rgn right = PieceOf(image, rightPiece);
        Rgn leftCopies = Copies(left.get(), q, h, 0, false);
        Rgn rightCopies = Copies(right.get(), q, h, SubCoord(w, SubCoord(W, tr.left)), false);
        Rgn leftBand(0, s.top, s.left, SubCoord(h, bh));
        leftBand.Intersect(leftCopies.get());
        Rgn rightBand(SubCoord(w, tw), s.top, w, SubCoord(h, rh));
        rightBand.Intersect(rightCopies.get());
        result.Add(leftBand.get());
        result.Add(rightBand.get());
    }
    {
        Rgn centre(s.left, s.top, SubCoord(w, rw), SubCoord(h, rh));
        result.Add(centre.get());
    }
    *out = result.release();
    return S_OK;
}

}  // namespace uifw
