/*
 * Stores the content size and, on the relayout that this posts, places the content rectangle;
 * PaintOrigin turns the scroll positions and centring into a drawing origin.
 */
#include "editor/scroll_wnd.h"

namespace editor {

CScrollWnd::CScrollWnd(QWidget* parent) : CPanelWnd(parent) {}

void CScrollWnd::SetContentSize(int width, int height) {
    content_ = QSize(width, height);
    PostRelayout();
}

void CScrollWnd::OnRelayout() {
    contentRect_ = PlaceContent(QRect(20, 20, content_.width(), content_.height()));
    update();
}

QPoint CScrollWnd::PaintOrigin() const {
    const QRect client = ClientRect();
    QPoint origin(-ScrollPos(Qt::Horizontal), -ScrollPos(Qt::Vertical));
    // Example: content 300 wide in a 500-wide client gives x = 100, whatever the horizontal scroll
    // position.
    if (centre_ && content_.width() < client.width()) origin.setX((client.width() - content_.width()) / 2);
    if (centre_ && content_.height() < client.height())
        origin.setY((client.height() - content_.height()) / 2);
    return origin;
}

}  // namespace editor
