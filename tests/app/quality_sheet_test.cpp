// The quality sheet (-Q) run as the real program on packages zipped by Info-ZIP from the built-in
// skin's sources: six PNGs Pillow reads, with sizes worked out here from the skin's own preview sizes,
// and failures that leave no scene file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "preview/candidate_win.h"
#include "preview/sample_texts.h"
#include "skin/skin.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "text/freetype_engine.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

using Result = testsupport::ShellResult;

std::string Quote(const std::string& s) { return testsupport::ShellQuote(s); }

// For each PNG: its mode and size, whether the 20-pixel border is all opaque white, and how many
// pixels inside are not white.
const char kInspect[] = R"(
import sys
from PIL import Image
for name in sys.argv[1:]:
    im = Image.open(name)
    im.load()
    w, h = im.size
    px = im.convert("RGBA").load()
    border = all(px[x, y] == (255, 255, 255, 255) for y in range(h) for x in range(w)
                 if x < 20 or y < 20 or x >= w - 20 or y >= h - 20)
    inked = sum(1 for y in range(20, h - 20) for x in range(20, w - 20) if px[x, y] != (255, 255, 255, 255))
    print(im.mode, im.info.get("bit_depth", 8), w, h, int(border), inked)
)";

// One picture as the inspection script prints it, with the fields in the order they are printed.
// whiteBorder is 0 or 1, taken from int(border). inked counts the non-white pixels inside the
// 20-pixel border.
struct Picture {
    std::string mode;
    int depth = 0, width = 0, height = 0, whiteBorder = 0, inked = 0;
};

// Each test gets a fresh temporary folder holding the built-in skin's sources, which it may edit
// before Zip packs them. Run exports through the real program, and Inspect reads the six scenes
// back with Pillow. ExpectedSizes works out the sizes the scenes must have by opening the same
// package in this process. Listing shows what a folder ended up holding.
class QualitySheet : public ::testing::Test {
protected:
    // Called once for the whole suite, before any test opens a CSkin in this process through
    // ExpectedSizes.
    static void SetUpTestSuite() { FTEnigne_Initialize(); }

    void SetUp() override {
        src_ = dir_.Path() / "src";
        fs::copy(fs::path(ZUNO_SOURCE_DIR) / "resources" / "default-skin", src_);
        // Only the top-level entries are checked. Anything but XML and PNG sources is dropped, so
        // each package is zipped from those alone.
        for (const auto& e : fs::directory_iterator(src_)) {
            if (e.path().extension() != ".xml" && e.path().extension() != ".png") fs::remove(e.path());
        }
    }

    Result Shell(const std::string& command) { return testsupport::RunShell(command, dir_.Path()); }
    // The program runs through the shell with the temporary folder as its working folder. Its
    // standard error comes back in err, and each test compares it with "" or counts its lines.
    Result Run(const std::string& args) { return Shell(Quote(ZUNO_EXECUTABLE) + " " + args); }

    // Zipped from inside src_, so the entry names are relative to the skin's root. -X leaves out
    // extra file attributes. A failed zip is recorded with EXPECT, not ASSERT, so the path is
    // still returned and the run on it fails later.
    fs::path Zip(const std::string& name) {
        const fs::path out = dir_.Path() / name;
        const Result r =
            Shell("cd " + Quote(src_.string()) + " && zip -q -X -r " + Quote(out.string()) + " .");
        EXPECT_EQ(r.status, 0) << r.err;
        return out;
    }

    std::vector<Picture> Inspect(const fs::path& folder) {
        std::string args;
        // The scenes are passed in order from scene1 to scene6, so pictures[i] describes scene
        // i+1.
        for (int i = 1; i <= 6; ++i)
            args += " " + Quote((folder / ("scene" + std::to_string(i) + ".png")).string());
        const Result r = Shell("/usr/bin/python3 -c " + Quote(kInspect) + args);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<Picture> pictures;
        std::istringstream in(r.out);
        Picture p;
        // Six whitespace-separated fields per printed line. If the script stops on a missing or
        // unreadable file, the pictures read before it remain, and the list comes back shorter
        // than six.
        while (in >> p.mode >> p.depth >> p.width >> p.height >> p.whiteBorder >> p.inked)
            pictures.push_back(p);
        return pictures;
    }

    // The scene sizes from the skin's preview sizes: rows 20 apart, 20 pixels of margin around them.
    std::vector<SIZE> ExpectedSizes(const fs::path& package) {
        // The package is opened in this process with its temporary folder inside the test's own,
        // so the measured sizes come from the same skin the program rendered.
        CSkin skin;
        skin.SetTempFolder(dir_.WPath());
        EXPECT_EQ(skin.Open(package.wstring()), S_OK);
        // A row with a zero or negative side is skipped. The width is the widest row, the heights
        // add up with 20 between rows, and 40 is added both ways. Example: bar 200x30, h 300x50, v
        // 0x0 gives 300 by 30+20+50=100, so 340x140. With no usable row the result is 40x40, which
        // is the empty scene 3 checked below.
        auto stack = [](std::initializer_list<SIZE> rows) {
            SIZE s{0, 0};
            int count = 0;
            for (const SIZE& r : rows) {
                if (r.cx <= 0 || r.cy <= 0) continue;
                s.cx = std::max(s.cx, r.cx);
                s.cy += (count++ ? 20 : 0) + r.cy;
            }
            return SIZE{s.cx + 40, s.cy + 40};
        };
        const SIZE bar = skin.GetStatusPreviewSize();
        const SIZE h = skin.GetCandidatePreviewSizeH(), v = skin.GetCandidatePreviewSizeV();
        // The first three scenes: status bar with both candidate previews, both previews alone,
        // and nine status bars stacked.
        std::vector<SIZE> sizes{stack({bar, h, v}), stack({h, v}),
                                stack({bar, bar, bar, bar, bar, bar, bar, bar, bar})};
        preview::CCandidateWin* window = skin.GetCandidateWin();
        const struct {
            const wchar_t *converted, *composition, *candidates;
            int count;
        } contents[] = {
            {L"", preview::kShortComposition, preview::kShortCandidates, 3},
            {L"", preview::kLongComposition, preview::kLongCandidates, 3},
            {preview::kStandardConverted, preview::kStandardComposition, preview::kStandardCandidates, 9}};
        for (const auto& c : contents) {
            // Each sample content is set on the candidate window before the preview sizes are read
            // again, so scenes 4 to 6 are measured with that content laid out.
            window->SetCandidateData(
                preview::MakeSampleContent(c.converted, c.composition, c.candidates, c.count));
            const SIZE ch = skin.GetCandidatePreviewSizeH(), cv = skin.GetCandidatePreviewSizeV();
            // The nine-candidate content is measured in the vertical layout alone; the others
            // stack the horizontal and vertical previews.
            sizes.push_back(c.count == 9 ? stack({cv}) : stack({ch, cv}));
        }
        return sizes;
    }

    // Names only, one level deep; it throws if the folder does not exist.
    std::set<std::string> Listing(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    }

    testsupport::TempDir dir_;
    fs::path src_;
};

}  // namespace

TEST_F(QualitySheet, WritesSixScenesBesideTheExport) {
    struct Case {
        const char* name;
        bool withStatusBar;
    } cases[] = {{"default", true}, {"no-status-bar", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The removal stays in src_ for any later case, so the case with the status bar has to
        // come first.
        if (!c.withStatusBar) fs::remove(src_ / "Status.xml");
        const fs::path package = Zip(std::string(c.name) + ".qsk");
        // The folder keeps its letter case, and missing folders are made.
        const fs::path sheet = dir_.Path() / (std::string(c.name) + "-out") / "Sheet";
        // Neither the "-out" folder nor "Sheet" exists before the run.
        const Result r = Run("-E " + Quote(package.string()) + " -Q " + Quote(sheet.string()));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The export picture is written beside the package and named after its stem, apart from
        // the sheet.
        EXPECT_TRUE(fs::exists(package.parent_path() / (std::string(c.name) + ".png")));
        EXPECT_EQ(Listing(sheet), (std::set<std::string>{"scene1.png", "scene2.png", "scene3.png",
                                                         "scene4.png", "scene5.png", "scene6.png"}));
        const std::vector<SIZE> expected = ExpectedSizes(package);
        const std::vector<Picture> pictures = Inspect(sheet);
        ASSERT_EQ(pictures.size(), 6u);
        for (size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(pictures[i].mode, "RGBA");
            EXPECT_EQ(pictures[i].depth, 8);
            EXPECT_EQ(pictures[i].width, expected[i].cx);
            EXPECT_EQ(pictures[i].height, expected[i].cy);
            EXPECT_EQ(pictures[i].whiteBorder, 1);
            // Scene 3 is the status bar alone: with none, the scene is empty.
            if (i == 2 && !c.withStatusBar) {
                EXPECT_EQ(pictures[i].width, 40);
                EXPECT_EQ(pictures[i].inked, 0);
            } else {
                // Every other scene must have ink on more than a quarter of its area, border
                // included in the area.
                EXPECT_GT(pictures[i].inked, pictures[i].width * pictures[i].height / 4);
            }
        }
    }
}

TEST_F(QualitySheet, AFolderThatCannotTakeThePicturesFailsWithOneLineAndNoSceneFile) {
    const fs::path package = Zip("skin.qsk");
    // A file where a folder is needed: the sheet folder under it can never be made.
    const fs::path blocker = dir_.Path() / "a-file";
    WriteFileBytes(blocker, "not a folder");
    const fs::path busy = dir_.Path() / "busy";
    // In busy, scene4.png is a folder, so writing that scene has to fail, while scene1.png holds
    // older content that must survive.
    fs::create_directories(busy / "scene4.png");
    WriteFileBytes(busy / "scene1.png", "an older picture");
    struct Case {
        fs::path folder;
        std::set<std::string> left;
    } cases[] = {
        {blocker / "sheet", {}},
        {busy, {"scene1.png", "scene4.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        const Result r = Run("-E " + Quote(package.string()) + " -Q " + Quote(c.folder.string()));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.folder.string()), std::string::npos) << r.err;
        // In the blocker case the folder never comes into being, so there is nothing to list.
        if (fs::is_directory(c.folder)) {
            EXPECT_EQ(Listing(c.folder), c.left);
        }
    }
    // Neither the file in the way nor the older scene picture may be changed by the failed runs.
    EXPECT_EQ(ReadFileBytes(blocker), "not a folder");
    EXPECT_EQ(ReadFileBytes(busy / "scene1.png"), "an older picture");
}
