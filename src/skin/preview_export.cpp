#include "skin/preview_export.h"

#include <memory>

#include "preview/candidate_win.h"
#include "preview/sample_texts.h"
#include "uifw/button.h"
#include "uifw/win32_image.h"

namespace {

// The window models live only while a preview is made.
template <typename Window>
struct OwnedWindow {
    Window* win = new Window();
    uifw::ElementPtr owner{win};
};

// Loads the candidate window from the package, makes its host window (horizontal) and gives it the
// standard sample with `count` candidates (3 below 4, 9 from 9 on).
bool PrepareCandidateWindow(preview::CCandidateWin* win, HINSTANCE module,
                            const zuno::RefPtr<zuno::IDBFile>& file, int count) {
    if (FAILED(win->LoadSkin(file)) || FAILED(win->CreateHostWindow(module))) return false;
    win->Relayout();
    const int n = count >= 9 ? 9 : count < 4 ? 3 : count;
    win->SetCandidateData(preview::MakeStandardSample(n));
    return true;
}

HBITMAP BitmapOf(std::unique_ptr<uifw::CWin32Image> picture) {
    return picture ? picture->CopyBitmap() : nullptr;
}

void SetLook(uifw::CKXWindow* win, const wchar_t* name, int set, int state) {
    if (uifw::CKXButton* button = win->FindChildButton(name)) win->SetButtonLook(button, set, state);
}

}  // namespace

HBITMAP MakeCandidatePreview(HINSTANCE module, zuno::RefPtr<zuno::IDBFile> file, int count) {
    OwnedWindow<preview::CCandidateWin> cand;
    if (!PrepareCandidateWindow(cand.win, module, file, count)) return nullptr;
    SetLook(cand.win, L"BtnLeft", 1, 3);
    SetLook(cand.win, L"BtnRight", 1, 0);
    return BitmapOf(cand.win->RenderToImage(255));
}
