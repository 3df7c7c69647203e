#include "editor/editor_style.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QIconEngine>
#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <functional>

namespace editor {

namespace {

// Fusion's border colour for a frame on this palette.
QColor FrameOutline(const QPalette& palette) { return palette.window().color().darker(140); }

// The text field of a spin box or combo box is drawn by its owner, as Fusion does.
bool IsOwnedField(const QWidget* widget) {
    const QWidget* owner = widget ? widget->parentWidget() : nullptr;
    return qobject_cast<const QAbstractSpinBox*>(owner) || qobject_cast<const QComboBox*>(owner);
}

// A one-pixel ring just inside `r`, as four filled rectangles (filling is the raster engine's fastest
// path; a stroked rectangle goes through its path stroker).
void FillRing(QPainter* painter, const QRect& r, const QColor& colour) {
    painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
    painter->fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), colour);
    painter->fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), colour);
}

// An icon that is made when it is first drawn or measured. The menu bar asks for its overflow button's
// icon when the bar is made; making it reads a picture through Qt's image plugins, which the start of
// the editor needs nowhere else, and the button shows only when the menus do not fit.
class CLazyIconEngine : public QIconEngine {
public:
    using Make = std::function<QIcon()>;
    explicit CLazyIconEngine(Make make) : make_(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new CLazyIconEngine(*this); }

private:
    const QIcon& Icon() {
        if (make_) {
            icon_ = make_();
            make_ = nullptr;
        }
        return icon_;
    }

    Make make_;
    QIcon icon_;
};

}  // namespace

CEditorStyle::CEditorStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void CEditorStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    if (element == PE_PanelLineEdit && !IsOwnedField(widget)) {
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            const QRect r = frame->rect;
            painter->fillRect(r, frame->palette.brush(QPalette::Base));
            if (frame->lineWidth > 0 && r.width() > 3 && r.height() > 3) {
                const bool focused = (frame->state & State_HasFocus) && (frame->state & State_Enabled);
                const QColor border =
                    focused ? frame->palette.highlight().color() : FrameOutline(frame->palette);
                FillRing(painter, r, border);
                if (focused) {
                    // A lighter ring inside, as Fusion's focus glow.
                    QColor glow = border;
                    glow.setAlpha(90);
                    FillRing(painter, r.adjusted(1, 1, -1, -1), glow);
                }
            }
            return;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QIcon CEditorStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                                 const QWidget* widget) const {
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton) {
        return QIcon(new CLazyIconEngine([this, which] { return QProxyStyle::standardIcon(which); }));
    }
    return QProxyStyle::standardIcon(which, option, widget);
}

void CEditorStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (qobject_cast<QLineEdit*>(widget) && !IsOwnedField(widget))
        widget->setAttribute(Qt::WA_OpaquePaintEvent);
}

void ApplyEditorStyle() { QApplication::setStyle(new CEditorStyle); }

}  // namespace editor
