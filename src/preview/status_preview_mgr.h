// CStatusPreviewMgr: how the editor's preview panels show a status bar or a candidate window inside an
// ordinary window. It renders the chosen preview window into a picture and copies the visible part into
// the panel's device context, draws rows of the status bar with every state button forced into one look,
// and keeps a 20 ms timer that makes the panel repaint so that animated pictures move.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/win32/gdi.h"
#include "platform/win32/types.h"
#include "uifw/timer_service.h"

namespace uifw {
class CWin32Image;
}

namespace preview {

class CCandidateWin;
class CStatusWin;

// The panel that owns a manager: anything that can be told to repaint itself.
class IPreviewHostPanel {
public:
    virtual ~IPreviewHostPanel() = default;
    // Invalidate the whole panel without erasing its background.
    virtual void InvalidatePreview() = 0;
};

constexpr UINT kStatusPreviewTimerId = 314;
constexpr DWORD kStatusPreviewPeriodMs = 20;

class CStatusPreviewMgr {
public:
    // Made on the thread whose message loop will run its timer.
    CStatusPreviewMgr(IPreviewHostPanel* host, std::wstring skinPath);
    virtual ~CStatusPreviewMgr();
    CStatusPreviewMgr(const CStatusPreviewMgr&) = delete;
    CStatusPreviewMgr& operator=(const CStatusPreviewMgr&) = delete;

    // which: 0 renders the status window, 1 the candidate window. Both windows stay the caller's.
    HRESULT Start(HDC targetDC, CStatusWin* statusWindow, CCandidateWin* candidateWindow, int which);
    HRESULT Stop();
    // Renders the chosen window and, unless measuring only, copies the part from srcRect's top-left
    // corner into destRect when destRect is visible in targetDC.
    HRESULT PaintPreview(HDC targetDC, bool measureOnly, const RECT& destRect, const RECT& srcRect);
    // One row of the chosen window with the five state buttons in the look (imageSet, state): 40 from the
    // left and 20 below `accumRect`, which grows by the row. The buttons get their looks back after.
    HRESULT PaintStateRow(HDC targetDC, bool measureOnly, RECT* accumRect, int imageSet, int state);

    bool IsActive() const { return active_; }
    int TickCount() const { return tickCount_; }
    const RECT& LastRect() const { return lastRect_; }
    const std::wstring& SkinPath() const { return skinPath_; }

private:
    void OnTick(UINT id);
    std::unique_ptr<uifw::CWin32Image> RenderChosen();
    // Copies `picture` from (sx, sy) into `dest` of `dc` when visible there.
    static void Blit(HDC dc, uifw::CWin32Image* picture, const RECT& dest, int sx, int sy);

    IPreviewHostPanel* host_;
    std::wstring skinPath_;
    CStatusWin* statusWindow_ = nullptr;
    CCandidateWin* candidateWindow_ = nullptr;
    int which_ = 0;
    HDC targetDC_ = nullptr;
    RECT lastRect_{0, 0, 0, 0};
    bool active_ = false;
    int tickCount_ = 0;
    std::map<int, std::unique_ptr<uifw::CWin32Image>> frames_;
    uifw::CTimerHooker timer_;
};

}  // namespace preview
