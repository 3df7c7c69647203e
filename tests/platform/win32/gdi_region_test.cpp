/*
 * Checks the region functions against fixed rectangles, an ellipse and a rounded rectangle. The
 * tests cover combine modes and shape queries, offset and box queries, handle deletion, and the
 * round trip between a region and its rectangle list. Each test creates its own regions and
 * deletes them at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win32/gdi.h"

namespace {

// Calls GetRegionData twice. The first call, with size 0, returns the byte count needed. The
// second fills the buffer, and the expectation checks that it reports the same size. The result is
// the rdh.nCount rectangles copied out of Buffer.
std::vector<RECT> Rects(HRGN r) {
    const DWORD size = GetRegionData(r, 0, nullptr);
    std::vector<char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    EXPECT_EQ(GetRegionData(r, size, data), size);
    std::vector<RECT> out(data->rdh.nCount);
    std::memcpy(out.data(), data->Buffer, out.size() * sizeof(RECT));
    return out;
}

}  // namespace

TEST(GdiRegion, CombineModesAndQueries) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    HRGN d = CreateRectRgn(0, 0, 0, 0);
    // a covers 0..10 and b covers 5..15. For RGN_AND, the overlap 5..10 is one rectangle, so
    // SIMPLEREGION; (7,7) is inside it and (2,2) is not. For RGN_DIFF, (2,7) is only in a and
    // (7,7) is taken out by b. For RGN_COPY, (10,10) is outside because right and bottom edges are
    // exclusive.
    struct Case {
        int mode;
        int type;
        POINT in, out;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {7, 7}, {2, 2}},    {RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
        {RGN_XOR, COMPLEXREGION, {2, 2}, {7, 7}},   {RGN_DIFF, COMPLEXREGION, {2, 7}, {7, 7}},
        {RGN_COPY, SIMPLEREGION, {0, 0}, {10, 10}},
    };
    for (const Case& c : cases) {
        // d is the destination on every pass, and each CombineRgn replaces whatever the previous
        // mode left in it.
        EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.type) << c.mode;
        EXPECT_TRUE(PtInRegion(d, c.in.x, c.in.y)) << c.mode;
        EXPECT_FALSE(PtInRegion(d, c.out.x, c.out.y)) << c.mode;
    }
    // A mode value outside the RGN_ constants is rejected with RGN_ERROR.
    EXPECT_EQ(CombineRgn(d, a, b, 99), RGN_ERROR);
    RECT box;
    // Shifting 0,0,10,10 by (-3,4) gives -3,4,7,14, which the box query then confirms.
    EXPECT_EQ(OffsetRgn(a, -3, 4), SIMPLEREGION);
    EXPECT_EQ(GetRgnBox(a, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{-3, 4, 7, 14}));
    EXPECT_TRUE(SetRectRgn(a, 10, 10, 0, 0));  // reversed corners are normalised
    EXPECT_EQ(GetRgnBox(a, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 10, 10}));
    // probe shares pixel (9,9) with a. away starts at 10, which is the exclusive edge of a, so
    // nothing overlaps.
    RECT probe{9, 9, 20, 20}, away{10, 10, 20, 20};
    EXPECT_TRUE(RectInRegion(a, &probe));
    EXPECT_FALSE(RectInRegion(a, &away));
    EXPECT_TRUE(SetRectRgn(d, 0, 0, 10, 10));
    EXPECT_TRUE(EqualRgn(a, d));
    // A zero-width rectangle has no area, so its box query reports NULLREGION.
    EXPECT_TRUE(SetRectRgn(d, 0, 0, 0, 5));
    EXPECT_EQ(GetRgnBox(d, &box), NULLREGION);
    for (HRGN r : {a, b, d}) EXPECT_TRUE(DeleteObject(r));
    // a has already been deleted in the loop above, so this second delete must return false.
    EXPECT_FALSE(DeleteObject(a));  // a stale handle is refused, not freed twice
}

TEST(GdiRegion, RectangleDataRoundTrips) {
    // A diagonal and an overlapping pair; empty rectangles in the list are ignored.
    std::vector<char> buffer(sizeof(RGNDATAHEADER) + 4 * sizeof(RECT));
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = 4;
    // {5,5,5,9} has zero width, and the last rectangle repeats the first. Only the two distinct
    // non-empty rectangles are expected back.
    const RECT rects[4] = {{0, 0, 1, 1}, {1, 1, 2, 2}, {5, 5, 5, 9}, {0, 0, 1, 1}};
    std::memcpy(data->Buffer, rects, sizeof(rects));
    HRGN r = ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()), data);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Rects(r), (std::vector<RECT>{{0, 0, 1, 1}, {1, 1, 2, 2}}));
    // A count larger than the buffer and a wrong header are refused.
    data->rdh.nCount = 5;
    EXPECT_EQ(ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()), data), nullptr);
    data->rdh.nCount = 4;
    // dwSize must equal sizeof(RGNDATAHEADER), and 40 does not.
    data->rdh.dwSize = 40;
    EXPECT_EQ(ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()), data), nullptr);
    // 10 bytes is smaller than the header plus two rectangles, so GetRegionData returns 0.
    EXPECT_EQ(GetRegionData(r, 10, data), 0u);  // too small a buffer
    DeleteObject(r);
}

TEST(GdiRegion, EllipseAndRoundedRectangleStayInsideTheirBox) {
    // The ellipse fills the box 0..10 by 0..6. Its centre (5,3) is inside, while the corners (0,0)
    // and (9,5) fall outside the curve even though they are inside the box.
    HRGN e = CreateEllipticRgn(0, 0, 10, 6);
    RECT box;
    EXPECT_EQ(GetRgnBox(e, &box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT{0, 0, 10, 6}));
    EXPECT_TRUE(PtInRegion(e, 5, 3));
    EXPECT_FALSE(PtInRegion(e, 0, 0));
    EXPECT_FALSE(PtInRegion(e, 9, 5));
    // The corner ellipses are 8 wide and 8 high, so (0,0) is cut off. The edge midpoints (0,10)
    // and (10,0) stay inside, and the box is still the full 20 by 20.
    HRGN rr = CreateRoundRectRgn(0, 0, 20, 20, 8, 8);
    EXPECT_FALSE(PtInRegion(rr, 0, 0));
    EXPECT_TRUE(PtInRegion(rr, 0, 10));
    EXPECT_TRUE(PtInRegion(rr, 10, 0));
    EXPECT_EQ(GetRgnBox(rr, &box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT{0, 0, 20, 20}));
    DeleteObject(e);
    DeleteObject(rr);
}
