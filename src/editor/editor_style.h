// The editor's widget style: Fusion, with text fields drawn as plain rectangles.
#pragma once

#include <QProxyStyle>

namespace editor {

// Fusion draws a text field's background and frame as antialiased rounded rectangles, which makes
// repainting a field after each typed character cost several times its text. The editor's fields are
// drawn square-cornered and unantialiased instead, in the colours Fusion uses (its border shade, the
// highlight when focused, the palette's disabled group when disabled), so every pixel of a field is painted
// by the field itself and it is marked opaque: Qt then repaints nothing underneath it.
class CEditorStyle : public QProxyStyle {
public:
    CEditorStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Installs `CEditorStyle` as the application's style.
void ApplyEditorStyle();

}  // namespace editor
