#include "skin/skin_export.h"

#include <gtest/gtest.h>

namespace {

TEST(SkinExport, NearestAspectWithItsTieRules) {
    struct Case {
        SIZE box;
        SIZE pictures[3];  // 3, 5 and 9 candidates
        int chosen;
    } cases[] = {
        // 300 × 200 is 1500; the pictures are 2000, 4000 and 6000.
        {{300, 200}, {{200, 100}, {400, 100}, {600, 100}}, 0},
        {{420, 100}, {{200, 100}, {400, 100}, {600, 100}}, 1},
        {{900, 100}, {{200, 100}, {400, 100}, {600, 100}}, 2},
        // Equal differences: 3 beats 5 and 9, 9 beats 5.
        {{300, 100}, {{200, 100}, {400, 100}, {600, 100}}, 0},
        {{500, 100}, {{400, 100}, {400, 100}, {600, 100}}, 0},
        {{500, 100}, {{100, 100}, {400, 100}, {600, 100}}, 2},
        {{400, 100}, {{100, 100}, {400, 100}, {400, 100}}, 2},
        // Integer aspect values: 1333 and 1333 are equal although the shapes differ slightly.
        {{400, 300}, {{100, 10}, {4000, 3001}, {4000, 3000}}, 2},
        // Pictures that could not be made take no part.
        {{300, 200}, {{0, 0}, {400, 100}, {600, 100}}, 1},
        {{300, 200}, {{0, 0}, {0, 0}, {0, 0}}, -1},
        // Huge boxes and pictures do not overflow.
        {{2147483647, 2}, {{2147483647, 2}, {400, 100}, {600, 100}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.cx << "x" << c.box.cy);
        EXPECT_EQ(ChooseByAspect(c.box, c.pictures), c.chosen);
    }
}

TEST(SkinExport, OutputSizeFitsTheBoxWithEvenSides) {
    const SIZE boxes[] = {{300, 200}, {200, 300}, {64, 64}, {301, 199}, {1000, 30}};
    const SIZE pictures[] = {{254, 62}, {100, 50}, {37, 211}, {640, 480}, {3, 3}, {299, 199}};
    for (const SIZE box : boxes) {
        for (const SIZE picture : pictures) {
            SCOPED_TRACE(testing::Message()
                         << box.cx << "x" << box.cy << " " << picture.cx << "x" << picture.cy);
            const SIZE out = ExportOutputSize(box, picture);
            EXPECT_EQ(out.cx % 2, 0);
            EXPECT_EQ(out.cy % 2, 0);
            EXPECT_LE(out.cx, box.cx);
            EXPECT_LE(out.cy, box.cy);
            // One side reaches the box (less the border and the rounding to even sides).
            EXPECT_TRUE(out.cx >= box.cx - 3 || out.cy >= box.cy - 3);
            // The shape is kept up to the rounding of the sides.
            const double want = static_cast<double>(picture.cx) / picture.cy;
            EXPECT_NEAR(static_cast<double>(out.cx - 2) / (out.cy - 2), want,
                        want * 4.0 / (out.cy - 2) + 0.05);
        }
    }
    struct Case {
        SIZE box, picture, out;
    } cases[] = {
        {{0, 0}, {254, 62}, {256, 64}}, {{1, 500}, {254, 62}, {256, 64}},    {{500, -3}, {3, 5}, {5, 7}},
        {{300, 200}, {0, 0}, {2, 2}},   {{300, 200}, {150, 50}, {298, 100}},
    };
    for (const auto& c : cases) {
        const SIZE out = ExportOutputSize(c.box, c.picture);
        EXPECT_EQ(out.cx, c.out.cx);
        EXPECT_EQ(out.cy, c.out.cy);
    }
}

}  // namespace
