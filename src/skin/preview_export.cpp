#include "skin/preview_export.h"

#include <algorithm>
#include <memory>

#include "imaging/bitmap32.h"
#include "imaging/draw_helpers.h"
#include "imaging/utility/hdc.h"
#include "preview/candidate_win.h"
#include "preview/sample_texts.h"
#include "preview/status_win.h"
#include "preview/window_render.h"
#include "skin/skin.h"
#include "uifw/button.h"
#include "uifw/win32_image.h"

namespace {

// The window models live only while a preview is made.
template <typename Window>
struct OwnedWindow {
    Window* win = new Window();
    uifw::ElementPtr owner{win};
};

// The number of sample candidates shown for a requested count: 3 below 4, 9 from 9 on.
int SampleCount(int count) { return count >= 9 ? 9 : count < 4 ? 3 : count; }

// Loads the candidate window from the package, makes its host window (horizontal) and gives it the
// standard sample with `count` candidates (3 below 4, 9 from 9 on). A missing or unloadable candidate.xml
// leaves the window in its default style, as the editor's panel and the quality sheet show it: the
// sample is still drawn.
bool PrepareCandidateWindow(preview::CCandidateWin* win, HINSTANCE module,
                            const zuno::RefPtr<zuno::IDBFile>& file, int count) {
    (void)win->LoadSkin(file);
    if (FAILED(win->CreateHostWindow(module))) return false;
    win->Relayout();
    win->SetCandidateData(preview::MakeStandardSample(SampleCount(count)));
    return true;
}

HBITMAP BitmapOf(std::unique_ptr<uifw::CWin32Image> picture) {
    return picture ? picture->CopyBitmap() : nullptr;
}

void SetLook(uifw::CKXWindow* win, const wchar_t* name, int set, int state) {
    if (uifw::CKXButton* button = win->FindChildButton(name)) win->SetButtonLook(button, set, state);
}

// The page buttons of a candidate preview: the previous page disabled, the next page normal.
void SetPreviewPagingLooks(preview::CCandidateWin* win) {
    SetLook(win, L"BtnLeft", 1, 3);
    SetLook(win, L"BtnRight", 1, 0);
}

// Frees the bitmap handles it holds when the scope ends.
struct Bitmaps {
    HBITMAP items[3] = {nullptr, nullptr, nullptr};
    ~Bitmaps() {
        for (HBITMAP b : items) {
            if (b) DeleteObject(b);
        }
    }
};

// A fully transparent canvas of the size with each picture alpha-blended (per-pixel alpha, opacity 255)
// stretched over its rectangle; pictures that are missing are skipped. None when the canvas cannot be
// made.
HBITMAP BlendOntoCanvas(SIZE size, const HBITMAP* pictures, const RECT* rects, int count) {
    HBITMAP canvas = Bmp32_Create(nullptr, size.cx, size.cy, nullptr);
    if (!canvas) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        DeleteObject(canvas);
        return nullptr;
    }
    {
        CBitmapDC selected(dc, canvas);
        for (int i = 0; i < count; ++i) {
            const RECT& r = rects[i];
            if (pictures[i] && r.right > r.left && r.bottom > r.top) {
                DrawBitmapStretched(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, pictures[i], 255);
            }
        }
    }
    DeleteDC(dc);
    return canvas;
}

}  // namespace

int MakeCandidatePreviews(HINSTANCE module, zuno::RefPtr<zuno::IDBFile> file, const int* counts, HBITMAP* out,
                          int n) {
    for (int i = 0; i < n; ++i) out[i] = nullptr;
    if (n <= 0) return 0;
    // One window serves every count: the sample replaces the content and lays the window out again, and the
    // page buttons get the same looks before each picture.
    OwnedWindow<preview::CCandidateWin> cand;
    if (!PrepareCandidateWindow(cand.win, module, file, counts[0])) return 0;
    int made = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0) cand.win->SetCandidateData(preview::MakeStandardSample(SampleCount(counts[i])));
        SetPreviewPagingLooks(cand.win);
        out[i] = BitmapOf(cand.win->RenderToImage(255));
        if (out[i]) ++made;
    }
    return made;
}

HBITMAP MakeChosenCandidatePreview(HINSTANCE module, zuno::RefPtr<zuno::IDBFile> file,
                                   int (*choose)(SIZE box, const SIZE sizes[3]), SIZE box) {
    const int counts[3] = {3, 5, 9};
    OwnedWindow<preview::CCandidateWin> cand;
    if (!PrepareCandidateWindow(cand.win, module, file, counts[0])) return nullptr;
    // The size each count gives, as its picture would have it; a size no picture can have counts as no
    // picture.
    SIZE sizes[3];
    for (int i = 0; i < 3; ++i) {
        if (i > 0) cand.win->SetCandidateData(preview::MakeStandardSample(SampleCount(counts[i])));
        sizes[i] = SIZE{0, 0};
        SIZE size{};
        cand.win->GetSize(&size);
        if (preview::IsRenderableSize(size.cx, size.cy)) sizes[i] = size;
    }
    const int chosen = choose(box, sizes);
    if (chosen < 0) return nullptr;
    if (chosen != 2) cand.win->SetCandidateData(preview::MakeStandardSample(SampleCount(counts[chosen])));
    SetPreviewPagingLooks(cand.win);
    return BitmapOf(cand.win->RenderToImage(255));
}

HBITMAP MakeCandidatePreview(HINSTANCE module, zuno::RefPtr<zuno::IDBFile> file, int count) {
    HBITMAP picture = nullptr;
    MakeCandidatePreviews(module, file, &count, &picture, 1);
    return picture;
}

HBITMAP MakeCombinedPreview(HINSTANCE module, zuno::RefPtr<zuno::IDBFile> file) {
    Bitmaps made;
    HBITMAP& candidate = made.items[0];
    HBITMAP& status = made.items[1];
    {
        OwnedWindow<preview::CCandidateWin> cand;
        if (PrepareCandidateWindow(cand.win, module, file, 5))
            candidate = BitmapOf(cand.win->RenderToImage(255));
    }
    {
        OwnedWindow<preview::CStatusWin> bar;
        if (SUCCEEDED(bar.win->LoadSkin(file)) && SUCCEEDED(bar.win->CreateHostWindow(module))) {
            // The picture the skin keeps of its status bar stands for the bar when there is one.
            std::unique_ptr<uifw::CWin32Image> picture = bar.win->GetPreviewImage();
            if (!picture) picture = bar.win->RenderToImage(255);
            status = BitmapOf(std::move(picture));
        }
    }
    if (!candidate && !status) return nullptr;
    const SIZE c = Bmp32_GetSize(candidate), s = Bmp32_GetSize(status);
    const RECT rects[2] = {{0, 0, c.cx, c.cy}, {0, c.cy + 10, s.cx, c.cy + 10 + s.cy}};
    // The union of the two rectangles, which both start at the left edge and the top of the candidate
    // window: a missing candidate window still leaves its gap above the bar.
    SIZE size{0, 0};
    for (int i = 0; i < 2; ++i) {
        if (made.items[i] && rects[i].right > 0 && rects[i].bottom > rects[i].top) {
            size.cx = std::max(size.cx, rects[i].right);
            size.cy = std::max(size.cy, rects[i].bottom);
        }
    }
    return BlendOntoCanvas(size, made.items, rects, 2);
}

HBITMAP ComposePreviewCanvas(CSkin& skin) {
    preview::CCandidateWin* candidate = skin.GetCandidateWin();
    if (!candidate) return nullptr;
    candidate->SetCaretVisible(false);
    Bitmaps pictures;
    pictures.items[0] = skin.RenderStatusBar();

    {
        // The page buttons of both orientations: previous page disabled, next page normal while drawing.
        constexpr preview::ForcedLook kPageLooks[] = {
            {L"H_BtnLeft", 1, 3}, {L"H_BtnRight", 1, 0}, {L"V_BtnLeft", 1, 3}, {L"V_BtnRight", 1, 0}};
        const preview::CForcedButtonLooks forced(candidate, kPageLooks);
        pictures.items[1] = skin.RenderCandidateH();
        pictures.items[2] = skin.RenderCandidateV();
    }

    // One below the other, 20 pixels apart, at the preview sizes (the last one leaves the window
    // vertical).
    const SIZE sizes[3] = {skin.GetStatusPreviewSize(), skin.GetCandidatePreviewSizeH(),
                           skin.GetCandidatePreviewSizeV()};
    RECT rects[3];
    RECT all{0, 0, 0, 0};
    LONG top = 20;
    for (int i = 0; i < 3; ++i) {
        rects[i] = RECT{20, top, 20 + std::max<LONG>(sizes[i].cx, 0), top + std::max<LONG>(sizes[i].cy, 0)};
        top = rects[i].bottom + 20;
        if (rects[i].right > rects[i].left && rects[i].bottom > rects[i].top) {
            all.right = std::max(all.right, rects[i].right);
            all.bottom = std::max(all.bottom, rects[i].bottom);
        }
    }
    HBITMAP canvas = BlendOntoCanvas(SIZE{all.right + 20, all.bottom + 20}, pictures.items, rects, 3);
    candidate->SetCaretVisible(true);
    return canvas;
}
