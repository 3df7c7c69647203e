#include "editor/editor_main.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "editor/app_resources.h"
#include "editor/main_frame.h"
#include "editor/message_pump.h"

namespace editor {

void KeepPictureMemoryForReuse() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

int RunEditor(int& argc, char** argv, const std::wstring& openPath) {
    KeepPictureMemoryForReuse();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brimo"));
    QApplication::setApplicationName(QStringLiteral("ZUNOSkinEditor"));
    QApplication::setApplicationDisplayName(CMainFrame::WindowTitle());
    QApplication::setDesktopFileName(QStringLiteral("zuno-skin-editor"));
    QApplication::setWindowIcon(AppIcon());
    ApplyEditorFont();
    CMessagePump pump;
    CMainFrame frame(QString::fromStdWString(openPath));
    frame.show();
    return app.exec();
}

}  // namespace editor
