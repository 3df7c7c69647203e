// CKxAnchorCalc: places a rectangle of a given size by pinning points of it (corners, edge middles,
// centre) to points of a parent rectangle, each pin with an offset.
#pragma once

#include <vector>

#include "platform/win32/types.h"

namespace Help::BG {

// Point codes: the same code names a point of the frame and a point of the parent rectangle. Codes are
// single bits so that a set of them fits in one anchorPoints value.
enum KxAnchorPoint : UINT {
    KXANCHOR_TOPLEFT = 1,
    KXANCHOR_TOPRIGHT = 2,
    KXANCHOR_BOTTOMLEFT = 4,
    KXANCHOR_BOTTOMRIGHT = 8,
    KXANCHOR_TOPCENTER = 16,
    KXANCHOR_BOTTOMCENTER = 32,
    KXANCHOR_LEFTMIDDLE = 64,
    KXANCHOR_RIGHTMIDDLE = 128,
    KXANCHOR_CENTER = 256,
};

// True for one of the nine codes above.
bool IsAnchorPointCode(UINT code);

// The point of `rect` a code names; "middle" and "centre" are the sum of the two coordinates shifted right
// by one, so they round toward minus infinity. An unknown code gives the top-left corner.
POINT AnchorPointOf(const RECT& rect, UINT code);

struct KxAnchor {
    UINT framePoint = 0;
    UINT parentPoint = 0;
    LONG offsetX = 0;
    LONG offsetY = 0;
};

class CKxAnchorCalc {
public:
    // `output` belongs to the caller; its content is what an edge that no anchor decides keeps.
    CKxAnchorCalc(RECT* output, const RECT& parentRect, LONG width, LONG height);
    virtual ~CKxAnchorCalc();

    // Appends an anchor; E_INVALIDARG (and nothing added) when either code is not a point code.
    HRESULT AddAnchor(UINT framePoint, UINT parentPoint, LONG offsetX = 0, LONG offsetY = 0);
    const std::vector<KxAnchor>& Anchors() const { return anchors_; }

    // Runs the anchors in the order they were added and writes the result to the output rectangle. The
    // first anchors that fix all four edges win; later ones are ignored. An edge left open by the anchors is
    // taken from the opposite edge and the size when that one is known. E_FAIL without an output rectangle.
    HRESULT Calc();

private:
    RECT* output_;
    RECT parent_;
    LONG width_;
    LONG height_;
    std::vector<KxAnchor> anchors_;
};

}  // namespace Help::BG
