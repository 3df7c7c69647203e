// Package storage benchmarks: extracting a package into a fresh folder and
// zipping a folder, each next to Info-ZIP doing the same work on the same data
// in the same run. The package (about 5 MB: PNG pictures and XML files) is
// generated at start in a temporary folder.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "package/storage/db_file.h"
#include "package/storage/zip_folder.h"
#include "support/ratio_report.h"

namespace {

namespace fs = std::filesystem;

// Holds the temporary tree for one program run. Fresh hands out names that are never reused within
// a run, because counter is shared by every benchmark.
struct Workspace {
    fs::path root;
    fs::path folder;   // the skin's files
    fs::path package;  // the same files zipped by Info-ZIP
    int counter = 0;

    // The first call Fresh("ours") gives root/ours0; a following Fresh("unzip") gives root/unzip1.
    fs::path Fresh(const char* what) { return root / (std::string(what) + std::to_string(counter++)); }
};

// Set in main to a Workspace on main's stack before any benchmark runs, and valid until main
// returns.
Workspace* g_work = nullptr;

void WritePng(const fs::path& path, int width, int height, std::mt19937& rng) {
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here. Both structs are then destroyed and the file is
    // closed, leaving whatever part was written.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row of RGBA pixels, 4 bytes each.
    std::vector<png_byte> row(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A gradient with noise: compresses somewhat, like skin pictures with
            // shading.
            row[x * 4 + 0] = static_cast<png_byte>(x + (rng() & 15));
            row[x * 4 + 1] = static_cast<png_byte>(y + (rng() & 15));
            row[x * 4 + 2] = static_cast<png_byte>((x ^ y) + (rng() & 7));
            row[x * 4 + 3] = 255;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Sums only regular files, recursively. It is used only for the size line Prepare prints.
uint64_t FolderSize(const fs::path& p) {
    uint64_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(p)) {
        if (e.is_regular_file()) total += e.file_size();
    }
    return total;
}

void Prepare(Workspace* w) {
    // The process id in the name keeps runs started at the same time apart.
    w->root = fs::temp_directory_path() / ("zuno-bench-storage-" + std::to_string(::getpid()));
    w->folder = w->root / "skin";
    fs::create_directories(w->folder / "images");
    // A fixed seed gives the same pictures and XML on every run, so results compare across runs.
    std::mt19937 rng(42);
    // This makes 54 pictures of 200 by 180 pixels. Odd indices go under images/ and even ones at
    // the top level; for example, i = 3 gives images/picture_3.png and i = 4 gives
    // ./picture_4.png.
    for (int i = 0; i < 54; ++i) {
        WritePng(w->folder / (i % 2 ? "images" : ".") / ("picture_" + std::to_string(i) + ".png"), 200, 180,
                 rng);
    }
    // This makes 16 XML files of 900 frames each, with rect values drawn from the same generator
    // after the pictures.
    for (int i = 0; i < 16; ++i) {
        std::ofstream xml(w->folder / ("part_" + std::to_string(i) + ".xml"));
        xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<window>\n";
        for (int k = 0; k < 900; ++k) {
            xml << "  <frame name=\"f" << k << "\" rect=\"" << (rng() % 400) << "," << (rng() % 300)
                << ",10,10\" anchorPoints=\"0,0,0,0\" />\n";
        }
        xml << "</window>\n";
    }
    w->package = w->root / "package.qsk";
    // Zipping "." from inside the folder stores paths relative to it, the same way
    // BM_ZipFolderInfoZip does.
    const std::string cmd = "cd '" + w->folder.string() + "' && zip -q -r -8 '" + w->package.string() + "' .";
    // A failure is only printed. The extract benchmarks then report their own errors through
    // SkipWithError.
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "zip failed\n");
    std::printf("package: %llu bytes of files, %llu bytes zipped\n",
                static_cast<unsigned long long>(FolderSize(w->folder)),
                static_cast<unsigned long long>(fs::file_size(w->package)));
}

void BM_ExtractOurs(benchmark::State& state) {
    for (auto _ : state) {
        const fs::path target = g_work->Fresh("ours");
        // Opening the package is inside the timed part, as is the extraction.
        const auto file = zuno::MakeRef<zuno::CDBFile>(g_work->package.wstring());
        if (file->Extract2Dir(L"", target.wstring()) != S_OK) state.SkipWithError("extract failed");
        // Removing the extracted tree is paused out of the timing, so only the extraction is
        // measured; each iteration gets a new target folder.
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
    }
}

void BM_ExtractUnzip(benchmark::State& state) {
    for (auto _ : state) {
        const fs::path target = g_work->Fresh("unzip");
        // The time includes starting the unzip process. This is why these benchmarks use real time
        // rather than processor time.
        const std::string cmd = "unzip -q '" + g_work->package.string() + "' -d '" + target.string() + "'";
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("unzip failed");
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
    }
}

void BM_ZipFolderOurs(benchmark::State& state) {
    for (auto _ : state) {
        // += appends to the path Fresh returned, giving, say, root/ours5.qsk.
        const fs::path out = g_work->Fresh("ours") += ".qsk";
        if (zuno::ZipFolder(out.wstring(), g_work->folder.wstring()) != S_OK)
            state.SkipWithError("zip failed");
        state.PauseTiming();
        fs::remove(out);
        state.ResumeTiming();
    }
}

void BM_ZipFolderInfoZip(benchmark::State& state) {
    for (auto _ : state) {
        const fs::path out = g_work->Fresh("zip") += ".qsk";
        const std::string cmd =
            "cd '" + g_work->folder.string() + "' && zip -q -r -8 '" + out.string() + "' .";
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("zip failed");
        state.PauseTiming();
        fs::remove(out);
        state.ResumeTiming();
    }
}

// All four use wall time, report in milliseconds and run for at least 2 seconds each.
BENCHMARK(BM_ExtractOurs)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExtractUnzip)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZipFolderOurs)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZipFolderInfoZip)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    Workspace work;
    g_work = &work;
    Prepare(&work);
    benchmark::Initialize(&argc, argv);
    // Real time matches the UseRealTime benchmarks, since half of the work runs in child
    // processes.
    benchsupport::RatioReporter reporter(benchsupport::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::error_code ec;
    // The temporary tree is removed before the ratios print. The error_code overload keeps a
    // failed removal from throwing.
    fs::remove_all(work.root, ec);
    reporter.PrintRatio("extract", "BM_ExtractOurs", "BM_ExtractUnzip",
                        "(CDBFile + Extract2Dir against Info-ZIP unzip -q, same package)");
    reporter.PrintRatio("zipfolder", "BM_ZipFolderOurs", "BM_ZipFolderInfoZip",
                        "(ZipFolder against Info-ZIP zip -q -r -8, same folder)");
    return 0;
}
