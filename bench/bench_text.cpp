// Drawing and measuring the ten standard candidate strings at 16 px: the cached string renders against
// rendering and measuring each string anew with plain FreeType.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/imeshare/ime_share_memory.h"
#include "support/private_settings.h"
#include "support/ratio_report.h"
#include "text/freetype_engine.h"
#include "text/string_render.h"

namespace {

// The list is built once, on first use. The tenth string is one character longer than the others
// because of the "10." prefix.
const std::vector<std::wstring>& Candidates() {
    static const std::vector<std::wstring> strings = {L"1.拼音", L"2.拼", L"3.品", L"4.频", L"5.聘",
                                                      L"6.嫔",   L"7.姘", L"8.贫", L"9.颦", L"10.牝"};
    return strings;
}

constexpr int kWidth = 640, kHeight = 48;
constexpr const char* kNoto = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
// The face index passed to FT_New_Face within the font collection.
constexpr int kNotoSc = 2;

// A bottom-up target with the candidate font (Arial for Latin, a linked CJK face for Han) selected.
struct Target {
    Target() {
        LOGFONTW log;
        // A negative lfHeight asks GDI for a character height of 16 pixels, matching the 16 pixels
        // given to FreeType.
        log.lfHeight = -16;
        log.lfWeight = FW_NORMAL;
        log.lfCharSet = GB2312_CHARSET;
        std::wcscpy(log.lfFaceName, L"Arial");
        dc = CreateCompatibleDC(nullptr);
        font = CreateFontIndirectW(&log);
        SelectObject(dc, font);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kWidth;
        // A positive biHeight makes the DIB bottom-up. bits receives the 640 by 48 pixels of 32
        // bits each.
        info.bmiHeader.biHeight = kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        SelectObject(dc, bitmap);
    }
    // The DC is deleted first, then the bitmap and font that were selected into it.
    ~Target() {
        DeleteDC(dc);
        DeleteObject(bitmap);
        DeleteObject(font);
    }
    HDC dc;
    HFONT font;
    HBITMAP bitmap;
    uint32_t* bits = nullptr;
};

// Each iteration draws the same ten strings at y = 10 and x = 4, 64, …, 544, so every draw after
// the first iteration reuses what the first one prepared.
void DrawStringCached(benchmark::State& state) {
    Target t;
    for (auto _ : state) {
        int x = 4;
        for (const std::wstring& s : Candidates()) {
            DrawString(t.dc, x, 10, s.c_str(), -1, 0xFF000000u, 255);
            x += 60;
        }
        // Reading one pixel through DoNotOptimize keeps the drawing from being treated as unused.
        benchmark::DoNotOptimize(t.bits[0]);
    }
}

void MeasureStringCached(benchmark::State& state) {
    Target t;
    // The strings are drawn once before timing, so the timed MeasureString calls find them already
    // prepared.
    for (const std::wstring& s : Candidates())
        DrawString(t.dc, 0, 0, s.c_str(), -1, 0, 255);  // black renders
    for (auto _ : state) {
        for (const std::wstring& s : Candidates()) {
            SIZE size;
            MeasureString(s.c_str(), t.dc, &size);
            benchmark::DoNotOptimize(size);
        }
    }
}

// One FreeType library and face sized to 16 pixels, opened before the timing loop and closed when
// the benchmark ends.
struct PlainFreeType {
    PlainFreeType() {
        FT_Init_FreeType(&lib);
        FT_New_Face(lib, kNoto, kNotoSc, &face);
        FT_Set_Pixel_Sizes(face, 0, 16);
    }
    ~PlainFreeType() {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
};

// Each string rendered anew: glyphs loaded, rendered and blended in black onto the target.
void DrawFreeTypeUncached(benchmark::State& state) {
    PlainFreeType ft;
    // A white 640 by 48 target in the same layout as the DIB.
    std::vector<uint32_t> target(kWidth * kHeight, 0xFFFFFFFFu);
    for (auto _ : state) {
        int x0 = 4;
        for (const std::wstring& s : Candidates()) {
            int pen = x0;
            for (wchar_t c : s) {
                // A character whose glyph fails to load is skipped, and the pen does not advance
                // for it.
                if (FT_Load_Char(ft.face, c, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) != 0) continue;
                const FT_GlyphSlot g = ft.face->glyph;
                for (unsigned r = 0; r < g->bitmap.rows; ++r) {
                    // The baseline sits at y = 26 (10 plus 16). For example, bitmap_top 14 and row
                    // 0 give y = 12. Rows and columns outside the target are clipped.
                    const int y = 10 + 16 - g->bitmap_top + static_cast<int>(r);
                    if (y < 0 || y >= kHeight) continue;
                    for (unsigned col = 0; col < g->bitmap.width; ++col) {
                        const int x = pen + g->bitmap_left + static_cast<int>(col);
                        if (x < 0 || x >= kWidth) continue;
                        // a is the 8-bit coverage of the glyph pixel. The row offset uses the
                        // bitmap's pitch rather than its width.
                        const uint32_t a = g->bitmap.buffer[r * g->bitmap.pitch + col];
                        uint32_t& p = target[y * kWidth + x];
                        const uint32_t keep = 255 - a;
                        // This blends black over the pixel by coverage: each channel is scaled by
                        // (255 - a) / 255, and alpha is set to 255. For example, channel 255 with
                        // a = 128 becomes 255 * 127 / 255 = 127.
                        p = 0xFF000000u | (((p >> 16 & 0xFF) * keep / 255) << 16) |
                            (((p >> 8 & 0xFF) * keep / 255) << 8) | ((p & 0xFF) * keep / 255);
                    }
                }
                // advance.x is in 1/64 pixel. Adding 32 before the shift rounds to the nearest
                // pixel, so 1000 (15.6 px) becomes 1032 >> 6 = 16.
                pen += static_cast<int>((g->advance.x + 32) >> 6);
            }
            x0 += 60;
        }
        benchmark::DoNotOptimize(target.data());
    }
}

// Loads each glyph without rendering it and sums the rounded advances, as DrawFreeTypeUncached
// moves its pen. No kerning is applied.
void MeasureFreeType(benchmark::State& state) {
    PlainFreeType ft;
    for (auto _ : state) {
        for (const std::wstring& s : Candidates()) {
            long width = 0;
            for (wchar_t c : s) {
                FT_Load_Char(ft.face, c, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
                width += (ft.face->glyph->advance.x + 32) >> 6;
            }
            benchmark::DoNotOptimize(width);
        }
    }
}

}  // namespace

BENCHMARK(DrawStringCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawFreeTypeUncached)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeasureStringCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeasureFreeType)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // This must come before the engine starts, so the engine uses the program's own settings block
    // and folders.
    benchsupport::UsePrivateSettings("text");
    FTEnigne_Initialize();
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter(benchsupport::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio(
        "drawstring_cached_vs_uncached", "DrawStringCached", "DrawFreeTypeUncached",
        "(DrawString of the ten candidate strings at 16 px from the render cache against loading, "
        "rendering and "
        "blending their glyphs anew with plain FreeType and Noto Sans CJK SC)");
    reporter.PrintRatio(
        "measure_cached_vs_freetype", "MeasureStringCached", "MeasureFreeType",
        "(MeasureString of the same strings already drawn in black against summing FreeType advances)");
    // Shutdown and uninitialization come after both ratio lines have printed.
    benchmark::Shutdown();
    FTEngine_Uninitialize();
    return 0;
}
