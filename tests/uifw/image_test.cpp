// CKXImage: loading through the resource file, the attributes it writes back, and exact pixels drawn
// for every draw style.
#include "uifw/image.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "imaging/animated_png.h"
#include "support/fake_resources.h"
#include "support/pixels.h"
#include "uifw/element_xml.h"
#include "uifw/win32_paint_context.h"

using namespace uifw;
using namespace testsupport;

namespace {

// 30 x 30, each of the nine cells of the stretch area 8,8,21,21 (the default 7,7,22,22 less one pixel)
// in its own colour.
int Band(int v) { return v < 8 ? 0 : v < 21 ? 1 : 2; }
// Red steps 40, 120, 200 with the column band and green does the same with the row band, so all
// nine cells differ; for example, cell 1,2 is 120,200,7.
DWORD CellColour(int col, int row) {
    return Rgba(static_cast<BYTE>(40 + col * 80), static_cast<BYTE>(40 + row * 80), 7);
}
// Band splits a coordinate into 0..7, 8..20 and 21..29, so pixel 10,25 gets CellColour(1, 2). The
// left and top borders are 8 pixels wide and the right and bottom borders are 9.
DWORD NineCellPixel(int x, int y) { return CellColour(Band(x), Band(y)); }

// A picture whose every pixel tells where it is.
DWORD PositionPixel(int x, int y) { return Rgba(static_cast<BYTE>(x * 8), static_cast<BYTE>(y * 8), 200); }

// Stores the picture's PNG bytes under the name, then sets the resource file before SetFile,
// because SetFile reads the entry at once.
struct Loaded {
    FakeResources res;
    zuno::RefPtr<CKXImage> image = zuno::MakeRef<CKXImage>();
    Loaded(HBITMAP picture, const std::wstring& name = L"\\p.png") {
        res.entries[name] = PngOf(picture);
        image->SetResourceFile(res.File());
        image->SetFile(name);
    }
};

}  // namespace

// In a 100 x 40 destination the 8-pixel left and top borders keep their size, and the 9-pixel
// right and bottom borders start at 100 - 9 = 91 and 40 - 9 = 31. Only the centre cell is
// stretched, so every pixel must equal the colour of its band.
TEST(ImageDraw, Style1KeepsCornersAndStretchesTheCentre) {
    Loaded p(MakeBitmap(30, 30, NineCellPixel));
    p.image->SetDrawStyle(1);
    CWin32PaintContext ctx(100, 40);
    ASSERT_EQ(p.image->DrawScaled(1000, &ctx, RECT{0, 0, 100, 40}, true), S_OK);
    auto bandX = [](int x) { return x < 8 ? 0 : x < 91 ? 1 : 2; };
    auto bandY = [](int y) { return y < 8 ? 0 : y < 31 ? 1 : 2; };
    // Counting mismatches keeps a failure to one line instead of up to 4000.
    int wrong = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 100; ++x) {
            DWORD c = 0;
            ctx.ReadPixel(x, y, &c);
            if (c != CellColour(bandX(x), bandY(y))) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Each check pairs a destination pixel with the picture pixel whose position-coded colour it must
// show. Tiling examples: style 2 maps destination 21 to 8 + (21 - 8) % 13 = 8, style 3 maps 37 to
// 8 + 29 % 13 = 11, and style 5 maps 65,39 to 65 % 30, 39 % 30 = 5,9.
TEST(ImageDraw, EveryStyleMapsDestinationPixelsToTheExpectedSourcePixels) {
    struct Case {
        int style;
        SIZE dst;
        std::vector<std::pair<POINT, POINT>> checks;  // destination pixel <- picture pixel
    } cases[] = {
        // Stretched once to twice the size.
        {0, {60, 60}, {{{0, 0}, {0, 0}}, {{59, 59}, {29, 29}}, {{31, 10}, {15, 5}}}},
        // Corners unchanged, the centre stretched.
        {1, {50, 50}, {{{0, 0}, {0, 0}}, {{49, 49}, {29, 29}}, {{41, 0}, {21, 0}}, {{7, 7}, {7, 7}}}},
        // Tiled both ways: the centre restarts after 13 pixels, the right border after 9.
        {2,
         {60, 60},
         {{{8, 8}, {8, 8}},
          {{21, 21}, {8, 8}},
          {{22, 23}, {9, 10}},
          {{51, 0}, {21, 0}},
          {{59, 59}, {29, 29}}}},
        // Across tiled, down stretched (centre 13 -> 23 rows: nearest row).
        {3, {47, 40}, {{{21, 8}, {8, 8}}, {{37, 8}, {11, 8}}, {{34, 30}, {8, 20}}}},
        // Down tiled, across stretched.
        {4, {40, 47}, {{{8, 21}, {8, 8}}, {{8, 37}, {8, 11}}, {{30, 34}, {20, 8}}}},
        // The whole picture tiled.
        {5, {70, 40}, {{{0, 0}, {0, 0}}, {{30, 30}, {0, 0}}, {{65, 39}, {5, 9}}, {{29, 29}, {29, 29}}}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh image, so no draw style carries over from the previous case.
        Loaded p(MakeBitmap(30, 30, PositionPixel));
        p.image->SetDrawStyle(c.style);
        CWin32PaintContext ctx(c.dst.cx, c.dst.cy);
        ASSERT_EQ(p.image->DrawScaled(1000, &ctx, RECT{0, 0, c.dst.cx, c.dst.cy}, true), S_OK);
        for (const auto& [d, s] : c.checks) {
            DWORD got = 0;
            ctx.ReadPixel(d.x, d.y, &got);
            EXPECT_EQ(got, PositionPixel(s.x, s.y)) << "style " << c.style << " at " << d.x << "," << d.y
                                                    << " expected from " << s.x << "," << s.y;
        }
        // No pixel of the destination is left unpainted.
        int empty = 0;
        // A fresh context reads 0, so a pixel whose top byte is still zero was never reached by
        // the draw. Tiling and stretching must both cover the whole destination.
        for (int y = 0; y < c.dst.cy; ++y) {
            for (int x = 0; x < c.dst.cx; ++x) {
                DWORD got = 0;
                ctx.ReadPixel(x, y, &got);
                empty += (got >> 24) == 0;
            }
        }
        EXPECT_EQ(empty, 0) << "style " << c.style;
    }
}

// The fill under the transparent left half appears only for the colour whose top byte is nonzero,
// and only that colour is written back as backgroundColor. The opaque blue right half hides either
// colour.
TEST(ImageDraw, BackgroundColourFillsUnderThePictureOnlyWhenOpaqueEnough) {
    // Left half transparent, right half blue.
    auto half = [](int x, int) { return x < 2 ? 0u : Rgba(0, 0, 255); };
    for (DWORD bg : {Rgba(255, 0, 0, 255), Rgba(255, 0, 0, 0)}) {
        Loaded p(MakeBitmap(4, 4, half));
        p.image->SetBackgroundColor(bg);
        CWin32PaintContext ctx(4, 4);
        p.image->DrawScaled(1000, &ctx, RECT{0, 0, 4, 4}, true);
        DWORD left = 0, right = 0;
        ctx.ReadPixel(0, 1, &left);
        ctx.ReadPixel(3, 1, &right);
        EXPECT_EQ(left, (bg >> 24) ? bg : 0u);
        EXPECT_EQ(right, Rgba(0, 0, 255));
        PropertyMap map;
        p.image->GetProperties(map);
        EXPECT_EQ(map.count("backgroundColor"), (bg >> 24) ? 1u : 0u);
    }
}

// The same image draws twice, once blending and once copying, each time into a fresh 2 x 2 context
// prefilled red.
TEST(ImageDraw, WithoutAlphaFlagPixelsAreReplaced) {
    Loaded p(MakeBitmap(2, 2, [](int x, int) { return x == 0 ? 0u : Rgba(0, 255, 0); }));
    for (bool alpha : {true, false}) {
        CWin32PaintContext ctx(2, 2);
        ctx.FillColorRect(0, 0, 2, 2, Rgba(255, 0, 0), 255);
        p.image->DrawScaled(1000, &ctx, RECT{0, 0, 2, 2}, alpha);
        DWORD c = 0;
        ctx.ReadPixel(0, 0, &c);
        // Blending keeps what lies under a transparent pixel; blitting copies the transparent pixel.
        EXPECT_EQ(c, alpha ? Rgba(255, 0, 0) : 0u);
    }
}

// With 500 in place of the 1000 used elsewhere, the 4 x 4 picture fills a 2 x 2 destination. Each
// destination pixel must then come from its own quadrant: red at the top left, blue at the bottom
// right. Only the dominant channel is checked.
TEST(ImageDraw, ScaledDrawingUsesAScaledCopy) {
    Loaded p(
        MakeBitmap(4, 4, [](int x, int y) { return x < 2 && y < 2 ? Rgba(255, 0, 0) : Rgba(0, 0, 255); }));
    CWin32PaintContext ctx(2, 2);
    ASSERT_EQ(p.image->DrawScaled(500, &ctx, RECT{0, 0, 2, 2}, true), S_OK);
    DWORD tl = 0, br = 0;
    ctx.ReadPixel(0, 0, &tl);
    ctx.ReadPixel(1, 1, &br);
    EXPECT_EQ(tl & 0xFF, 255u);
    EXPECT_EQ((br >> 16) & 0xFF, 255u);
}

TEST(ImageDraw, ViewsMoveDrawingToTheirOrigin) {
    Loaded p(MakeBitmap(2, 2, [](int, int) { return Rgba(9, 9, 9); }));
    CWin32PaintContext ctx(10, 10);
    // The view's origin is 5,6, so destination 0,0 lands on context pixel 5,6 and the pixel to its
    // left stays 0.
    CKXPaintView view{nullptr, &ctx, RECT{5, 6, 10, 10}};
    ASSERT_EQ(p.image->DrawInView(&view, RECT{0, 0, 2, 2}, true), S_OK);
    DWORD in = 0, out = 0;
    ctx.ReadPixel(5, 6, &in);
    ctx.ReadPixel(4, 6, &out);
    EXPECT_EQ(in, Rgba(9, 9, 9));
    EXPECT_EQ(out, 0u);
    // A scaled draw at 2,2 inside the same view lands at context pixel 7,8.
    ASSERT_EQ(p.image->DrawScaledInView(1000, &view, RECT{2, 2, 4, 4}, true), S_OK);
    ctx.ReadPixel(7, 8, &in);
    EXPECT_EQ(in, Rgba(9, 9, 9));
}

TEST(ImageAttributes, DefaultsWrittenBackAndLazyLoading) {
    FakeResources res;
    res.entries[L"\\a.png"] = PngOf(MakeBitmap(30, 20, PositionPixel));
    const auto image = zuno::MakeRef<CKXImage>();
    image->SetResourceFile(res.File());
    // Without picture: no stretch area to report or write.
    RECT r{};
    // Without a picture the stretch area call fails and no stretch area or veins rect is written,
    // while file and drawStyle are still written with their empty and zero defaults.
    EXPECT_EQ(image->GetStretchArea(&r), E_FAIL);
    PropertyMap empty;
    image->GetProperties(empty);
    EXPECT_EQ(empty.count("stretchArea"), 0u);
    EXPECT_EQ(empty.count("veinsRect"), 0u);
    EXPECT_EQ(empty.at("file").text, L"");
    EXPECT_EQ(empty.at("drawStyle").text, L"0");
    CWin32PaintContext ctx(4, 4);
    EXPECT_EQ(image->DrawScaled(1000, &ctx, RECT{0, 0, 4, 4}, true), E_FAIL);
    EXPECT_EQ(image->DrawScaled(1000, &ctx, RECT{0, 0, 0, 4}, true), S_OK);  // empty destination first

    image->SetFile(L"\\a.png");
    // SetFile reads the entry at once, before anything is drawn.
    EXPECT_EQ(res.reads[L"\\a.png"], 1);
    image->SetFile(L"\\a.png");  // same path: nothing happens
    EXPECT_EQ(res.reads[L"\\a.png"], 1);
    // The default stretch area matches a quarter and three quarters of each side, rounded down: 30
    // gives 7 and 22, 20 gives 5 and 15, and the 8 x 8 picture in the XML test gives 2 and 6.
    EXPECT_EQ(image->GetStretchArea(&r), S_OK);
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 22);
    EXPECT_EQ(r.bottom, 15);
    EXPECT_EQ(image->GetVeinsRect(&r), E_FAIL);  // none set: fails, but fills the whole picture
    EXPECT_EQ(r.right, 30);
    EXPECT_EQ(r.bottom, 20);
    SIZE s{};
    EXPECT_EQ(image->GetDrawSize(&s), S_OK);
    EXPECT_EQ(s.cx, 30);
    // Once a veins rect is set, the draw size is that rect's size, 12 - 2 by 8 - 2, not the
    // picture's size.
    image->SetVeinsRect(2, 2, 12, 8);
    image->GetDrawSize(&s);
    EXPECT_EQ(s.cx, 10);
    EXPECT_EQ(s.cy, 6);
    PropertyMap map;
    image->GetProperties(map);
    EXPECT_EQ(map.at("stretchArea").text, L"7,5,22,15");
    EXPECT_EQ(map.at("veinsRect").text, L"2,2,12,8");
    EXPECT_FALSE(image->IsAnimated());
    // Reload reads the entry again even though the path has not changed.
    EXPECT_EQ(image->Reload(), S_OK);
    EXPECT_EQ(res.reads[L"\\a.png"], 2);
}

// Undecodable bytes and an absent entry end the same way: no picture, Layout fails with no cells,
// and DrawScaled fails, while DrawInView still returns S_OK.
TEST(ImageAttributes, MissingOrBrokenFilesGiveNoPicture) {
    FakeResources res;
    res.entries[L"\\bad.png"] = "not a picture at all";
    for (const wchar_t* name : {L"\\bad.png", L"\\none.png"}) {
        const auto image = zuno::MakeRef<CKXImage>();
        image->SetResourceFile(res.File());
        image->SetFile(name);
        EXPECT_EQ(image->GetPicture(), nullptr);
        ImageCellList cells;
        EXPECT_EQ(image->Layout(1000, RECT{0, 0, 5, 5}, &cells), E_FAIL);
        EXPECT_TRUE(cells.empty());
        CWin32PaintContext ctx(5, 5);
        EXPECT_EQ(image->DrawScaled(1000, &ctx, RECT{0, 0, 5, 5}, true), E_FAIL);
        CKXPaintView view{nullptr, &ctx, RECT{0, 0, 5, 5}};
        EXPECT_EQ(image->DrawInView(&view, RECT{0, 0, 5, 5}, true), S_OK);
    }
}

// Opaque pixels cover x 3..5 and y 2..5. Moving them by the rectangle's corner 2,1 gives the box
// 1,1,4,5 at the picture's own size. The caller owns the returned region and deletes it.
TEST(ImageAttributes, RegionInsideARectangleMovedToItsCorner) {
    Loaded p(MakeBitmap(6, 6, [](int x, int y) { return x >= 3 && y >= 2 ? Rgba(1, 1, 1) : 0u; }));
    HRGN region = nullptr;
    ASSERT_EQ(p.image->GetRegion(&region, RECT{2, 1, 6, 6}), S_OK);
    RECT box{};
    GetRgnBox(region, &box);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 4);
    EXPECT_EQ(box.bottom, 5);
    DeleteObject(region);
}

// Every attribute read from the XML is written back unchanged.
TEST(ImageAttributes, XmlRoundTripKeepsTheWrittenAttributes) {
    FakeResources res;
    res.entries[L"\\bg.png"] = PngOf(MakeBitmap(8, 8, PositionPixel));
    const char* xml =
        "<CKXImage name=\"pic\" file=\"\\bg.png\" veinsRect=\"0,0,8,4\" drawStyle=\"3\" "
        "backgroundColor=\"1,2,3,4\" />";
    TiXmlDocument doc;
    doc.Parse(xml);
    CKXElement* e = nullptr;
    // The tree is loaded with the fake resource file, so the picture is read during loading and
    // its default stretch area exists by the time it is saved.
    ASSERT_EQ(LoadElementTree(doc.RootElement(), &e, nullptr, res.File()), S_OK);
    std::string out;
    SaveElementTreeToString(e, &out);
    // The default stretch area of the loaded 8 x 8 picture joins the attributes written back.
    EXPECT_NE(out.find("stretchArea=\"2,2,6,6\""), std::string::npos) << out;
    EXPECT_NE(out.find("veinsRect=\"0,0,8,4\""), std::string::npos) << out;
    EXPECT_NE(out.find("backgroundColor=\"1,2,3,4\""), std::string::npos) << out;
    EXPECT_NE(out.find("drawStyle=\"3\""), std::string::npos) << out;
    EXPECT_NE(out.find("file=\"\\bg.png\""), std::string::npos) << out;
    // Releases the element created by LoadElementTree.
    e->DropOwnerReference();
}

// Inside a CPictureShareScope, images that load the same still entry share one read, while each
// image still gets a bitmap of its own.
TEST(ImageSharing, OneScopeReadsAndDecodesEachStillEntryOnce) {
    FakeResources res;
    res.entries[L"\\a.png"] = PngOf(MakeBitmap(6, 4, PositionPixel));
    res.entries[L"\\anim.png"] =
        testsupport::ReadFileBytes(std::string(ZUNO_FIXTURE_DIR) + "/imaging/anim_palette.png");
    auto load = [&](const std::wstring& name) {
        auto image = zuno::MakeRef<CKXImage>();
        image->SetResourceFile(res.File());
        image->SetFile(name);
        return image;
    };
    // Without a scope every image reads its entry.
    load(L"\\a.png");
    load(L"\\a.png");
    EXPECT_EQ(res.reads[L"\\a.png"], 2);
    // Clears the counts so the scoped reads start from zero.
    res.reads.clear();
    {
        const CPictureShareScope scope;
        const CPictureShareScope inner;  // nested: the outer one's pictures
        std::vector<zuno::RefPtr<CKXImage>> images{load(L"\\a.png"), load(L"\\a.png"), load(L"\\a.png")};
        EXPECT_EQ(res.reads[L"\\a.png"], 1);
        // Each image holds a picture of its own with the decoded pixels.
        for (size_t i = 0; i < images.size(); ++i) {
            // Each bitmap is compared with those of all earlier images, so any two sharing a
            // handle fail; its pixels are then checked against the position colours.
            HBITMAP bitmap = images[i]->GetPicture()->CurrentBitmap();
            for (size_t j = 0; j < i; ++j) EXPECT_NE(bitmap, images[j]->GetPicture()->CurrentBitmap());
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 6; ++x) EXPECT_EQ(PixelOf(bitmap, x, y), PositionPixel(x, y)) << i;
            }
        }
        // Reload reads the entry again; animated pictures are never shared.
        EXPECT_EQ(images[0]->Reload(), S_OK);
        EXPECT_EQ(res.reads[L"\\a.png"], 2);
        EXPECT_TRUE(load(L"\\anim.png")->IsAnimated());
        EXPECT_TRUE(load(L"\\anim.png")->IsAnimated());
        EXPECT_EQ(res.reads[L"\\anim.png"], 2);
    }
    // The scope's pictures go with it.
    load(L"\\a.png");
    // After the scope ends the count goes from 2 to 3, because this load reads the entry again.
    EXPECT_EQ(res.reads[L"\\a.png"], 3);
}
