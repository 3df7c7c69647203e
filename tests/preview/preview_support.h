// Shared by the preview tests: skin entries served from memory (fixture files and texts made by the
// test), text through the FreeType engine with a settings block of this program only, and pixels of
// rendered pictures.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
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
#include "platform/log/kxxlog_double.h"
#include "platform/win32/text.h"
#include "preview/candidate_win.h"
#include "support/fake_resources.h"
#include "support/pixels.h"
#include "text/freetype_engine.h"
#include "uifw/win32_image.h"
#include "uifw/win32_paint_context.h"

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

// A candidate.xml around the window's attributes and children.
inline std::string CandidateXml(const std::string& attributes, const std::string& children = "",
                                const std::string& version = "1.0") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><UI version=\"" + version +
           "\"><CCandidateWin name=\"CandidateWin\" " + attributes + "><Children>" + children +
           "</Children></CCandidateWin></UI>";
}

// A child button with a plain picture; `extra` adds attributes.
inline std::string ButtonXml(const std::string& name, const std::string& picture = "page_left.png",
                             const std::string& extra = "size=\"10,12\"") {
    return "<CKXButton name=\"" + name + "\" " + extra + "><Properties><normalImg><CKXImage file=\"\\" +
           picture + "\" /></normalImg></Properties></CKXButton>";
}

// Sample content: "输入" converted, "fa'xian" typed, the caret after "fa", `count` candidates.
inline preview::CandidateData SampleContent(int count, int caret = 4) {
    preview::CandidateData d;
    d.converted = L"输入";
    d.composition = L"输入fa'xian";
    d.caret = caret;
    d.highlight = 0;
    const wchar_t* texts[] = {L"发现", L"法线", L"发", L"法", L"罚", L"乏", L"阀", L"筏", L"伐", L"珐"};
    for (int i = 0; i < count; ++i)
        d.candidates.push_back(preview::CandidateItem{texts[i % 10], L"", -1, 0, 0});
    d.canPageUp = 0;
    d.isLastPage = 0;
    return d;
}

// A loaded candidate window with its host window, in mode 1.
struct CandidateWindow {
    MemorySkin skin;
    uifw::ElementPtr owner;
    preview::CCandidateWin* win = nullptr;
    HRESULT loaded = E_FAIL;
    explicit CandidateWindow(const std::string& xml, bool host = true) {
        UseFreeTypeText();
        skin.entries[L"\\candidate.xml"] = xml;
        win = new preview::CCandidateWin();
        owner.reset(win);
        loaded = win->LoadSkin(skin.File());
        if (host) {
            EXPECT_EQ(win->CreateHostWindow(nullptr), S_OK);
        }
    }
    SIZE Size() const {
        SIZE s{};
        win->GetSize(&s);
        return s;
    }
    std::wstring Attribute(const char* name) const {
        uifw::PropertyMap map;
        win->GetProperties(map);
        auto it = map.find(name);
        return it == map.end() ? L"<absent>" : it->second.text;
    }
};

// Metrics of a font as the window's fonts are made (face, height, weight, character set).
struct FontProbe {
    uifw::CWin32PaintContext context;
    TEXTMETRICW tm;
    FontProbe(const wchar_t* face, LONG height, LONG weight, BYTE charSet) {
        LOGFONTW f;
        f.lfHeight = height;
        f.lfWeight = weight;
        f.lfCharSet = charSet;
        f.lfOutPrecision = 6;
        std::wcsncpy(f.lfFaceName, face, 31);
        context.SetFont(f);
        context.GetTextMetrics(&tm);
    }
    SIZE Measure(const std::wstring& text) {
        SIZE s{0, 0};
        context.MeasureText(&s, text.c_str(), static_cast<int>(text.size()));
        return s;
    }
};
inline FontProbe CandFontProbe(LONG height = -16) {
    return FontProbe(L"Arial", height, FW_NORMAL, GB2312_CHARSET);
}
inline FontProbe CompFontProbe(LONG height = -16) {
    return FontProbe(L"Arial", height, FW_BOLD, DEFAULT_CHARSET);
}

// What the logging library's test double recorded.
inline std::vector<KxxlogRecord>& LogRecords() {
    static std::vector<KxxlogRecord> none;
    void* h = dlopen("libkxxlog.so", RTLD_NOW | RTLD_NOLOAD);
    if (!h) return none;
    return *reinterpret_cast<PFN_KxxlogDoubleRecords>(dlsym(h, "KxxlogDoubleRecords"))();
}
inline bool Logged(const std::wstring& part) {
    for (const KxxlogRecord& r : LogRecords()) {
        if (r.kind == "log" && r.text.find(part) != std::wstring::npos) return true;
    }
    return false;
}

}  // namespace preview_test
