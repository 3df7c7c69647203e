// The candidate window as the editor uses it while a designer drags: new content laid out, and the
// window rendered into a picture. Laying out is compared with measuring the same strings through the
// string render cache alone; rendering with one pixman OVER composite of a window-sized picture.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/pixel_routines.h"
#include "imaging/png_writer.h"
#include "platform/win32/shared_mem.h"
#include "preview/candidate_win.h"
#include "text/freetype_engine.h"
#include "text/string_render.h"
#include "uifw/resource_entry.h"
#include "uifw/win32_image.h"
#include "uifw/win32_paint_context.h"

using namespace preview;

namespace {

// PNG bytes of a picture of one colour with clear 3 x 3 corners.
std::vector<BYTE> Picture(int w, int h, DWORD colour) {
    HBITMAP b = Bmp32_Create(nullptr, w, h, nullptr);
    BITMAP view;
    GetObjectW(b, sizeof(view), &view);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool corner = (x < 3 || x >= w - 3) && (y < 3 || y >= h - 3);
            Bmp32_SetPixel(&view, x, y, colour, corner ? 0 : 255);
        }
    }
    const auto path =
        std::filesystem::temp_directory_path() / ("zuno_bench_preview_" + std::to_string(getpid()) + ".png");
    SavePng(path.wstring(), b);
    DeleteObject(b);
    std::ifstream in(path, std::ios::binary);
    std::vector<BYTE> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return out;
}

const char* kSkin =
    "<UI version=\"1.0\"><CCandidateWin name=\"CandidateWin\" fontCand=\"Arial,16,0\" "
    "fontComp=\"Arial,16,0\" "
    "fontNum=\"Arial,16,0\" marginH=\"6,4,6,6\" compMarginH=\"6,4,6,2\"><Properties><bkgroundH><CKXImage "
    "file=\"\\bg.png\" stretchArea=\"8,8,40,28\" drawStyle=\"1\" /></bkgroundH></Properties><Children>"
    "<CKXButton name=\"H_BtnLeft\" size=\"10,12\"><Properties><normalImg><CKXImage file=\"\\btn.png\" "
    "/></normalImg></Properties></CKXButton><CKXButton name=\"H_BtnRight\" "
    "size=\"10,12\"><Properties><normalImg>"
    "<CKXImage file=\"\\btn.png\" /></normalImg></Properties></CKXButton></Children></CCandidateWin></UI>";

// A package object that reads nothing itself: the entry reader below answers for it.
class NoEntries : public IDBFile {
public:
    HRESULT ReadEntry(std::wstring_view, BYTE**, DWORD*) override { return E_FAIL; }
    HRESULT Extract2Dir(std::wstring_view, std::wstring_view) override { return E_FAIL; }
    bool IsOpen() override { return true; }
};

struct Scene {
    zuno::RefPtr<IDBFile> file = zuno::MakeRef<NoEntries>();
    std::map<std::wstring, std::vector<BYTE>> entries;
    uifw::ElementPtr owner;
    CCandidateWin* win = nullptr;
    CandidateData data;
    Scene() {
        entries[L"\\bg.png"] = Picture(48, 36, 0x00FAF0EC);
        entries[L"\\btn.png"] = Picture(10, 12, 0x00C85A1E);
        entries[L"\\candidate.xml"].assign(kSkin, kSkin + std::char_traits<char>::length(kSkin));
        IDBFile* handle = file.Get();
        uifw::SetResourceEntryReader(
            [this, handle](IDBFile* f, const std::wstring& name, std::vector<BYTE>* out) {
                auto it = entries.find(name);
                if (f != handle || it == entries.end()) return E_FAIL;
                *out = it->second;
                return S_OK;
            });
        win = new CCandidateWin();
        owner.reset(win);
        win->LoadSkin(file);
        win->CreateHostWindow(nullptr);
        data.converted = L"输入";
        data.composition = L"输入fa'xian";
        data.caret = 4;
        data.highlight = 0;
        data.canPageUp = 1;
        data.isLastPage = 0;
        for (const wchar_t* t : {L"发现", L"法线", L"发", L"法", L"罚"})
            data.candidates.push_back(CandidateItem{t, L"", -1, 0, 0});
        win->SetCandidateData(data);
    }
    // The six strings a layout measures: the composition and the five numbered candidates.
    std::vector<std::wstring> Strings() const {
        std::vector<std::wstring> s{data.composition};
        for (size_t i = 0; i < data.candidates.size(); ++i)
            s.push_back(std::to_wstring(i + 1) + L"." + data.candidates[i].text);
        return s;
    }
};

Scene& TheScene() {
    static Scene* scene = new Scene();
    return *scene;
}

void SetContentAndRelayout(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        s.data.highlight = (s.data.highlight + 1) % 5;  // new content every time, as while dragging
        benchmark::DoNotOptimize(s.win->SetCandidateData(s.data));
    }
}

void MeasureSixStrings(benchmark::State& state) {
    Scene& s = TheScene();
    uifw::CWin32PaintContext context;
    context.SetFont(s.win->GetDisplayFont(CandidateFont::Cand));
    const std::vector<std::wstring> strings = s.Strings();
    for (auto _ : state) {
        for (const std::wstring& text : strings) {
            SIZE size{};
            context.MeasureText(&size, text.c_str(), static_cast<int>(text.size()));
            benchmark::DoNotOptimize(size);
        }
    }
}

void RenderWindow(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        auto picture = s.win->RenderToImage(255);
        benchmark::DoNotOptimize(picture.get());
    }
}

void PixmanOverComposite(benchmark::State& state) {
    Scene& s = TheScene();
    SIZE size{};
    s.win->GetSize(&size);
    std::vector<uint32_t> src(static_cast<size_t>(size.cx) * size.cy, 0x80402010u);
    std::vector<uint32_t> dst(src.size(), 0xFF808080u);
    pixman_image_t* a = pixman_image_create_bits(PIXMAN_a8r8g8b8, size.cx, size.cy, src.data(), size.cx * 4);
    pixman_image_t* b = pixman_image_create_bits(PIXMAN_a8r8g8b8, size.cx, size.cy, dst.data(), size.cx * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, a, nullptr, b, 0, 0, 0, 0, 0, 0, size.cx, size.cy);
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(a);
    pixman_image_unref(b);
}

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// The benchmark keeps its own settings block and files so that it never touches the user's.
std::string g_folder;
std::wstring g_block;

void RemovePrivateSettings() {
    std::error_code ec;
    win32::SharedMemory::Remove(g_block);
    std::filesystem::remove_all(g_folder, ec);
}

}  // namespace

BENCHMARK(SetContentAndRelayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeasureSixStrings)->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(PixmanOverComposite)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zuno-bench-preview-XXXXXX").string();
    if (mkdtemp(pattern.data())) {
        g_folder = pattern;
        g_block = L"ZUNO_BENCH_PREVIEW_" + std::to_wstring(getpid());
        setenv("ZUNO_IMESHARE_NAME", std::string(g_block.begin(), g_block.end()).c_str(), 1);
        setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
        setenv("XDG_DATA_HOME", pattern.c_str(), 1);
        std::atexit(RemovePrivateSettings);  // after the settings block has saved at exit
    }
    FTEnigne_Initialize();
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    auto ratio = [&](const char* name, const char* ours, const char* theirs, const char* what) {
        if (collector.times.count(ours) && collector.times.count(theirs) && collector.times[theirs] > 0) {
            std::printf("RATIO %s %.3f %s\n", name, collector.times[ours] / collector.times[theirs], what);
        }
    };
    ratio("relayout_vs_measure", "SetContentAndRelayout", "MeasureSixStrings",
          "(SetCandidateData and Relayout of a window with a stretched nine-cell background, two page "
          "buttons and "
          "5 candidates against measuring the composition and the five candidate strings through the string "
          "render cache)");
    ratio("render_vs_composite", "RenderWindow", "PixmanOverComposite",
          "(RenderToImage(255) of that window against one pixman OVER composite of a window-sized "
          "premultiplied "
          "picture onto another)");
    return 0;
}
