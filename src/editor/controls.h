// The small controls the property pages use: the colour swatch, the picture thumbnail, the integer edit
// and the PNG file chooser.
#pragma once

#include <QImage>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

namespace editor {

// A Windows colour value, 0x00BBGGRR, as the model's colours are exchanged with the controls.
using WinColor = uint32_t;
QColor ToQColor(WinColor colour);
WinColor FromQColor(const QColor& colour);

// A swatch filled with its colour; its text is drawn centred in the colour whose red, green and blue are
// each the swatch's value plus 127 modulo 256, so it stays readable on any colour.
class CColorStatic : public QWidget {
    Q_OBJECT
public:
    explicit CColorStatic(QWidget* parent = nullptr);

    void SetColor(WinColor colour);
    WinColor GetColor() const { return colour_; }
    void setText(const QString& text);
    QString text() const { return text_; }
    // The colour the text is drawn in.
    static WinColor TextColorFor(WinColor colour);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WinColor colour_ = 0x505050;
    QString text_;
};

// A thumbnail that owns at most one picture and draws it scaled down to fit the control less a 2-pixel
// border, centred, blended by its own alpha over the highlight colour.
class CImageStatic : public QWidget {
    Q_OBJECT
public:
    explicit CImageStatic(QWidget* parent = nullptr);

    // Replaces the picture (a null image removes it).
    void SetImage(const QImage& image);
    const QImage& Image() const { return image_; }
    // Where the picture lands in a client area of `client` size.
    static QRect TargetRect(QSize client, QSize picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

// A line edit for integers: a text left as only "-" becomes "0" when the edit loses the focus. Ranges are
// the pages' business.
class CIntEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CIntEdit(QWidget* parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

inline constexpr const char* kPngFilter = "PNG File(*.png)";

// The open-file chooser of the pages: an existing file with the given filter, or nothing when cancelled.
// It starts in `startFolder` (empty: where the file dialogs start by default).
std::optional<QString> ChooseOpenFile(const QString& filter, QWidget* owner, const QString& startFolder = {});
// The folder of the package at `documentPath`, where the pages' pictures are chosen from; empty when there
// is no such folder (a new skin not saved yet).
QString PackageFolder(const QString& documentPath);

}  // namespace editor
