// CKxAnchorCalc: the point each code names, the placement rules per frame point, the stop once four edges
// are known, the completion of open edges from the size.
#include "uifw/anchor_calc.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <vector>

using namespace Help::BG;

// Readable failure output for rectangles and points.
static void PrintTo(const RECT& r, std::ostream* os) {
    *os << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom;
}
static void PrintTo(const POINT& p, std::ostream* os) { *os << p.x << ',' << p.y; }

namespace {

// The parent is 100 x 50 at the origin, so its centre is 50, 25.
constexpr RECT kParent{0, 0, 100, 50};
constexpr RECT kPrevious{-7, -7, -7, -7};  // what an undecided edge keeps

// A frame point code, a parent point code, and an offset added to the parent point; the offset
// defaults to 0, 0.
struct Pin {
    UINT frame;
    UINT parent;
    LONG dx = 0;
    LONG dy = 0;
};

// The output starts at kPrevious, so edges the calculator leaves undecided show up as -7. Every
// AddAnchor and Calc call is expected to return S_OK.
RECT Place(const std::vector<Pin>& pins, LONG w, LONG h, const RECT& parent = kParent) {
    RECT out = kPrevious;
    CKxAnchorCalc calc(&out, parent, w, h);
    for (const Pin& p : pins) EXPECT_EQ(calc.AddAnchor(p.frame, p.parent, p.dx, p.dy), S_OK);
    EXPECT_EQ(calc.Calc(), S_OK);
    return out;
}

}  // namespace

// For left -5 and right 0, the sum -5 halved toward minus infinity gives -3, where C++ division
// would give -2. Top -5 and bottom 2 give -3 / 2, which rounds to -2.
TEST(AnchorCalc, PointsOfARectangleRoundMiddlesTowardMinusInfinity) {
    const RECT r{-5, -5, 0, 2};
    struct Case {
        UINT code;
        POINT p;
    } cases[] = {
        {KXANCHOR_TOPLEFT, {-5, -5}},    {KXANCHOR_TOPRIGHT, {0, -5}},    {KXANCHOR_BOTTOMLEFT, {-5, 2}},
        {KXANCHOR_BOTTOMRIGHT, {0, 2}},  {KXANCHOR_TOPCENTER, {-3, -5}},  {KXANCHOR_BOTTOMCENTER, {-3, 2}},
        {KXANCHOR_LEFTMIDDLE, {-5, -2}}, {KXANCHOR_RIGHTMIDDLE, {0, -2}}, {KXANCHOR_CENTER, {-3, -2}},
    };
    for (const Case& c : cases) EXPECT_EQ(AnchorPointOf(r, c.code), c.p) << c.code;
}

TEST(AnchorCalc, EachFramePointPlacesAFrameOfTheGivenSize) {
    // One anchor per frame point, pinned to the same point of 0,0,100,50; the frame is 30 x 10.
    struct Case {
        UINT code;
        RECT expected;
    } cases[] = {
        {KXANCHOR_TOPLEFT, {0, 0, 30, 10}},     {KXANCHOR_TOPRIGHT, {70, 0, 100, 10}},
        {KXANCHOR_BOTTOMLEFT, {0, 40, 30, 50}}, {KXANCHOR_BOTTOMRIGHT, {70, 40, 100, 50}},
        {KXANCHOR_TOPCENTER, {35, 0, 65, 10}},  {KXANCHOR_BOTTOMCENTER, {35, 40, 65, 50}},
        {KXANCHOR_LEFTMIDDLE, {0, 20, 30, 30}}, {KXANCHOR_RIGHTMIDDLE, {70, 20, 100, 30}},
        {KXANCHOR_CENTER, {35, 20, 65, 30}},
    };
    // For example, a 30-wide frame centred on the parent's top-centre point 50, 0 spans 35 to 65.
    for (const Case& c : cases) EXPECT_EQ(Place({{c.code, c.code}}, 30, 10), c.expected) << c.code;
}

TEST(AnchorCalc, CombinationsOffsetsAndTheStopAtFourKnownEdges) {
    struct Case {
        const char* what;
        std::vector<Pin> pins;
        LONG w, h;
        RECT expected;
    } cases[] = {
        {"two corners stretch the frame", {{1, 1}, {8, 8}}, 30, 10, {0, 0, 100, 50}},
        {"right-middle after top-left mirrors the bottom around the middle",
         {{1, 1}, {128, 128}},
         30,
         10,
         {0, 0, 100, 50}},
        {"centre after a known left and top mirrors both",
         {{1, 1, 10, 5}, {256, 256}},
         30,
         10,
         {10, 5, 90, 45}},
        {"top-centre after top-right mirrors the left", {{2, 2}, {16, 16}}, 30, 10, {0, 0, 100, 10}},
        {"left-middle after bottom-left mirrors the top", {{4, 4}, {64, 64}}, 30, 10, {0, 0, 30, 50}},
        {"offsets move the parent point", {{1, 8, -30, -10}}, 30, 10, {70, 40, 100, 50}},
        {"another point of the parent", {{256, 1}}, 30, 11, {-15, -5, 15, 6}},
        {"anchors after four known edges are ignored",
         {{1, 1}, {8, 8}, {256, 256, 500, 500}},
         30,
         10,
         {0, 0, 100, 50}},
        {"a later anchor may still overwrite a known edge before the stop",
         {{1, 1}, {2, 2, 0, 7}},
         30,
         10,
         {0, 7, 100, 17}},
    };
    // In the overwrite case the second anchor's dy of 7 moves the top to 7, and the height of 10
    // then completes the bottom at 17.
    for (const Case& c : cases) EXPECT_EQ(Place(c.pins, c.w, c.h), c.expected) << c.what;
}

TEST(AnchorCalc, OpenEdgesKeepTheOutputAndUnknownCodesAreRefused) {
    EXPECT_EQ(Place({}, 30, 10), kPrevious);

    RECT out = kPrevious;
    CKxAnchorCalc calc(&out, kParent, 30, 10);
    EXPECT_EQ(calc.AddAnchor(0, 1), E_INVALIDARG);
    EXPECT_EQ(calc.AddAnchor(1, 3), E_INVALIDARG);  // two points at once
    // Refused calls store nothing, so the anchor list stays empty.
    EXPECT_EQ(calc.AddAnchor(512, 512), E_INVALIDARG);
    EXPECT_TRUE(calc.Anchors().empty());
    // Calc with no anchors succeeds and leaves every edge of the output at its previous value.
    EXPECT_EQ(calc.Calc(), S_OK);
    EXPECT_EQ(out, kPrevious);

    CKxAnchorCalc noOutput(nullptr, kParent, 30, 10);
    // Without an output rectangle Calc fails.
    EXPECT_EQ(noOutput.Calc(), E_FAIL);
}

TEST(AnchorCalc, ExtremeCoordinatesWrapInsteadOfOverflowing) {
    // Skin files can carry any 32-bit value; the arithmetic must stay defined (the sanitizer checks it).
    const RECT huge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    // INT_MIN + INT_MAX is -1, and halving that toward minus infinity gives -1.
    EXPECT_EQ(AnchorPointOf(huge, KXANCHOR_CENTER), (POINT{-1, -1}));
    // The completion from the size: INT_MIN - INT_MAX wraps to 1.
    EXPECT_EQ(Place({{KXANCHOR_TOPRIGHT, KXANCHOR_TOPLEFT}}, INT_MAX, 10, huge),
              (RECT{1, INT_MIN, INT_MIN, INT_MIN + 10}));
    const RECT mirrored =
        Place({{KXANCHOR_TOPLEFT, KXANCHOR_TOPLEFT}, {KXANCHOR_CENTER, KXANCHOR_BOTTOMRIGHT}}, 1, 1, huge);
    EXPECT_EQ(mirrored.left, INT_MIN);
    // Computed in 32 bits: 2 * INT_MAX = 0xFFFFFFFE, and subtracting 0x80000000 gives 0x7FFFFFFE,
    // which is INT_MAX - 1.
    EXPECT_EQ(mirrored.right, static_cast<LONG>(static_cast<uint32_t>(2u * INT_MAX - INT_MIN)));
}
