/*
 * Implements the pages' small controls and the conversion between Windows 0x00BBGGRR colours and
 * QColor: red is the low byte, blue is bits 16–23, and any top byte or alpha is dropped. The
 * swatch and thumbnail paint themselves, and the integer edit filters typing with a validator. The
 * file helpers go through the dialog provider.
 */
#include "editor/controls.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>

#include "editor/dialog_provider.h"

namespace editor {

// For example, 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
QColor ToQColor(WinColor colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

WinColor FromQColor(const QColor& colour) {
    return static_cast<WinColor>(colour.red()) | (static_cast<WinColor>(colour.green()) << 8) |
           (static_cast<WinColor>(colour.blue()) << 16);
}

CColorStatic::CColorStatic(QWidget* parent) : QWidget(parent) {}

void CColorStatic::SetColor(WinColor colour) {
    // Masking keeps GetColor in 0x00BBGGRR form even when a top byte was passed in.
    colour_ = colour & 0xFFFFFF;
    update();
}

void CColorStatic::setText(const QString& text) {
    // A static control keeps at most 64 characters of its window text for drawing.
    text_ = text.left(64);
    update();
}

WinColor CColorStatic::TextColorFor(WinColor colour) {
    WinColor out = 0;
    // Adds 127 to each byte with wraparound: 0x00FF0080 has bytes 0x80, 0x00 and 0xFF, which
    // become 0xFF, 0x7F and 0x7E, giving 0x007E7FFF.
    for (int shift = 0; shift < 24; shift += 8) out |= ((((colour >> shift) & 0xFF) + 127) & 0xFF) << shift;
    return out;
}

void CColorStatic::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(colour_));
    if (text_.isEmpty()) return;
    painter.setPen(ToQColor(TextColorFor(colour_)));
    const QFontMetrics metrics(font());
    const QSize size(metrics.horizontalAdvance(text_), metrics.height());
    // Text wider or taller than the swatch starts at the left or top edge instead of a negative
    // offset.
    const int x = std::max(0, (width() - size.width()) / 2);
    const int y = std::max(0, (height() - size.height()) / 2);
    painter.drawText(QRect(QPoint(x, y), size), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text_);
}

void CColorStatic::mouseReleaseEvent(QMouseEvent* event) {
    // clicked fires only for a left-button release inside the swatch, so a press dragged off and
    // released outside does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QWidget::mouseReleaseEvent(event);
}

CImageStatic::CImageStatic(QWidget* parent) : QWidget(parent) {}

void CImageStatic::SetImage(const QImage& image) {
    // The image is converted once here rather than at every paint.
    image_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    update();
}

// Only shrinks, never enlarges, to fit inside the client less 2 pixels on each side; a box of zero
// or less counts as 1 to avoid dividing by zero. For example, client 104×54 and picture 200×25
// give a box of 100×50 and a scale of max(2, 0.5) = 2, so the target is 100×12 at (2, 21).
QRect CImageStatic::TargetRect(QSize client, QSize picture) {
    const int boxW = client.width() - 4;
    const int boxH = client.height() - 4;
    double scale = 1.0;
    if (picture.width() > boxW || picture.height() > boxH) {
        scale = std::max(static_cast<double>(picture.width()) / std::max(boxW, 1),
                         static_cast<double>(picture.height()) / std::max(boxH, 1));
    }
    const int w = static_cast<int>(picture.width() / scale);
    const int h = static_cast<int>(picture.height() / scale);
    return QRect((client.width() - w) / 2, (client.height() - h) / 2, w, h);
}

void CImageStatic::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Light));
    if (image_.isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(TargetRect(size(), image_.size()), image_);
}

CIntEdit::CIntEdit(QWidget* parent) : QLineEdit(parent) {
    // Typing is limited to an optional minus and digits; the pages check the range.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), this));
}

void CIntEdit::focusOutEvent(QFocusEvent* event) {
    // A lone minus passes the validator, so it is turned into 0 and the pages never read a bare
    // sign.
    if (text() == QLatin1String("-")) setText(QStringLiteral("0"));
    QLineEdit::focusOutEvent(event);
}

std::optional<QString> ChooseOpenFile(const QString& filter, QWidget* owner, const QString& startFolder) {
    // The provider returns an empty path on cancel, which becomes nullopt here.
    const QString path = Dialogs().ChooseOpenFile(owner, filter, startFolder);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

QString PackageFolder(const QString& documentPath) {
    if (documentPath.isEmpty()) return {};
    const QString folder = QFileInfo(documentPath).absolutePath();
    // A document whose folder no longer exists gives an empty folder, so the chooser falls back to
    // its default start.
    return QFileInfo(folder).isDir() ? folder : QString();
}

}  // namespace editor
