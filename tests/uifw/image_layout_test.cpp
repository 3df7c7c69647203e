// The nine-cell layout: cell geometry for each draw style, with the border widths kept and the centre
// never negative.
#include "uifw/image_layout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace uifw;

namespace {

struct Piece {
    RECT dst;
    RECT src;
};

std::vector<Piece> Pieces(const ImageLayoutInput& in, int scale, RECT dst) {
    ImageCellList cells;
    LayoutImageCells(in, scale, dst, &cells);
    std::vector<Piece> out;
    for (const ImageCell& c : cells) out.push_back({CellDestination(c.dst), CellSource(c.src)});
    return out;
}

std::string Str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The default stretch area of a 30 x 30 picture is 7,7,22,22 (products truncated).
ImageLayoutInput Picture30(int style) {
    return ImageLayoutInput{30, 30, {0, 0, 30, 30}, {7, 7, 22, 22}, style};
}

}  // namespace

TEST(ImageLayout, NineCellsKeepTheBordersAndStretchTheCentre) {
    // The stretch area is used one pixel smaller on each side: 8,8,21,21.
    const auto p = Pieces(Picture30(1), 1000, RECT{0, 0, 100, 40});
    ASSERT_EQ(p.size(), 9u);
    const char* dst[9] = {"0,0,8,8",     "8,0,91,8",  "91,0,100,8", "0,8,8,31",    "8,8,91,31",
                          "91,8,100,31", "0,31,8,40", "8,31,91,40", "91,31,100,40"};
    const char* src[9] = {"0,0,8,8",    "8,0,21,8",  "21,0,30,8",  "0,8,8,21",   "8,8,21,21",
                          "21,8,30,21", "0,21,8,30", "8,21,21,30", "21,21,30,30"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(Str(p[i].dst), dst[i]) << "cell " << i;
        EXPECT_EQ(Str(p[i].src), src[i]) << "cell " << i;
    }
    // Centre 100 - 8 - 9 = 83 by 40 - 8 - 9 = 23.
    EXPECT_EQ(p[4].dst.right - p[4].dst.left, 83);
    EXPECT_EQ(p[4].dst.bottom - p[4].dst.top, 23);
}

TEST(ImageLayout, DestinationNarrowerThanTheBordersGivesAnEmptyCentre) {
    const auto p = Pieces(Picture30(1), 1000, RECT{0, 0, 12, 40});
    ASSERT_EQ(p.size(), 9u);
    // The centre starts at 8 and cannot end before it; the right border starts at the centre's left.
    EXPECT_EQ(Str(p[4].dst), "8,8,8,31");
    EXPECT_EQ(Str(p[5].dst), "8,8,12,31");
    EXPECT_EQ(Str(p[2].dst), "8,0,12,8");
}

TEST(ImageLayout, StylesStretchOrTileTheCells) {
    struct Case {
        const char* name;
        int style;
        RECT dst;
        std::vector<std::pair<const char*, const char*>> expected;  // (dst, src), or empty to skip
        size_t count;
    } cases[] = {
        // The vein stretched once.
        {"style 0", 0, {5, 5, 65, 35}, {{"5,5,65,35", "0,0,30,30"}}, 1},
        // An unknown style behaves like 0.
        {"style 9", 9, {0, 0, 60, 60}, {{"0,0,60,60", "0,0,30,30"}}, 1},
        // The whole vein tiled column by column, the last pieces cut.
        {"style 5",
         5,
         {0, 0, 70, 40},
         {{"0,0,30,30", "0,0,30,30"},
          {"0,30,30,40", "0,0,30,10"},
          {"30,0,60,30", "0,0,30,30"},
          {"30,30,60,40", "0,0,30,10"},
          {"60,0,70,30", "0,0,10,30"},
          {"60,30,70,40", "0,0,10,10"}},
         6},
    };
    for (const Case& c : cases) {
        const auto p = Pieces(Picture30(c.style), 1000, c.dst);
        ASSERT_EQ(p.size(), c.count) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(Str(p[i].dst), c.expected[i].first) << c.name << " piece " << i;
            EXPECT_EQ(Str(p[i].src), c.expected[i].second) << c.name << " piece " << i;
        }
    }
}

TEST(ImageLayout, Style3TilesAcrossAndStretchesDown) {
    // Destination centre 30 wide over a centre cell 13 wide: pieces of 13, 13 and 4.
    const auto p = Pieces(Picture30(3), 1000, RECT{0, 0, 47, 40});
    std::vector<std::string> centre;
    for (const Piece& piece : p) {
        if (piece.dst.top == 8 && piece.dst.left >= 8 && piece.dst.right <= 38) {
            centre.push_back(Str(piece.dst) + "<-" + Str(piece.src));
        }
    }
    EXPECT_EQ(centre, (std::vector<std::string>{"8,8,21,31<-8,8,21,21", "21,8,34,31<-8,8,21,21",
                                                "34,8,38,31<-8,8,12,21"}));
}

TEST(ImageLayout, Style4TilesDownAndStretchesAcross) {
    const auto p = Pieces(Picture30(4), 1000, RECT{0, 0, 40, 47});
    std::vector<std::string> centre;
    for (const Piece& piece : p) {
        if (piece.dst.left == 8 && piece.dst.top >= 8 && piece.dst.bottom <= 38) {
            centre.push_back(Str(piece.dst) + "<-" + Str(piece.src));
        }
    }
    EXPECT_EQ(centre, (std::vector<std::string>{"8,8,31,21<-8,8,21,21", "8,21,31,34<-8,8,21,21",
                                                "8,34,31,38<-8,8,21,12"}));
}

TEST(ImageLayout, Style2TilesEveryCellBothWays) {
    // Centre cell 13 x 13 over a destination centre 20 x 15: 2 columns x 2 rows.
    const auto p = Pieces(Picture30(2), 1000, RECT{0, 0, 37, 32});
    std::vector<std::string> centre;
    for (const Piece& piece : p) {
        if (piece.dst.left >= 8 && piece.dst.right <= 28 && piece.dst.top >= 8 && piece.dst.bottom <= 23) {
            centre.push_back(Str(piece.dst) + "<-" + Str(piece.src));
        }
    }
    EXPECT_EQ(centre, (std::vector<std::string>{"8,8,21,21<-8,8,21,21", "8,21,21,23<-8,8,21,10",
                                                "21,8,28,21<-8,8,15,21", "21,21,28,23<-8,8,15,10"}));
    // The borders are tiled too: the top border (13 wide source) over 20 pixels makes two pieces.
    int topBorder = 0;
    for (const Piece& piece : p)
        topBorder += piece.dst.top == 0 && piece.dst.left >= 8 && piece.dst.right <= 28;
    EXPECT_EQ(topBorder, 2);
}

TEST(ImageLayout, VeinSelectsPartOfThePictureAndClipsTheSources) {
    // A vein that reaches past the picture is cut to it; sources never leave the vein.
    ImageLayoutInput in{40, 20, {20, 0, 60, 20}, {25, 5, 35, 15}, 1};
    const auto p = Pieces(in, 1000, RECT{0, 0, 50, 30});
    ASSERT_EQ(p.size(), 9u);
    EXPECT_EQ(Str(p[0].src), "20,0,26,6");
    EXPECT_EQ(Str(p[4].src), "26,6,34,14");
    EXPECT_EQ(Str(p[8].src), "34,14,40,20");
    EXPECT_EQ(Str(p[0].dst), "0,0,6,6");
    EXPECT_EQ(Str(p[8].dst), "44,24,50,30");
}

TEST(ImageLayout, ScaleMultipliesPictureCoordinates) {
    const auto p = Pieces(Picture30(1), 2000, RECT{0, 0, 100, 100});
    ASSERT_EQ(p.size(), 9u);
    EXPECT_EQ(Str(p[0].dst), "0,0,16,16");
    EXPECT_EQ(Str(p[4].src), "16,16,42,42");
    EXPECT_EQ(Str(p[8].src), "42,42,60,60");
}

TEST(ImageLayout, DegenerateInputsEndWithoutRunaway) {
    // Far out, adding a one-pixel step no longer moves a float position: the tiling stops instead of
    // looping for ever.
    ImageLayoutInput in{1, 1, {0, 0, 1, 1}, {0, 0, 1, 1}, 5};
    ImageCellList cells;
    LayoutImageCells(in, 1000, RECT{16777216, 0, 16777300, 1}, &cells);
    EXPECT_EQ(cells.size(), 1u);
    // An empty picture leaves no source with any pixel in it.
    cells.clear();
    LayoutImageCells(ImageLayoutInput{0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 2}, 1000, RECT{0, 0, 10, 10}, &cells);
    for (const ImageCell& c : cells) {
        const RECT s = CellSource(c.src);
        EXPECT_TRUE(s.left >= s.right || s.top >= s.bottom);
    }
}
