/*
 * Tests the integer rectangle helpers and FloatRect through worked examples: behaviour on null
 * pointers, normalising, moving, centring, growing, scaling with rounding, aspect-preserving
 * fitting, and float intersection converted back to whole pixels.
 */
#include "imaging/rect_helpers.h"

#include <gtest/gtest.h>

#include "imaging/float_rect.h"

// With a null pointer, queries return neutral values and modifiers do nothing. A missing rectangle
// counts as empty, but it is neither zero nor equal to another missing one.
TEST(RectHelpers, MissingRectanglesAreHarmless) {
    EXPECT_EQ(RectWidth(nullptr), 0);
    EXPECT_FALSE(IsRectZero(nullptr));
    EXPECT_TRUE(IsRectEmptyOrInverted(nullptr));
    EXPECT_FALSE(EqualRects(nullptr, nullptr));
    NormalizeRect(nullptr);
    FitRect(nullptr, nullptr, true);
    EXPECT_EQ(RectCenter(nullptr), (POINT{0, 0}));
}

TEST(RectHelpers, MovesAndSizes) {
    RECT r{10, 20, 4, 2};
    EXPECT_TRUE(IsRectEmptyOrInverted(&r));
    NormalizeRect(&r);
    EXPECT_EQ(r, (RECT{4, 2, 10, 20}));
    EXPECT_EQ(RectWidth(&r), 6);
    EXPECT_EQ(RectHeight(&r), 18);
    MoveRectTo(&r, 1, 1);
    EXPECT_EQ(r, (RECT{1, 1, 7, 19}));
    const RECT other{5, 6, 0, 0};
    OffsetRectTo(&r, &other);
    EXPECT_EQ(r, (RECT{5, 6, 11, 24}));
    // A 6 × 18 rectangle centred on the origin spans ±3 and ±9.
    CenterRectAt(&r, POINT{0, 0});
    EXPECT_EQ(r, (RECT{-3, -9, 3, 9}));
    RECT odd{0, 0, 5, 5};
    // A width of 5 centred on 10 starts at 10 − 5 / 2 = 8, so the extra pixel of an odd side goes
    // to the right or bottom.
    CenterRectX(&odd, 10);
    CenterRectY(&odd, 10);
    EXPECT_EQ(odd, (RECT{8, 8, 13, 13}));
    // Arguments are left, top, right and bottom amounts: {8 − 1, 8 − 2, 13 + 3, 13 + 4}.
    ExpandRect(&odd, 1, 2, 3, 4);
    EXPECT_EQ(odd, (RECT{7, 6, 16, 17}));
    ShrinkRect(&odd, 1, 1);
    EXPECT_EQ(odd, (RECT{8, 7, 15, 16}));
    EXPECT_EQ(RectCenter(&odd), (POINT{11, 11}));
    RECT s{1, 3, -5, 10};
    // Each coordinate is multiplied by 1 and divided by 2: 3 gives 1.5, rounded to 2; −5 gives
    // −2.5, rounded to −3; and 1 gives 0.5, rounded to 1.
    ScaleRect(&s, 1, 2);  // halves round away from zero
    EXPECT_EQ(s, (RECT{1, 2, -3, 5}));
    POINT p{7, -7};
    ScalePoint(&p, 2, 4);
    EXPECT_EQ(p, (POINT{4, -4}));
    // A zero divisor gives −1.
    EXPECT_EQ(MulDiv(5, 1, 0), -1);
    EXPECT_EQ(MulDiv(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF), 0x7FFFFFFF);  // 64-bit intermediate
    EXPECT_TRUE(IsRectZero(&(const RECT&)RECT{}));
}

// Each case gives rect, bounds, whether to grow small rectangles, and the result.
TEST(RectHelpers, FitRectKeepsAspectWithEvenSides) {
    struct Case {
        RECT rect, bounds;
        bool always;
        RECT expected;
    } cases[] = {
        // Larger than the bounds: shrunk by the larger ratio, centred.
        {{0, 0, 400, 200}, {0, 0, 100, 100}, false, {0, 25, 100, 75}},
        // Smaller and not forced: kept, centred, odd sides lose a pixel.
        {{0, 0, 31, 11}, {0, 0, 100, 100}, false, {35, 45, 65, 55}},
        // Forced: grown to fit.
        {{0, 0, 10, 20}, {0, 0, 100, 100}, true, {25, 0, 75, 100}},
        // Bounds without width: factor 1.
        {{0, 0, 10, 20}, {0, 0, 0, 100}, true, {-5, 40, 5, 60}},
    };
    // In the forced case, 10 × 20 grows by 5 to 50 × 100 and is centred at x 25..75. With
    // zero-width bounds the 10 × 20 is centred on (0, 50).
    for (const Case& c : cases) {
        RECT r = c.rect;
        FitRect(&r, &c.bounds, c.always);
        EXPECT_EQ(r, c.expected);
    }
}

TEST(FloatRectTest, IntersectEmptinessAndRounding) {
    FloatRect a;
    a.Set(0.5f, 0.25f, 10.2f, 5.0f);
    FloatRect b;
    b.FromRect(RECT{2, -1, 20, 3});
    EXPECT_TRUE(a.Intersect(b));
    // The intersection is {2, 0.25, 10.2, 3}. Converting rounds outwards: left and top go down,
    // right and bottom go up.
    EXPECT_EQ(a.ToIntRect(), (RECT{2, 0, 11, 3}));
    FloatRect thin;
    thin.Set(0, 0, 0.0000005f, 5);
    // A width far below one pixel counts as empty.
    EXPECT_TRUE(thin.IsEmpty());
    FloatRect far;
    far.Set(30, 30, 40, 40);
    EXPECT_FALSE(a.Intersect(far));
    FloatRect n;
    n.Set(5, 6, 1, 2);
    n.Normalize();
    EXPECT_FLOAT_EQ(n.Width(), 4);
    EXPECT_FLOAT_EQ(n.Height(), 4);
    FloatRect m;
    m.Set(-1.5f, -0.5f, 1.5f, 0.5f);
    // Outward rounding holds for negatives too: −1.5 becomes −2 and −0.5 becomes −1.
    EXPECT_EQ(m.ToIntRect(), (RECT{-2, -1, 2, 1}));
    m.Clear();
    EXPECT_TRUE(m.IsEmpty());
}
