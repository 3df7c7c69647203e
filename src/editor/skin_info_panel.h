// The preview panel of the skin-info tab: the status bar, the horizontal and the vertical candidate
// window of the open skin, 20 pixels apart in a column, centred when the panel is larger than they are
// and scrolled when it is smaller. The previews are drawn through two preview managers (one for the
// status bar, one for the candidate window), whose 20 ms timers repaint the panel so that animated
// pictures move while the tab is shown.
#pragma once

#include <memory>

#include "editor/panel_wnd.h"
#include "preview/status_preview_mgr.h"

namespace editor {

class IContainer;

class CDrawSurface;

class CWndSkinInfo : public CPanelWnd, public preview::IPreviewHostPanel {
    Q_OBJECT
public:
    explicit CWndSkinInfo(IContainer* container, QWidget* parent = nullptr);
    ~CWndSkinInfo() override;

    // The three preview rectangles (status bar, horizontal, vertical) in client coordinates before
    // scrolling, and the content rectangle around them, as the last relayout left them.
    QRect StatusRect() const { return status_; }
    QRect HorizontalRect() const { return horizontal_; }
    QRect VerticalRect() const { return vertical_; }
    QRect ContentRect() const { return content_; }

    // The two preview managers (status bar, candidate window), made at the first paint that finds a
    // skin; null before.
    preview::CStatusPreviewMgr* StatusManager() const { return statusMgr_.get(); }
    preview::CStatusPreviewMgr* CandidateManager() const { return candidateMgr_.get(); }

    // Leaving the tab: both managers' timers stop until the next paint starts them again.
    void StopPreview() override;
    void InvalidatePreview() override;

protected:
    void OnRelayout() override;
    void paintEvent(QPaintEvent* event) override;

private:
    IContainer* container_;
    QRect status_, horizontal_, vertical_, content_;
    std::unique_ptr<preview::CStatusPreviewMgr> statusMgr_;
    std::unique_ptr<preview::CStatusPreviewMgr> candidateMgr_;
    // The off-screen picture the managers draw into; kept while the panel keeps its size.
    std::unique_ptr<CDrawSurface> surface_;
};

}  // namespace editor
