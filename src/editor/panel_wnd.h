// The base of every preview panel of the editor view: the panel side of the page protocol (refresh from
// the model, relayout, both as queued calls), the shared scrolling, and the tip overlay that every panel
// draws over its top-left corner after its previews.
#pragma once

#include <QScrollBar>
#include <QWidget>
#include <cstdint>

namespace editor {

class CPanelWnd : public QWidget {
    Q_OBJECT
public:
    explicit CPanelWnd(QWidget* parent = nullptr);

    // The page asks for a refresh from the model (handled later, in order, on the event loop).
    void PostPageSync(int what);
    // Asks for a recomputation of the preview rectangles and scroll bars (coalesced, queued).
    void PostRelayout();

    // The scroll state of one axis in the terms the scroll arithmetic uses: range 0 … max, page size,
    // position. Without a scroll bar: all 0.
    struct ScrollState {
        bool shown = false;
        int max = 0;
        int page = 0;
        int pos = 0;
    };
    ScrollState Scroll(Qt::Orientation axis) const;
    QScrollBar* ScrollBar(Qt::Orientation axis) const;
    // The area the panel paints: the widget less the scroll bars shown.
    QRect ClientRect() const;

    // Stops the preview animations the panel runs (leaving its tab); PostStopPreview does it queued.
    virtual void StopPreview() {}
    void PostStopPreview();

protected:
    // A refresh from the model: by default relayout and repaint.
    virtual void OnPageSync(int what);
    // Recompute what the panel shows for its current size.
    virtual void OnRelayout() {}
    bool RelayoutPending() const { return relayoutPending_; }

    // The order of the panels' events in the editor: PostPageSync stamps each request with the next
    // value, so a panel can tell a request made before it last drew (the drawing showed the model the
    // request speaks of) from one made after. SyncStamp() is the stamp of the request OnPageSync handles.
    static uint64_t NextStamp();
    uint64_t SyncStamp() const { return syncStamp_; }

    // Decides per axis whether content of the given extent needs a scroll bar in the widget's current
    // size, and shows it (range 0 … extent, page = the client extent, position 0) or removes it. Returns
    // the client size left for painting.
    QSize FitScrollBars(QSize content);
    // The one placement every panel uses: scroll bars for the content's size, and on each axis without a
    // bar the content centred in the client (on an axis with one it stays where it is and scrolls).
    // Returns the content's rectangle before scrolling.
    QRect PlaceContent(QRect content);

public:
    // How many panel pixels a preview pixel takes (1 until the previews can be zoomed).
    double Scale() const { return scale_; }
    // A panel point in the coordinates of a preview placed at `at` (before scrolling), and back.
    QPoint ViewToPreview(QPoint view, QPoint at) const;
    QPoint PreviewToView(QPoint preview, QPoint at) const;

protected:
    void SetScrollBar(Qt::Orientation axis, bool shown, int max, int page);
    int ScrollPos(Qt::Orientation axis) const;

    // Paints the tips of the editor view over the panel's top-left corner.
    void DrawTips(QPainter& painter) const;

    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void PlaceScrollBars();

    QScrollBar* hbar_;
    QScrollBar* vbar_;
    bool relayoutPending_ = false;
    uint64_t syncStamp_ = 0;
    double scale_ = 1.0;
};

}  // namespace editor
