/*
 * Keeps one proportion per pane out of kWhole and turns them into pixel sizes within the room left
 * after the bars. starts_[i + 1] lies just past the bar that follows pane i. Layout enforces the
 * minimum, rebuilds starts_ and moves the panes; resizing, SetProportions, the end of a drag and
 * the pane controls' events all end in it. During a drag only the rubber band moves.
 */
#include "editor/simple_splitter_wnd.h"

#include <QMouseEvent>
#include <QPainter>

namespace editor {

namespace {

// The bar colour, Windows value 0xEBC3A4.
const QColor kBarColour(0xA4, 0xC3, 0xEB);

// The inverted halftone bar shown while a bar is dragged.
class CRubberBand : public QWidget {
public:
    explicit CRubberBand(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
    }
};

// Rounds a × b / c to the nearest integer in 64-bit arithmetic, so pixels times kWhole cannot
// overflow; a zero divisor gives 0.
int Scale(int64_t a, int64_t b, int64_t c) { return c == 0 ? 0 : static_cast<int>((a * b + c / 2) / c); }

}  // namespace

CSimpleSplitterWnd::CSimpleSplitterWnd(int paneCount, int orientation, int minimum, int barWidth,
                                       QWidget* parent)
    : QWidget(parent),
      count_(std::max(paneCount, 1)),
      orientation_(orientation),
      minimum_(std::max(minimum, 0)),
      bar_(std::max(barWidth, 0)),
      proportions_(count_),
      starts_(count_ + 1, 0),
      panes_(count_),
      rubberBand_(new CRubberBand(this)) {
    int used = 0;
    for (int i = 0; i < count_ - 1; ++i) {
        // Even shares, rounded to nearest; the last pane takes the remainder, so the sum is
        // kWhole: for 3 panes, 10923, 10923 and 10922.
        proportions_[i] = (count_ / 2 + kWhole) / count_;
        used += proportions_[i];
    }
    proportions_[count_ - 1] = kWhole - used;
    setCursor(Horizontal() ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

void CSimpleSplitterWnd::AddPane(int index, QWidget* pane) {
    if (index < 0 || index >= count_ || !pane) return;
    pane->setParent(this);
    panes_[index] = pane;
    pane->setGeometry(PaneRect(index));
    pane->show();
    rubberBand_->raise();
}

void CSimpleSplitterWnd::SetPane(int index, QWidget* pane) {
    if (index < 0 || index >= count_) return;
    // Held through QPointer, so a destroyed window becomes null and Layout skips it.
    panes_[index] = pane;
    if (pane) pane->setGeometry(PaneRect(index));
}

QWidget* CSimpleSplitterWnd::GetPane(int index) const {
    return index >= 0 && index < count_ ? panes_[index].data() : nullptr;
}

void CSimpleSplitterWnd::SetProportions(const std::vector<int>& sizes) {
    // Fewer sizes than panes, or a total of zero or less, changes nothing. Example: {100, 300}
    // gives (200 + 3276800) / 400 = 8192, and 24576 for the last pane.
    if (static_cast<int>(sizes.size()) < count_) return;
    int64_t sum = 0;
    for (int i = 0; i < count_; ++i) sum += sizes[i];
    if (sum <= 0) return;
    int used = 0;
    for (int i = 0; i < count_ - 1; ++i) {
        proportions_[i] = static_cast<int>((sum / 2 + static_cast<int64_t>(sizes[i]) * kWhole) / sum);
        used += proportions_[i];
    }
    proportions_[count_ - 1] = kWhole - used;
    Layout();
}

QRect CSimpleSplitterWnd::PaneRect(int index) const {
    const int from = starts_[index];
    const int to = starts_[index + 1] - bar_;
    return Horizontal() ? QRect(from, 0, to - from, height()) : QRect(0, from, width(), to - from);
}

void CSimpleSplitterWnd::Layout() {
    const int available = Available();
    const int m = minimum_;
    std::vector<int> size(count_);
    auto computeSizes = [&] {
        for (int i = 0; i < count_; ++i) size[i] = Scale(available, proportions_[i], kWhole);
    };
    computeSizes();
    // Each pass pins the panes at or under the minimum and shares the rest among the others; a pass that
    // changes nothing ends it. The pass count is bounded, as every useful pass pins one more pane.
    for (int pass = 0; pass <= count_; ++pass) {
        std::vector<int> before = proportions_;
        std::vector<bool> pinned(count_, false);
        int64_t sumBefore = 0;
        int64_t sumAfter = 0;
        bool anyPinned = false;
        for (int i = 0; i < count_; ++i) {
            if (size[i] > m) continue;
            pinned[i] = anyPinned = true;
            sumBefore += proportions_[i];
            // A room smaller than the minimum makes this kWhole, which drives free to zero or
            // below and so into the fallback.
            if (size[i] < m) proportions_[i] = available < m ? kWhole : Scale(m, kWhole, available);
            sumAfter += proportions_[i];
        }
        const int64_t free = kWhole - sumAfter;
        const int64_t rest = kWhole - sumBefore;
        // With no room left, or with every pane pinned, panes get the minimum in order until
        // kWhole runs out, so later panes may get 0.
        if (free <= 0 || (anyPinned && rest <= 0)) {
            int64_t remaining = kWhole;
            for (int i = 0; i < count_; ++i) {
                const int64_t want = available == 0 ? 0 : Scale(m, kWhole, available);
                proportions_[i] = static_cast<int>(std::min(want, remaining));
                remaining -= proportions_[i];
            }
            computeSizes();
            break;
        }
        if (!anyPinned) break;
        for (int i = 0; i < count_; ++i) {
            // Example: room 1000, minimum 100, shares 1638 and 31130 give sizes 50 and 950; pane 0
            // becomes 3277, pane 1 (29491 × 31130 + 15565) / 31130 = 29491, sizes 100 and 900; the
            // next pass changes nothing.
            if (!pinned[i]) proportions_[i] = static_cast<int>((free * proportions_[i] + rest / 2) / rest);
        }
        computeSizes();
        if (proportions_ == before) break;
    }
    starts_[0] = 0;
    for (int i = 0; i < count_ - 1; ++i) starts_[i + 1] = starts_[i] + size[i] + bar_;
    // This is fixed at the full extent plus one bar, so the last pane absorbs any rounding and
    // ends at the widget's edge.
    starts_[count_] = available + count_ * bar_;
    for (int i = 0; i < count_; ++i) {
        if (QWidget* pane = panes_[i].data()) {
            pane->setGeometry(PaneRect(i));
            pane->show();
        }
    }
    update();
}

void CSimpleSplitterWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 1; i < count_; ++i) {
        const int from = starts_[i] - bar_;
        painter.fillRect(Horizontal() ? QRect(from, 0, bar_, height()) : QRect(0, from, width(), bar_),
                         kBarColour);
    }
}

void CSimpleSplitterWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

void CSimpleSplitterWnd::BeginDrag(int along) {
    int bar = 0;
    for (int i = 1; i < count_; ++i) {
        // Picks bar i for a point after bar i − 1's end and up to bar i's end; a point in the last
        // pane picks none.
        if (starts_[i] >= along) {
            bar = i;
            break;
        }
    }
    if (bar == 0) return;
    dragBar_ = bar;
    dragPos_ = starts_[bar] - bar_;
    dragOffset_ = along - dragPos_;
    grabMouse();
    MoveRubberBand();
    rubberBand_->raise();
    rubberBand_->show();
}

void CSimpleSplitterWnd::MoveRubberBand() {
    rubberBand_->setGeometry(Horizontal() ? QRect(dragPos_, 0, bar_, height())
                                          : QRect(0, dragPos_, width(), bar_));
}

void CSimpleSplitterWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) BeginDrag(Along(event->position().toPoint()));
}

void CSimpleSplitterWnd::mouseMoveEvent(QMouseEvent* event) {
    if (!dragBar_) return;
    // The bar keeps the grab offset and stays at least the minimum plus a bar away from its neighbours.
    const int lo = starts_[dragBar_ - 1] + minimum_;
    // hi leaves the next pane minimum_ wide after the moved bar. std::max keeps hi ≥ lo, which
    // std::clamp requires, so with no room the bar stays at lo.
    const int hi = starts_[dragBar_ + 1] - 2 * bar_ - minimum_;
    dragPos_ = std::clamp(Along(event->position().toPoint()) - dragOffset_, lo, std::max(lo, hi));
    MoveRubberBand();
}

void CSimpleSplitterWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragBar_ || event->button() != Qt::LeftButton) return;
    rubberBand_->hide();
    releaseMouse();
    const int i = dragBar_;
    dragBar_ = 0;
    starts_[i] = dragPos_ + bar_;
    const int available = Available();
    const int before = starts_[i] - bar_ - starts_[i - 1];
    const int after = starts_[i + 1] - bar_ - starts_[i];
    if (available > 0) {
        // Only the two panes around the bar get new proportions, from their pixel sizes; the sum
        // may then drift from kWhole by rounding.
        proportions_[i - 1] = Scale(before, kWhole, available);
        proportions_[i] = Scale(after, kWhole, available);
    }
    Layout();
}

void CSimpleSplitterWnd::OnCtrlEvent(const QString& name, QPoint globalPos) {
    if (name == QLatin1String("LButtonDown")) {
        BeginDrag(Along(mapFromGlobal(globalPos)));
    } else if (name == QLatin1String("RButtonDown") || name == QLatin1String("LButtonDblClk")) {
        Layout();
    }
}

}  // namespace editor
