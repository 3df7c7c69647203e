// A proportional splitter: n panes side by side (orientation 1) or stacked (any other value), separated
// by bars of a fixed width. Each pane keeps a proportion of the room in units of 1/32768; panes at or
// under the minimum size are pinned to it. Bars are dragged with a rubber band that follows the pointer.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

namespace editor {

class CSimpleSplitterWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWhole = 32768;

    CSimpleSplitterWnd(int paneCount, int orientation, int minimum, int barWidth, QWidget* parent = nullptr);

    // A pane the splitter owns (it becomes the splitter's child).
    void AddPane(int index, QWidget* pane);
    // A window placed in the pane's rectangle without being owned.
    void SetPane(int index, QWidget* pane);
    QWidget* GetPane(int index) const;
    // Proportions from sizes: each but the last (sum / 2 + size × 32768) / sum, the last the rest.
    void SetProportions(const std::vector<int>& sizes);

    const std::vector<int>& Proportions() const { return proportions_; }
    // n + 1 start positions along the split axis after the last layout.
    const std::vector<int>& Starts() const { return starts_; }
    QRect PaneRect(int index) const;
    bool IsDragging() const { return dragBar_ > 0; }

    // The pane controls' listener: "LButtonDown" starts a bar drag at the screen point, "RButtonDown" and
    // "LButtonDblClk" lay out again.
    void OnCtrlEvent(const QString& name, QPoint globalPos);

    // Recomputes sizes, enforces the minimum, places the panes.
    void Layout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool Horizontal() const { return orientation_ == 1; }
    int Along(QPoint p) const { return Horizontal() ? p.x() : p.y(); }
    int Extent() const { return Horizontal() ? width() : height(); }
    int Available() const { return Extent() - (count_ - 1) * bar_; }
    void BeginDrag(int along);
    void MoveRubberBand();

    int count_;
    int orientation_;
    int minimum_;
    int bar_;
    std::vector<int> proportions_;
    std::vector<int> starts_;
    std::vector<QPointer<QWidget>> panes_;
    // Drag state: the bar (1 … n − 1, 0 when idle), its current position, the grab offset.
    int dragBar_ = 0;
    int dragPos_ = 0;
    int dragOffset_ = 0;
    QWidget* rubberBand_;
};

}  // namespace editor
