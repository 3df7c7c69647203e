#include "editor/editor_main.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>

#include "editor/app_resources.h"
#include "editor/editor_style.h"
#include "editor/main_frame.h"
#include "editor/message_pump.h"
#include "platform/memory_policy.h"

namespace editor {

int RunEditor(int& argc, char** argv, const std::wstring& openPath) {
    zuno::KeepPictureMemoryForReuse();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brimo"));
    QApplication::setApplicationName(QStringLiteral("ZUNOSkinEditor"));
    QApplication::setApplicationDisplayName(CMainFrame::WindowTitle());
    QApplication::setDesktopFileName(QStringLiteral("zuno-skin-editor"));
    QApplication::setWindowIcon(AppIcon());
    InstallQtTranslations();
    ApplyEditorFont();
    ApplyEditorStyle();
    CMessagePump pump;
    CMainFrame frame(QString::fromStdWString(openPath));
    frame.show();
    return app.exec();
}

}  // namespace editor
