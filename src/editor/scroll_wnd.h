// A scrolling panel around content of a given size: the content rectangle starts at (20, 20), is
// centred on an axis where the panel is larger, and gets a scroll bar where it is smaller.
#pragma once

#include "editor/panel_wnd.h"

namespace editor {

class CScrollWnd : public CPanelWnd {
    Q_OBJECT
public:
    explicit CScrollWnd(QWidget* parent = nullptr);

    // Stores the size and asks for a relayout.
    void SetContentSize(int width, int height);
    QSize ContentSize() const { return content_; }
    QRect ContentRect() const { return contentRect_; }
    void SetCentring(bool centre) { centre_ = centre; }
    // Where subclasses put their drawing origin: minus the scroll positions, or on a centred axis half
    // the room the content leaves.
    QPoint PaintOrigin() const;

protected:
    void OnRelayout() override;

private:
    QSize content_{0, 0};
    QRect contentRect_{20, 20, 0, 0};
    bool centre_ = false;
};

}  // namespace editor
