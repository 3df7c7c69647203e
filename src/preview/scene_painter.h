// The quality-check scenes: six stacks of status-bar and candidate-window renderings in particular
// situations (many button states, few or many candidates, long input), drawn by one painter into any
// device context, and the state of the view that shows them: the scene number, the measured content
// size, the background colour and scene 1's colour cycle on the framework's timer service. No toolkit
// is involved; a view hosts it by filling its background, calling PaintScene and repainting when asked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/types.h"
#include "uifw/timer_service.h"

namespace uifw {
class CWin32Image;
}

namespace preview {

class CCandidateWin;
class CStatusWin;
class CStatusPreviewMgr;
class IPreviewHostPanel;

constexpr int kSceneCount = 6;
// Scene 1 changes the background every five seconds, through these colours in turn.
constexpr UINT kSceneCycleTimerId = 547;
constexpr DWORD kSceneCyclePeriodMs = 5000;
extern const COLORREF kSceneBackgrounds[5];

// One rendering of a scene as the last PaintScene placed it.
struct SceneRow {
    int which = 0;       // 0 the status bar, 1 the candidate window
    int layoutMode = 0;  // the candidate window's orientation: 1 horizontal, 2 vertical
    RECT rect{0, 0, 0, 0};
    // The candidate window's candidate text boxes after its layout, in window coordinates.
    std::vector<RECT> candidates;
};

class CScenePainter {
public:
    // Both windows are borrowed and either may be missing; their rows are then left out.
    CScenePainter(CStatusWin* status, CCandidateWin* candidate);
    ~CScenePainter();
    CScenePainter(const CScenePainter&) = delete;
    CScenePainter& operator=(const CScenePainter&) = delete;

    // The view that shows the scenes: it is asked to repaint when the scene or the background changes,
    // and the preview managers' ticks repaint it. Without a host (a command-line run) nothing is asked
    // to repaint and the managers' timers stop after each paint.
    void SetHost(IPreviewHostPanel* host, const std::wstring& skinPath);
    // Another skin's windows (either may be missing): the managers, which drew the old ones, go; the
    // scene, the background and the colour cycle stay.
    void SetWindows(CStatusWin* status, CCandidateWin* candidate);
    CStatusWin* StatusWindow() const { return status_; }
    CCandidateWin* CandidateWindow() const { return candidate_; }

    // Makes `scene` current without measuring, timers or repaint (the command line's sheet).
    void SetScene(int scene) { scene_ = scene; }
    // Draws the current scene into `target` (nothing with `measureOnly`) and grows `extent`, a
    // rectangle that starts empty, by every row. Rows stack at x 40 from y 20, 20 pixels apart; a row
    // is drawn only where `target` can show it. Scenes with content of their own give the candidate
    // window's content back afterwards. A drawing paint goes through the two preview managers (made at
    // the first one): the status bar of scene 1 then shows its state buttons in their plain look (first
    // picture set, normal state), the candidate rows the window as it is.
    void PaintScene(HDC target, bool measureOnly, RECT* extent);
    // What the quality-check view shows in the device rectangle `client` of `target`: the background
    // colour over all of it, then the scene with its coordinates moved by `origin` (the scroll
    // position, negated), with the 16-pixel default GUI font selected for labels. The view and the
    // command line's sheet both draw through this.
    void PaintView(HDC target, const RECT& client, POINT origin);
    // Measures the current scene again (after the skin changed) without touching the colour cycle.
    void Remeasure();
    // Makes `scene` current, measures it, runs scene 1's colour cycle or stops it and goes back to
    // white, and asks the host to repaint.
    void ShowScene(int scene);
    // Stops the animation timers of both preview managers (another page was selected).
    void StopPreviews();
    // While the view is hidden scene 1's colour cycle holds: its timer stops, and resuming goes on with
    // the same colour and the rest of the period that was running, as if it had never been hidden.
    // ShowScene while suspended arms the cycle without starting its timer.
    void SuspendCycle();
    void ResumeCycle();
    bool CycleTimerRunning() const { return cycleTimerRunning_; }

    int Scene() const { return scene_; }
    // Right and bottom of the current scene's measured content.
    SIZE ContentSize() const { return contentSize_; }
    COLORREF Background() const { return background_; }
    // The rows of the last PaintScene, top to bottom.
    const std::vector<SceneRow>& Rows() const { return rows_; }
    CStatusPreviewMgr* StatusManager() const { return statusMgr_.get(); }
    CStatusPreviewMgr* CandidateManager() const { return candidateMgr_.get(); }

private:
    void OnTimer(UINT id);
    void StatusRow(HDC target, bool measureOnly, RECT* extent, bool straight);
    void CandidateRow(HDC target, bool measureOnly, RECT* extent, int mode);
    // A row through a preview manager (made first when drawing for a host).
    bool ManagedRow(std::unique_ptr<CStatusPreviewMgr>& manager, int which, HDC target, bool measureOnly,
                    RECT* extent, SceneRow* row);
    // A straight rendering placed as the next row (nothing when the window could not be rendered).
    void PlaceRendering(std::unique_ptr<uifw::CWin32Image> picture, HDC target, bool measureOnly,
                        RECT* extent, SceneRow row);
    void StateRows(HDC target, bool measureOnly, RECT* extent);
    void Repaint();
    void StartCycleTimer(DWORD firstMs);
    void StopCycleTimer();

    CStatusWin* status_;
    CCandidateWin* candidate_;
    IPreviewHostPanel* host_ = nullptr;
    std::wstring skinPath_;
    std::unique_ptr<CStatusPreviewMgr> statusMgr_;
    std::unique_ptr<CStatusPreviewMgr> candidateMgr_;
    int scene_ = 1;
    SIZE contentSize_{0, 0};
    COLORREF background_ = RGB(255, 255, 255);
    unsigned ticks_ = 0;
    // Scene 1's cycle: wanted (scene 1 is shown), held while the view is hidden, the tick count when
    // its current period began, the part of the period already run when it was held, and whether the
    // next tick ends a shortened first period (after which the regular period starts again).
    bool cycleOn_ = false;
    bool suspended_ = false;
    bool cycleTimerRunning_ = false;
    DWORD periodStart_ = 0;
    DWORD heldElapsed_ = 0;
    bool shortenedPeriod_ = false;
    std::vector<SceneRow> rows_;
    uifw::CTimerHooker timer_;
};

}  // namespace preview
