// The preview panel of the quality-check tab: it draws the scene the quality-check page selects (the
// input method's windows with sample input, several situations per scene) through the toolkit-neutral
// scene painter, on a white background that in scene 1 changes colour every five seconds, and scrolls
// when the scene is larger than the panel.
#pragma once

#include <memory>

#include "editor/scroll_wnd.h"
#include "preview/status_preview_mgr.h"

namespace preview {
class CScenePainter;
}

namespace editor {

class IContainer;
class CDrawSurface;

class CWndRectifyView : public CScrollWnd, public preview::IPreviewHostPanel {
    Q_OBJECT
public:
    explicit CWndRectifyView(IContainer* container, QWidget* parent = nullptr);
    ~CWndRectifyView() override;

    // The page selects a scene (handled later, in order, on the event loop).
    void PostSceneShow(int scene);
    // Makes `scene` current: measures it for scrolling, runs scene 1's colour cycle or goes back to
    // white, takes the focus and repaints.
    void ShowScene(int scene);

    int Scene() const;
    // The colour the panel fills its background with now (0x00BBGGRR).
    COLORREF Background() const;
    const preview::CScenePainter& Painter() const { return *painter_; }

    // Leaving the tab: the preview managers' animation timers stop.
    void StopPreview() override;
    void InvalidatePreview() override;

protected:
    void OnPageSync(int what) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Gives the painter the open skin's windows (none without a skin).
    void FollowSkin();

    IContainer* container_;
    std::unique_ptr<preview::CScenePainter> painter_;
    std::unique_ptr<CDrawSurface> surface_;
};

}  // namespace editor
