// The entry point of the editor's Qt Test programs: like every test run, a run gets private temporary,
// runtime, data and configuration folders (so settings, working folders and the temporary package never
// meet the user's or another run's), then the offscreen application runs the test object.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>

#include "editor/app_resources.h"
#include "editor/editor_style.h"
#include "skin/skin.h"
#include "uifw/timer_service.h"

namespace editortest {

// Collects the regions of the paint events a widget receives (install it as the widget's event filter).
class CPaintRecorder : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// Delivers every posted event (queued calls, update requests and the paints they cause, window-system
// events) until a round of delivery posts nothing new. After it, whatever an action queued has run, so a
// test can check that nothing (more) happened without sleeping. Timers are not waited for. False when
// events kept coming for `maxRounds` rounds.
inline bool DrainPostedEvents(int maxRounds = 1000) {
    class CDeliveryCounter : public QObject {
    public:
        int delivered = 0;

    protected:
        bool eventFilter(QObject*, QEvent* event) override {
            delivered += event->type() != QEvent::Timer;  // timers fire on their own time, not posted
            return false;
        }
    } counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    bool quiet = false;
    for (int round = 0; round < maxRounds && !quiet; ++round) {
        counter.delivered = 0;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
        quiet = counter.delivered == 0;
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
    return quiet;
}

// Runs the Qt event loop until a framework timer of `periodMs`, started now, has ticked `ticks` times
// (false when that takes over 30 s). A framework timer of the same period that was still running would
// have ticked meanwhile too, whatever the machine's load.
inline bool WaitForFrameworkTicks(int ticks, DWORD periodMs) {
    constexpr UINT kReferenceTimerId = 0x7E57;
    int seen = 0;
    uifw::CTimerHooker reference;
    if (FAILED(reference.Bind([&seen](UINT id) { seen += id == kReferenceTimerId; })) ||
        FAILED(reference.StartTimer(kReferenceTimerId, periodMs, false)))
        return false;
    QDeadlineTimer deadline(30000);
    while (seen < ticks && !deadline.hasExpired()) QTest::qWait(5);
    reference.StopTimer(kReferenceTimerId);
    return seen >= ticks;
}

// Writes the built-in default skin's package (the program's own bytes) as `folder`/`name`; its path, or an
// empty string when it could not be written.
inline QString WriteDefaultPackage(const QString& folder, const QString& name) {
    const BYTE* bytes = nullptr;
    size_t size = 0;
    if (!DefaultSkinBytes(&bytes, &size)) return {};
    const QString path = folder + QStringLiteral("/") + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes), static_cast<qint64>(size)) !=
            static_cast<qint64>(size))
        return {};
    return path;
}

inline int RunQtTest(QObject* test, int argc, char** argv) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zuno-editor-test-XXXXXX"));
    if (!root.isValid()) return 2;
    for (const auto& [variable, folder] :
         {std::pair{"TMPDIR", "tmp"}, std::pair{"XDG_RUNTIME_DIR", "runtime"},
          std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CONFIG_HOME", "config"}}) {
        const QString path = root.filePath(QString::fromLatin1(folder));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(variable, path.toLocal8Bit());
    }
    qputenv("ZUNO_IMESHARE_NAME",
            QByteArray("ZUNO_TEST_RUN_") + QByteArray::number(QCoreApplication::applicationPid()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    editor::InstallQtTranslations();
    editor::ApplyEditorFont();
    editor::ApplyEditorStyle();
    return QTest::qExec(test, argc, argv);
}

}  // namespace editortest

#define ZUNO_QTEST_MAIN(TestObject)                      \
    int main(int argc, char** argv) {                    \
        TestObject test;                                 \
        return editortest::RunQtTest(&test, argc, argv); \
    }
