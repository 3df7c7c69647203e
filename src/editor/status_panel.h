// The preview panel of the status bar tab: the open skin's status bar at its natural size, centred, with
// the selected button's edges as lines across the panel while coordinates are shown. The selected button
// is moved by dragging it (or one of its edges, within 3 pixels) or with the arrow keys, one pixel a press;
// each drag is one step of the undo stack, and a run of arrow presses on one button is one step too.
#pragma once

#include <QImage>
#include <QPoint>

#include "editor/panel_wnd.h"
#include "platform/win32/types.h"

class CSkin;
namespace uifw {
class CKXButton;
class CKXFrame;
}  // namespace uifw

namespace editor {

class IContainer;

class CWndStatus : public CPanelWnd {
    Q_OBJECT
public:
    explicit CWndStatus(IContainer* container, QWidget* parent = nullptr);

    // Selects `button` (none: no selection), shows it in picture set `kind` and state `state`, and
    // draws again.
    void ShowButtonState(uifw::CKXButton* button, int kind, int state);

    // The selected button while the status bar still holds it, else none.
    uifw::CKXFrame* SelectedFrame() const;
    // The selected button's rectangle in the status bar's coordinates (empty without a selection).
    RECT SelectedRect() const { return selected_; }
    // Where the status bar's top-left corner is drawn in the panel.
    QPoint Origin() const { return origin_; }
    // The status bar as drawn last.
    const QImage& Preview() const { return preview_; }

    // `frame`'s rectangle in the coordinates of the status bar it belongs to.
    static RECT RectInBar(uifw::CKXFrame* frame, CSkin* skin);

protected:
    void OnPageSync(int what) override;
    void OnRelayout() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CSkin* Skin() const;
    // Re-reads the placement, the selection's rectangle and the rendered status bar.
    void Refresh();
    // Moves the selected button to the selection's top-left corner, as one edit merged under `key`.
    void ApplySelection(uint64_t key);
    void UpdateCursor(QPoint at);

    IContainer* container_;
    uifw::CKXButton* frame_ = nullptr;
    RECT selected_{0, 0, 0, 0};
    QPoint origin_{-1, -1};
    QImage preview_;
    bool dragging_ = false;
    int grip_ = -1;
    QPoint last_{-1, -1};
    uint64_t dragKey_ = 0;
    uint64_t nudgeKey_ = 0;
    uifw::CKXButton* nudged_ = nullptr;
};

}  // namespace editor
