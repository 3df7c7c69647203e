// Outside bytes as a skin's "\candidate.xml" through the candidate window: loading (with the upgrade of
// old skins), writing it back, both orientations with 0, 3 and 10 candidates, and rendering opaque and
// translucent. The package also holds two small valid pictures, "\bg.png" and "\btn.png".
#include <cstddef>
#include <cstdint>
#include <string>

#include "preview/candidate_win.h"
#include "support/memory_package.h"
#include "text/freetype_engine.h"
#include "uifw/element_xml.h"
#include "uifw/win32_image.h"

using namespace preview;

namespace {

// The package, made on the first input: two small valid pictures beside the skin file under test.
fuzzsupport::MemoryPackage& Package() {
    static fuzzsupport::MemoryPackage* package = [] {
        auto* p = new fuzzsupport::MemoryPackage();
        p->entries[L"\\bg.png"] = fuzzsupport::CornerPicture(30, 24, 0x00C0D0E0, 1);
        p->entries[L"\\btn.png"] = fuzzsupport::CornerPicture(10, 12, 0x00205080, 1);
        FTEnigne_Initialize();
        return p;
    }();
    return *package;
}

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
    fuzzsupport::MemoryPackage& package = Package();
    package.entries[L"\\candidate.xml"].assign(data, data + size);
    uifw::ElementPtr owner(new CCandidateWin());
    auto* win = static_cast<CCandidateWin*>(owner.get());
    const HRESULT loaded = win->LoadSkin(package.file);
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
        package.SetText(L"\\candidate.xml", saved);
        win->LoadSkin(package.file);
        win->RenderToImage(255);
    }
    return 0;
}
