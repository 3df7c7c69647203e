// What the designer did not touch is saved as it was. Skins with values the pages' lists, clamps and the
// layout cannot show as they are (made by round_trip_skins.py from the default skin) are opened in the
// real window; every tab is shown in turn, both candidate windows and the status bar are drawn, only the
// skin's name is changed, and the saved package is compared with the original attribute by attribute.
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "editor/dialog_provider.h"
#include "editor/main_frame.h"
#include "editor/message_pump.h"
#include "editor/view_right.h"
#include "editor_test_main.h"
#include "skin/skin.h"

using namespace editor;

namespace {

const QString kScript = QStringLiteral(ZUNO_SOURCE_DIR "/tests/editor/round_trip_skins.py");

// Runs the fixture script; its standard output, or a null string when it failed.
QString RunScript(const QStringList& args) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{kScript} + args);
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        qWarning("%s", python.readAllStandardError().constData());
        return {};
    }
    const QString out = QString::fromUtf8(python.readAllStandardOutput());
    return out.isNull() ? QStringLiteral("") : out;
}

// Answers nothing: the test saves through SaveTo and no question may be asked.
class CSilentDialogs : public IDialogProvider {
public:
    QString ChooseOpenFile(QWidget*, const QString&, const QString&) override { return {}; }
    QString ChooseSaveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool AskSaveChanges(QWidget*) override { return false; }
    ExitChoice AskExit(QWidget*) override { return {}; }
    void ShowMessage(QWidget*, const QString& text, const QString&, MessageIcon) override {
        messages << text;
    }
    void ShowAbout(QWidget*) override {}
    std::optional<QColor> ChooseColor(QWidget*, const QColor&) override { return std::nullopt; }
    void Print(QWidget*, const std::function<void(QPrinter&)>&) override {}

    QStringList messages;
};

}  // namespace

class RoundTripTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void untouchedAttributesSurviveEveryTabAndASave_data();
    void untouchedAttributesSurviveEveryTabAndASave();

private:
    QTemporaryDir dir_;
};

void RoundTripTest::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(!RunScript({QStringLiteral("make"), dir_.path(),
                        QStringLiteral(ZUNO_SOURCE_DIR "/resources/default-skin")})
                 .isNull());
}

void RoundTripTest::untouchedAttributesSurviveEveryTabAndASave_data() {
    QTest::addColumn<QString>("package");
    for (const char* name : {"default", "odd_fonts", "draw_styles", "alignments"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void RoundTripTest::untouchedAttributesSurviveEveryTabAndASave() {
    QFETCH(QString, package);
    const QString original = dir_.filePath(package + QStringLiteral(".qsk"));
    const QString saved = dir_.filePath(package + QStringLiteral("-saved.qsk"));
    CSilentDialogs dialogs;
    SetDialogProvider(&dialogs);
    CMessagePump pump;
    {
        CMainFrame frame(original);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QTRY_VERIFY_WITH_TIMEOUT(frame.GetSkin() && frame.DocumentPath() == original, 30000);
        QVERIFY(editortest::DrainPostedEvents());

        // Every tab shown in turn, its page filled and its panel drawn, then back to the first.
        QTabWidget* tabs = frame.Panel()->Tabs();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QVERIFY(editortest::DrainPostedEvents());
            QCoreApplication::processEvents();
        }
        tabs->setCurrentIndex(0);
        QVERIFY(editortest::DrainPostedEvents());
        // Both orientations and the status bar drawn, the vertical window last.
        for (HBITMAP bitmap : {frame.GetSkin()->RenderStatusBar(), frame.GetSkin()->RenderCandidateH(),
                               frame.GetSkin()->RenderCandidateV()}) {
            QVERIFY(bitmap);
            DeleteObject(bitmap);
        }

        auto* name = frame.findChild<QLineEdit*>(QStringLiteral("nameEdit"));
        QVERIFY(name);
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Renamed"));
        QVERIFY(editortest::DrainPostedEvents());
        QVERIFY(frame.IsModified());
        QVERIFY(frame.SaveTo(saved));
        QCOMPARE(dialogs.messages, QStringList());
    }
    SetDialogProvider(nullptr);

    // The same package opened and saved without the editor: what the format writes for attributes the
    // original leaves out.
    const QString baseline = dir_.filePath(package + QStringLiteral("-baseline.qsk"));
    {
        CSkin plain;
        QVERIFY(SUCCEEDED(plain.Open(original.toStdWString())));
        QVERIFY(SUCCEEDED(plain.Save(baseline.toStdWString())));
    }
    const QString differences = RunScript({QStringLiteral("compare"), original, baseline, saved});
    QVERIFY(!differences.isNull());
    if (!differences.isEmpty()) qWarning("%s", qPrintable(differences));
    QCOMPARE(differences, QString());
    // The one change made is saved.
    CSkin reopened;
    QVERIFY(SUCCEEDED(reopened.Open(saved.toStdWString())));
    QCOMPARE(QString::fromStdWString(reopened.info.name), QStringLiteral("Renamed"));
}

ZUNO_QTEST_MAIN(RoundTripTest)
#include "round_trip_test.moc"
