// The preview panel of the skin-info tab: the status bar, the horizontal and the vertical candidate
// window of the open skin, 20 pixels apart in a column, centred when the panel is larger than they are
// and scrolled when it is smaller. The previews are drawn through two preview managers (one for the
// status bar, one for the candidate window), whose 20 ms timers repaint the panel so that animated
// pictures move while the tab is shown. The panel keeps the previews it drew until the model, the
// placement or an animated picture changes: a repaint for the tips alone, after an edit of the skin's
// information record, or at a tick while nothing moves, copies them again.
#pragma once

#include <cstdint>
#include <memory>

#include "editor/panel_wnd.h"
#include "preview/status_preview_mgr.h"

class CSkin;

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

    // Whether the next paint may copy the previews the last one drew instead of drawing them again.
    bool PreviewsCurrent() const { return previewsCurrent_; }
    // How many paints drew the previews anew.
    int DrawCount() const { return drawCount_; }

protected:
    void OnPageSync(int what) override;
    void OnRelayout() override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Where and from what the surface's previews were drawn; a paint with another placement draws anew.
    struct DrawnState {
        CSkin* skin = nullptr;
        QPoint scroll;
        QRect status, horizontal, vertical;
        bool operator==(const DrawnState&) const = default;
    };
    DrawnState CurrentState(CSkin* skin) const;
    // Places the previews for the panel's size and the skin's preview sizes; false without a skin.
    bool Layout(CSkin* skin);
    void DrawPreviews(CSkin* skin, const QPoint& scroll);

    IContainer* container_;
    QRect status_, horizontal_, vertical_, content_;
    std::unique_ptr<preview::CStatusPreviewMgr> statusMgr_;
    std::unique_ptr<preview::CStatusPreviewMgr> candidateMgr_;
    // The off-screen picture the managers draw into; kept while the panel keeps its size.
    std::unique_ptr<CDrawSurface> surface_;
    // The surface holds the previews as the model shows them now: cleared by a refresh other than an
    // information-record edit asked for after they were drawn, leaving the tab, and a tick after an
    // animated picture moved. Another placement (drawn_) draws anew as well.
    bool previewsCurrent_ = false;
    DrawnState drawn_;
    // When the previews were last drawn (CPanelWnd::NextStamp).
    uint64_t drawnStamp_ = 0;
    // The animated pictures' frame changes counted when the previews were last drawn.
    uint64_t drawnFrameChanges_ = 0;
    int drawCount_ = 0;
};

}  // namespace editor
