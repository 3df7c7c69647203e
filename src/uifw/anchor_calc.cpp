/*
 * Computes a frame's rectangle from anchors that pin points of the frame to points of a parent
 * rectangle. AnchorPointOf turns each parent point code into coordinates, and Calc adds the
 * anchor's offset and writes the result into Edges, which records which of the four edges have
 * been fixed. Corner anchors set two edges directly. Centre and middle anchors centre a span,
 * either around an edge already fixed or by the stored width or height. After the anchors run, an
 * open edge whose opposite is fixed is derived from the size, and the record is copied to the
 * caller's rectangle.
 */
#include "uifw/anchor_calc.h"

#include <cstdint>

#include "uifw/coord_math.h"

namespace Help::BG {

using uifw::AddCoord;
using uifw::SubCoord;
using uifw::WrapCoord;

namespace {

// The shift gives Mid(1, 4) = 5 >> 1 = 2 and Mid(-3, 0) = -3 >> 1 = -2.
LONG Mid(LONG a, LONG b) { return AddCoord(a, b) >> 1; }

// 2 * c - edge: the opposite edge of a span centred on c.
LONG Mirror(LONG c, LONG edge) { return WrapCoord(2 * int64_t{c} - edge); }

// A working copy of the output rectangle, with one flag per edge that an anchor has fixed. The
// flags start false, so values copied from the output survive only where no anchor and no size
// rule touches them.
struct Edges {
    RECT r;
    bool left = false, top = false, right = false, bottom = false;

    bool All() const { return left && top && right && bottom; }

    // Centres the horizontal span on cx: around a known edge when there is one, else by the width.
    void PlaceH(LONG cx, LONG width) {
        if (left) {
            // With the left edge fixed, the right edge is its mirror: left 10 and cx 50 give right
            // 90. The width then comes from the anchors, not from the width argument.
            r.right = Mirror(cx, r.left);
        } else if (right) {
            r.left = Mirror(cx, r.right);
        } else {
            // With no edge fixed, half the width, rounded down by the shift, goes left of the
            // centre: cx 50 with width 31 gives left 35 and right 66.
            r.left = SubCoord(cx, width >> 1);
            r.right = AddCoord(r.left, width);
        }
        // Both horizontal edges count as fixed afterwards, so a later corner anchor can overwrite
        // one of them without the other being recomputed.
        left = right = true;
    }

    // Same rule as PlaceH on the vertical axis, with the height in place of the width.
    void PlaceV(LONG cy, LONG height) {
        if (top) {
            r.bottom = Mirror(cy, r.top);
        } else if (bottom) {
            r.top = Mirror(cy, r.bottom);
        } else {
            r.top = SubCoord(cy, height >> 1);
            r.bottom = AddCoord(r.top, height);
        }
        top = bottom = true;
    }
};

}  // namespace

bool IsAnchorPointCode(UINT code) {
    switch (code) {
        case KXANCHOR_TOPLEFT:
        case KXANCHOR_TOPRIGHT:
        case KXANCHOR_BOTTOMLEFT:
        case KXANCHOR_BOTTOMRIGHT:
        case KXANCHOR_TOPCENTER:
        case KXANCHOR_BOTTOMCENTER:
        case KXANCHOR_LEFTMIDDLE:
        case KXANCHOR_RIGHTMIDDLE:
        case KXANCHOR_CENTER:
            return true;
        default:
            return false;
    }
}

POINT AnchorPointOf(const RECT& r, UINT code) {
    switch (code) {
        case KXANCHOR_TOPRIGHT:
            return POINT{r.right, r.top};
        case KXANCHOR_BOTTOMLEFT:
            return POINT{r.left, r.bottom};
        case KXANCHOR_BOTTOMRIGHT:
            return POINT{r.right, r.bottom};
        case KXANCHOR_TOPCENTER:
            return POINT{Mid(r.left, r.right), r.top};
        case KXANCHOR_BOTTOMCENTER:
            return POINT{Mid(r.left, r.right), r.bottom};
        case KXANCHOR_LEFTMIDDLE:
            return POINT{r.left, Mid(r.top, r.bottom)};
        case KXANCHOR_RIGHTMIDDLE:
            return POINT{r.right, Mid(r.top, r.bottom)};
        case KXANCHOR_CENTER:
            return POINT{Mid(r.left, r.right), Mid(r.top, r.bottom)};
        case KXANCHOR_TOPLEFT:
        default:
            return POINT{r.left, r.top};
    }
}

CKxAnchorCalc::CKxAnchorCalc(RECT* output, const RECT& parentRect, LONG width, LONG height)
    : output_(output), parent_(parentRect), width_(width), height_(height) {}

CKxAnchorCalc::~CKxAnchorCalc() = default;

HRESULT CKxAnchorCalc::AddAnchor(UINT framePoint, UINT parentPoint, LONG offsetX, LONG offsetY) {
    // Codes are checked here, so every stored anchor carries two of the nine point codes.
    if (!IsAnchorPointCode(framePoint) || !IsAnchorPointCode(parentPoint)) return E_INVALIDARG;
    anchors_.push_back(KxAnchor{framePoint, parentPoint, offsetX, offsetY});
    return S_OK;
}

HRESULT CKxAnchorCalc::Calc() {
    // Without an output rectangle there is nothing to start from or to write to.
    if (!output_) return E_FAIL;
    // Edge values start from the caller's rectangle, and all four flags start false.
    Edges e{*output_};
    for (const KxAnchor& a : anchors_) {
        // The loop stops as soon as all four edges are fixed. Until then, a later anchor may
        // overwrite an edge that an earlier one set.
        if (e.All()) break;
        const POINT p = AnchorPointOf(parent_, a.parentPoint);
        // The pinned frame point is the parent point plus the offset: a parent right edge of 200
        // with offsetX -10 gives cx 190.
        const LONG cx = AddCoord(p.x, a.offsetX);
        const LONG cy = AddCoord(p.y, a.offsetY);
        switch (a.framePoint) {
            case KXANCHOR_TOPLEFT:
                e.r.left = cx;
                e.r.top = cy;
                e.left = e.top = true;
                break;
            case KXANCHOR_TOPRIGHT:
                e.r.right = cx;
                e.r.top = cy;
                e.right = e.top = true;
                break;
            case KXANCHOR_BOTTOMLEFT:
                e.r.left = cx;
                e.r.bottom = cy;
                e.left = e.bottom = true;
                break;
            case KXANCHOR_BOTTOMRIGHT:
                e.r.right = cx;
                e.r.bottom = cy;
                e.right = e.bottom = true;
                break;
            case KXANCHOR_TOPCENTER:
                // Top-centre first centres the horizontal span, then fixes the top. A top already
                // fixed by an earlier anchor is overwritten.
                e.PlaceH(cx, width_);
                e.r.top = cy;
                e.top = true;
                break;
            case KXANCHOR_BOTTOMCENTER:
                e.PlaceH(cx, width_);
                e.r.bottom = cy;
                e.bottom = true;
                break;
            case KXANCHOR_LEFTMIDDLE:
                e.r.left = cx;
                e.left = true;
                e.PlaceV(cy, height_);
                break;
            case KXANCHOR_RIGHTMIDDLE:
                e.r.right = cx;
                e.right = true;
                e.PlaceV(cy, height_);
                break;
            case KXANCHOR_CENTER:
                e.PlaceH(cx, width_);
                e.PlaceV(cy, height_);
                break;
            default:
                break;
        }
    }
    // The size fills in an edge whose opposite is pinned; an edge with neither stays as it was.
    if (!e.left && e.right) e.r.left = SubCoord(e.r.right, width_);
    // With the left edge fixed at 60 and a width of 40, the right edge becomes 100. With the right
    // edge fixed at 100, the line above gives a left edge of 60.
    if (!e.right && e.left) e.r.right = AddCoord(e.r.left, width_);
    if (!e.top && e.bottom) e.r.top = SubCoord(e.r.bottom, height_);
    if (!e.bottom && e.top) e.r.bottom = AddCoord(e.r.top, height_);
    *output_ = e.r;
    return S_OK;
}

}  // namespace Help::BG
