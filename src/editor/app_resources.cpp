#include "editor/app_resources.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

// Resources of a static library are registered by name, outside any namespace.
static void InitEditorResources() { Q_INIT_RESOURCE(editor); }

namespace editor {

QIcon AppIcon() {
    static const bool registered = (InitEditorResources(), true);
    (void)registered;
    return QIcon(QStringLiteral(":/zuno/app-icon.png"));
}

QSettings EditorSettings() { return QSettings(QStringLiteral("Brimo"), QStringLiteral("ZUNOSkinEditor")); }

void ApplyEditorFont() {
    QFont font = QApplication::font();
    const QStringList families = QFontDatabase::families();
    for (const char* family : {"Noto Sans CJK SC", "Noto Sans SC", "WenQuanYi Micro Hei"}) {
        if (families.contains(QString::fromLatin1(family))) {
            font.setFamilies({QString::fromLatin1(family)});
            break;
        }
    }
    font.setPointSize(10);
    QApplication::setFont(font);
}

}  // namespace editor
