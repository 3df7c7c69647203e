// The candidate window as the editor uses it while a designer drags: new content laid out, and the
// window rendered into a picture. Laying out is compared with measuring the same strings through the
// string render cache alone; rendering with one pixman OVER composite of a window-sized picture.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <string>
#include <vector>

#include "../fuzz/support/memory_package.h"
#include "preview/candidate_win.h"
#include "support/private_settings.h"
#include "support/ratio_report.h"
#include "text/freetype_engine.h"
#include "text/string_render.h"
#include "uifw/win32_image.h"
#include "uifw/win32_paint_context.h"

using namespace preview;

namespace {

// The skin text stored as "\candidate.xml". Each file attribute in it names a package entry that
// Scene adds under the same key, so renaming a picture here needs the matching key changed in the
// constructor.
const char* kSkin =
    "<UI version=\"1.0\"><CCandidateWin name=\"CandidateWin\" fontCand=\"Arial,16,0\" "
    "fontComp=\"Arial,16,0\" "
    "fontNum=\"Arial,16,0\" marginH=\"6,4,6,6\" compMarginH=\"6,4,6,2\"><Properties><bkgroundH><CKXImage "
    "file=\"\\bg.png\" stretchArea=\"8,8,40,28\" drawStyle=\"1\" /></bkgroundH></Properties><Children>"
    "<CKXButton name=\"H_BtnLeft\" size=\"10,12\"><Properties><normalImg><CKXImage file=\"\\btn.png\" "
    "/></normalImg></Properties></CKXButton><CKXButton name=\"H_BtnRight\" "
    "size=\"10,12\"><Properties><normalImg>"
    "<CKXImage file=\"\\btn.png\" /></normalImg></Properties></CKXButton></Children></CCandidateWin></UI>";

// Package, window and content shared by all four benchmarks. It is built once by TheScene, so
// every benchmark measures the same laid-out window.
struct Scene {
    fuzzsupport::MemoryPackage package;
    // owner takes the window right after construction. win is the same object kept as a
    // CCandidateWin pointer for calling its own members.
    uifw::ElementPtr owner;
    CCandidateWin* win = nullptr;
    CandidateData data;
    // The order matters: the pictures and skin text go into the package before LoadSkin reads
    // package.file, and the host window exists before the first SetCandidateData lays the content
    // out.
    Scene() {
        package.entries[L"\\bg.png"] = fuzzsupport::CornerPicture(48, 36, 0x00FAF0EC, 3);
        package.entries[L"\\btn.png"] = fuzzsupport::CornerPicture(10, 12, 0x00C85A1E, 3);
        package.SetText(L"\\candidate.xml", kSkin);
        win = new CCandidateWin();
        owner.reset(win);
        win->LoadSkin(package.file);
        win->CreateHostWindow(nullptr);
        data.converted = L"输入";
        data.composition = L"输入fa'xian";
        data.caret = 4;
        data.highlight = 0;
        data.canPageUp = 1;
        data.isLastPage = 0;
        // Five candidates; SetContentAndRelayout cycles highlight with % 5 to match this count.
        for (const wchar_t* t : {L"发现", L"法线", L"发", L"法", L"罚"})
            data.candidates.push_back(CandidateItem{t, L"", -1, 0, 0});
        win->SetCandidateData(data);
    }
    // The six strings a layout measures: the composition and the five numbered candidates.
    std::vector<std::wstring> Strings() const {
        // The composition comes first, then each candidate numbered from 1, for example L"1.发现"
        // through L"5.罚".
        std::vector<std::wstring> s{data.composition};
        for (size_t i = 0; i < data.candidates.size(); ++i)
            s.push_back(std::to_wstring(i + 1) + L"." + data.candidates[i].text);
        return s;
    }
};

Scene& TheScene() {
    // The scene is allocated on first use and never deleted, so no static destruction order
    // touches it. Because the first call happens before a benchmark's timing loop, building it is
    // never timed.
    static Scene* scene = new Scene();
    return *scene;
}

void SetContentAndRelayout(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        // In this example, highlight starting at 0 goes 1, 2, 3, 4, 0, …, so consecutive calls
        // never receive identical data.
        s.data.highlight = (s.data.highlight + 1) % 5;  // new content every time, as while dragging
        benchmark::DoNotOptimize(s.win->SetCandidateData(s.data));
    }
}

void MeasureSixStrings(benchmark::State& state) {
    Scene& s = TheScene();
    uifw::CWin32PaintContext context;
    // Measuring with the window's own candidate font keeps the comparison with the layout fair.
    context.SetFont(s.win->GetDisplayFont(CandidateFont::Cand));
    // The strings are built before the loop, so only the six MeasureText calls per iteration are
    // timed.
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
        // A new picture is rendered every iteration. Passing its pointer to DoNotOptimize keeps
        // the render from being dropped.
        auto picture = s.win->RenderToImage(255);
        benchmark::DoNotOptimize(picture.get());
    }
}

void PixmanOverComposite(benchmark::State& state) {
    Scene& s = TheScene();
    SIZE size{};
    // The composite uses the window's laid-out size, so both sides of the ratio cover the same
    // pixel count.
    s.win->GetSize(&size);
    std::vector<uint32_t> src(static_cast<size_t>(size.cx) * size.cy, 0x80402010u);
    std::vector<uint32_t> dst(src.size(), 0xFF808080u);
    // The stride is size.cx * 4 bytes because a8r8g8b8 pixels take 4 bytes each; a 300-pixel-wide
    // window gives 1200. pixman wraps the vectors' memory, so the vectors must outlive the images.
    pixman_image_t* a = pixman_image_create_bits(PIXMAN_a8r8g8b8, size.cx, size.cy, src.data(), size.cx * 4);
    pixman_image_t* b = pixman_image_create_bits(PIXMAN_a8r8g8b8, size.cx, size.cy, dst.data(), size.cx * 4);
    for (auto _ : state) {
        // dst is blended in place, so later iterations blend onto already blended pixels. The
        // amount of work per iteration stays size.cx * size.cy pixels.
        pixman_image_composite32(PIXMAN_OP_OVER, a, nullptr, b, 0, 0, 0, 0, 0, 0, size.cx, size.cy);
        benchmark::DoNotOptimize(dst.data());
    }
    // The images are released here, while src and dst are still alive.
    pixman_image_unref(a);
    pixman_image_unref(b);
}

}  // namespace

BENCHMARK(SetContentAndRelayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeasureSixStrings)->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(PixmanOverComposite)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // This must run before the text engine starts and before any window is made, so that both open
    // the benchmark's own settings block and folders.
    benchsupport::UsePrivateSettings("preview");
    // The engine is started before the first benchmark, whose first call to TheScene builds the
    // window that draws text.
    FTEnigne_Initialize();
    benchmark::Initialize(&argc, argv);
    // Comparisons use processor time, because all four benchmarks work in this process.
    benchsupport::RatioReporter reporter(benchsupport::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // This prints SetContentAndRelayout's time divided by MeasureSixStrings's, and only when both
    // have run; for example, 12 µs against 3 µs prints 4.000.
    reporter.PrintRatio(
        "relayout_vs_measure", "SetContentAndRelayout", "MeasureSixStrings",
        "(SetCandidateData and Relayout of a window with a stretched nine-cell background, two page "
        "buttons and "
        "5 candidates against measuring the composition and the five candidate strings through the string "
        "render cache)");
    reporter.PrintRatio(
        "render_vs_composite", "RenderWindow", "PixmanOverComposite",
        "(RenderToImage(255) of that window against one pixman OVER composite of a window-sized "
        "premultiplied "
        "picture onto another)");
    return 0;
}
