// Outside bytes as a skin's "\status.xml" through the status bar: loading, writing it back, rendering
// opaque and translucent, and three state rows of the preview manager. The package also holds two small
// valid pictures, "\bg.png" and "\btn.png".
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/pixel_routines.h"
#include "imaging/png_writer.h"
#include "preview/status_preview_mgr.h"
#include "preview/status_win.h"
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
    const auto path = std::filesystem::temp_directory_path() / "zuno_fuzz_status_xml.png";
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

struct Package {
    std::map<std::wstring, std::vector<BYTE>> entries;
    zuno::RefPtr<IDBFile> file = zuno::MakeRef<NoEntries>();
    HDC dc = CreateCompatibleDC(nullptr);
    Package() {
        entries[L"\\bg.png"] = Picture(30, 24, 0x00C0D0E0);
        entries[L"\\btn.png"] = Picture(10, 12, 0x00205080);
        SelectObject(dc, Bmp32_Create(dc, 200, 200, nullptr));
        IDBFile* handle = file.Get();
        uifw::SetResourceEntryReader(
            [this, handle](IDBFile* f, const std::wstring& name, std::vector<BYTE>* out) {
                if (f != handle) return E_FAIL;
                auto it = entries.find(name);
                if (it == entries.end()) return E_FAIL;
                *out = it->second;
                return S_OK;
            });
    }
};

struct NoPanel : IPreviewHostPanel {
    void InvalidatePreview() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Package* package = new Package();
    package->entries[L"\\status.xml"].assign(data, data + size);
    uifw::ElementPtr owner(new CStatusWin());
    auto* win = static_cast<CStatusWin*>(owner.get());
    win->LoadSkin(package->file);
    std::string saved;
    uifw::SaveElementTreeToString(win, &saved);
    if (FAILED(win->CreateHostWindow(nullptr))) return 0;
    win->RenderToImage(255);
    win->RenderToImage(128);
    win->GetPreviewImage();
    NoPanel panel;
    CStatusPreviewMgr mgr(&panel, L"");
    mgr.Start(package->dc, win, nullptr, 0);
    RECT accum{0, 0, 0, 0};
    for (int look : {1, 2, 3}) mgr.PaintStateRow(package->dc, false, &accum, look, look - 1);
    mgr.Stop();
    return 0;
}
