// The skin-info export run as the real program on packages made by Info-ZIP, Python's zipfile and
// gsf createole from the built-in skin's sources; the outputs are read back with Pillow and configparser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "imaging/bitmap32.h"
#include "imaging/png_writer.h"
#include "package/storage/db_file.h"
#include "platform/win32/resource.h"
#include "preview/status_win.h"
#include "skin/preview_export.h"
#include "skin/skin_export.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "text/freetype_engine.h"
#include "uifw/win32_image.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

using Result = testsupport::ShellResult;

std::string Quote(const std::string& s) { return testsupport::ShellQuote(s); }

class Export : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FTEnigne_Initialize(); }

    void SetUp() override {
        src_ = dir_.Path() / "src";
        fs::copy(fs::path(ZUNO_SOURCE_DIR) / "resources" / "default-skin", src_);
        for (const auto& e : fs::directory_iterator(src_)) {
            if (e.path().extension() != ".xml" && e.path().extension() != ".png") fs::remove(e.path());
        }
        pkg_ = ZipFolder(src_, "default.qsk");
    }

    Result Shell(const std::string& command) { return testsupport::RunShell(command, dir_.Path()); }
    Result Run(const std::string& args) { return Shell(Quote(ZUNO_EXECUTABLE) + " " + args); }
    std::string Py(const std::string& args) {
        const Result r =
            Shell("/usr/bin/python3 " + Quote(std::string(ZUNO_SOURCE_DIR) + "/tests/app/export_check.py") +
                  " " + args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    SIZE PngSize(const fs::path& png) {
        std::istringstream in(Py("size " + Quote(png.string())));
        SIZE s{0, 0};
        in >> s.cx >> s.cy;
        return s;
    }

    // The folder zipped by Info-ZIP.
    fs::path ZipFolder(const fs::path& folder, const std::string& name) {
        const fs::path out = dir_.Path() / name;
        const Result r =
            Shell("cd " + Quote(folder.string()) + " && zip -q -X -r " + Quote(out.string()) + " .");
        EXPECT_EQ(r.status, 0) << r.err;
        return out;
    }

    // The preview the program's own code draws from a package, in this process.
    HBITMAP Preview(const fs::path& package, int count) {
        zuno::RefPtr<zuno::CDBFile> file = zuno::MakeRef<zuno::CDBFile>(package.wstring());
        EXPECT_TRUE(file->IsOpen());
        return MakeCandidatePreview(GetModuleHandleW(nullptr), file, count);
    }
    SIZE PreviewSize(const fs::path& package, int count) {
        HBITMAP b = Preview(package, count);
        const SIZE s = Bmp32_GetSize(b);
        if (b) DeleteObject(b);
        return s;
    }

    // The status bar as the preview code renders it, written to `png`; its size.
    SIZE StatusBarPng(const fs::path& package, const fs::path& png) {
        zuno::RefPtr<zuno::CDBFile> file = zuno::MakeRef<zuno::CDBFile>(package.wstring());
        auto* bar = new preview::CStatusWin();
        uifw::ElementPtr owner(bar);
        EXPECT_EQ(bar->LoadSkin(file), S_OK);
        EXPECT_EQ(bar->CreateHostWindow(GetModuleHandleW(nullptr)), S_OK);
        std::unique_ptr<uifw::CWin32Image> picture = bar->RenderToImage(255);
        HBITMAP b = picture ? picture->CopyBitmap() : nullptr;
        EXPECT_EQ(SavePng(png.wstring(), b), 1);
        const SIZE s = Bmp32_GetSize(b);
        if (b) DeleteObject(b);
        return s;
    }

    testsupport::TempDir dir_;
    fs::path src_, pkg_;
};

TEST_F(Export, SizedExportTakesTheNearestShapeFittedIntoTheBox) {
    const SIZE sizes[3] = {PreviewSize(pkg_, 3), PreviewSize(pkg_, 5), PreviewSize(pkg_, 9)};
    // The built-in skin's horizontal window grows with the candidates.
    ASSERT_LT(sizes[0].cx, sizes[1].cx);
    ASSERT_LT(sizes[1].cx, sizes[2].cx);
    const int counts[3] = {3, 5, 9};
    const SIZE boxes[] = {{300, 200}, {600, 60}, {120, 400}};
    for (const SIZE box : boxes) {
        SCOPED_TRACE(testing::Message() << box.cx << "," << box.cy);
        const fs::path png = dir_.Path() / "out" / "sized.png";
        const Result r = Run("-E " + Quote(pkg_.string()) + " -D " + Quote(png.string()) + " -S " +
                             std::to_string(box.cx) + "," + std::to_string(box.cy));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const SIZE out = PngSize(png);
        EXPECT_EQ(out.cx % 2, 0);
        EXPECT_EQ(out.cy % 2, 0);
        EXPECT_LE(out.cx, box.cx);
        EXPECT_LE(out.cy, box.cy);
        EXPECT_TRUE(out.cx >= box.cx - 2 || out.cy >= box.cy - 2) << out.cx << "x" << out.cy;
        // No other picture is closer in shape to the box than the one the output was made from.
        const int chosen = ChooseByAspect(box, sizes);
        ASSERT_GE(chosen, 0);
        const SIZE expected = ExportOutputSize(box, sizes[chosen]);
        EXPECT_EQ(out.cx, expected.cx);
        EXPECT_EQ(out.cy, expected.cy);
        // Not blurred beyond what the scaling needs: against Pillow's bicubic resize of the unscaled picture.
        HBITMAP unscaled = Preview(pkg_, counts[chosen]);
        const fs::path unscaledPng = dir_.Path() / "unscaled.png";
        ASSERT_EQ(SavePng(unscaledPng.wstring(), unscaled), 1);
        DeleteObject(unscaled);
        std::istringstream diffs(Py("compare " + Quote(png.string()) + " " + Quote(unscaledPng.string())));
        for (int c = 0; c < 4; ++c) {
            double d = 99;
            diffs >> d;
            EXPECT_LE(d, 3.0) << "channel " << c;
        }
        // The background's rounded corners stay transparent.
        for (const auto& [x, y] :
             {std::pair{0L, 0L}, {out.cx - 1, 0L}, {0L, out.cy - 1}, {out.cx - 1, out.cy - 1}}) {
            EXPECT_EQ(Py("alpha " + Quote(png.string()) + " " + std::to_string(x) + " " + std::to_string(y)),
                      "0\n");
        }
    }
}

TEST_F(Export, NaturalSizeIsTheFiveCandidateWindowPlusTwo) {
    const SIZE five = PreviewSize(pkg_, 5);
    ASSERT_GT(five.cx, 0);
    // Without D the files go beside the package under its base name.
    for (const char* size : {"", " -S 0,0", " -S 1,500", " -S abc"}) {
        SCOPED_TRACE(size);
        fs::remove(dir_.Path() / "default.png");
        const Result r = Run("-E " + Quote(pkg_.string()) + size);
        ASSERT_EQ(r.status, 0) << r.err;
        const SIZE out = PngSize(dir_.Path() / "default.png");
        EXPECT_EQ(out.cx, five.cx + 2);
        EXPECT_EQ(out.cy, five.cy + 2);
        EXPECT_TRUE(fs::exists(dir_.Path() / "default.ini"));
    }
}

TEST_F(Export, CombinedPreviewPutsTheStatusBarTenPixelsBelowTheCandidateWindow) {
    HBITMAP five = Preview(pkg_, 5);
    const SIZE candidate = Bmp32_GetSize(five);
    const fs::path candidatePng = dir_.Path() / "five.png";
    ASSERT_EQ(SavePng(candidatePng.wstring(), five), 1);
    DeleteObject(five);
    ASSERT_GT(candidate.cy, 0);

    // The built-in skin's status bar, drawn.
    const fs::path barPng = dir_.Path() / "bar.png";
    const SIZE bar = StatusBarPng(pkg_, barPng);
    ASSERT_GT(bar.cy, 0);
    // A status bar whose skin keeps a picture of it: the picture is shown instead.
    const fs::path withPicture = dir_.Path() / "withpicture";
    fs::copy(src_, withPicture);
    const fs::path picturePng = withPicture / "bar_preview.png";
    ASSERT_EQ(Py("pattern " + Quote(picturePng.string()) + " 210 30"), "");
    std::string xml = ReadFileBytes(withPicture / "Status.xml");
    const size_t at = xml.find("</bkground>");
    ASSERT_NE(at, std::string::npos);
    xml.insert(at + 11, "<preview><CKXImage file=\"\\bar_preview.png\" /></preview>");
    WriteFileBytes(withPicture / "Status.xml", xml);
    // No status bar at all.
    const fs::path noBar = dir_.Path() / "nobar";
    fs::copy(src_, noBar);
    fs::remove(noBar / "Status.xml");

    const struct {
        fs::path package;
        fs::path bar;  // empty: no status bar in the picture
        SIZE barSize;
    } cases[] = {
        {pkg_, barPng, bar},
        {ZipFolder(withPicture, "withpicture.qsk"), picturePng, {210, 30}},
        {ZipFolder(noBar, "nobar.qsk"), {}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package.filename().string());
        const fs::path png = dir_.Path() / "combined" / (c.package.stem().string() + ".png");
        // The size is ignored.
        const Result r =
            Run("-E " + Quote(c.package.string()) + " -T 1 -S 300,200 -D " + Quote(png.string()));
        ASSERT_EQ(r.status, 0) << r.err;
        const SIZE out = PngSize(png);
        const bool hasBar = !c.bar.empty();
        EXPECT_EQ(out.cx, std::max(candidate.cx, c.barSize.cx) + 2);
        EXPECT_EQ(out.cy, hasBar ? candidate.cy + 10 + c.barSize.cy + 2 : candidate.cy + 2);
        // Pillow stacks the two pictures with the gap and scales them to the output's size.
        const fs::path expected = dir_.Path() / "expected.png";
        ASSERT_EQ(Py("stack " + Quote(expected.string()) + " 10 " + Quote(candidatePng.string()) +
                     (hasBar ? " " + Quote(c.bar.string()) : std::string())),
                  "");
        std::istringstream diffs(Py("compare " + Quote(png.string()) + " " + Quote(expected.string())));
        for (int ch = 0; ch < 4; ++ch) {
            double d = 99;
            diffs >> d;
            EXPECT_LE(d, 3.0) << "channel " << ch;
        }
        if (hasBar) {
            // The gap stays transparent (away from the filter's reach of its edges); the bar is below it.
            EXPECT_EQ(Py("rows " + Quote(png.string()) + " " + std::to_string(candidate.cy + 4) + " " +
                         std::to_string(candidate.cy + 8)),
                      "0\n");
            EXPECT_EQ(Py("rows " + Quote(png.string()) + " " + std::to_string(candidate.cy + 14) + " " +
                         std::to_string(candidate.cy + 16)),
                      "255\n");
        }
    }
}

TEST_F(Export, IniHoldsTheHeaderAndFoldersAreCreated) {
    const fs::path png = dir_.Path() / "new" / "deep" / "folder" / "x.png";
    Result r = Run("-E " + Quote(pkg_.string()) + " -D " + Quote(png.string()) + " -S 300,200");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(png));
    EXPECT_EQ(Py("ini " + Quote((png.parent_path() / "x.ini").string())),
              "INFO|id|5B0F3E2A-9C4D-4A71-8E26-3D91C7A0B845\nINFO|name|默认皮肤\nINFO|auther|Brimo\n"
              "INFO|version1|3.0.0.1\nINFO|version2|1.0\n");
    // A skin.xml without a root version gives 0.0; an existing INI keeps its other sections.
    std::string xml = ReadFileBytes(src_ / "skin.xml");
    xml.replace(xml.find("<Skin version=\"1.0\">"), 20, "<Skin>");
    WriteFileBytes(src_ / "skin.xml", xml);
    const fs::path old = ZipFolder(src_, "old.qsk");
    const fs::path ini = dir_.Path() / "gallery" / "old.ini";
    fs::create_directories(ini.parent_path());
    WriteFileBytes(ini, "[Gallery]\r\nrating=5\r\n");
    r = Run("-E " + Quote(old.string()) + " -D " + Quote((dir_.Path() / "gallery" / "old.png").string()));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = Py("ini " + Quote(ini.string()));
    EXPECT_NE(text.find("Gallery|rating|5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("INFO|version2|0.0\n"), std::string::npos) << text;
}

// The program's command-line run starts its text engine without the warm-up measure. What it writes is
// what this process writes with an engine warmed at its start (and used by the tests before).
TEST_F(Export, CommandLineRunWritesWhatAWarmedEngineDraws) {
    struct Case {
        const char* options;
        int type, width, height;
    };
    const Case cases[] = {{"-S 300,200", 0, 300, 200}, {"-S 100,300", 0, 100, 300}, {"-T 1", 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const fs::path program = dir_.Path() / "program.png", here = dir_.Path() / "here.png";
        ASSERT_EQ(
            Run("-E " + Quote(pkg_.string()) + " -D " + Quote(program.string()) + " " + c.options).status, 0);
        ASSERT_EQ(ExportSkinInfo(c.type, pkg_.wstring(), here.wstring(), c.width, c.height, nullptr), 1);
        const std::string bytes = ReadFileBytes(program);
        EXPECT_GT(bytes.size(), 100u);
        EXPECT_TRUE(bytes == ReadFileBytes(here));
    }
}

TEST_F(Export, PackagesFromOtherToolsExport) {
    const fs::path reference = dir_.Path() / "reference.png";
    ASSERT_EQ(Run("-E " + Quote(pkg_.string()) + " -D " + Quote(reference.string())).status, 0);
    const std::string referenceBytes = ReadFileBytes(reference);

    // Python's zipfile writing to a stream it cannot seek: every entry has a data descriptor.
    const fs::path described = dir_.Path() / "described.qsk";
    WriteFileBytes(
        dir_.Path() / "descriptors.py",
        "import io, os, sys, zipfile\n"
        "class Stream(io.RawIOBase):\n"
        "    def __init__(self, f): self.f = f\n"
        "    def writable(self): return True\n"
        "    def seekable(self): return False\n"
        "    def write(self, b): return self.f.write(b)\n"
        "with open(sys.argv[2], 'wb') as f, zipfile.ZipFile(Stream(f), 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for n in sorted(os.listdir(sys.argv[1])):\n"
        "        with open(os.path.join(sys.argv[1], n), 'rb') as src, z.open(n, 'w') as dst:\n"
        "            dst.write(src.read())\n"
        "assert all(i.flag_bits & 8 for i in zipfile.ZipFile(sys.argv[2]).infolist())\n");
    Result made = Shell("/usr/bin/python3 " + Quote((dir_.Path() / "descriptors.py").string()) + " " +
                        Quote(src_.string()) + " " + Quote(described.string()));
    ASSERT_EQ(made.status, 0) << made.err;

    // A compound document from gsf createole (converted to ZIP in place before the export).
    const fs::path compound = dir_.Path() / "compound.qsk";
    std::string files;
    for (const auto& e : fs::directory_iterator(src_)) files += " " + Quote(e.path().filename().string());
    made = Shell("cd " + Quote(src_.string()) + " && gsf createole " + Quote(compound.string()) + files);
    ASSERT_EQ(made.status, 0) << made.err;

    // Entry names in another letter case than the pictures' references.
    const fs::path upper = dir_.Path() / "upper";
    fs::copy(src_, upper);
    for (const auto& e : fs::directory_iterator(upper)) {
        std::string name = e.path().filename().string();
        if (e.path().extension() != ".png") continue;
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        fs::rename(e.path(), upper / name);
    }
    const fs::path upperPkg = ZipFolder(upper, "upper.qsk");

    const struct {
        fs::path package;
        bool samePicture;
    } cases[] = {{described, true}, {compound, true}, {upperPkg, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package.filename().string());
        const fs::path png = dir_.Path() / "o" / (c.package.stem().string() + ".png");
        const Result r = Run("-E " + Quote(c.package.string()) + " -D " + Quote(png.string()));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ReadFileBytes(png) == referenceBytes, c.samePicture);
        EXPECT_TRUE(fs::exists(png.parent_path() / (c.package.stem().string() + ".ini")));
    }
}

TEST_F(Export, BrokenOrMissingWindowDescriptionsStillGiveBothFiles) {
    // Broken pictures; a package with nothing but skin.xml; one whose candidate.xml is not XML. Without a
    // usable candidate.xml the candidate window is drawn in its default style (the sample's text on no
    // background), as the editor's panel and the quality sheet draw it, not as an empty picture.
    const fs::path broken = dir_.Path() / "broken";
    fs::copy(src_, broken);
    for (const auto& e : fs::directory_iterator(broken)) {
        if (e.path().extension() == ".png") WriteFileBytes(e.path(), "\x89PNG\r\n\x1a\n garbage");
    }
    const fs::path brokenPkg = ZipFolder(broken, "broken.qsk");
    const fs::path bare = dir_.Path() / "bare";
    fs::create_directory(bare);
    fs::copy(src_ / "skin.xml", bare / "skin.xml");
    const fs::path barePkg = ZipFolder(bare, "bare.qsk");
    const fs::path garbled = dir_.Path() / "garbled";
    fs::copy(src_, garbled);
    WriteFileBytes(garbled / "Candidate.xml", "<UI version=\"1.0\"><unclosed");
    const fs::path garbledPkg = ZipFolder(garbled, "garbled.qsk");

    const struct {
        fs::path package;
        const char* args;
        bool defaultStyle;
    } cases[] = {
        {brokenPkg, "-S 300,200", false},
        {barePkg, "-S 300,200", true},
        {garbledPkg, "-S 300,200", true},
        {barePkg, "-T 1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package.filename().string() + " " + c.args);
        const fs::path png = dir_.Path() / "o" / "x.png";
        fs::remove(png);
        const Result r = Run("-E " + Quote(c.package.string()) + " -D " + Quote(png.string()) + " " + c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        const SIZE size = PngSize(png);
        EXPECT_GT(size.cx, 2);
        EXPECT_GT(size.cy, 2);
        if (std::string(c.args) == "-S 300,200") {
            EXPECT_LE(size.cx, 300);
            EXPECT_LE(size.cy, 200);
        }
        if (c.defaultStyle) {
            // The sample's text is there, opaque, and nothing behind it: the corners stay transparent.
            const std::string bottom = std::to_string(size.cy);
            EXPECT_EQ(Py("rows " + Quote(png.string()) + " 0 " + bottom), "255\n");
            EXPECT_EQ(Py("alpha " + Quote(png.string()) + " 0 0"), "0\n");
        }
        EXPECT_NE(Py("ini " + Quote((dir_.Path() / "o" / "x.ini").string())).find("INFO|name|默认皮肤"),
                  std::string::npos);
    }
}

TEST_F(Export, BrokenPackagesWriteNothingAndSaySoOnce) {
    const std::string good = ReadFileBytes(pkg_);
    std::string random(5000, '\0');
    for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 11);
    const fs::path noSkin = dir_.Path() / "noskin";
    fs::copy(src_, noSkin);
    fs::remove(noSkin / "skin.xml");
    const fs::path invalid = dir_.Path() / "invalid";
    fs::copy(src_, invalid);
    WriteFileBytes(invalid / "skin.xml", "this is { not xml");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.qsk", ""},
        {"truncated.qsk", good.substr(0, good.size() / 2)},
        {"random.qsk", random},
        {"noskin.qsk", ReadFileBytes(ZipFolder(noSkin, "n.qsk"))},
        {"invalid.qsk", ReadFileBytes(ZipFolder(invalid, "i.qsk"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_.Path() / "bad" / c.name;
        fs::create_directories(file.parent_path());
        WriteFileBytes(file, c.bytes);
        const fs::path out = dir_.Path() / "badout";
        const Result r =
            Run("-E " + Quote(file.string()) + " -D " + Quote((out / "x.png").string()) + " -S 300,200");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("zuno-skin-editor: ", 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(ReadFileBytes(file), c.bytes);
        // Nothing beside the package either.
        size_t files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path())) ++files;
        EXPECT_EQ(files, static_cast<size_t>(&c - cases + 1));
    }
    // A target that cannot be written: a folder below a plain file.
    WriteFileBytes(dir_.Path() / "plain", "x");
    const Result r =
        Run("-E " + Quote(pkg_.string()) + " -D " + Quote((dir_.Path() / "plain" / "x.png").string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("could not write"), std::string::npos) << r.err;
}

}  // namespace
