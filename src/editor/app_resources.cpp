#include "editor/app_resources.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "editor/bitmap_image.h"
#include "imaging/picture_loader.h"

// Resources of a static library are registered by name, outside any namespace.
static void InitEditorResources() { Q_INIT_RESOURCE(editor); }

namespace editor {

QIcon AppIcon() {
    static const bool registered = (InitEditorResources(), true);
    (void)registered;
    // The window's icon at 64 pixels (title bars and window lists; desktops take the 256-pixel icon of the
    // installed desktop entry), decoded by the program's own PNG decoder: Qt's image reader looks through
    // its format plugins first, which cost the editor's start more than a millisecond.
    QFile file(QStringLiteral(":/zuno/app-icon-64.png"));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        HBITMAP bitmap = LoadPictureFromMemory(static_cast<DWORD>(bytes.size()),
                                               reinterpret_cast<const BYTE*>(bytes.constData()));
        const QImage image = ImageFromBitmap(bitmap);
        if (bitmap) DeleteObject(bitmap);
        if (!image.isNull()) return QIcon(QPixmap::fromImage(image));
    }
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

bool InstallQtTranslations() {
    // Qt's own dialogs (files, colours, printing, standard buttons) speak the editor's language, Chinese,
    // whatever the system's locale: the editor's own texts are Chinese too. Debian ships them in
    // qt6-translations-l10n; without that package the dialogs stay English.
    static QTranslator* translator = nullptr;
    if (translator) return true;
    auto* candidate = new QTranslator(QCoreApplication::instance());
    if (!candidate->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete candidate;
        return false;
    }
    QCoreApplication::installTranslator(candidate);
    translator = candidate;
    return true;
}

}  // namespace editor
