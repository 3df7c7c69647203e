#include "editor/editor_view.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "editor/container.h"
#include "editor/panel_wnd.h"

namespace editor {

CZUNOSkinEditorView::CZUNOSkinEditorView(IContainer* container, QWidget* parent, const CTabRegistry& tabs)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("editorView"));
    for (const CTabRow& tab : tabs) {
        QWidget* panel = tab.makePanel(container, this);
        panel->setParent(this);
        panel->setObjectName(tab.panelName);
        panel->setAccessibleName(tab.label);
        panel->hide();
        panels_.push_back(panel);
    }
    ShowPanel(0);
}

void CZUNOSkinEditorView::ShowPanel(int index) {
    if (index < 0 || index >= PanelCount()) return;
    current_ = index;
    for (int i = 0; i < PanelCount(); ++i) panels_[i]->setVisible(i == index);
    if (auto* panel = qobject_cast<CPanelWnd*>(panels_[index])) panel->PostRelayout();
}

QWidget* CZUNOSkinEditorView::GetPanel(int index) const {
    return index >= 0 && index < PanelCount() ? panels_[index] : nullptr;
}

void CZUNOSkinEditorView::SetTip(int key, const QString& text) {
    const size_t before = tips_.Entries().size();
    if (tips_.Set(key, text)) RepaintTips(before);
}

void CZUNOSkinEditorView::RemoveTip(int key) {
    const size_t before = tips_.Entries().size();
    if (tips_.Remove(key)) RepaintTips(before);
}

// On a single preview panel only the band the tips covered before or cover now is painted again; the
// previews under the rest of it did not change. A split panel draws the tips in each of its panes, so all
// of it is painted again.
void CZUNOSkinEditorView::RepaintTips(size_t before) {
    QWidget* panel = GetPanel(current_);
    if (!panel) return;
    if (!qobject_cast<CPanelWnd*>(panel)) {
        panel->update();
        for (CPanelWnd* pane : panel->findChildren<CPanelWnd*>()) pane->update();
        return;
    }
    const size_t rows = std::max(before, tips_.Entries().size());
    panel->update(QRect(0, 0, panel->width(), kTipRowHeight * static_cast<int>(rows)));
}

void CZUNOSkinEditorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* panel : panels_) panel->setGeometry(2, 2, width() - 3, height() - 4);
}

void CZUNOSkinEditorView::DrawOutline(QPainter& painter) const {
    if (!container_ || !container_->GetSkin()) return;
    const int w = width();
    const int h = height();
    painter.setPen(QPen(OutlineColour(), 1));
    const QPoint outline[] = {{1, 0}, {w - 1, 0}, {w - 1, h - 2}, {1, h - 2}, {1, 0}};
    painter.drawPolyline(outline, 5);
    // The line under the tool bar; the editor has no tool bar, so it runs along the top.
    painter.drawLine(1, 1, w - 1, 1);
}

void CZUNOSkinEditorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    DrawOutline(painter);
}

void CZUNOSkinEditorView::Render(QPainter& painter, const QRect& target) {
    const QImage shot = grab().toImage();
    if (shot.isNull() || target.isEmpty()) return;
    // One pixel of the view (of the skin) is 1/96 inch on paper, as on a standard screen, unless the page
    // is too small for that: then the view is shrunk to fit.
    const qreal deviceDpi = painter.device() ? painter.device()->logicalDpiX() : 96.0;
    const qreal ratio = shot.devicePixelRatio() > 0 ? shot.devicePixelRatio() : 1.0;
    const QSizeF natural(shot.width() / ratio * deviceDpi / 96.0, shot.height() / ratio * deviceDpi / 96.0);
    const qreal scale = std::min({1.0, target.width() / natural.width(), target.height() / natural.height()});
    const QSizeF drawn = natural * scale;
    // Printers and PDF viewers smooth a picture they enlarge: the previews would print blurred. The picture
    // goes out enlarged by whole pixels (nearest neighbour) to at least kPrintDpi on paper, and lossless.
    const qreal inches = drawn.width() / deviceDpi;
    const int factor = std::max(1, int(std::ceil(kPrintDpi * inches / shot.width())));
    QImage sharp = shot;
    sharp.setDevicePixelRatio(1.0);
    if (factor > 1) {
        sharp = sharp.scaled(shot.width() * factor, shot.height() * factor, Qt::IgnoreAspectRatio,
                             Qt::FastTransformation);
    }
    const QRectF where(target.left() + (target.width() - drawn.width()) / 2, target.top(), drawn.width(),
                       drawn.height());
    painter.save();
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(where, sharp);
    painter.restore();
}

const CZUNOSkinEditorView* FindEditorView(const QWidget* panel) {
    for (const QWidget* w = panel ? panel->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* view = qobject_cast<const CZUNOSkinEditorView*>(w)) return view;
    }
    return nullptr;
}

CZUNOSkinEditorView* FindEditorView(QWidget* panel) {
    return const_cast<CZUNOSkinEditorView*>(FindEditorView(static_cast<const QWidget*>(panel)));
}

QFont TipFont() {
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return font;
}

}  // namespace editor
