/*
 * Draws the open skin's status bar as a picture placed in the panel and lets the designer move the
 * selected button on it. ShowButtonState picks the button; Refresh renders the bar again and
 * recomputes where it is drawn (origin_) and the button's rectangle in bar coordinates
 * (selected_), which painting and hit testing read. A left press picks a grip on that rectangle,
 * mouse moves drag it, and arrow keys shift it one pixel; both paths end in ApplySelection, which
 * pushes a position edit through the container under a merge key.
 */
#include "editor/status_panel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "editor/bitmap_image.h"
#include "editor/container.h"
#include "preview/status_win.h"
#include "skin/skin.h"
#include "skin/status_edit.h"
#include "uifw/button.h"
#include "uifw/coord_math.h"

namespace editor {

namespace {

// Compares all four edges, so a drag step that leaves the rectangle where it was can be told apart
// and skipped.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// RECT keeps right and bottom as edges, QRect wants a size: {10, 5, 30, 25} becomes QRect(10, 5,
// 20, 20).
QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

CWndStatus::CWndStatus(IContainer* container, QWidget* parent) : CPanelWnd(parent), container_(container) {
    setObjectName(QStringLiteral("statusPanel"));
    setAccessibleName(QStringLiteral("状态栏预览"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

// Null without a container; every caller below treats a null skin as "nothing to draw or select".
CSkin* CWndStatus::Skin() const { return container_ ? container_->GetSkin() : nullptr; }

uifw::CKXFrame* CWndStatus::SelectedFrame() const {
    CSkin* skin = Skin();
    preview::CStatusWin* bar = skin ? skin->GetStatusWin() : nullptr;
    // frame_ is kept even after the bar stops listing it as a child button, so every use of the
    // selection goes through this check rather than reading frame_ directly.
    return bar != nullptr && frame_ != nullptr && bar->IsChildButton(frame_) ? frame_ : nullptr;
}

RECT CWndStatus::RectInBar(uifw::CKXFrame* frame, CSkin* skin) {
    preview::CStatusWin* bar = skin ? skin->GetStatusWin() : nullptr;
    if (frame == nullptr || bar == nullptr) return RECT{0, 0, 0, 0};
    const RECT window = frame->GetWindowRectValue();
    const RECT origin = bar->GetWindowRectValue();
    // Window rectangles are turned into bar coordinates: a button at {110, 205, 130, 225} on a bar
    // whose window starts at (100, 200) gives {10, 5, 30, 25}.
    return uifw::OffsetRectBy(window, -origin.left, -origin.top);
}

void CWndStatus::ShowButtonState(uifw::CKXButton* button, int kind, int state) {
    // frame_ is set before the check so SelectedFrame tests the new button; a null button clears
    // the selection.
    frame_ = button;
    CSkin* skin = Skin();
    if (preview::CStatusWin* bar = skin ? skin->GetStatusWin() : nullptr; bar && SelectedFrame()) {
        bar->SetButtonLook(button, kind, state);
    }
    // Refresh renders the bar again, so the look just set shows up.
    Refresh();
}

void CWndStatus::OnPageSync(int what) {
    // Zero means no part changed.
    if (what == 0) return;
    // Only the information record changed: nothing this panel draws.
    if ((static_cast<unsigned>(what) & ~unsigned(skinedit::kPartInfo)) == 0) return;
    Refresh();
}

void CWndStatus::OnRelayout() { Refresh(); }

void CWndStatus::Refresh() {
    CSkin* skin = Skin();
    preview_ = QImage();
    QSize size(0, 0);
    // Without a status bar the size stays 0×0 and the preview stays null, so paintEvent draws only
    // the white background and tips.
    if (skin && skin->GetStatusWin()) {
        const SIZE s = skin->GetStatusPreviewSize();
        // Negative sizes from the skin are clamped to zero so the placed rectangle is never
        // inverted.
        size = QSize(std::max<int>(s.cx, 0), std::max<int>(s.cy, 0));
        if (HBITMAP bitmap = skin->RenderStatusBar()) {
            preview_ = ImageFromBitmap(bitmap);
            DeleteObject(bitmap);
        }
    }
    // The bar at its natural size, centred (scrolled where the panel is smaller).
    origin_ = PlaceContent(QRect(QPoint(0, 0), size)).topLeft();
    // The rectangle is read back from the button's real window position, so after each edit it
    // follows what the skin holds rather than what the drag last computed.
    selected_ = SelectedFrame() ? RectInBar(frame_, skin) : RECT{0, 0, 0, 0};
    update();
}

void CWndStatus::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect client = ClientRect();
    painter.fillRect(client, Qt::white);
    // The panel position of the bar's top-left corner; every preview coordinate is offset by it.
    const QPoint at = PreviewToView(QPoint(0, 0), origin_);
    if (!preview_.isNull() && Skin()) painter.drawImage(at, preview_);
    const QRect selected = ToQRect(selected_);
    // The guide lines need the container's coordinate switch, a button still in the bar and a
    // non-empty rectangle.
    if (container_ && container_->ShowCoordinates() && SelectedFrame() && !selected.isEmpty()) {
        // Lines across the whole panel through the selected button's edges.
        painter.setPen(QPen(QColor(0, 0, 255), 1));
        const int left = at.x() + selected_.left;
        const int right = at.x() + selected_.right;
        const int top = at.y() + selected_.top;
        const int bottom = at.y() + selected_.bottom;
        painter.drawLine(0, top, client.width(), top);
        painter.drawLine(0, bottom, client.width(), bottom);
        painter.drawLine(left, 0, left, client.height());
        painter.drawLine(right, 0, right, client.height());
    }
    // Tips are drawn last so they lie over the bar and the guide lines.
    DrawTips(painter);
}

// Sets the hover cursor from the grip under the pointer; without a selection every point gives
// kGripNone and the arrow.
void CWndStatus::UpdateCursor(QPoint at) {
    int grip = skinedit::kGripNone;
    if (SelectedFrame()) {
        const QPoint p = ViewToPreview(at, origin_);
        grip = skinedit::HitTestSelection(selected_, POINT{p.x(), p.y()});
    }
    switch (grip) {
        case skinedit::kGripMove:
            setCursor(Qt::SizeAllCursor);
            break;
        case skinedit::kGripTop:
        case skinedit::kGripBottom:
            setCursor(Qt::SizeVerCursor);
            break;
        case skinedit::kGripLeft:
        case skinedit::kGripRight:
            setCursor(Qt::SizeHorCursor);
            break;
        default:
            setCursor(Qt::ArrowCursor);
            break;
    }
}

void CWndStatus::mousePressEvent(QMouseEvent* event) {
    // Only the left button drags; other buttons go to the base panel.
    if (event->button() != Qt::LeftButton) return CPanelWnd::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    const QPoint p = ViewToPreview(event->position().toPoint(), origin_);
    // The grip is decided once per press; a press outside the rectangle or with no selection gives
    // kGripNone, so later moves only update the cursor.
    grip_ =
        SelectedFrame() ? skinedit::HitTestSelection(selected_, POINT{p.x(), p.y()}) : skinedit::kGripNone;
    last_ = event->position().toPoint();
    dragging_ = true;
    // Every drag is a step of its own; the arrow keys start a new run after it.
    dragKey_ = skinedit::NewMergeKey();
    nudged_ = nullptr;
}

void CWndStatus::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Hovering, a press outside the rectangle, or a move with the left button released only
    // updates the cursor.
    if (!dragging_ || grip_ == skinedit::kGripNone || !(event->buttons() & Qt::LeftButton)) {
        UpdateCursor(at);
        return;
    }
    // The step is measured in bar coordinates between this event and the last: from (50, 20) to
    // (53, 18) is (3, -2).
    const QPoint delta = ViewToPreview(at, origin_) - ViewToPreview(last_, origin_);
    const RECT moved = skinedit::DragSelection(selected_, grip_, delta.x(), delta.y());
    // last_ advances even when the step changes nothing, so the next step is measured from here.
    last_ = at;
    // A step DragSelection leaves unchanged pushes no edit.
    if (SameRect(moved, selected_)) return;
    selected_ = moved;
    ApplySelection(dragKey_);
}

void CWndStatus::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing ends the drag; later moves only set the cursor until the next press.
    if (event->button() != Qt::LeftButton) return CPanelWnd::mouseReleaseEvent(event);
    dragging_ = false;
    grip_ = skinedit::kGripNone;
    last_ = QPoint(-1, -1);
}

void CWndStatus::keyPressEvent(QKeyEvent* event) {
    int dx = 0;
    int dy = 0;
    switch (event->key()) {
        case Qt::Key_Left:
            dx = -1;
            break;
        case Qt::Key_Right:
            dx = 1;
            break;
        case Qt::Key_Up:
            dy = -1;
            break;
        case Qt::Key_Down:
            dy = 1;
            break;
        default:
            // Keys other than the four arrows go to the base panel.
            return CPanelWnd::keyPressEvent(event);
    }
    if (!SelectedFrame()) return;
    // Presses on one button share nudgeKey_: three Right presses move it 3 pixels in one undo
    // step. Another button or a mouse press in between starts a new key.
    if (nudged_ != frame_) {
        nudged_ = frame_;
        nudgeKey_ = skinedit::NewMergeKey();
    }
    // selected_ shifts at once; the button follows through the edit pushed below.
    selected_ = uifw::OffsetRectBy(selected_, dx, dy);
    ApplySelection(nudgeKey_);
}

void CWndStatus::ApplySelection(uint64_t key) {
    uifw::CKXFrame* frame = SelectedFrame();
    // An edit needs both a button still in the bar and a container to push it to.
    if (!frame || !container_) return;
    // Only the position is applied: an edge dragged changes the rectangle shown, not the button's size.
    skinedit::AttributeValue change;
    // Only the top-left corner is turned into an attribute change; when the conversion fails
    // nothing is pushed.
    if (FAILED(skinedit::DraggedPositionChange(frame, selected_.left, selected_.top, &change))) return;
    uifw::PropertyMap now;
    frame->GetProperties(now);
    // When the button's attribute already holds the new text, no edit is pushed, so the undo stack
    // gets no empty steps.
    if (const auto it = now.find(change.attribute); it != now.end() && it->second.text == change.value)
        return;
    // The edit is marked as touching the status bar part and carries the caller's key, so the
    // steps of one drag or one run of presses merge.
    container_->PushEdit(
        skinedit::MakeSetAttributes(frame, {change}, skinedit::kPartStatusBar, L"移动按钮", key));
}

}  // namespace editor
