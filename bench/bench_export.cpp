// The headless skin-info export, run as the program a gallery would run for each skin
// (`zuno-skin-editor -E skin.qsk -D out.png -S 300,200`), against the floor of the same work done with
// plain libraries inside this process: reading the package with libzip, decoding every PNG it holds with
// libpng and encoding one PNG of the export's output size. The start-up share is the run on a package
// without skin.xml, which stops right after start-up and the package check. The skin check of the package
// (`--check`) is measured against the export.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "skin/skin_export.h"
#include "text/freetype_engine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Workspace {
    fs::path root;
    fs::path package;   // the default skin, zipped by Info-ZIP
    fs::path noHeader;  // a package without skin.xml
    fs::path output;    // where the export writes
    int outWidth = 0, outHeight = 0;
};

Workspace* g_work = nullptr;

// Runs the program with the given arguments, its output thrown away; the exit status, or -1.
int RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string exe = ZUNO_EXECUTABLE;
    argv.push_back(exe.data());
    std::vector<std::string> copies(args);
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ReadPngSize(const fs::path& path, int* width, int* height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    png_image_free(&image);
    return true;
}

bool Prepare(Workspace* w) {
    w->root = fs::temp_directory_path() / ("zuno-bench-export-" + std::to_string(::getpid()));
    fs::create_directories(w->root);
    const fs::path skin = fs::path(ZUNO_SOURCE_DIR) / "resources" / "default-skin";
    w->package = w->root / "default.qsk";
    w->noHeader = w->root / "noheader.qsk";
    w->output = w->root / "out" / "preview.png";
    std::string cmd = "cd '" + skin.string() + "' && zip -q -r -X '" + w->package.string() + "' .";
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "cannot zip the default skin from %s\n", skin.c_str());
        return false;
    }
    cmd = "cd '" + skin.string() + "' && zip -q -X '" + w->noHeader.string() + "' Candidate.xml";
    if (std::system(cmd.c_str()) != 0) return false;
    if (RunProgram({"-E", w->package.string(), "-D", w->output.string(), "-S", "300,200"}) != 0 ||
        !ReadPngSize(w->output, &w->outWidth, &w->outHeight)) {
        std::fprintf(stderr, "the export of the default skin failed\n");
        return false;
    }
    std::printf("package: %llu bytes; export: %d x %d\n",
                static_cast<unsigned long long>(fs::file_size(w->package)), w->outWidth, w->outHeight);
    return true;
}

void BM_ExportProcess(benchmark::State& state) {
    const std::vector<std::string> args = {
        "-E", g_work->package.string(), "-D", g_work->output.string(), "-S", "300,200"};
    for (auto _ : state) {
        if (RunProgram(args) != 0) state.SkipWithError("export failed");
    }
}

// The skin check of the same package as a process (`zuno-skin-editor --check`): it should cost about one
// export.
void BM_CheckProcess(benchmark::State& state) {
    const std::vector<std::string> args = {"--check", g_work->package.string()};
    for (auto _ : state) {
        if (RunProgram(args) != 0) state.SkipWithError("the check failed or found an error");
    }
}

void BM_StartupProcess(benchmark::State& state) {
    const std::vector<std::string> args = {"-E", g_work->noHeader.string(), "-D",
                                           (g_work->root / "none.png").string()};
    for (auto _ : state) {
        // A package without skin.xml is refused after start-up: a non-zero status is the expected end.
        if (RunProgram(args) <= 0) state.SkipWithError("the run without header did not fail as it should");
    }
}

// The export's own work without the process around it: ExportSkinInfo called in this process (text engine
// started once), to split the process run into start-up and work.
void BM_ExportInProcess(benchmark::State& state) {
    const std::wstring package = g_work->package.wstring(), target = (g_work->root / "inproc.png").wstring();
    for (auto _ : state) {
        if (ExportSkinInfo(0, package, target, 300, 200, nullptr) != 1) state.SkipWithError("export failed");
    }
}

// The same work with plain libraries: every entry read, every PNG decoded, one PNG of the output size
// encoded into a file.
void BM_Floor(benchmark::State& state) {
    const fs::path out = g_work->root / "floor.png";
    for (auto _ : state) {
        int err = 0;
        zip_t* archive = zip_open(g_work->package.c_str(), ZIP_RDONLY, &err);
        if (!archive) {
            state.SkipWithError("libzip cannot open the package");
            break;
        }
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        std::vector<uint8_t> bytes, pixels;
        size_t decoded = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            if (zip_stat_index(archive, i, 0, &st) != 0 || st.size == 0) continue;
            zip_file_t* f = zip_fopen_index(archive, i, 0);
            if (!f) continue;
            bytes.resize(st.size);
            const zip_int64_t n = zip_fread(f, bytes.data(), st.size);
            zip_fclose(f);
            if (n != static_cast<zip_int64_t>(st.size) || st.size < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
                continue;
            png_image image;
            std::memset(&image, 0, sizeof image);
            image.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) continue;
            image.format = PNG_FORMAT_RGBA;
            pixels.resize(PNG_IMAGE_SIZE(image));
            if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) ++decoded;
            png_image_free(&image);
        }
        zip_close(archive);
        benchmark::DoNotOptimize(decoded);

        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(g_work->outWidth);
        image.height = static_cast<png_uint_32>(g_work->outHeight);
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> canvas(PNG_IMAGE_SIZE(image));
        for (size_t k = 0; k < canvas.size(); ++k) canvas[k] = static_cast<uint8_t>(k * 7 / 5);
        if (!png_image_write_to_file(&image, out.c_str(), 0, canvas.data(), 0, nullptr))
            state.SkipWithError("libpng cannot write");
    }
}

BENCHMARK(BM_ExportProcess)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_CheckProcess)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_StartupProcess)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ExportInProcess)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Floor)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Remembers each benchmark's time per iteration for the ratio lines.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string name = r.benchmark_name();
            if (r.iterations > 0 && !r.error_occurred)
                times[name.substr(0, name.find('/'))] = r.real_accumulated_time / r.iterations;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    Workspace work;
    g_work = &work;
    const bool ready = Prepare(&work);
    FTEnigne_Initialize();
    int status = 0;
    if (ready) {
        benchmark::Initialize(&argc, argv);
        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        const auto time = [&](const char* name) {
            const auto it = reporter.times.find(name);
            return it == reporter.times.end() ? -1.0 : it->second;
        };
        const double exportTime = time("BM_ExportProcess"), startup = time("BM_StartupProcess"),
                     floor = time("BM_Floor"), inProcess = time("BM_ExportInProcess");
        if (exportTime > 0 && floor > 0 && startup > 0) {
            std::printf(
                "start-up share: %.0f%% of the export (%.1f of %.1f ms: the run on a package "
                "without skin.xml)\n",
                100.0 * startup / exportTime, startup * 1e3, exportTime * 1e3);
            if (inProcess > 0) {
                std::printf("in-process export (no start-up): %.1f ms = %.2f x the floor\n", inProcess * 1e3,
                            inProcess / floor);
            }
            std::printf(
                "RATIO export_vs_floor %.3f (zuno-skin-editor -E default skin -S 300,200 as a process "
                "against libzip read + libpng decode of every PNG + one PNG encode in this process)\n",
                exportTime / floor);
            std::printf(
                "RATIO export_startup_vs_floor %.3f (the same program run on a package without "
                "skin.xml, against the same floor)\n",
                startup / floor);
            if (const double check = time("BM_CheckProcess"); check > 0) {
                std::printf(
                    "RATIO check_vs_export %.3f (zuno-skin-editor --check default skin against the export "
                    "above, both as processes)\n",
                    check / exportTime);
            }
        } else {
            status = 1;
        }
    } else {
        status = 1;
    }
    FTEngine_Uninitialize();
    std::error_code ec;
    fs::remove_all(work.root, ec);
    return status;
}
