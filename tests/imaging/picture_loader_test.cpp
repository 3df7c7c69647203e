#include "imaging/picture_loader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "picture_test_support.h"
#include "support/captured_log.h"
#include "support/pixels.h"

using namespace picturetest;
using namespace testsupport;

TEST(PictureLoader, RgbaPngBecomesPremultipliedBottomUpMemory) {
    const std::string png = Fixture("rgba_2x1.png");
    HBITMAP b = LoadPictureFromMemory(static_cast<DWORD>(png.size()), Bytes(png));
    ASSERT_NE(b, nullptr);
    BITMAP bm;
    GetObjectW(b, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    const uint8_t* m = static_cast<const uint8_t*>(bm.bmBits);
    EXPECT_EQ(std::vector<uint8_t>(m, m + 8), (std::vector<uint8_t>{0, 0, 128, 128, 0, 0, 0, 0}));
    DeleteObject(b);
}

// Every PNG fixture decodes to what PIL decodes, premultiplied as the row conversion says.
TEST(PictureLoader, PngKindsMatchAnIndependentDecoder) {
    const char* names[] = {"rgba_2x1.png",   "palette_trns.png", "gray.png",      "gray2.png",
                           "gray_alpha.png", "rgba16.png",       "interlaced.png"};
    // One Python run decodes them all: a line "name width height" then one line per pixel.
    std::string script = "from PIL import Image\nfor n in [";
    for (const char* name : names) script += std::string("'") + name + "',";
    script += std::string("]:\n    im = Image.open('") + ZUNO_FIXTURE_DIR +
              "/imaging/' + n).convert('RGBA')\n    print(n, im.size[0], im.size[1])\n"
              "    for p in im.getdata(): print(*p)\n";
    std::istringstream pil(Python(script));
    for (const char* name : names) {
        const std::string png = Fixture(name);
        HBITMAP b = LoadPictureFromMemory(static_cast<DWORD>(png.size()), Bytes(png));
        ASSERT_NE(b, nullptr) << name;
        std::string label;
        ASSERT_TRUE(pil >> label) << pil.str();
        ASSERT_EQ(label, name);
        int w = 0, h = 0;
        ASSERT_TRUE(pil >> w >> h) << name << ": " << pil.str();
        BITMAP bm;
        GetObjectW(b, sizeof(bm), &bm);
        ASSERT_EQ(bm.bmWidth, w);
        ASSERT_EQ(bm.bmHeight, h);
        // Pillow drops the low byte of 16-bit samples where libpng rounds: a step of 1, 2 once premultiplied.
        const int tolerance = std::string(name) == "rgba16.png" ? 1 : 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int r, g, bl, a;
                pil >> r >> g >> bl >> a;
                const uint32_t got = MemoryPixel(b, x, y);
                const int want[4] = {bl * a / 255, g * a / 255, r * a / 255, a};
                for (int k = 0; k < 4; ++k) {
                    EXPECT_NEAR(static_cast<int>((got >> (8 * k)) & 0xFF), want[k], tolerance * 2)
                        << name << " (" << x << "," << y << ") byte " << k;
                }
            }
        }
        DeleteObject(b);
    }
}

TEST(PictureLoader, OtherFormatsGoToThePlatformDecoder) {
    const std::string jpg = Fixture("opaque.jpg"), bmp = Fixture("opaque.bmp"),
                      gif = Fixture("transparent.gif");
    HBITMAP j = LoadPictureFromMemory(static_cast<DWORD>(jpg.size()), Bytes(jpg));
    ASSERT_NE(j, nullptr);
    const uint32_t p = MemoryPixel(j, 3, 2);
    EXPECT_EQ(p >> 24, 255u);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 200, 4);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 50, 4);
    HBITMAP b = LoadPictureFromMemory(static_cast<DWORD>(bmp.size()), Bytes(bmp));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(MemoryPixel(b, 0, 0), Bgra(50, 100, 200, 255));
    // GIF pictures are palette pictures to the platform decoder: they come out opaque.
    HBITMAP g = LoadPictureFromMemory(static_cast<DWORD>(gif.size()), Bytes(gif));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(MemoryPixel(g, 0, 0) >> 24, 255u);
    EXPECT_EQ(MemoryPixel(g, 1, 0), Bgra(30, 20, 10, 255));
    // A 32-bit BMP keeps its opacity, premultiplied like every bitmap: bottom row blue at 77.
    const std::string bmp32 = Fixture("alpha32.bmp");
    HBITMAP a = LoadPictureFromMemory(static_cast<DWORD>(bmp32.size()), Bytes(bmp32));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(MemoryPixel(a, 4, 3), Bgra(255 * 77 / 255, 0, 0, 77));
    EXPECT_EQ(MemoryPixel(a, 0, 0), Bgra(0, 0, 255, 255));
    for (HBITMAP x : {j, b, g, a}) DeleteObject(x);
}

TEST(PictureLoader, BadBytesGiveNoPicture) {
    EXPECT_EQ(LoadPictureFromMemory(0, Bytes("x")), nullptr);
    EXPECT_EQ(LoadPictureFromMemory(10, nullptr), nullptr);
    // Exactly the signature: too short for the PNG path, and nothing the other decoder knows.
    const std::string png = Fixture("rgba_2x1.png");
    EXPECT_EQ(LoadPictureFromMemory(8, Bytes(png)), nullptr);
    CapturedLog log;
    EXPECT_EQ(LoadPictureFromMemory(static_cast<DWORD>(png.size() - 20), Bytes(png)), nullptr);
    EXPECT_TRUE(log.Contains(L"Png Err:")) << log.Text();
    // A header claiming 30000 × 30000 pixels is refused before any pixel memory is taken.
    std::string huge = png;
    PatchChunk(huge, FindChunk(huge, "IHDR"), 0, {0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30});
    EXPECT_EQ(LoadPictureFromMemory(static_cast<DWORD>(huge.size()), Bytes(huge)), nullptr);
    EXPECT_TRUE(log.Contains(L"Png Err:image too large")) << log.Text();
}

TEST(PictureLoader, LibpngWarningsAreLogged) {
    // A damaged checksum on an ancillary chunk is a warning: the chunk is dropped, the picture decodes.
    std::string png = Fixture("palette_trns.png");
    const size_t trns = FindChunk(png, "tRNS");
    ASSERT_NE(trns, std::string::npos);
    png[trns + 8 + 1] ^= 0x01;  // a data byte, the checksum left as it was
    CapturedLog log;
    HBITMAP b = LoadPictureFromMemory(static_cast<DWORD>(png.size()), Bytes(png));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(log.Contains(L"libpng warning: tRNS: CRC error"))
        << std::string(log.Text().begin(), log.Text().end());
    EXPECT_EQ(MemoryPixel(b, 5, 3) >> 24, 255u);  // without its transparency chunk the picture is opaque
    DeleteObject(b);
}

TEST(PictureLoader, FromFileReadsTheWholeFile) {
    const std::string path = std::string(ZUNO_FIXTURE_DIR) + "/imaging/rgba_2x1.png";
    HBITMAP b = LoadPictureFromFile(std::wstring(path.begin(), path.end()));
    ASSERT_NE(b, nullptr);
    BITMAP bm;
    GetObjectW(b, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    const uint8_t* m = static_cast<const uint8_t*>(bm.bmBits);
    EXPECT_EQ(std::vector<uint8_t>(m, m + 4), (std::vector<uint8_t>{0, 0, 128, 128}));
    DeleteObject(b);
    EXPECT_EQ(LoadPictureFromFile(L"/nonexistent/zuno.png"), nullptr);
    const std::string notPicture = std::string(ZUNO_FIXTURE_DIR) + "/imaging/README.md";
    EXPECT_EQ(LoadPictureFromFile(std::wstring(notPicture.begin(), notPicture.end())), nullptr);
}
