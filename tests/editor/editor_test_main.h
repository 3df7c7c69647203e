// The entry point of the editor's Qt Test programs: like every test run, a run gets private temporary,
// runtime, data and configuration folders (so settings, working folders and the temporary package never
// meet the user's or another run's), then the offscreen application runs the test object.
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>

#include "editor/app_resources.h"
#include "editor/editor_style.h"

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
