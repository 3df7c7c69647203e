// The headless skin-info export as a gallery runs it: one program run per skin
// (`zuno-skin-editor -E skin.qsk -D out.png -S 300,200`), and the batch export (`--batch OUT -S 300,200 -j
// 1`) whose cost per package is the difference between a batch of many copies of the skin and a batch of one.
// References measured in the same run: the floor of the same work done with plain libraries inside this
// process (libzip read, libpng decode of every PNG the package holds, one PNG encode of the export's output
// size), and the shell pipeline a gallery script would otherwise run on one picture of the skin
// (`unzip -p … | convert - -resize 300x200 out.png`, ImageMagick). This process runs under the program's
// own memory policy, as the export does. The floor and the export's own work in this process are measured in
// every round beside the processes, so that the ratios see one pace of the machine (BM_ExportInProcess and
// BM_Floor give the same figures on their own). The skin check of the package (`--check`) is measured
// against the export.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/memory_policy.h"
#include "skin/skin_export.h"
#include "text/freetype_engine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Workspace {
    fs::path root;
    fs::path package;                 // the default skin, zipped by Info-ZIP
    std::vector<std::string> copies;  // copies of `package` for the batch
    fs::path output;                  // where the export writes
    int outWidth = 0, outHeight = 0;
};

Workspace* g_work = nullptr;

// The batch's cost per package is taken from a batch of this many packages and a batch of one.
constexpr int kBatchPackages = 20;

// Processor time of the finished children of this process, in seconds.
double ChildrenCpu() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Per round of BM_ProcessRounds: what one more package costs the batch, one export process, and the
// unzip | convert pipeline; wall time and processor time of the processes.
std::vector<double> g_batchWall, g_batchCpu, g_exportWall, g_exportCpu, g_convertWall;
// Per round: processor time of the floor's work and of the export's own work, in this process.
std::vector<double> g_floorCpu, g_inProcessCpu;

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the program with the given arguments, its output thrown away; the exit status, or -1.
// The program measured: this build's, or $ZUNO_BENCH_PROGRAM (another build, for a before/after figure).
std::string Program() {
    const char* other = std::getenv("ZUNO_BENCH_PROGRAM");
    return other && *other ? other : ZUNO_EXECUTABLE;
}

int RunProgram(const std::vector<std::string>& args, std::string exe = Program()) {
    std::vector<char*> argv;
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
    w->output = w->root / "out" / "preview.png";
    std::string cmd = "cd '" + skin.string() + "' && zip -q -r -X '" + w->package.string() + "' .";
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "cannot zip the default skin from %s\n", skin.c_str());
        return false;
    }
    fs::create_directories(w->root / "copies");
    for (int i = 0; i < kBatchPackages + 1; ++i) {
        const fs::path copy = w->root / "copies" / ("skin" + std::to_string(i) + ".qsk");
        fs::copy_file(w->package, copy);
        w->copies.push_back(copy.string());
    }
    if (RunProgram({"-E", w->package.string(), "-D", w->output.string(), "-S", "300,200"}) != 0 ||
        !ReadPngSize(w->output, &w->outWidth, &w->outHeight)) {
        std::fprintf(stderr, "the export of the default skin failed\n");
        return false;
    }
    std::printf("package: %llu bytes; export: %d x %d\n",
                static_cast<unsigned long long>(fs::file_size(w->package)), w->outWidth, w->outHeight);
    return true;
}

// The same work with plain libraries: every entry read, every PNG decoded, one PNG of the output size
// encoded into a file. False when a library refused.
bool FloorOnce() {
    const fs::path out = g_work->root / "floor.png";
    int err = 0;
    zip_t* archive = zip_open(g_work->package.c_str(), ZIP_RDONLY, &err);
    if (!archive) return false;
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
    return png_image_write_to_file(&image, out.c_str(), 0, canvas.data(), 0, nullptr) != 0;
}

// The export's own work without the process around it: ExportSkinInfo called in this process (text engine
// started once). False when it failed.
bool ExportOnce() {
    return ExportSkinInfo(0, g_work->package.wstring(), (g_work->root / "inproc.png").wstring(), 300, 200,
                          nullptr) == 1;
}

// Processor time of this process, in seconds.
double OwnCpu() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Processor time per call of `work` over `times` calls in this process.
template <typename Work>
double CpuPerCall(Work work, int times) {
    const double c0 = OwnCpu();
    for (int i = 0; i < times; ++i) work();
    return (OwnCpu() - c0) / times;
}

// One round of the whole-process runs, side by side so that the machine's load hits them alike: one export
// process; a batch of one package and a batch of kBatchPackages + 1, whose difference divided by the extra
// packages is what one more package costs a batch (its start and the workers' preparation cancel out); and
// the shell pipeline a gallery script would run instead, one picture of the skin taken out of the package
// and scaled into the box with ImageMagick. The iteration time is the export process's wall time.
void BM_ProcessRounds(benchmark::State& state) {
    const std::vector<std::string> exportArgs = {
        "-E", g_work->package.string(), "-D", g_work->output.string(), "-S", "300,200"};
    const std::string convert = "unzip -p '" + g_work->package.string() +
                                "' main_backgroundH.png | convert png:- -resize 300x200 png:'" +
                                (g_work->root / "convert.png").string() + "'";
    // Wall and processor time of one program run; false when it failed.
    auto run = [](const std::vector<std::string>& args, const std::string& exe, double* wall, double* cpu) {
        const double c0 = ChildrenCpu(), t0 = Now();
        const int status = RunProgram(args, exe);
        *wall = Now() - t0;
        *cpu = ChildrenCpu() - c0;
        return status == 0;
    };
    auto batchArgs = [&](int count) {
        std::vector<std::string> args = {"--batch", (g_work->root / "batch").string(), "-S", "300,200", "-j",
                                         "1"};
        args.insert(args.end(), g_work->copies.begin(), g_work->copies.begin() + count);
        return args;
    };
    for (auto _ : state) {
        double exportWall = 0, exportCpu = 0, oneWall = 0, oneCpu = 0, manyWall = 0, manyCpu = 0, shWall = 0,
               shCpu = 0;
        if (!run(exportArgs, Program(), &exportWall, &exportCpu) ||
            !run(batchArgs(1), Program(), &oneWall, &oneCpu) ||
            !run(batchArgs(kBatchPackages + 1), Program(), &manyWall, &manyCpu)) {
            state.SkipWithError("export or batch failed");
            break;
        }
        if (run({"-c", convert}, "/bin/sh", &shWall, &shCpu)) g_convertWall.push_back(shWall);
        g_exportWall.push_back(exportWall);
        g_exportCpu.push_back(exportCpu);
        g_batchWall.push_back((manyWall - oneWall) / kBatchPackages);
        g_batchCpu.push_back((manyCpu - oneCpu) / kBatchPackages);
        // The in-process references in the same round, so that the machine's pace is the same for both.
        g_floorCpu.push_back(CpuPerCall(FloorOnce, 10));
        g_inProcessCpu.push_back(CpuPerCall(ExportOnce, 10));
        state.SetIterationTime(exportWall);
    }
}

void BM_ExportInProcess(benchmark::State& state) {
    for (auto _ : state) {
        if (!ExportOnce()) state.SkipWithError("export failed");
    }
}

void BM_Floor(benchmark::State& state) {
    for (auto _ : state) {
        if (!FloorOnce()) state.SkipWithError("libzip or libpng refused");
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

BENCHMARK(BM_ProcessRounds)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_ExportInProcess)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Floor)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_CheckProcess)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Remembers each benchmark's time per iteration for the ratio lines.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string name = r.benchmark_name();
            if (r.iterations > 0 && !r.error_occurred) {
                times[name.substr(0, name.find('/'))] = r.real_accumulated_time / r.iterations;
                cpuTimes[name.substr(0, name.find('/'))] = r.cpu_accumulated_time / r.iterations;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times, cpuTimes;
};

}  // namespace

int main(int argc, char** argv) {
    // The program's own heap policy: a process that frees and allocates picture-sized blocks all along.
    zuno::KeepPictureMemoryForReuse();
    Workspace work;
    g_work = &work;
    const bool ready = Prepare(&work);
    FTEnigne_Initialize();
    int status = 0;
    if (ready) {
        benchmark::Initialize(&argc, argv);
        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        // The references measured inside the rounds, beside the processes they are compared with.
        const double floorCpu = Median(g_floorCpu), inProcessCpu = Median(g_inProcessCpu);
        const double batchWall = Median(g_batchWall), batchCpu = Median(g_batchCpu),
                     exportTime = Median(g_exportWall), exportCpu = Median(g_exportCpu),
                     convert = Median(g_convertWall);
        std::printf("medians of %zu rounds\n", g_exportWall.size());
        if (exportCpu > 0) {
            std::printf("one export process: %.1f ms wall, %.1f ms of processor time\n", exportTime * 1e3,
                        exportCpu * 1e3);
        }
        if (batchWall > 0 && batchCpu > 0) {
            std::printf("batch, per package: %.1f ms wall, %.1f ms of processor time\n", batchWall * 1e3,
                        batchCpu * 1e3);
        }
        if (inProcessCpu > 0 && floorCpu > 0) {
            std::printf("in-process export: %.1f ms = %.2f x the floor (%.1f ms)\n", inProcessCpu * 1e3,
                        inProcessCpu / floorCpu, floorCpu * 1e3);
        }
        if (batchWall > 0 && exportTime > 0) {
            std::printf(
                "RATIO batch_per_package_vs_export_process %.3f (wall time one more package adds to "
                "--batch -S 300,200 -j 1, against one zuno-skin-editor -E … -S 300,200 process)\n",
                batchWall / exportTime);
        }
        if (batchCpu > 0 && floorCpu > 0) {
            std::printf(
                "RATIO batch_per_package_vs_floor %.3f (processor time one more package adds to the batch, "
                "against libzip read + libpng decode of every PNG + one PNG encode in this process)\n",
                batchCpu / floorCpu);
        }
        if (exportTime > 0 && convert > 0) {
            std::printf(
                "RATIO export_process_vs_unzip_convert %.3f (one zuno-skin-editor -E … -S 300,200 process, "
                "against unzip -p of one of its pictures | convert -resize 300x200, wall time)\n",
                exportTime / convert);
        }
        if (const auto it = reporter.times.find("BM_CheckProcess");
            it != reporter.times.end() && exportTime > 0) {
            std::printf(
                "RATIO check_vs_export %.3f (zuno-skin-editor --check default skin against one export "
                "process, "
                "wall time)\n",
                it->second / exportTime);
        }
        if (batchWall <= 0 || batchCpu <= 0 || exportTime <= 0 || floorCpu <= 0) status = 1;
    } else {
        status = 1;
    }
    FTEngine_Uninitialize();
    std::error_code ec;
    fs::remove_all(work.root, ec);
    return status;
}
