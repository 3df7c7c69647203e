#include "editor/editor_main.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "editor/app_resources.h"
#include "editor/editor_style.h"
#include "editor/main_frame.h"
#include "editor/message_pump.h"
#include "platform/memory_policy.h"

namespace editor {

namespace {

// Written by the signal handler, read by the event loop.
int g_endPipe[2] = {-1, -1};

void OnEndSignal(int) {
    const int saved = errno;
    const char byte = 1;
    if (::write(g_endPipe[1], &byte, 1) < 0) {
        // The pipe is full: an end is already on its way.
    }
    errno = saved;
}

// A request to end the program (SIGTERM from the session or `kill`, SIGINT, SIGHUP) ends the event loop as
// closing the window without saving does, so the open skin's working folder (a whole unpacked package)
// is deleted instead of left in the temporary folder.
void EndOnSignals(QApplication& app) {
    if (::pipe2(g_endPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_endPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char bytes[16];
        while (::read(g_endPipe[0], bytes, sizeof bytes) > 0) {
        }
        // Not quit(): that closes the windows first, and a window with unsaved changes would ask and wait.
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace

int RunEditor(int& argc, char** argv, const std::wstring& openPath) {
    zuno::KeepPictureMemoryForReuse();
    QApplication app(argc, argv);
    EndOnSignals(app);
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
