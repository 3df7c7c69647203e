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
    // and it hosts the two preview managers, made at the first paint that needs them. Without a host
    // (a command-line run) every row is a straight rendering.
    void SetHost(IPreviewHostPanel* host, const std::wstring& skinPath);

    // Makes `scene` current without measuring, timers or repaint (the command line's sheet).
    void SetScene(int scene) { scene_ = scene; }
    // Draws the current scene into `target` (nothing with `measureOnly`) and grows `extent`, a
    // rectangle that starts empty, by every row. Rows stack at x 40 from y 20, 20 pixels apart; a row
    // is drawn only where `target` can show it. Scenes with content of their own give the candidate
    // window's content back afterwards.
    void PaintScene(HDC target, bool measureOnly, RECT* extent);
    // Makes `scene` current, measures it, runs scene 1's colour cycle or stops it and goes back to
    // white, and asks the host to repaint.
    void ShowScene(int scene);
    // Stops the animation timers of both preview managers (another page was selected).
    void StopPreviews();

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
    std::vector<SceneRow> rows_;
    uifw::CTimerHooker timer_;
};

}  // namespace preview
