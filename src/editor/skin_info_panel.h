// The preview panel of the skin-info tab: the status bar, the horizontal and the vertical candidate
// window of the open skin, 20 pixels apart in a column, centred when the panel is larger than they are
// and scrolled when it is smaller.
#pragma once

#include "editor/panel_wnd.h"

namespace editor {

class IContainer;

class CWndSkinInfo : public CPanelWnd {
    Q_OBJECT
public:
    explicit CWndSkinInfo(IContainer* container, QWidget* parent = nullptr);

    // The three preview rectangles (status bar, horizontal, vertical) in client coordinates before
    // scrolling, and the content rectangle around them, as the last relayout left them.
    QRect StatusRect() const { return status_; }
    QRect HorizontalRect() const { return horizontal_; }
    QRect VerticalRect() const { return vertical_; }
    QRect ContentRect() const { return content_; }

protected:
    void OnRelayout() override;
    void paintEvent(QPaintEvent* event) override;

private:
    IContainer* container_;
    QRect status_, horizontal_, vertical_, content_;
};

}  // namespace editor
