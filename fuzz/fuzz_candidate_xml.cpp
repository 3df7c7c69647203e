// Outside bytes as a skin's "\candidate.xml" through the candidate window: loading (with the upgrade of
// old skins), writing it back, both orientations with 0, 3 and 10 candidates, and rendering opaque and
// translucent. The package also holds two small valid pictures, "\bg.png" and "\btn.png".
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/pixel_routines.h"
#include "imaging/png_writer.h"
#include "preview/candidate_win.h"
#include "text/freetype_engine.h"
#include "uifw/element_xml.h"
#include "uifw/resource_entry.h"
#include "uifw/win32_image.h"

using namespace preview;

namespace {

// PNG bytes of a w x h picture of one colour whose corner pixels are clear.
std::vector<BYTE> Picture(int w, int h, DWORD colour) {
    HBITMAP b = Bmp32_Create(nullptr, w, h, nullptr);
    BITMAP view;
    GetObjectW(b, sizeof(view), &view);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
            Bmp32_SetPixel(&view, x, y, colour, corner ? 0 : 255);
        }
    }
    const auto path = std::filesystem::temp_directory_path() / "zuno_fuzz_candidate_xml.png";
    SavePng(path.wstring(), b);
    DeleteObject(b);
    std::ifstream in(path, std::ios::binary);
    std::vector<BYTE> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return out;
}

// A package object that reads nothing itself: the entry reader below answers for it.
class NoEntries : public IDBFile {
public:
    HRESULT ReadEntry(std::wstring_view, BYTE**, DWORD*) override { return E_FAIL; }
    HRESULT Extract2Dir(std::wstring_view, std::wstring_view) override { return E_FAIL; }
    bool IsOpen() override { return true; }
};

// The package and its entries.
struct Package {
    std::map<std::wstring, std::vector<BYTE>> entries;
    zuno::RefPtr<IDBFile> file = zuno::MakeRef<NoEntries>();
    Package() {
        entries[L"\\bg.png"] = Picture(30, 24, 0x00C0D0E0);
        entries[L"\\btn.png"] = Picture(10, 12, 0x00205080);
        IDBFile* handle = file.Get();
        uifw::SetResourceEntryReader(
            [this, handle](IDBFile* f, const std::wstring& name, std::vector<BYTE>* out) {
                if (f != handle) return E_FAIL;
                auto it = entries.find(name);
                if (it == entries.end()) return E_FAIL;
                *out = it->second;
                return S_OK;
            });
        FTEnigne_Initialize();
    }
};

CandidateData Content(int count) {
    CandidateData d;
    d.converted = L"输入";
    d.composition = L"输入fa'xian";
    d.caret = 4;
    d.highlight = 1;
    d.canPageUp = 1;
    d.isLastPage = 0;
    for (int i = 0; i < count; ++i)
        d.candidates.push_back(CandidateItem{L"候选" + std::to_wstring(i), L"", -1, i == 2, 0});
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Package* package = new Package();
    package->entries[L"\\candidate.xml"].assign(data, data + size);
    uifw::ElementPtr owner(new CCandidateWin());
    auto* win = static_cast<CCandidateWin*>(owner.get());
    const HRESULT loaded = win->LoadSkin(package->file);
    std::string saved;
    uifw::SaveElementTreeToString(win, &saved);
    if (FAILED(win->CreateHostWindow(nullptr))) return 0;
    for (int mode : {1, 2}) {
        win->SetLayoutMode(mode);
        for (int count : {0, 3, 10}) {
            win->SetCandidateData(Content(count));
            win->RenderToImage(255);
            if (count == 3) win->RenderToImage(128);
        }
    }
    // What was written loads again.
    if (SUCCEEDED(loaded) && !saved.empty()) {
        package->entries[L"\\candidate.xml"].assign(saved.begin(), saved.end());
        win->LoadSkin(package->file);
        win->RenderToImage(255);
    }
    return 0;
}
