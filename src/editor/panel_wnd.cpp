/*
 * Implements the panel base: queued refresh and relayout requests, scroll bars placed by hand
 * along the panel's edges, conversion between panel and preview coordinates, and the tip band. A
 * page's PostPageSync stamps the request and queues OnPageSync. The default OnPageSync posts one
 * coalesced relayout and repaints. Subclasses override OnRelayout to call PlaceContent or
 * FitScrollBars, which size the bars and return the client. A change of a bar's value only asks
 * for a repaint; painting code reads the positions through Scroll and ScrollPos.
 */
#include "editor/panel_wnd.h"

#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <cmath>

#include "editor/editor_view.h"

namespace editor {

namespace {

// The arrow step of both scroll bars, in panel pixels.
constexpr int kLineStep = 10;

// The largest position a scroll bar of range 0 … max with page p can take: max − p + 1.
int LargestPos(int max, int page) { return std::max(0, max - page + 1); }

}  // namespace

CPanelWnd::CPanelWnd(QWidget* parent)
    : QWidget(parent),
      hbar_(new QScrollBar(Qt::Horizontal, this)),
      vbar_(new QScrollBar(Qt::Vertical, this)) {
    // Both bars start hidden with an empty range, so Scroll and ScrollPos report 0 until a layout
    // shows a bar.
    for (QScrollBar* bar : {hbar_, vbar_}) {
        bar->hide();
        bar->setSingleStep(kLineStep);
        bar->setRange(0, 0);
        // Every scroll request ends with a repaint at the new position.
        connect(bar, &QScrollBar::valueChanged, this, [this] { update(); });
    }
    hbar_->setObjectName(QStringLiteral("hScrollBar"));
    vbar_->setObjectName(QStringLiteral("vScrollBar"));
    // Qt does not erase the background before paintEvent, so any pixel a subclass's paint leaves
    // uncovered keeps its old content.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// One counter for every panel, so stamps order requests across panels. The first stamp is 1, so a
// syncStamp_ of 0 means no request has been handled yet.
uint64_t CPanelWnd::NextStamp() {
    static uint64_t stamp = 0;  // the panels live on the GUI thread
    return ++stamp;
}

// The stamp is taken when the request is made, not when it runs. SyncStamp can therefore tell
// whether the request came before or after drawing done in between.
void CPanelWnd::PostPageSync(int what) {
    const uint64_t stamp = NextStamp();
    QMetaObject::invokeMethod(
        this,
        [this, what, stamp] {
            syncStamp_ = stamp;
            OnPageSync(what);
        },
        Qt::QueuedConnection);
}

// While a relayout is queued, further requests are dropped. The flag is cleared before OnRelayout
// runs, so a request made inside it queues another.
void CPanelWnd::PostRelayout() {
    if (relayoutPending_) return;
    relayoutPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            relayoutPending_ = false;
            OnRelayout();
        },
        Qt::QueuedConnection);
}

// Not coalesced: each call queues its own StopPreview.
void CPanelWnd::PostStopPreview() {
    QMetaObject::invokeMethod(
        this, [this] { StopPreview(); }, Qt::QueuedConnection);
}

// A `what` of 0 asks for nothing, so the default ignores it; any other parts value relays out and
// repaints.
void CPanelWnd::OnPageSync(int what) {
    if (what == 0) return;
    PostRelayout();
    update();
}

// Example: content 800 in a client of 300 gives page 300 and a bar maximum of 501 (LargestPos).
// The max returned is 501 + 300 − 1 = 800, the content extent again.
CPanelWnd::ScrollState CPanelWnd::Scroll(Qt::Orientation axis) const {
    const QScrollBar* bar = ScrollBar(axis);
    if (bar->isHidden()) return {};
    // The bar's own maximum is the largest position; the range's end is that plus the page less one.
    return {true, bar->maximum() + bar->pageStep() - 1, bar->pageStep(), bar->value()};
}

QScrollBar* CPanelWnd::ScrollBar(Qt::Orientation axis) const {
    return axis == Qt::Horizontal ? hbar_ : vbar_;
}

int CPanelWnd::ScrollPos(Qt::Orientation axis) const {
    const QScrollBar* bar = ScrollBar(axis);
    return bar->isHidden() ? 0 : bar->value();
}

QRect CPanelWnd::ClientRect() const {
    // A bar's size hint is subtracted only while that bar is shown; the result is clamped to 0 for
    // a panel smaller than its bars.
    const int w = width() - (vbar_->isHidden() ? 0 : vbar_->sizeHint().width());
    const int h = height() - (hbar_->isHidden() ? 0 : hbar_->sizeHint().height());
    return QRect(0, 0, std::max(w, 0), std::max(h, 0));
}

void CPanelWnd::SetScrollBar(Qt::Orientation axis, bool shown, int max, int page) {
    QScrollBar* bar = ScrollBar(axis);
    if (!shown) {
        bar->hide();
        bar->setRange(0, 0);
        return;
    }
    // The blocker keeps these range and value changes from asking for repaints. The value is reset
    // to 0 on every call, so each relayout scrolls back to the start.
    const QSignalBlocker block(bar);
    bar->setPageStep(std::max(page, 1));
    bar->setRange(0, LargestPos(max, page));
    bar->setValue(0);
    bar->show();
}

QSize CPanelWnd::FitScrollBars(QSize content) {
    const int vThick = vbar_->sizeHint().width();
    const int hThick = hbar_->sizeHint().height();
    // Showing one bar narrows the other axis, so decide twice, as a window's client area shrinks when a
    // bar appears and the decision is taken again.
    bool needH = false;
    bool needV = false;
    // Example with bars 17 thick, a 400×300 panel and 390×320 content. Pass 1: needH is false and
    // needV is true (300 < 320). Pass 2: needH becomes true (400 − 17 = 383 < 390) and needV stays
    // true, so both bars show.
    for (int pass = 0; pass < 2; ++pass) {
        needH = width() - (needV ? vThick : 0) < content.width();
        needV = height() - (needH ? hThick : 0) < content.height();
    }
    const QSize client(std::max(0, width() - (needV ? vThick : 0)),
                       std::max(0, height() - (needH ? hThick : 0)));
    SetScrollBar(Qt::Horizontal, needH, content.width(), client.width());
    SetScrollBar(Qt::Vertical, needV, content.height(), client.height());
    PlaceScrollBars();
    return client;
}

QRect CPanelWnd::PlaceContent(QRect content) {
    const QSize client = FitScrollBars(content.size());
    // On an axis without a bar the client is at least as large as the content, so the centring
    // offset is 0 or more. Example: client 400 and content 250 put the left edge at 75.
    if (!Scroll(Qt::Horizontal).shown) content.moveLeft((client.width() - content.width()) / 2);
    if (!Scroll(Qt::Vertical).shown) content.moveTop((client.height() - content.height()) / 2);
    return content;
}

QPoint CPanelWnd::ViewToPreview(QPoint view, QPoint at) const {
    const QPoint scrolled = view + QPoint(ScrollPos(Qt::Horizontal), ScrollPos(Qt::Vertical)) - at;
    // The floor keeps points left of or above the preview negative (−0.5 gives −1, not 0). At
    // scale 1 this is plain subtraction.
    return QPoint(static_cast<int>(std::floor(scrolled.x() / scale_)),
                  static_cast<int>(std::floor(scrolled.y() / scale_)));
}

QPoint CPanelWnd::PreviewToView(QPoint preview, QPoint at) const {
    // Rounds to the nearest panel pixel; at scale 1 this exactly inverts ViewToPreview.
    return QPoint(static_cast<int>(std::lround(preview.x() * scale_)),
                  static_cast<int>(std::lround(preview.y() * scale_))) +
           at - QPoint(ScrollPos(Qt::Horizontal), ScrollPos(Qt::Vertical));
}

void CPanelWnd::PlaceScrollBars() {
    const QRect client = ClientRect();
    // Each bar fills the strip between the client and the widget's edge, and a hidden bar gets a
    // strip of zero thickness. The horizontal bar stops at the client's right edge, so the bars
    // never overlap in the corner.
    hbar_->setGeometry(0, client.height(), client.width(), height() - client.height());
    vbar_->setGeometry(client.width(), 0, width() - client.width(), client.height());
}

void CPanelWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The bars move to the new edges at once; the content layout for the new size waits for the
    // queued OnRelayout.
    PlaceScrollBars();
    PostRelayout();
}

// The wheel scrolls by a third of the page: vertically when there is a vertical bar, else horizontally;
// a turn towards the user (delta 0 or less) scrolls down or right.
void CPanelWnd::wheelEvent(QWheelEvent* event) {
    // When both bars are usable, the vertical one takes the wheel.
    QScrollBar* bar = !vbar_->isHidden() && vbar_->isEnabled()   ? vbar_
                      : !hbar_->isHidden() && hbar_->isEnabled() ? hbar_
                                                                 : nullptr;
    if (!bar) {
        event->ignore();
        return;
    }
    // A horizontal wheel counts only when there is no vertical delta. Example: page 300 gives a
    // step of 100; from value 450 with maximum 501, turning down aims at 550 and is clamped to
    // 501.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    const int step = bar->pageStep() / 3;
    const int target = std::clamp(bar->value() + (delta <= 0 ? step : -step), 0, bar->maximum());
    if (target != bar->value()) {
        bar->setValue(target);
        // Paints at once, in addition to the update already queued by valueChanged.
        repaint();
    }
    // Accepted even when the bar is already at its end, so the wheel is not passed on to the
    // parent.
    event->accept();
}

void CPanelWnd::DrawTips(QPainter& painter) const {
    // The tips come from the editor view found for this panel; without a view, nothing is drawn.
    const CZUNOSkinEditorView* view = FindEditorView(this);
    if (!view) return;
    const std::vector<CMsgTable::Entry> tips = view->GetTips();
    if (tips.empty()) return;
    const int w = ClientRect().width();
    if (w <= 0) return;
    // One row of kTipRowHeight per tip, as wide as the client, filled with translucent black. Each
    // line of text starts 5 pixels into its row, and the band image clips whatever runs past its
    // bottom.
    QImage band(w, kTipRowHeight * static_cast<int>(tips.size()), QImage::Format_ARGB32_Premultiplied);
    band.fill(QColor(0, 0, 0, 0x20));
    {
        QPainter text(&band);
        text.setPen(QColor(0xFF, 0, 0));
        text.setFont(TipFont());
        for (size_t i = 0; i < tips.size(); ++i) {
            const int y = 5 + kTipRowHeight * static_cast<int>(i);
            text.drawText(QRect(0, y, w, kTipRowHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          tips[i].text);
        }
    }
    // Drawn at (0, 0) whatever the scroll position, so the tips stay in place while the previews
    // scroll beneath them.
    painter.drawImage(0, 0, band);
}

}  // namespace editor
