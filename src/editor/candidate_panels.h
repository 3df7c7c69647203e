// The two panes of a candidate window tab: the preview of the candidate window in one orientation, where the
// button selected on the page is shown by guide lines and moved with the mouse or the arrow keys, and the
// stretch-area editor, which shows the orientation's background picture (zoomable, pixels kept sharp) with
// the four lines of its stretch area, tints the stretched bands (a warning tint on bands whose pixels change
// along the stretch, which stretching would smear) and lets the designer drag the lines or the whole area.
// Every drag, nudge or run of nudges is one edit of the skin.
#pragma once

#include <QImage>
#include <cstdint>

#include "editor/panel_wnd.h"
#include "platform/win32/types.h"
#include "skin/candidate_edit.h"

namespace preview {
class CCandidateWin;
}
namespace uifw {
class CKXFrame;
class CKXImage;
}  // namespace uifw

namespace editor {

class IContainer;

class CWndCand : public CPanelWnd {
    Q_OBJECT
public:
    CWndCand(IContainer* container, bool vertical, QWidget* parent = nullptr);

    // Selects `frame` (none clears the selection) and shows it in picture set `kind`, state `state`.
    void ShowButtonState(uifw::CKXFrame* frame, int kind, int state);
    // While on (the page has a page-turn button selected), drags and arrow keys move nothing.
    void SetPageButtonMode(bool on);
    bool PageButtonMode() const { return pageButtonMode_; }
    // The selected frame while the window still holds it.
    uifw::CKXFrame* SelectedFrame() const;
    // Where the preview is drawn (client coordinates before scrolling), and the selected button's
    // rectangle in the window: (−1, −1, −1, −1) while it is hidden, empty with no selection.
    QRect PreviewRect() const { return previewRect_; }
    RECT SelectedRect() const { return selected_; }
    // The preview as last drawn.
    const QImage& Preview() const { return preview_; }
    bool Vertical() const { return vertical_; }

protected:
    void OnPageSync(int what) override;
    void OnRelayout() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    preview::CCandidateWin* Window() const;
    // Draws the preview again and reads the selected rectangle, when the model changed since.
    void Render();
    // The selected rectangle in client coordinates (scrolled).
    RECT SelectedInView() const;
    void MoveSelected(const RECT& to, uint64_t run);

    IContainer* container_;
    bool vertical_;
    uifw::CKXFrame* selectedFrame_ = nullptr;
    bool pageButtonMode_ = false;
    bool dirty_ = true;
    QImage preview_;
    QSize previewSize_{0, 0};
    QRect previewRect_;
    RECT selected_{0, 0, 0, 0};
    int dragMode_ = candedit::kDragNone;
    bool dragging_ = false;
    QPoint last_;
    uint64_t dragRun_ = 0;
    uint64_t nudgeRun_ = 0;
};

class CWndCandH : public CWndCand {
    Q_OBJECT
public:
    explicit CWndCandH(IContainer* container, QWidget* parent = nullptr)
        : CWndCand(container, false, parent) {}
};

class CWndCandV : public CWndCand {
    Q_OBJECT
public:
    explicit CWndCandV(IContainer* container, QWidget* parent = nullptr)
        : CWndCand(container, true, parent) {}
};

class CCandStretchWnd : public CPanelWnd {
    Q_OBJECT
public:
    static constexpr int kMaxZoom = 8;

    CCandStretchWnd(IContainer* container, bool vertical, QWidget* parent = nullptr);

    // The stretch area being edited and the picture's bounds (0, 0, W, H); empty without a picture.
    RECT Area() const { return area_; }
    SIZE Bounds() const { return size_; }
    // Where the picture is drawn (client coordinates before scrolling), at the zoom.
    QRect PictureRect() const { return pictureRect_; }
    int Zoom() const { return zoom_; }
    void SetZoom(int zoom);
    candedit::BadBands Bad() const { return bad_; }
    // A point of the panel (client coordinates) in picture pixels, rounded to the nearest pixel edge.
    QPoint ToPicture(QPoint view) const;
    // A picture pixel edge in client coordinates.
    QPoint ToView(QPoint picture) const;

protected:
    void OnPageSync(int what) override;
    void OnRelayout() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    uifw::CKXImage* Picture() const;
    void Refresh();
    void Store(const RECT& area, uint64_t run);
    RECT AreaInView() const;

    IContainer* container_;
    bool vertical_;
    bool dirty_ = true;
    QImage image_;
    SIZE size_{0, 0};
    RECT area_{0, 0, 0, 0};
    int drawStyle_ = 0;
    candedit::BadBands bad_;
    QRect pictureRect_;
    int zoom_ = 1;
    int dragMode_ = candedit::kDragNone;
    bool dragging_ = false;
    QPoint lastPicture_;
    uint64_t dragRun_ = 0;
    uint64_t nudgeRun_ = 0;
};

class CCandHStretchWnd : public CCandStretchWnd {
    Q_OBJECT
public:
    explicit CCandHStretchWnd(IContainer* container, QWidget* parent = nullptr)
        : CCandStretchWnd(container, false, parent) {}
};

class CCandVStretchWnd : public CCandStretchWnd {
    Q_OBJECT
public:
    explicit CCandVStretchWnd(IContainer* container, QWidget* parent = nullptr)
        : CCandStretchWnd(container, true, parent) {}
};

}  // namespace editor
