// Candidate previews for several counts drawn from one loaded window: each picture must be the one a window
// loaded for that count alone draws, whatever the order of the counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/pixel_routines.h"
#include "package/storage/db_file.h"
#include "platform/win32/resource.h"
#include "skin/preview_export.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The size and every pixel of a bitmap (empty for none).
std::vector<DWORD> Pixels(HBITMAP bitmap) {
    std::vector<DWORD> out;
    BITMAP view{};
    if (!bitmap || !GetObjectW(bitmap, sizeof view, &view)) return out;
    out.push_back(static_cast<DWORD>(view.bmWidth));
    out.push_back(static_cast<DWORD>(view.bmHeight));
    for (int y = 0; y < view.bmHeight; ++y) {
        for (int x = 0; x < view.bmWidth; ++x) {
            DWORD colour = 0;
            EXPECT_EQ(Bmp32_GetPixel(&view, x, y, &colour), S_OK);
            out.push_back(colour);
        }
    }
    return out;
}

std::vector<DWORD> TakePixels(HBITMAP bitmap) {
    std::vector<DWORD> out = Pixels(bitmap);
    if (bitmap) DeleteObject(bitmap);
    return out;
}

struct Package {
    const char* name;
    // The built-in skin's files, or the preview fixtures with this description as Candidate.xml.
    const char* candidate;
    bool withCandidate = true;
};

class CandidatePreviews : public ::testing::Test {
protected:
    fs::path Make(const Package& p) {
        const fs::path out = temp_.Path() / (std::string(p.name) + ".qsk");
        const std::string source = ZUNO_SOURCE_DIR;
        const std::string command =
            "/usr/bin/python3 -c 'import os, sys, zipfile\n"
            "skin, fixtures, out, candidate, keep = sys.argv[1:6]\n"
            "z = zipfile.ZipFile(out, \"w\")\n"
            "z.write(os.path.join(skin, \"skin.xml\"), \"skin.xml\")\n"
            "if candidate:\n"
            "    for n in sorted(os.listdir(fixtures)):\n"
            "        if n.endswith(\".png\"): z.write(os.path.join(fixtures, n), n)\n"
            "    z.write(os.path.join(fixtures, candidate), \"Candidate.xml\")\n"
            "else:\n"
            "    for n in sorted(os.listdir(skin)):\n"
            "        if n != \"skin.xml\" and (keep == \"1\" or n != \"Candidate.xml\"):\n"
            "            z.write(os.path.join(skin, n), n)\n' '" +
            source + "/resources/default-skin' '" + source + "/tests/fixtures/preview' '" + out.string() +
            "' '" + p.candidate + "' '" + (p.withCandidate ? "1" : "0") + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return out;
    }

    testsupport::TempDir temp_;
};

TEST_F(CandidatePreviews, OneWindowDrawsEachCountAsAWindowOfItsOwn) {
    const Package packages[] = {
        {"default", ""}, {"stretched", "candidate.xml"}, {"styled", "candidate_full.xml"}};
    // Growing, shrinking and repeated counts, and counts that fall on the same sample (1 shows 3, 12 shows
    // 9).
    const std::vector<int> orders[] = {{3, 5, 9}, {9, 3, 5}, {12, 1, 5, 5}};
    const HINSTANCE module = GetModuleHandleW(nullptr);
    for (const Package& p : packages) {
        SCOPED_TRACE(p.name);
        zuno::RefPtr<zuno::CDBFile> file = zuno::MakeRef<zuno::CDBFile>(Make(p).wstring());
        ASSERT_TRUE(file->IsOpen());
        for (const std::vector<int>& counts : orders) {
            std::vector<HBITMAP> pictures(counts.size());
            EXPECT_EQ(MakeCandidatePreviews(module, file, counts.data(), pictures.data(),
                                            static_cast<int>(counts.size())),
                      static_cast<int>(counts.size()));
            for (size_t i = 0; i < counts.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "count " << counts[i] << " at " << i);
                const std::vector<DWORD> shared = TakePixels(pictures[i]);
                ASSERT_GT(shared.size(), 2u);
                EXPECT_TRUE(shared == TakePixels(MakeCandidatePreview(module, file, counts[i])));
            }
        }
        // The counts give different pictures, so a window that kept its first content would be caught.
        const std::vector<DWORD> three = TakePixels(MakeCandidatePreview(module, file, 3));
        const std::vector<DWORD> nine = TakePixels(MakeCandidatePreview(module, file, 9));
        EXPECT_FALSE(three == nine);
    }
}

// The chooser the test hands over: it records the sizes it is shown and picks `g_pick`.
int g_pick = 0;
SIZE g_shown[3];
int PickTheGivenCount(SIZE, const SIZE sizes[3]) {
    std::copy(sizes, sizes + 3, g_shown);
    return g_pick;
}

TEST_F(CandidatePreviews, TheChosenCountIsDrawnAsAWindowOfItsOwnDrawsIt) {
    // The window is laid out for 3, 5 and 9 candidates before one is drawn: the chooser sees the sizes the
    // pictures have, and the picture of the count it picks (going back from 9) is that count's own.
    const int counts[3] = {3, 5, 9};
    const HINSTANCE module = GetModuleHandleW(nullptr);
    for (const Package& p : {Package{"default", ""}, Package{"styled", "candidate_full.xml"}}) {
        SCOPED_TRACE(p.name);
        zuno::RefPtr<zuno::CDBFile> file = zuno::MakeRef<zuno::CDBFile>(Make(p).wstring());
        ASSERT_TRUE(file->IsOpen());
        for (int pick = 0; pick < 3; ++pick) {
            SCOPED_TRACE(testing::Message() << "count " << counts[pick]);
            g_pick = pick;
            const std::vector<DWORD> chosen =
                TakePixels(MakeChosenCandidatePreview(module, file, &PickTheGivenCount, SIZE{300, 200}));
            ASSERT_GT(chosen.size(), 2u);
            EXPECT_TRUE(chosen == TakePixels(MakeCandidatePreview(module, file, counts[pick])));
            for (int i = 0; i < 3; ++i) {
                const std::vector<DWORD> own = TakePixels(MakeCandidatePreview(module, file, counts[i]));
                EXPECT_EQ(g_shown[i].cx, static_cast<LONG>(own[0])) << i;
                EXPECT_EQ(g_shown[i].cy, static_cast<LONG>(own[1])) << i;
            }
        }
        g_pick = -1;
        EXPECT_EQ(MakeChosenCandidatePreview(module, file, &PickTheGivenCount, SIZE{300, 200}), nullptr);
    }
}

TEST_F(CandidatePreviews, PackageWithoutCandidateWindowGivesTheDefaultStyle) {
    // Without candidate.xml the window keeps its default style, as the editor shows it: the sample is
    // drawn for every count, and the counts still differ.
    zuno::RefPtr<zuno::CDBFile> file = zuno::MakeRef<zuno::CDBFile>(Make({"bare", "", false}).wstring());
    ASSERT_TRUE(file->IsOpen());
    const int counts[3] = {3, 5, 9};
    HBITMAP pictures[3] = {nullptr, nullptr, nullptr};
    EXPECT_EQ(MakeCandidatePreviews(GetModuleHandleW(nullptr), file, counts, pictures, 3), 3);
    const std::vector<DWORD> three = TakePixels(pictures[0]);
    const std::vector<DWORD> five = TakePixels(pictures[1]);
    const std::vector<DWORD> nine = TakePixels(pictures[2]);
    ASSERT_GT(three.size(), 4u);
    EXPECT_FALSE(three == nine);
    EXPECT_FALSE(five == nine);
    // Some of the sample's text is opaque.
    EXPECT_NE(std::count_if(five.begin(), five.end(), [](DWORD p) { return (p >> 24) == 0xFF; }), 0);
}

}  // namespace
