#include "preview/status_preview_mgr.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "preview/button_catalog.h"
#include "preview/candidate_win.h"
#include "preview/status_win.h"
#include "preview/window_render.h"
#include "uifw/button.h"
#include "uifw/win32_image.h"
#include "uifw/win32_paint_context.h"

namespace preview {

using namespace uifw;

namespace {

// The buttons a state row forces into one look, in the order they are set (and given back reversed).

}  // namespace

CStatusPreviewMgr::CStatusPreviewMgr(IPreviewHostPanel* host, std::wstring skinPath)
    : host_(host), skinPath_(std::move(skinPath)) {
    timer_.Bind([this](UINT id) { OnTick(id); });
}

CStatusPreviewMgr::~CStatusPreviewMgr() {
    // The hook goes with the manager; its timers end with it.
    frames_.clear();
}

HRESULT CStatusPreviewMgr::Start(HDC targetDC, CStatusWin* statusWindow, CCandidateWin* candidateWindow,
                                 int which) {
    targetDC_ = targetDC;
    statusWindow_ = statusWindow;
    candidateWindow_ = candidateWindow;
    which_ = which;
    active_ = true;
    return timer_.StartTimer(kStatusPreviewTimerId, kStatusPreviewPeriodMs, false);
}

HRESULT CStatusPreviewMgr::Stop() {
    active_ = false;
    return timer_.StopTimer(kStatusPreviewTimerId);
}

std::unique_ptr<CWin32Image> CStatusPreviewMgr::RenderChosen() {
    if (which_ == 0) return statusWindow_ ? statusWindow_->RenderToImage(255) : nullptr;
    return candidateWindow_ ? candidateWindow_->RenderToImage(255) : nullptr;
}

void CStatusPreviewMgr::Blit(HDC dc, CWin32Image* picture, const RECT& dest, int sx, int sy) {
    if (!dc || !picture || !IsVisibleIn(dc, dest)) return;
    int w = 0, h = 0;
    picture->GetSize(&w, &h);
    // Only the part of the picture that exists is copied, at its own size.
    const int64_t width = std::min<int64_t>(int64_t{dest.right} - dest.left, int64_t{w} - sx);
    const int64_t height = std::min<int64_t>(int64_t{dest.bottom} - dest.top, int64_t{h} - sy);
    if (sx < 0 || sy < 0 || width <= 0 || height <= 0) return;
    CWin32PaintContext source(picture);
    source.BlendTo(
        dc,
        RECT{dest.left, dest.top, static_cast<LONG>(dest.left + width), static_cast<LONG>(dest.top + height)},
        RECT{sx, sy, static_cast<LONG>(sx + width), static_cast<LONG>(sy + height)}, 255);
}

HRESULT CStatusPreviewMgr::PaintPreview(HDC targetDC, bool measureOnly, const RECT& destRect,
                                        const RECT& srcRect) {
    lastRect_ = destRect;
    std::unique_ptr<CWin32Image> picture = RenderChosen();
    if (!picture) return E_FAIL;
    if (!measureOnly) Blit(targetDC, picture.get(), destRect, srcRect.left, srcRect.top);
    return S_OK;
}

HRESULT CStatusPreviewMgr::PaintStateRow(HDC targetDC, bool measureOnly, RECT* accumRect, int imageSet,
                                         int state) {
    if (!accumRect) return E_INVALIDARG;
    lastRect_ = *accumRect;
    std::vector<ForcedLook> looks;
    for (const wchar_t* name : StateRowButtons()) looks.push_back(ForcedLook{name, imageSet, state});
    const CForcedButtonLooks forced(statusWindow_, looks);
    std::unique_ptr<CWin32Image> picture = RenderChosen();
    HRESULT hr = E_FAIL;
    if (picture) {
        int w = 0, h = 0;
        picture->GetSize(&w, &h);
        const LONG top = accumRect->bottom + 20;
        const RECT row{40, top, 40 + w, top + h};
        if (accumRect->left >= accumRect->right || accumRect->top >= accumRect->bottom) {
            *accumRect = row;
        } else {
            *accumRect = RECT{std::min(accumRect->left, row.left), std::min(accumRect->top, row.top),
                              std::max(accumRect->right, row.right), std::max(accumRect->bottom, row.bottom)};
        }
        if (!measureOnly) Blit(targetDC, picture.get(), row, 0, 0);
        hr = S_OK;
    }
    return hr;
}

void CStatusPreviewMgr::OnTick(UINT id) {
    if (id != kStatusPreviewTimerId) return;
    ++tickCount_;
    active_ = true;
    // The tick draws no row itself: the device context remembered from Start belongs to a paint that has
    // ended, and may be gone. Repainting the panel draws everything, animated pictures advanced.
    if (host_) host_->InvalidatePreview();
}

}  // namespace preview
