// Outside bytes as a skin's "\status.xml" through the status bar: loading, writing it back, rendering
// opaque and translucent, and three state rows of the preview manager. The package also holds two small
// valid pictures, "\bg.png" and "\btn.png".
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/bitmap32.h"
#include "preview/status_preview_mgr.h"
#include "preview/status_win.h"
#include "support/memory_package.h"
#include "uifw/element_xml.h"
#include "uifw/win32_image.h"

using namespace preview;

namespace {

// The package, made on the first input: two small valid pictures beside the skin file under test, and a
// memory context with a 200 x 200 picture for the state rows.
struct Setup {
    fuzzsupport::MemoryPackage package;
    HDC dc = CreateCompatibleDC(nullptr);
    Setup() {
        package.entries[L"\\bg.png"] = fuzzsupport::CornerPicture(30, 24, 0x00C0D0E0, 1);
        package.entries[L"\\btn.png"] = fuzzsupport::CornerPicture(10, 12, 0x00205080, 1);
        SelectObject(dc, Bmp32_Create(dc, 200, 200, nullptr));
    }
};

struct NoPanel : IPreviewHostPanel {
    void InvalidatePreview() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup* setup = new Setup();
    setup->package.entries[L"\\status.xml"].assign(data, data + size);
    uifw::ElementPtr owner(new CStatusWin());
    auto* win = static_cast<CStatusWin*>(owner.get());
    win->LoadSkin(setup->package.file);
    std::string saved;
    uifw::SaveElementTreeToString(win, &saved);
    if (FAILED(win->CreateHostWindow(nullptr))) return 0;
    win->RenderToImage(255);
    win->RenderToImage(128);
    win->GetPreviewImage();
    NoPanel panel;
    CStatusPreviewMgr mgr(&panel, L"");
    mgr.Start(setup->dc, win, nullptr, 0);
    RECT accum{0, 0, 0, 0};
    for (int look : {1, 2, 3}) mgr.PaintStateRow(setup->dc, false, &accum, look, look - 1);
    mgr.Stop();
    return 0;
}
