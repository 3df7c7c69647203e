/*
 * Tests SavePng by writing bitmaps to a temporary folder. Each written file is checked
 * independently through PIL, run by the Python helper, and through LoadPictureFromMemory again. It
 * also checks what the writer does with an existing target file, a missing folder, no bitmap and
 * an empty path.
 */
#include "imaging/png_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "imaging/bitmap32.h"
#include "imaging/picture_loader.h"
#include "picture_test_support.h"
#include "support/captured_log.h"
#include "support/pixels.h"

using namespace picturetest;
using namespace testsupport;

TEST(PngWriter, RoundTripUndoesPremultiplyingAndReadsBackInPil) {
    const std::string png = Fixture("rgba_2x1.png");
    HBITMAP decoded = LoadPictureFromMemory(static_cast<DWORD>(png.size()), Bytes(png));
    ASSERT_NE(decoded, nullptr);
    // A pixel of opacity 40 gets 30 × 255 / 40 = 191 back; one of opacity 0 keeps its colour bytes.
    void* bits = nullptr;
    // One pixel wide and two tall. The first memory pixel is the bottom one, so PIL lists it
    // second.
    HBITMAP odd = Bmp32_Create(nullptr, 1, 2, &bits);
    const uint8_t pixels[8] = {10, 20, 30, 40, 7, 8, 9, 0};  // bottom row first
    std::memcpy(bits, pixels, 8);
    testsupport::TempDir dir;
    const auto a = dir.Path() / "a.png", b = dir.Path() / "b.png";
    // SavePng returns 1 on success and 0 on failure.
    ASSERT_EQ(SavePng(a.wstring(), decoded), 1);
    ASSERT_EQ(SavePng(b.wstring(), odd), 1);
    const std::string out =
        Python("from PIL import Image\nfor f in ['" + a.string() + "', '" + b.string() +
               "']:\n    im = Image.open(f)\n    print(im.mode, im.info.get('interlace', 0), "
               "list(im.getdata()))\n");
    // Colours are divided by opacity: 30 × 255 / 40 = 191, 20 × 255 / 40 = 127 and 10 × 255 / 40 =
    // 63. The pixel with opacity 0 keeps its bytes 9, 8, 7, and neither file is interlaced.
    EXPECT_EQ(out, "RGBA 0 [(255, 0, 0, 128), (0, 0, 0, 0)]\nRGBA 0 [(9, 8, 7, 0), (191, 127, 63, 40)]\n");
    // And back through the decoder to the same memory.
    const std::string written = testsupport::ReadFileBytes(a);
    HBITMAP again = LoadPictureFromMemory(static_cast<DWORD>(written.size()), Bytes(written));
    EXPECT_EQ(MemoryPixel(again, 0, 0), MemoryPixel(decoded, 0, 0));
    // A fully transparent pixel decodes to all-zero memory.
    EXPECT_EQ(MemoryPixel(again, 1, 0), 0u);
    for (HBITMAP x : {decoded, odd, again}) DeleteObject(x);
}

TEST(PngWriter, ReplacesWholeFilesAndFailsCleanly) {
    testsupport::TempDir dir;
    const auto target = dir.Path() / "out.png";
    testsupport::WriteFileBytes(target, "old contents");
    HBITMAP b = Bmp32_Create(nullptr, 3, 3, nullptr);
    ASSERT_EQ(SavePng(target.wstring(), b), 1);
    // Bytes 1..3 of a PNG signature spell "PNG", so the old text was replaced in full.
    EXPECT_EQ(testsupport::ReadFileBytes(target).substr(1, 3), "PNG");
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);  // no temporary file left behind
    // A folder that does not exist, a null bitmap and an empty path all return 0.
    EXPECT_EQ(SavePng((dir.Path() / "missing" / "x.png").wstring(), b), 0);
    EXPECT_EQ(SavePng(target.wstring(), nullptr), 0);
    EXPECT_EQ(SavePng(L"", b), 0);
    DeleteObject(b);
}
