#include "imaging/picture_loader.h"

#include <gtest/gtest.h>

#include <chrono>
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

// JPEG (through libjpeg-turbo) and BMP, GIF and TGA (through the program's own stb_image) decode to what
// PIL decodes; PIL uses the same libjpeg-turbo, so JPEG pixels agree exactly but for CMYK's rounding. GIF
// pictures come out opaque (see below) and only their first frame is read.
TEST(PictureLoader, OtherFormatsMatchAnIndependentDecoder) {
    const struct {
        const char* name;
        int tolerance;
    } cases[] = {{"gradient.jpg", 0}, {"gray.jpg", 0},      {"cmyk.jpg", 2},    {"progressive.jpg", 0},
                 {"rgb24.bmp", 0},    {"palette8.bmp", 0},  {"alpha32.bmp", 0}, {"rle.tga", 0},
                 {"plain.tga", 0},    {"two_frames.gif", 0}};
    std::string script = "from PIL import Image\nfor n in [";
    for (const auto& c : cases) script += std::string("'") + c.name + "',";
    script += std::string("]:\n    im = Image.open('") + ZUNO_FIXTURE_DIR +
              "/imaging/' + n).convert('RGBA')\n    print(n, im.size[0], im.size[1])\n"
              "    for p in im.getdata(): print(*p)\n";
    std::istringstream pil(Python(script));
    for (const auto& c : cases) {
        const std::string bytes = Fixture(c.name);
        HBITMAP b = LoadPictureFromMemory(static_cast<DWORD>(bytes.size()), Bytes(bytes));
        ASSERT_NE(b, nullptr) << c.name;
        std::string label;
        int w = 0, h = 0;
        ASSERT_TRUE(pil >> label >> w >> h) << pil.str();
        ASSERT_EQ(label, c.name);
        BITMAP bm;
        GetObjectW(b, sizeof(bm), &bm);
        ASSERT_EQ(bm.bmWidth, w) << c.name;
        ASSERT_EQ(bm.bmHeight, h) << c.name;
        const bool gif = std::string(c.name).ends_with(".gif");
        int differing = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int r, g, bl, a;
                pil >> r >> g >> bl >> a;
                if (gif) a = 255;
                const uint32_t got = MemoryPixel(b, x, y);
                const int want[4] = {bl * a / 255, g * a / 255, r * a / 255, a};
                for (int k = 0; k < 4; ++k) {
                    if (std::abs(static_cast<int>((got >> (8 * k)) & 0xFF) - want[k]) > c.tolerance)
                        ++differing;
                }
            }
        }
        EXPECT_EQ(differing, 0) << c.name;
        DeleteObject(b);
    }
}

// Headers that declare more pixels than a skin picture can need, or more than the file holds, are refused
// from the header: quickly, and before the pixels are allocated (the log names the header check).
TEST(PictureLoader, OversizedHeadersAreRefusedQuickly) {
    auto tga = [](int type, int width, int height, int bits, size_t total) {
        std::string t(18, '\0');
        t[2] = static_cast<char>(type);
        t[12] = static_cast<char>(width & 0xFF);
        t[13] = static_cast<char>(width >> 8);
        t[14] = static_cast<char>(height & 0xFF);
        t[15] = static_cast<char>(height >> 8);
        t[16] = static_cast<char>(bits);
        t.resize(total, '\x7f');
        return t;
    };
    auto bmp = [](int32_t width, int32_t height) {
        std::string b(54, '\0');
        b[0] = 'B';
        b[1] = 'M';
        auto put32 = [&b](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
        };
        put32(10, 54);
        put32(14, 40);
        put32(18, static_cast<uint32_t>(width));
        put32(22, static_cast<uint32_t>(height));
        b[26] = 1;
        b[28] = 24;
        return b;
    };
    // A GIF whose screen descriptor says 16384 × 16384, with one 1 × 1 image.
    const uint8_t gifBytes[] = {'G', 'I', 'F', '8', '9', 'a', 0x00, 0x40, 0x00, 0x40, 0,   0, 0, ',', 0,
                                0,   0,   0,   1,   0,   1,   0,    0,    2,    2,    'D', 1, 0, ';'};
    const std::string gif(reinterpret_cast<const char*>(gifBytes), sizeof(gifBytes));
    // SOI, a frame header of 30000 × 30000 with one component, a scan header, end of image.
    const std::string jpegHuge(
        "\xff\xd8\xff\xc0\x00\x0b\x08\x75\x30\x75\x30\x01\x01\x11\x00"
        "\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00\xff\xd9",
        27);
    const struct {
        const char* what;
        std::string bytes;
        const wchar_t* logged;
    } cases[] = {
        {"9-byte JPEG with a broken Huffman table", std::string("\xff\xd8\xff\xc4\xd9\x00\x00\xd9\xd9", 9),
         L"Jpeg Err:"},
        {"JPEG frame of 30000 x 30000", jpegHuge, L"too large"},
        {"23-byte TGA of 4096 x 4096 (16 Mpixels)", tga(2, 4096, 4096, 32, 23), L"picture too large"},
        {"TGA of 16384 x 1 x 32 bits in 40 bytes", tga(2, 16384, 1, 32, 40), L"TGA shorter than its pixels"},
        {"run-length TGA of 2048 x 2048 in 100 bytes", tga(10, 2048, 2048, 24, 100),
         L"TGA shorter than its pixels"},
        {"BMP of 4096 x 4096", bmp(4096, 4096), L"picture too large"},
        {"BMP of 2000 x 2000 without pixels", bmp(2000, -2000), L"BMP shorter than its pixels"},
        {"BMP of height INT_MIN", bmp(10, INT32_MIN), L"bad BMP size"},
        {"GIF screen of 16384 x 16384", gif, L"too large"},
    };
    for (const auto& c : cases) {
        CapturedLog log;
        const auto start = std::chrono::steady_clock::now();
        HBITMAP b = LoadPictureFromMemory(static_cast<DWORD>(c.bytes.size()), Bytes(c.bytes));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(b, nullptr) << c.what;
        if (b) DeleteObject(b);
        EXPECT_TRUE(log.Contains(c.logged))
            << c.what << ": " << std::string(log.Text().begin(), log.Text().end());
        // Decoding the declared pixels took seconds under the sanitizers; a header check takes microseconds.
        EXPECT_LT(seconds, 0.5) << c.what;
    }
}

// Only PNG, JPEG, BMP, GIF and TGA are pictures: stb's other formats are not compiled in.
TEST(PictureLoader, OtherStbFormatsAreNotDecoded) {
    for (const char* name : {"red.ppm", "red.psd", "red.hdr"}) {
        const std::string bytes = Fixture(name);
        HBITMAP b = LoadPictureFromMemory(static_cast<DWORD>(bytes.size()), Bytes(bytes));
        EXPECT_EQ(b, nullptr) << name;
        if (b) DeleteObject(b);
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
    // A header claiming 8192 × 8192 pixels is refused before any pixel memory is taken; a side longer
    // than 16384 already by libpng.
    std::string huge = png;
    PatchChunk(huge, FindChunk(huge, "IHDR"), 0, {0, 0, 0x20, 0x00, 0, 0, 0x20, 0x00});
    EXPECT_EQ(LoadPictureFromMemory(static_cast<DWORD>(huge.size()), Bytes(huge)), nullptr);
    EXPECT_TRUE(log.Contains(L"Png Err:image too large")) << log.Text();
    PatchChunk(huge, FindChunk(huge, "IHDR"), 0, {0, 0, 0x40, 0x01, 0, 0, 0, 1});
    EXPECT_EQ(LoadPictureFromMemory(static_cast<DWORD>(huge.size()), Bytes(huge)), nullptr);
    EXPECT_TRUE(log.Contains(L"Image width exceeds user limit in IHDR")) << log.Text();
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

// A picture decoded ahead is handed out once for the very same bytes, with the pixels a decode gives;
// other bytes, a second request and a picture that was dropped are decoded as usual. (The picture has a
// damaged ancillary chunk, so every real decode says so in the log.)
TEST(PictureLoader, PredecodedPictureIsTakenOnceForTheSameBytes) {
    std::string png = Fixture("palette_trns.png");
    const size_t trns = FindChunk(png, "tRNS");
    ASSERT_NE(trns, std::string::npos);
    png[trns + 8 + 1] ^= 0x01;
    const auto load = [](const std::string& bytes, bool* decoded) {
        CapturedLog log;
        HBITMAP b = LoadPictureFromMemory(static_cast<DWORD>(bytes.size()), Bytes(bytes));
        *decoded = log.Contains(L"tRNS: CRC error");
        return b;
    };
    bool decoded = false;
    HBITMAP reference = load(png, &decoded);
    ASSERT_NE(reference, nullptr);
    ASSERT_TRUE(decoded);

    PredecodePicture(static_cast<DWORD>(png.size()), Bytes(png));
    std::string other = png;  // one byte of the picture's data changed: not the kept picture
    other[FindChunk(other, "IDAT") + 9] ^= 0x01;
    HBITMAP changed = load(other, &decoded);
    EXPECT_TRUE(changed == nullptr || decoded);
    const std::string copy = png;  // the same bytes elsewhere in memory
    HBITMAP kept = load(copy, &decoded);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(decoded);
    HBITMAP again = load(png, &decoded);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(decoded);
    for (HBITMAP b : {kept, again}) {  // the picture is 6 x 4
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) EXPECT_EQ(MemoryPixel(b, x, y), MemoryPixel(reference, x, y));
        }
    }

    // Bytes that are no PNG keep nothing; dropped pictures are gone.
    PredecodePicture(4, reinterpret_cast<const BYTE*>("abcd"));
    PredecodePicture(static_cast<DWORD>(png.size()), Bytes(png));
    DropPredecodedPictures();
    HBITMAP afterDrop = load(png, &decoded);
    ASSERT_NE(afterDrop, nullptr);
    EXPECT_TRUE(decoded);
    for (HBITMAP b : {reference, changed, kept, again, afterDrop}) DeleteObject(b);
}
