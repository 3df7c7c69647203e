/*
 * Tests files embedded in the test program as resources. It checks the lookup functions on names
 * and types given as strings, numbers and "#" numbers, then decoding those files through
 * LoadPictureFromResource and CWin32Image, the error each failed lookup leaves in GetLastError,
 * and a packed folder stored as a zip. Expected bytes come from the fixture files, so each
 * embedded resource must match its file exactly.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <string>

#include "../picture_test_support.h"
#include "imaging/picture_loader.h"
#include "platform/win32/resource.h"
#include "support/pixels.h"
#include "uifw/win32_image.h"

using picturetest::Bytes;
using picturetest::Fixture;
using testsupport::Bgra;
using testsupport::MemoryPixel;

namespace {

// The bytes of an embedded resource, or an empty string when it cannot be found.
std::string ResourceBytes(LPCWSTR name, LPCWSTR type) {
    // Follows the usual find, load and lock steps. The length comes from SizeofResource, since the
    // locked data has no terminator.
    HRSRC r = FindResourceW(nullptr, name, type);
    if (!r) return {};
    const void* p = LockResource(LoadResource(nullptr, r));
    return p ? std::string(static_cast<const char*>(p), SizeofResource(nullptr, r)) : std::string();
}

}  // namespace

TEST(EmbeddedResource, HoldsTheFilesBytesUnderTheirNamesAndTypes) {
    // As a string name and type, a number with the raw-data type, and a name taken from the path.
    EXPECT_EQ(ResourceBytes(L"Swatch", L"PNG"), Fixture("swatch_3x2.png"));
    EXPECT_EQ(ResourceBytes(MAKEINTRESOURCEW(101), RT_RCDATA), Fixture("gray.png"));
    // "#101" and "#10" are the string forms of resource 101 and of the raw-data type number.
    EXPECT_EQ(ResourceBytes(L"#101", L"#10"), Fixture("gray.png"));
    // Looks up a resource named after its file, under the numeric type 240.
    EXPECT_EQ(ResourceBytes(L"OPAQUE.BMP", MAKEINTRESOURCEW(240)), Fixture("opaque.bmp"));
    // The program's own module handle finds them too.
    EXPECT_NE(FindResourceW(GetModuleHandleW(nullptr), L"swatch", L"png"), nullptr);

    // A zero-length resource is still found and still locks to a non-null pointer.
    HRSRC empty = FindResourceW(nullptr, L"Empty", L"PNG");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, empty), 0u);
    EXPECT_NE(LockResource(LoadResource(nullptr, empty)), nullptr);
}

TEST(EmbeddedResource, PicturesDecodeWithTheirPixels) {
    // Every spelling must decode to the same picture.
    const struct { LPCWSTR name; } spellings[] = {{L"Swatch"}, {L"SWATCH"}, {L"swatch"}, {L"sWaTcH"}};
    for (const auto& s : spellings) {
        HBITMAP b = LoadPictureFromResource(nullptr, s.name, L"png");
        ASSERT_NE(b, nullptr);
        BITMAP bm;
        GetObjectW(b, sizeof(bm), &bm);
        EXPECT_EQ(bm.bmWidth, 3);
        EXPECT_EQ(bm.bmHeight, 2);
        // Premultiplied, blue first in memory.
        EXPECT_EQ(MemoryPixel(b, 0, 0), Bgra(0, 0, 255, 255));
        EXPECT_EQ(MemoryPixel(b, 1, 0), Bgra(0, 255, 0, 255));
        EXPECT_EQ(MemoryPixel(b, 2, 0), Bgra(255, 0, 0, 255));
        EXPECT_EQ(MemoryPixel(b, 0, 1), Bgra(128, 128, 128, 128));
        EXPECT_EQ(MemoryPixel(b, 1, 1), Bgra(0, 0, 0, 0));
        EXPECT_EQ(MemoryPixel(b, 2, 1), Bgra(10, 20, 40, 51));
        DeleteObject(b);
    }
    // A numbered one, through the platform decoder for a BMP as well.
    HBITMAP gray = LoadPictureFromResource(nullptr, MAKEINTRESOURCEW(101), RT_RCDATA);
    ASSERT_NE(gray, nullptr);
    const std::string file = Fixture("gray.png");
    HBITMAP same = LoadPictureFromMemory(static_cast<DWORD>(file.size()), Bytes(file));
    ASSERT_NE(same, nullptr);
    // Decoding from the resource and from the file's bytes must give the same memory for row 1.
    for (int x = 0; x < 5; ++x) EXPECT_EQ(MemoryPixel(gray, x, 1), MemoryPixel(same, x, 1));
    DeleteObject(gray);
    DeleteObject(same);
    // A BMP under the numeric type 240, decoded here as well.
    HBITMAP bmp = LoadPictureFromResource(nullptr, L"opaque.bmp", MAKEINTRESOURCEW(240));
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(MemoryPixel(bmp, 3, 2), Bgra(50, 100, 200, 255));
    DeleteObject(bmp);
}

// A missing type is reported before a missing name. "Swatch" under the raw-data type and a null
// name therefore give name-not-found, while GIF, type 11 and a null type give type-not-found.
TEST(EmbeddedResource, UnknownOnesFailWithTheLookupsError) {
    const struct {
        LPCWSTR name;
        LPCWSTR type;
        DWORD error;
    } cases[] = {
        {L"Swatch", L"GIF", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {L"Swatch2", L"PNG", ERROR_RESOURCE_NAME_NOT_FOUND},
        {L"Swatch", RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
        {MAKEINTRESOURCEW(102), RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
        {MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(11), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {L"", L"PNG", ERROR_RESOURCE_NAME_NOT_FOUND},
        {nullptr, L"PNG", ERROR_RESOURCE_NAME_NOT_FOUND},
        {L"Swatch", nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // Cleared first, so an error left over from an earlier case cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(LoadPictureFromResource(nullptr, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The empty resource exists but holds no picture.
    EXPECT_EQ(LoadPictureFromResource(nullptr, L"Empty", L"PNG"), nullptr);
}

TEST(EmbeddedResource, Win32ImageLoadsFromTheProgram) {
    uifw::CWin32Image image;
    // A failed first load leaves the image empty.
    EXPECT_EQ(image.LoadFromResource(nullptr, L"Nothing", L"PNG"), E_FAIL);
    EXPECT_FALSE(image.IsValid());
    ASSERT_EQ(image.LoadFromResource(nullptr, L"swatch", L"PNG"), S_OK);
    int w = 0, h = 0;
    ASSERT_EQ(image.GetSize(&w, &h), S_OK);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(MemoryPixel(image.CurrentBitmap(), 2, 1), Bgra(10, 20, 40, 51));
    // A failed load keeps the picture held.
    EXPECT_EQ(image.LoadFromResource(nullptr, L"Empty", L"PNG"), E_FAIL);
    ASSERT_EQ(image.GetSize(&w, &h), S_OK);
    EXPECT_EQ(w, 3);
    // The other two loaders give the same picture from the same bytes.
    const std::string file = Fixture("opaque.bmp");
    ASSERT_EQ(image.LoadFromMemory(static_cast<DWORD>(file.size()), Bytes(file)), S_OK);
    ASSERT_EQ(image.GetSize(&w, &h), S_OK);
    EXPECT_EQ(w, 4);
    uifw::CWin32Image fromFile;
    // The fixture folder comes from a build definition, and the empty wide literal turns it into a
    // wide string.
    ASSERT_EQ(fromFile.LoadFromFile(std::wstring(L"" ZUNO_FIXTURE_DIR L"/imaging/swatch_3x2.png")), S_OK);
    EXPECT_EQ(MemoryPixel(fromFile.CurrentBitmap(), 0, 1), Bgra(128, 128, 128, 128));
    EXPECT_EQ(fromFile.LoadFromFile(L"/nonexistent/picture.png"), E_FAIL);
}

TEST(EmbeddedResource, PackedFolderIsAZipOfItsFiles) {
    // Resource 132 of type "package" is expected to be a zip, which starts with "PK".
    const std::string package = ResourceBytes(MAKEINTRESOURCEW(132), L"package");
    ASSERT_GE(package.size(), 4u);
    EXPECT_EQ(package.substr(0, 2), "PK");
    zip_error_t error;
    zip_error_init(&error);
    // The last argument, 0, keeps ownership of the bytes with the string, which outlives the
    // archive.
    zip_source_t* source = zip_source_buffer_create(package.data(), package.size(), 0, &error);
    ASSERT_NE(source, nullptr);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr) << zip_error_strerror(&error);
    std::string listing;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st), 0);
        if (name[std::strlen(name) - 1] == '/') continue;  // a folder entry
        std::string content(st.size, '\0');
        zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(zip_fread(f, content.data(), st.size), static_cast<zip_int64_t>(st.size));
        zip_fclose(f);
        // Builds name=content for each file in archive order, so the expected text also fixes that
        // order.
        listing += std::string(name) + "=" + content;
    }
    zip_close(archive);
    EXPECT_EQ(listing, "a.txt=first\ninner/b.txt=second\n");
}
