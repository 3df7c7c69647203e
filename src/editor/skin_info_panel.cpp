#include "editor/skin_info_panel.h"

#include <QPainter>

#include "editor/bitmap_image.h"
#include "editor/container.h"
#include "skin/skin.h"

namespace editor {

namespace {

constexpr int kGap = 20;

QSize ToSize(SIZE s) { return QSize(std::max<int>(s.cx, 0), std::max<int>(s.cy, 0)); }

// A rendering of the skin as an image; the bitmap is the caller's to delete.
QImage Take(HBITMAP bitmap) {
    QImage image = ImageFromBitmap(bitmap);
    if (bitmap) DeleteObject(bitmap);
    return image;
}

}  // namespace

CWndSkinInfo::CWndSkinInfo(IContainer* container, QWidget* parent)
    : CPanelWnd(parent), container_(container) {
    setObjectName(QStringLiteral("skinInfoPanel"));
}

void CWndSkinInfo::OnRelayout() {
    CSkin* skin = container_ ? container_->GetSkin() : nullptr;
    if (!skin || !skin->GetCandidateWin()) {
        FitScrollBars(QSize(0, 0));
        update();
        return;
    }
    const QSize statusSize(0, 0);
    const QSize hSize = ToSize(skin->GetCandidatePreviewSizeH());
    const QSize vSize = ToSize(skin->GetCandidatePreviewSizeV());
    status_ = QRect(QPoint(kGap, kGap), statusSize);
    horizontal_ = QRect(QPoint(kGap, status_.top() + statusSize.height() + kGap), hSize);
    vertical_ = QRect(QPoint(kGap, horizontal_.top() + hSize.height() + kGap), vSize);
    // The union, then 20 more to the right and below; an empty rectangle adds nothing to it.
    QRect united;
    for (const QRect& r : {status_, horizontal_, vertical_}) {
        if (!r.isEmpty()) united = united.isNull() ? r : united.united(r);
    }
    content_ = united.isNull() ? QRect() : united.adjusted(0, 0, kGap, kGap);
    const QSize client = FitScrollBars(content_.size());
    // Where the panel is larger than the content, the previews move to its middle.
    const int dx =
        Scroll(Qt::Horizontal).shown ? 0 : client.width() / 2 - (content_.left() + content_.width() / 2);
    const int dy =
        Scroll(Qt::Vertical).shown ? 0 : client.height() / 2 - (content_.top() + content_.height() / 2);
    for (QRect* r : {&status_, &horizontal_, &vertical_, &content_}) r->translate(dx, dy);
    update();
}

void CWndSkinInfo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect client = ClientRect();
    painter.setClipRect(client);
    painter.fillRect(client, Qt::white);
    CSkin* skin = container_ ? container_->GetSkin() : nullptr;
    if (skin && skin->GetCandidateWin()) {
        const QPoint scroll(ScrollPos(Qt::Horizontal), ScrollPos(Qt::Vertical));
        // One preview pixel is one device pixel, whatever the screen's scale.
        const qreal ratio = devicePixelRatioF();
        auto draw = [&](const QRect& where, QImage image) {
            if (image.isNull() || where.isEmpty()) return;
            image.setDevicePixelRatio(ratio);
            painter.drawImage(where.topLeft() - scroll, image);
        };
        draw(horizontal_, Take(skin->RenderCandidateH()));
        draw(vertical_, Take(skin->RenderCandidateV()));
    }
    painter.setClipping(false);
    DrawTips(painter);
}

}  // namespace editor
