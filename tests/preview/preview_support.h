// Shared by the preview tests: skin entries served from memory (fixture files and texts made by the
// test), text through the FreeType engine with a settings block of this program only, and pixels of
// rendered pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/pixel_routines.h"
#include "imaging/png_writer.h"
#include "platform/win32/text.h"
#include "support/fake_resources.h"
#include "text/freetype_engine.h"
#include "uifw/win32_image.h"

namespace preview_test {

// Text goes through the FreeType engine (the test run has a settings block of its own).
inline void UseFreeTypeText() {
    static const int done = FTEnigne_Initialize();
    (void)done;
}

inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(ZUNO_FIXTURE_DIR) + "/preview/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A skin package in memory: entries by name ("\\candidate.xml"), read by the elements through the
// resource file, with the fixture pictures under their own names.
struct MemorySkin : testsupport::FakeResources {
    MemorySkin() {
        for (const char* f : {"cand_bg_h.png", "cand_bg_v.png", "page_left.png", "page_right.png",
                              "page_off.png", "state_a.png", "state_b.png"}) {
            entries[L"\\" + win32::Utf8ToWide(f)] = ReadFixture(f);
        }
    }
};

// Premultiplied pixel (x, y) of a picture, packed red | green << 8 | blue << 16 | opacity << 24.
inline DWORD PixelAt(uifw::CWin32Image& picture, int x, int y) {
    BITMAP view;
    GetObjectW(picture.CurrentBitmap(), sizeof(view), &view);
    DWORD c = 0;
    Bmp32_GetPixel(&view, x, y, &c);
    return c;
}

inline SIZE SizeOf(uifw::CWin32Image& picture) {
    int w = 0, h = 0;
    picture.GetSize(&w, &h);
    return SIZE{w, h};
}

// Keeps a rendered picture for a person to look at: <build>/preview-shots/<name>.png.
inline void KeepForEye(uifw::CWin32Image& picture, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(ZUNO_BINARY_DIR) / "preview-shots";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    SavePng((folder / (name + ".png")).wstring(), picture.CurrentBitmap());
}

}  // namespace preview_test
