#include "editor/scroll_wnd.h"

namespace editor {

CScrollWnd::CScrollWnd(QWidget* parent) : CPanelWnd(parent) {}

void CScrollWnd::SetContentSize(int width, int height) {
    content_ = QSize(width, height);
    PostRelayout();
}

void CScrollWnd::OnRelayout() {
    contentRect_ = QRect(20, 20, content_.width(), content_.height());
    const QSize client = FitScrollBars(content_);
    if (!Scroll(Qt::Horizontal).shown) {
        contentRect_.moveLeft((client.width() - content_.width()) / 2);
    }
    if (!Scroll(Qt::Vertical).shown) {
        contentRect_.moveTop((client.height() - content_.height()) / 2);
    }
    update();
}

QPoint CScrollWnd::PaintOrigin() const {
    const QRect client = ClientRect();
    QPoint origin(-ScrollPos(Qt::Horizontal), -ScrollPos(Qt::Vertical));
    if (centre_ && content_.width() < client.width()) origin.setX((client.width() - content_.width()) / 2);
    if (centre_ && content_.height() < client.height())
        origin.setY((client.height() - content_.height()) / 2);
    return origin;
}

}  // namespace editor
