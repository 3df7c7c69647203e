/*
 * Two panels for the candidate window pages. CWndCand shows the rendered horizontal or vertical
 * candidate window, draws guide lines through the selected button and turns drags and arrow keys
 * on it into position edits. CCandStretchWnd shows the orientation's background picture magnified,
 * tints its stretch column and row, and turns drags and arrow keys into stretch-area edits. Both
 * only mark themselves dirty on a page sync and re-render on the next relayout while visible. Each
 * change goes to the container as an edit tagged with a run, so the steps of one drag or one
 * series of arrow presses share a run.
 */
#include "editor/candidate_panels.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "editor/bitmap_image.h"
#include "editor/container.h"
#include "preview/candidate_win.h"
#include "skin/skin.h"
#include "skin/status_edit.h"
#include "uifw/button.h"
#include "uifw/frame.h"
#include "uifw/iimage.h"
#include "uifw/image.h"

namespace editor {

namespace {

// Blank border around the picture in both panels: the content is the picture plus 2 × 20 in each
// direction, so a 300×40 picture gives 340×80 of content.
constexpr int kMarginAround = 20;
// Windows colours of the guide lines: red across (top and bottom), blue down (left and right).
const QColor kAcross(0xFF, 0x00, 0x00);
const QColor kDown(0x00, 0x00, 0xFF);
// The stretched bands, and the bands stretching would smear.
const QColor kStretchTint(0x30, 0x90, 0xFF, 40);
const QColor kSmearTint(0xFF, 0x50, 0x00, 72);

// Field by field; used to skip pushing an edit when a drag or arrow step leaves the rectangle as
// it was.
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// (-1, -1, -1, -1) is the marker Render stores for a selected button that reports itself unseen;
// guides, drags and arrow nudges are all suppressed for it.
bool IsHidden(const RECT& r) { return r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1; }

// An empty or inverted rectangle gets no guide lines.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The arrow keys as one-pixel steps; (0, 0) for other keys.
QPoint ArrowStep(int key) {
    switch (key) {
        case Qt::Key_Left:
            return QPoint(-1, 0);
        case Qt::Key_Right:
            return QPoint(1, 0);
        case Qt::Key_Up:
            return QPoint(0, -1);
        case Qt::Key_Down:
            return QPoint(0, 1);
        default:
            return QPoint(0, 0);
    }
}

// Maps a HitTestLines result to a cursor; kDragNone and any unknown mode give the plain arrow.
Qt::CursorShape CursorFor(int mode) {
    switch (mode) {
        case candedit::kDragMove:
            return Qt::SizeAllCursor;
        case candedit::kDragTop:
        case candedit::kDragBottom:
            return Qt::SizeVerCursor;
        case candedit::kDragLeft:
        case candedit::kDragRight:
            return Qt::SizeHorCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// Guide lines through a rectangle of the panel: across the whole width at its top and bottom, down the whole
// height at its left and right.
void DrawGuides(QPainter& painter, const QRect& client, const RECT& r) {
    // The rectangle must already be in panel coordinates (SelectedInView, AreaInView), since the
    // lines are drawn against the client area.
    painter.setPen(QPen(kAcross, 1));
    painter.drawLine(client.left(), r.top, client.right(), r.top);
    painter.drawLine(client.left(), r.bottom, client.right(), r.bottom);
    painter.setPen(QPen(kDown, 1));
    painter.drawLine(r.left, client.top(), r.left, client.bottom());
    painter.drawLine(r.right, client.top(), r.right, client.bottom());
}

// The content of a panel: the picture with 20 pixels around it; the picture's place inside it.
QRect PlacedInside(const QRect& content, QSize picture) {
    // With the content at (0, 0) and a 100×30 picture, the picture occupies (20, 20) to (120, 50).
    return QRect(content.topLeft() + QPoint(kMarginAround, kMarginAround), picture);
}

}  // namespace

// ---- the preview ----

CWndCand::CWndCand(IContainer* container, bool vertical, QWidget* parent)
    : CPanelWnd(parent), container_(container), vertical_(vertical) {
    // The object and accessible names tell the horizontal and vertical instances apart.
    setObjectName(vertical ? QStringLiteral("candVPreview") : QStringLiteral("candHPreview"));
    setAccessibleName(vertical ? QStringLiteral("竖排窗口预览") : QStringLiteral("横排窗口预览"));
    // Click focus lets arrow keys reach keyPressEvent after a click; mouse tracking lets the
    // cursor change while hovering with no button held.
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
}

preview::CCandidateWin* CWndCand::Window() const {
    // Null when there is no container, no skin or no candidate window; every caller tests the
    // result.
    CSkin* skin = container_ ? container_->GetSkin() : nullptr;
    return skin ? skin->GetCandidateWin() : nullptr;
}

uifw::CKXFrame* CWndCand::SelectedFrame() const {
    preview::CCandidateWin* window = Window();
    // The stored frame is returned only while the window still contains it, so a button removed
    // from the skin stops counting as selected.
    return window && selectedFrame_ && window->Contains(selectedFrame_) ? selectedFrame_ : nullptr;
}

// The window is asked to show the button in the given kind and state so the next render shows that
// look; a frame the window does not contain clears the selection. The nudge run is reset so the
// next arrow press starts a new run.
void CWndCand::ShowButtonState(uifw::CKXFrame* frame, int kind, int state) {
    selectedFrame_ = frame;
    preview::CCandidateWin* window = Window();
    if (SelectedFrame()) {
        if (auto* button = dynamic_cast<uifw::CKXButton*>(frame)) window->SetButtonLook(button, kind, state);
    } else {
        selectedFrame_ = nullptr;
    }
    nudgeRun_ = 0;
    dirty_ = true;
    PostRelayout();
    update();
}

// In page-button mode hovering shows no resize cursors and drags and arrows move nothing.
void CWndCand::SetPageButtonMode(bool on) {
    pageButtonMode_ = on;
    if (on) setCursor(Qt::ArrowCursor);
}

void CWndCand::OnPageSync(int what) {
    // A sync whose bits are all kPartInfo leaves the preview as it is; any other bit forces a new
    // render, e.g. kPartInfo alone returns here.
    if ((static_cast<unsigned>(what) & ~unsigned(skinedit::kPartInfo)) == 0) return;
    dirty_ = true;
    PostRelayout();
    update();
}

void CWndCand::showEvent(QShowEvent* event) {
    CPanelWnd::showEvent(event);
    PostRelayout();
}

void CWndCand::Render() {
    CSkin* skin = container_ ? container_->GetSkin() : nullptr;
    // Cleared first, so a failed render leaves an empty preview rather than the previous one.
    preview_ = QImage();
    previewSize_ = QSize(0, 0);
    selected_ = RECT{0, 0, 0, 0};
    if (!skin || !skin->GetCandidateWin()) return;
    // The rendered bitmap is copied into a QImage and deleted straight away; the panel keeps only
    // the copy.
    if (HBITMAP bitmap = vertical_ ? skin->RenderCandidateV() : skin->RenderCandidateH()) {
        preview_ = ImageFromBitmap(bitmap);
        DeleteObject(bitmap);
    }
    // A window too large to render still takes its place (and its scroll range) in the panel.
    const SIZE size = preview_.isNull()
                          ? (vertical_ ? skin->GetCandidatePreviewSizeV() : skin->GetCandidatePreviewSizeH())
                          : SIZE{preview_.width(), preview_.height()};
    // Negative reported sizes become zero.
    previewSize_ = QSize(std::max<int>(size.cx, 0), std::max<int>(size.cy, 0));
    if (uifw::CKXFrame* frame = SelectedFrame()) {
        BOOL unseen = FALSE;
        frame->GetUnseen(&unseen);
        if (unseen) {
            selected_ = RECT{-1, -1, -1, -1};
        } else {
            // The window rect is in the rendered picture's coordinates; SelectedInView adds the
            // picture's place and subtracts the scroll.
            frame->GetWindowRect(&selected_);
        }
    }
}

void CWndCand::OnRelayout() {
    // Rendering waits for a relayout while visible; a hidden panel keeps dirty_ and renders once
    // shown, since showEvent posts a relayout.
    if (dirty_ && isVisible()) {
        Render();
        dirty_ = false;
    }
    const QRect content = PlaceContent(
        QRect(0, 0, previewSize_.width() + 2 * kMarginAround, previewSize_.height() + 2 * kMarginAround));
    previewRect_ = PlacedInside(content, previewSize_);
    update();
}

RECT CWndCand::SelectedInView() const {
    // With the picture at (20, 20) and scrolled 5 to the right, a selected left of 10 is drawn at
    // x = 10 + 20 − 5 = 25.
    const QPoint o = previewRect_.topLeft() - QPoint(Scroll(Qt::Horizontal).pos, Scroll(Qt::Vertical).pos);
    return RECT{selected_.left + o.x(), selected_.top + o.y(), selected_.right + o.x(),
                selected_.bottom + o.y()};
}

void CWndCand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect client = ClientRect();
    painter.fillRect(client, Qt::white);
    painter.setClipRect(client);
    const QPoint scroll(Scroll(Qt::Horizontal).pos, Scroll(Qt::Vertical).pos);
    if (!preview_.isNull()) painter.drawImage(previewRect_.topLeft() - scroll, preview_);
    // Guides need a selection that still exists, is neither hidden nor empty, and the container's
    // coordinate display switched on.
    if (!IsHidden(selected_) && !IsEmpty(selected_) && SelectedFrame() && container_ &&
        container_->ShowCoordinates()) {
        DrawGuides(painter, client, SelectedInView());
    }
    painter.setClipping(false);
    DrawTips(painter);
}

void CWndCand::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    // A press off the selection's lines, or with nothing selected or it hidden, gives kDragNone
    // and the drag then moves nothing.
    dragMode_ = SelectedFrame() && !IsHidden(selected_)
                    ? candedit::HitTestLines(SelectedInView(), POINT{p.x(), p.y()})
                    : candedit::kDragNone;
    last_ = event->position().toPoint();
    dragging_ = true;
    // Each press starts a fresh run so one drag becomes one run of edits; the nudge run is cleared
    // so later arrow presses start their own.
    dragRun_ = candedit::NewRun();
    nudgeRun_ = 0;
}

void CWndCand::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // With no button held only the cursor follows the hit test.
    if (!dragging_) {
        int mode = candedit::kDragNone;
        if (!pageButtonMode_ && SelectedFrame() && !IsHidden(selected_)) {
            mode = candedit::HitTestLines(SelectedInView(), POINT{p.x(), p.y()});
        }
        setCursor(CursorFor(mode));
        return;
    }
    if (dragMode_ == candedit::kDragNone || pageButtonMode_) return;
    // The delta is from the previous mouse position, e.g. (50, 50) to (53, 49) gives (3, −1); the
    // preview is unzoomed, so view pixels are picture pixels.
    const QPoint d = p - last_;
    last_ = p;
    const RECT moved = skinedit::DragSelection(selected_, dragMode_, d.x(), d.y());
    if (!Same(moved, selected_)) MoveSelected(moved, dragRun_);
}

void CWndCand::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = false;
    dragMode_ = candedit::kDragNone;
    last_ = QPoint(-1, -1);
}

void CWndCand::keyPressEvent(QKeyEvent* event) {
    const QPoint step = ArrowStep(event->key());
    // Keys other than the arrows go to CPanelWnd.
    if (step.isNull()) {
        CPanelWnd::keyPressEvent(event);
        return;
    }
    // Arrows are accepted even when nothing is selected, so they do not travel further.
    event->accept();
    if (pageButtonMode_ || !SelectedFrame() || IsHidden(selected_)) return;
    // Consecutive arrow presses share one run until a mouse press or a new button state clears
    // nudgeRun_.
    if (nudgeRun_ == 0) nudgeRun_ = candedit::NewRun();
    MoveSelected(skinedit::DragSelection(selected_, candedit::kDragMove, step.x(), step.y()), nudgeRun_);
}

void CWndCand::MoveSelected(const RECT& to, uint64_t run) {
    uifw::CKXFrame* frame = SelectedFrame();
    const RECT before = selected_;
    selected_ = to;
    update();
    // Only the position is the model's: a dragged right or bottom edge changes what is shown alone.
    if (!frame || !container_ || (to.left == before.left && to.top == before.top)) return;
    // Only the new left and top go into the edit; the run tag groups it with the other steps of
    // the same drag or nudge series.
    container_->PushEdit(candedit::MakeRun(candedit::MakeDraggedPosition(frame, to.left, to.top), run));
}

// ---- the stretch-area editor ----

CCandStretchWnd::CCandStretchWnd(IContainer* container, bool vertical, QWidget* parent)
    : CPanelWnd(parent), container_(container), vertical_(vertical) {
    setObjectName(vertical ? QStringLiteral("candVStretch") : QStringLiteral("candHStretch"));
    setAccessibleName(vertical ? QStringLiteral("竖排窗口拉伸区域") : QStringLiteral("横排窗口拉伸区域"));
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
}

uifw::CKXImage* CCandStretchWnd::Picture() const {
    CSkin* skin = container_ ? container_->GetSkin() : nullptr;
    preview::CCandidateWin* window = skin ? skin->GetCandidateWin() : nullptr;
    // The background picture of this panel's orientation; null when the skin or window is missing.
    return window ? window->GetOrientationBackground(vertical_) : nullptr;
}

void CCandStretchWnd::OnPageSync(int what) {
    if ((static_cast<unsigned>(what) & ~unsigned(skinedit::kPartInfo)) == 0) return;
    dirty_ = true;
    PostRelayout();
    update();
}

void CCandStretchWnd::showEvent(QShowEvent* event) {
    CPanelWnd::showEvent(event);
    PostRelayout();
}

void CCandStretchWnd::Refresh() {
    image_ = QImage();
    size_ = SIZE{0, 0};
    area_ = RECT{0, 0, 0, 0};
    bad_ = {};
    uifw::CKXImage* picture = Picture();
    uifw::IImage* decoded = picture ? picture->GetPicture() : nullptr;
    int w = 0, h = 0;
    // A missing picture, a failed size query or a zero size leaves the panel empty: paint shows
    // white only and drags and nudges are ignored.
    if (!decoded || FAILED(decoded->GetSize(&w, &h)) || w <= 0 || h <= 0) return;
    image_ = ImageFromBitmap(decoded->CurrentBitmap());
    if (image_.isNull()) return;
    size_ = SIZE{w, h};
    picture->GetStretchArea(&area_);
    picture->GetDrawStyle(&drawStyle_);
    // The conversion makes every pixel one 32-bit premultiplied ARGB word; the stride in words is
    // bytesPerLine / 4, and width and height are held to what the converted image has.
    const QImage pixels = image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // bad_ marks the directions in which stretching the current area would smear; paint tints
    // those bands differently.
    bad_ = candedit::FindBadBands(reinterpret_cast<const uint32_t*>(pixels.constBits()),
                                  std::min(w, pixels.width()), std::min(h, pixels.height()),
                                  int(pixels.bytesPerLine() / 4), area_, drawStyle_);
}

void CCandStretchWnd::OnRelayout() {
    if (dirty_ && isVisible()) {
        Refresh();
        dirty_ = false;
    }
    // A 60×30 picture at zoom 3 is shown 180×90, giving 220×130 of content with the border.
    const QSize shown(int(size_.cx) * zoom_, int(size_.cy) * zoom_);
    const QRect content =
        PlaceContent(QRect(0, 0, shown.width() + 2 * kMarginAround, shown.height() + 2 * kMarginAround));
    pictureRect_ = PlacedInside(content, shown);
    update();
}

void CCandStretchWnd::SetZoom(int zoom) {
    // Zoom stays within 1 to kMaxZoom; an unchanged value posts no relayout.
    zoom = std::clamp(zoom, 1, kMaxZoom);
    if (zoom == zoom_) return;
    zoom_ = zoom;
    PostRelayout();
}

QPoint CCandStretchWnd::ToPicture(QPoint view) const {
    const QPoint at =
        view + QPoint(Scroll(Qt::Horizontal).pos, Scroll(Qt::Vertical).pos) - pictureRect_.topLeft();
    // Inverse of ToView, rounded to the nearest picture pixel: at zoom 4 a view offset of 10 gives
    // 2.5, which lround makes 3.
    return QPoint(int(std::lround(double(at.x()) / zoom_)), int(std::lround(double(at.y()) / zoom_)));
}

QPoint CCandStretchWnd::ToView(QPoint picture) const {
    return pictureRect_.topLeft() - QPoint(Scroll(Qt::Horizontal).pos, Scroll(Qt::Vertical).pos) +
           picture * zoom_;
}

RECT CCandStretchWnd::AreaInView() const {
    const QPoint a = ToView(QPoint(area_.left, area_.top));
    const QPoint b = ToView(QPoint(area_.right, area_.bottom));
    return RECT{a.x(), a.y(), b.x(), b.y()};
}

void CCandStretchWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect client = ClientRect();
    painter.fillRect(client, Qt::white);
    if (image_.isNull()) return;
    painter.setClipRect(client);
    // Each picture pixel a square of zoom × zoom panel pixels: no smoothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The whole picture scaled by zoom_, placed where ToView puts picture pixel (0, 0).
    const QRect target(ToView(QPoint(0, 0)), QSize(int(size_.cx) * zoom_, int(size_.cy) * zoom_));
    painter.drawImage(target, image_, QRect(0, 0, int(size_.cx), int(size_.cy)));
    // The middle column stretches sideways, the middle row downwards.
    const int w = int(size_.cx), h = int(size_.cy);
    const QRect column(ToView(QPoint(area_.left, 0)),
                       QSize(int(area_.right - area_.left) * zoom_, h * zoom_));
    const QRect row(ToView(QPoint(0, area_.top)), QSize(w * zoom_, int(area_.bottom - area_.top) * zoom_));
    // The column and the row are tinted orange where FindBadBands found smearing, blue otherwise.
    painter.fillRect(column, bad_.horizontal ? kSmearTint : kStretchTint);
    painter.fillRect(row, bad_.vertical ? kSmearTint : kStretchTint);
    DrawGuides(painter, client, AreaInView());
    // The zoom label is drawn only above 1×.
    if (zoom_ > 1) {
        painter.setPen(QColor(0x60, 0x60, 0x60));
        painter.drawText(client.adjusted(0, 4, -6, 0), Qt::AlignRight | Qt::AlignTop,
                         QStringLiteral("%1×").arg(zoom_));
    }
}

void CCandStretchWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    dragMode_ =
        image_.isNull() ? candedit::kDragNone : candedit::HitTestLines(AreaInView(), POINT{p.x(), p.y()});
    // The start is kept in picture pixels, so drag deltas are whole picture pixels at any zoom.
    lastPicture_ = ToPicture(p);
    dragging_ = true;
    dragRun_ = candedit::NewRun();
    nudgeRun_ = 0;
}

void CCandStretchWnd::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (!dragging_) {
        int mode = candedit::kDragNone;
        if (!image_.isNull()) {
            mode = candedit::HitTestLines(AreaInView(), POINT{p.x(), p.y()});
        }
        setCursor(CursorFor(mode));
        return;
    }
    if (dragMode_ == candedit::kDragNone) return;
    const QPoint now = ToPicture(p);
    const QPoint d = now - lastPicture_;
    // At zoom above 1, moves within the same rounded picture pixel give a zero delta and are
    // dropped; lastPicture_ only advances on a real step.
    if (d.isNull()) return;
    lastPicture_ = now;
    const RECT moved = candedit::DragStretchArea(area_, size_, dragMode_, d.x(), d.y());
    if (!Same(moved, area_)) Store(moved, dragRun_);
}

void CCandStretchWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = false;
    dragMode_ = candedit::kDragNone;
}

void CCandStretchWnd::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Both + and = zoom in by one step, − zooms out.
    if (key == Qt::Key_Plus || key == Qt::Key_Equal) {
        SetZoom(zoom_ + 1);
        return;
    }
    if (key == Qt::Key_Minus) {
        SetZoom(zoom_ - 1);
        return;
    }
    const QPoint step = ArrowStep(key);
    if (step.isNull()) {
        CPanelWnd::keyPressEvent(event);
        return;
    }
    event->accept();
    // Without a picture arrows are swallowed and do nothing.
    if (image_.isNull()) return;
    if (nudgeRun_ == 0) nudgeRun_ = candedit::NewRun();
    const RECT moved = candedit::DragStretchArea(area_, size_, candedit::kDragMove, step.x(), step.y());
    if (!Same(moved, area_)) Store(moved, nudgeRun_);
}

void CCandStretchWnd::wheelEvent(QWheelEvent* event) {
    // Ctrl with the wheel zooms one step per event whatever the size of the delta; without Ctrl
    // the base class handles the wheel.
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta = event->angleDelta().y();
        if (delta != 0) SetZoom(zoom_ + (delta > 0 ? 1 : -1));
        event->accept();
        return;
    }
    CPanelWnd::wheelEvent(event);
}

void CCandStretchWnd::Store(const RECT& area, uint64_t run) {
    // area_ changes at once so the next drag step starts from the new area; a later sync re-reads
    // it from the picture in Refresh.
    area_ = area;
    update();
    uifw::CKXImage* picture = Picture();
    if (!picture || !container_) return;
    container_->PushEdit(candedit::MakeRun(candedit::MakeSetStretchArea(picture, area), run));
}

}  // namespace editor
