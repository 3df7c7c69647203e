// The main window with the real skin model: start-up on the default skin, the file commands and their
// questions, drag and drop, the fixed division, the skin-info page and its tip, and a saved package read
// back with Python's zipfile. Dialogs are answered by a scripted provider.
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include "editor/app_resources.h"
#include "editor/dialog_provider.h"
#include "editor/editor_view.h"
#include "editor/main_frame.h"
#include "editor/message_pump.h"
#include "editor/page.h"
#include "editor/skin_info_page.h"
#include "editor/skin_info_panel.h"
#include "editor/view_right.h"
#include "editor_test_main.h"
#include "preview/candidate_win.h"
#include "skin/skin.h"
#include "support/pixels.h"
#include "uifw/win32_aimage.h"

using namespace editor;

namespace {

class CScriptedDialogs : public IDialogProvider {
public:
    QString ChooseOpenFile(QWidget*, const QString& filter, const QString&) override {
        calls << QStringLiteral("open ") + filter;
        return openAnswer;
    }
    QString ChooseSaveFile(QWidget*, const QString& filter, const QString& startFolder,
                           const QString& suggested) override {
        calls << QStringLiteral("save %1 %2").arg(filter, suggested);
        saveStartedIn = startFolder;
        return saveAnswer;
    }
    bool AskSaveChanges(QWidget*) override {
        calls << QStringLiteral("CDlgSave");
        return saveChangesAnswer;
    }
    ExitChoice AskExit(QWidget*) override {
        calls << QStringLiteral("CDlgCheckExit");
        return exitAnswer;
    }
    void ShowMessage(QWidget*, const QString& text, const QString& caption, MessageIcon) override {
        calls << QStringLiteral("message %1 / %2").arg(text, caption);
    }
    void ShowAbout(QWidget*) override { calls << QStringLiteral("about"); }
    std::optional<QColor> ChooseColor(QWidget*, const QColor&) override { return std::nullopt; }
    // Prints into a PDF file when one is named, as the print preview would on its page.
    void Print(QWidget*, const std::function<void(QPrinter&)>& render) override {
        calls << QStringLiteral("print");
        if (printTo.isEmpty()) return;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printTo);
        render(printer);
    }

    QStringList calls;
    QString openAnswer;
    QString saveAnswer;
    QString printTo;
    QString saveStartedIn;
    bool saveChangesAnswer = false;
    ExitChoice exitAnswer;
};

// Writes a package of the default skin under another name, as a second skin to open.
QString MakeOtherSkin(const QString& folder, const QString& name) {
    CSkin skin;
    std::wstring temp;
    if (FAILED(skin.NewFromDefault(folder.toStdWString(), &temp))) return {};
    skin.info.name = name.toStdWString();
    const QString path = folder + QStringLiteral("/") + name + QStringLiteral(".qsk");
    return SUCCEEDED(skin.Save(path.toStdWString())) ? path : QString();
}

// Writes `entries` (name → text) as a ZIP with Python's zipfile.
bool WriteZip(const QString& path, const QMap<QString, QByteArray>& entries) {
    QStringList args{
        QStringLiteral("-c"),
        QStringLiteral("import sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                       "for i in range(2, len(sys.argv), 2): z.writestr(sys.argv[i], sys.argv[i + 1])\n"
                       "z.close()\n"),
        path};
    for (auto it = entries.begin(); it != entries.end(); ++it)
        args << it.key() << QString::fromUtf8(it.value());
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), args);
    return python.waitForFinished(20000) && python.exitCode() == 0;
}

// The built-in default skin as a package file, as New starts from it.
QString CopyOfDefaultPackage(const QString& folder, const QString& name) {
    return editortest::WriteDefaultPackage(folder, name);
}

QStringList Tips(const CMainFrame& frame) {
    QStringList texts;
    for (const auto& e : frame.View()->GetTips()) texts << e.text;
    return texts;
}

}  // namespace

class FrameTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startsOnTheDefaultSkinAndCtrlSAsksForAName();
    void exitAndSaveOnANewSkinCancelledKeepsTheEditor();
    void longTextsSurviveOpenSaveAndTyping();
    void packagesWithoutSkinXmlAreRefusedEveryWay();
    void tipAndFieldsFollowOpenAndSave();
    void fileDialogsStartInTheDocumentsFolder();
    void qtDialogsSpeakChinese();
    void typingUndoAndRedoFollowTheStack();
    void undoRefreshesThePanel();
    void aNewTabIsOneRegistryRow();
    void openWithUnsavedEditsAsksAndDiscardOpensTheOtherFile();
    void exitQuestionKeepsOrSavesAndCloses();
    void dropOpensTheFirstSkinOrReportsFailure();
    void aFailedOpenKeepsTheOpenSkin();
    void sizeAndFixedDivision();
    void saveAsSuggestsTheNameAndAddsTheExtension();
    void publishRenewsTheGuidEvenWhenCancelled();
    void skinInfoTipsFollowTheRequiredFields();
    void savedPackageHoldsTheTypedTexts();
    void skinInfoPanelScrollsOrCentres();
    void skinInfoAnimationRunsOnlyOnItsTab();
    void skinInfoPanelKeepsItsPreviewsUntilTheModelChanges();
    void ctrlPPrintsWhatTheViewShows();
    void printPreviewShowsOnePage();
    void exportPreviewWritesTheCanvasWhereChosen();

private:
    void Type(QWidget* edit, const QString& text);
    CMainFrame* StartFrame();

    CScriptedDialogs dialogs_;
    std::unique_ptr<CMessagePump> pump_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<QTemporaryDir> dir_;
};

void FrameTest::init() {
    dialogs_ = CScriptedDialogs();
    SetDialogProvider(&dialogs_);
    pump_ = std::make_unique<CMessagePump>();
    dir_ = std::make_unique<QTemporaryDir>();
    EditorSettings().clear();
}

void FrameTest::cleanup() {
    frame_.reset();
    pump_.reset();
    SetDialogProvider(nullptr);
}

CMainFrame* FrameTest::StartFrame() {
    frame_ = std::make_unique<CMainFrame>();
    frame_->show();
    QApplication::setActiveWindow(frame_.get());
    if (!QTest::qWaitForWindowExposed(frame_.get())) return nullptr;
    // Start-up opens the default skin from the event loop.
    for (QDeadlineTimer deadline(30000); !frame_->GetSkin() && !deadline.hasExpired();) QTest::qWait(10);
    // Let the queued reloads of the pages run before the test types.
    if (!editortest::DrainPostedEvents()) return nullptr;
    return frame_->GetSkin() ? frame_.get() : nullptr;
}

// Types like a user: Latin letters as key presses, Chinese text committed by the input method, a line
// break as Enter.
void FrameTest::Type(QWidget* edit, const QString& text) {
    edit->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(edit)) line->selectAll();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(edit)) plain->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) QTest::keyClick(edit, Qt::Key_Return);
        const QString& part = lines[i];
        bool latin = true;
        for (QChar c : part) latin = latin && c.unicode() < 0x80;
        if (latin) {
            QTest::keyClicks(edit, part);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(part);
            QApplication::sendEvent(edit, &commit);
        }
    }
    QCoreApplication::processEvents();
}

void FrameTest::startsOnTheDefaultSkinAndCtrlSAsksForAName() {
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    // A new skin has no file of the user's: the temporary package behind it is not the document.
    QCOMPARE(frame->DocumentPath(), QString());
    QVERIFY(!frame->IsModified());
    QCOMPARE(frame->windowTitle(), QStringLiteral("未命名[*] — Brimo输入法皮肤编辑器"));
    QCOMPARE(frame->HintText(), QStringLiteral("皮肤名称、作者、说明为必填项（需要修改初始值）"));
    auto* name = frame->findChild<QLineEdit*>(QStringLiteral("nameEdit"));
    QTRY_COMPARE(name->text(), QStringLiteral("默认皮肤"));
    // Ctrl+S asks for a name; cancelled, nothing is written and nothing is remembered.
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(dialogs_.calls, QStringList{"save Brimo输入法皮肤(*.qsk) 默认皮肤"});
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(frame->RecentFiles(), QStringList());
    QCOMPARE(frame->DocumentPath(), QString());
    // Named, the skin is saved there; the title and the recent files name it and the status bar says so.
    dialogs_.saveAnswer = dir_->filePath(QStringLiteral("first"));
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    const QString saved = dir_->filePath(QStringLiteral("first.qsk"));
    QVERIFY(QFileInfo::exists(saved));
    QCOMPARE(frame->DocumentPath(), saved);
    QCOMPARE(frame->windowTitle(), QStringLiteral("first.qsk[*] — Brimo输入法皮肤编辑器"));
    QCOMPARE(frame->RecentFiles(), QStringList{QFileInfo(saved).absoluteFilePath()});
    QCOMPARE(frame->statusBar()->currentMessage(), QStringLiteral("已保存到 %1").arg(saved));
    // From now on Ctrl+S writes the file without asking.
    dialogs_.calls.clear();
    QVERIFY(QFile::remove(saved));
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(QFileInfo::exists(saved));
    QCOMPARE(dialogs_.calls, QStringList());
    // The menus carry the texts and shortcuts users know.
    QStringList menus;
    QMap<QString, QKeySequence> shortcuts;
    for (QAction* a : frame->menuBar()->actions()) {
        menus << a->text();
        for (QAction* item : a->menu()->actions()) shortcuts[item->text()] = item->shortcut();
    }
    QCOMPARE(menus, (QStringList{"&文件", "&编辑", "&查看", "&帮助"}));
    QCOMPARE(shortcuts.value(QStringLiteral("另存为...")), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    QCOMPARE(shortcuts.value(QStringLiteral("退出")), QKeySequence(QStringLiteral("Ctrl+Q")));
}

void FrameTest::exitAndSaveOnANewSkinCancelledKeepsTheEditor() {
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    Type(frame->findChild<QLineEdit*>(QStringLiteral("authorEdit")), QStringLiteral("Someone"));
    QTRY_VERIFY(frame->IsModified());
    // "退出并保存" asks for a name; cancelling that keeps the editor open with the work.
    dialogs_.exitAnswer = {true, true};
    frame->close();
    QVERIFY(frame->isVisible());
    QVERIFY(frame->IsModified());
    QCOMPARE(dialogs_.calls, (QStringList{"CDlgCheckExit", "save Brimo输入法皮肤(*.qsk) 默认皮肤"}));
    // New and Open asked to save first are cancelled the same way.
    dialogs_.calls.clear();
    dialogs_.saveChangesAnswer = true;
    frame->New();
    QCOMPARE(QString::fromStdWString(frame->GetSkin()->info.author), QStringLiteral("Someone"));
    const QString other = MakeOtherSkin(dir_->path(), QStringLiteral("Other"));
    QVERIFY(!frame->OpenWithPrompt(other));
    QCOMPARE(QString::fromStdWString(frame->GetSkin()->info.author), QStringLiteral("Someone"));
    QVERIFY(frame->IsModified());
    QCOMPARE(dialogs_.calls.count(QStringLiteral("CDlgSave")), 2);
    // Named this time: saved, then closed.
    dialogs_.saveAnswer = dir_->filePath(QStringLiteral("kept.qsk"));
    frame->close();
    QVERIFY(!frame->isVisible());
    CSkin reread;
    QCOMPARE(reread.Open(dialogs_.saveAnswer.toStdWString()), S_OK);
    QCOMPARE(QString::fromStdWString(reread.info.author), QStringLiteral("Someone"));
}

void FrameTest::longTextsSurviveOpenSaveAndTyping() {
    const QString longName(70, QChar(0x540D));  // 名
    const QString longDescription(200, QLatin1Char('d'));
    QString path;
    {
        CSkin skin;
        std::wstring temp;
        QVERIFY(SUCCEEDED(skin.NewFromDefault(dir_->path().toStdWString(), &temp)));
        skin.info.name = longName.toStdWString();
        skin.info.description = longDescription.toStdWString();
        skin.info.author = L"Writer";
        path = dir_->filePath(QStringLiteral("long.qsk"));
        QVERIFY(SUCCEEDED(skin.Save(path.toStdWString())));
    }
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    QVERIFY(frame->OpenWithPrompt(path));
    auto* name = frame->findChild<QLineEdit*>(QStringLiteral("nameEdit"));
    auto* description = frame->findChild<QPlainTextEdit*>(QStringLiteral("descriptionEdit"));
    QTRY_COMPARE(name->text(), longName);
    QCOMPARE(description->toPlainText(), longDescription);
    // Saved without a change: whole.
    QVERIFY(frame->SaveTo(path));
    {
        CSkin reread;
        QCOMPARE(reread.Open(path.toStdWString()), S_OK);
        QCOMPARE(QString::fromStdWString(reread.info.name), longName);
        QCOMPARE(QString::fromStdWString(reread.info.description), longDescription);
    }
    // A keystroke that shortens the description keeps the rest; one that lengthens it past the limit is
    // refused, and so is a character typed into the over-long name.
    description->setFocus();
    QTextCursor cursor = description->textCursor();
    cursor.movePosition(QTextCursor::End);
    description->setTextCursor(cursor);
    QTest::keyClick(description, Qt::Key_Backspace);
    QTRY_COMPARE(frame->GetSkin()->info.description, std::wstring(199, L'd'));
    QTest::keyClick(description, Qt::Key_X);
    QCOMPARE(description->toPlainText(), QString(199, QLatin1Char('d')));
    name->setFocus();
    name->end(false);
    QTest::keyClick(name, Qt::Key_Z);
    QCOMPARE(name->text(), longName);
    QTest::keyClick(name, Qt::Key_Backspace);
    QTRY_COMPARE(QString::fromStdWString(frame->GetSkin()->info.name), longName.left(69));
    QVERIFY(frame->SaveTo(path));
    CSkin reread;
    QCOMPARE(reread.Open(path.toStdWString()), S_OK);
    QCOMPARE(QString::fromStdWString(reread.info.name), longName.left(69));
    QCOMPARE(reread.info.description, std::wstring(199, L'd'));
}

void FrameTest::packagesWithoutSkinXmlAreRefusedEveryWay() {
    const QString noSkin = dir_->filePath(QStringLiteral("noskin.qsk"));
    QVERIFY(WriteZip(noSkin, {{QStringLiteral("candidate.xml"), "<candidate/>"},
                              {QStringLiteral("readme.txt"), "not a skin"}}));
    const QString missing = dir_->filePath(QStringLiteral("missing.qsk"));
    // --open: the message, then the default skin.
    frame_ = std::make_unique<CMainFrame>(noSkin);
    frame_->show();
    QTRY_VERIFY(frame_->GetSkin());
    CMainFrame* frame = frame_.get();
    QCOMPARE(
        dialogs_.calls,
        (QStringList{QStringLiteral("message 文件打开失败：%1\n不是皮肤包：其中没有可读的 skin.xml / 错误")
                         .arg(noSkin)}));
    QCOMPARE(frame->DocumentPath(), QString());
    QCOMPARE(frame->RecentFiles(), QStringList());
    // Open and a recent entry: refused the same way; the open skin keeps its work and its mark.
    Type(frame->findChild<QLineEdit*>(QStringLiteral("nameEdit")), QStringLiteral("Work"));
    QTRY_VERIFY(frame->IsModified());
    const auto expectRefused = [&](const QString& path, const QString& why) {
        QCOMPARE(dialogs_.calls,
                 (QStringList{QStringLiteral("message 文件打开失败：%1\n%2 / 错误").arg(path, why)}));
        QCOMPARE(QString::fromStdWString(frame->GetSkin()->info.name), QStringLiteral("Work"));
        QVERIFY(frame->IsModified());
        QCOMPARE(frame->DocumentPath(), QString());
        QCOMPARE(frame->RecentFiles(), QStringList());
    };
    dialogs_.calls.clear();
    dialogs_.openAnswer = noSkin;
    QTest::keyClick(frame, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(dialogs_.calls.takeFirst(), QStringLiteral("open Brimo输入法皮肤(*.qsk)"));
    expectRefused(noSkin, QStringLiteral("不是皮肤包：其中没有可读的 skin.xml"));
    dialogs_.calls.clear();
    QVERIFY(!frame->OpenWithPrompt(missing));
    expectRefused(missing, QStringLiteral("文件或文件夹不存在"));
    dialogs_.calls.clear();
    QVERIFY(!frame->OpenWithPrompt(dir_->path()));
    expectRefused(dir_->path(), QStringLiteral("这是一个文件夹，不是皮肤包"));
    // The recent list offers only what opened; an entry whose file became a non-skin is refused too.
    const QString good = MakeOtherSkin(dir_->path(), QStringLiteral("Good"));
    dialogs_.saveChangesAnswer = false;
    QVERIFY(frame->OpenWithPrompt(good));
    QCOMPARE(frame->statusBar()->currentMessage(), QStringLiteral("已打开 %1").arg(good));
    Type(frame->findChild<QLineEdit*>(QStringLiteral("nameEdit")), QStringLiteral("Work2"));
    QTRY_VERIFY(frame->IsModified());
    QVERIFY(QFile::remove(good));
    QVERIFY(QFile::copy(noSkin, good));
    dialogs_.calls.clear();
    QAction* recent = frame->findChild<QMenu*>(QStringLiteral("recentMenu"))->actions().value(0);
    QVERIFY(recent);
    recent->trigger();
    QCOMPARE(
        dialogs_.calls,
        (QStringList{QStringLiteral("message 文件打开失败：%1\n不是皮肤包：其中没有可读的 skin.xml / 错误")
                         .arg(good)}));
    QCOMPARE(QString::fromStdWString(frame->GetSkin()->info.name), QStringLiteral("Work2"));
    QVERIFY(frame->IsModified());
    QCOMPARE(frame->DocumentPath(), good);
}

void FrameTest::tipAndFieldsFollowOpenAndSave() {
    const QString complete = dir_->filePath(QStringLiteral("complete.qsk"));
    {
        CSkin skin;
        std::wstring temp;
        QVERIFY(SUCCEEDED(skin.NewFromDefault(dir_->path().toStdWString(), &temp)));
        skin.info.name = L"完整";
        skin.info.author = L"Author";
        skin.info.description = L"Described";
        QVERIFY(SUCCEEDED(skin.Save(complete.toStdWString())));
    }
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    // Arm the check (it starts with the first tab change); the default skin's texts show the tip.
    frame->Panel()->Tabs()->setCurrentIndex(1);
    frame->Panel()->Tabs()->setCurrentIndex(0);
    QCOMPARE(Tips(*frame), QStringList{"【提示】 皮肤名称、作者和说明为必填项（需要修改初始值）"});
    QVERIFY(frame->OpenWithPrompt(complete));
    QTRY_COMPARE(Tips(*frame), QStringList());
    frame->New();
    QTRY_COMPARE(Tips(*frame), QStringList{"【提示】 皮肤名称、作者和说明为必填项（需要修改初始值）"});
    // After a save the fields show what was saved: the format's version, not what was typed.
    auto* version = frame->findChild<QLineEdit*>(QStringLiteral("versionEdit"));
    Type(version, QStringLiteral("7.7"));
    QTRY_COMPARE(QString::fromStdWString(frame->GetSkin()->info.version), QStringLiteral("7.7"));
    QVERIFY(frame->SaveTo(dir_->filePath(QStringLiteral("saved.qsk"))));
    QTRY_COMPARE(version->text(), QString::fromStdWString(frame->GetSkin()->info.version));
    QCOMPARE(version->text(), QStringLiteral("2.0.0.1"));
    QCOMPARE(Tips(*frame), QStringList{"【提示】 皮肤名称、作者和说明为必填项（需要修改初始值）"});
}

void FrameTest::fileDialogsStartInTheDocumentsFolder() {
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    // A new skin: the last folder chosen, else Documents (what FileDialogStartFolder gives).
    frame->SaveAs();
    QCOMPARE(dialogs_.saveStartedIn, FileDialogStartFolder());
    QDir(dir_->path()).mkpath(QStringLiteral("docs"));
    const QString there = dir_->filePath(QStringLiteral("docs/a.qsk"));
    dialogs_.saveAnswer = there;
    frame->SaveAs();
    QCOMPARE(frame->DocumentPath(), there);
    QCOMPARE(FileDialogStartFolder(), dir_->filePath(QStringLiteral("docs")));
    // Save As and Export start in the document's folder.
    dialogs_.saveAnswer.clear();
    frame->SaveAs();
    QCOMPARE(dialogs_.saveStartedIn, dir_->filePath(QStringLiteral("docs")));
    frame->ExportPreview();
    QCOMPARE(dialogs_.saveStartedIn, dir_->filePath(QStringLiteral("docs")));
    // A folder where a save failed is not remembered; the message says why.
    QDir(dir_->path()).mkpath(QStringLiteral("bad/x.qsk"));
    dialogs_.calls.clear();
    QVERIFY(!frame->SaveTo(dir_->filePath(QStringLiteral("bad/x.qsk"))));
    QCOMPARE(dialogs_.calls, (QStringList{QStringLiteral("message 皮肤保存失败：%1\n这是一个文件夹 / 错误")
                                              .arg(dir_->filePath(QStringLiteral("bad/x.qsk")))}));
    QCOMPARE(FileDialogStartFolder(), dir_->filePath(QStringLiteral("docs")));
    QCOMPARE(frame->DocumentPath(), there);
}

void FrameTest::typingUndoAndRedoFollowTheStack() {
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    auto* name = frame->findChild<QLineEdit*>(QStringLiteral("nameEdit"));
    QTRY_COMPARE(name->text(), QStringLiteral("默认皮肤"));
    QAction* undo = frame->findChild<QAction*>(QStringLiteral("undoAction"));
    QAction* redo = frame->findChild<QAction*>(QStringLiteral("redoAction"));
    QVERIFY(undo && redo);
    QVERIFY(!undo->isEnabled());
    // A run of typing in one field is one step, named after the field.
    Type(name, QStringLiteral("abc"));
    QCOMPARE(QString::fromStdWString(frame->GetSkin()->info.name), QStringLiteral("abc"));
    QVERIFY(frame->IsModified());
    QCOMPARE(frame->UndoStack()->count(), 1);
    QCOMPARE(undo->text(), QStringLiteral("撤销 修改名称"));
    // Ctrl+Z in the field goes through the stack: the old name is back and the mark is gone.
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(QString::fromStdWString(frame->GetSkin()->info.name), QStringLiteral("默认皮肤"));
    QTRY_COMPARE(name->text(), QStringLiteral("默认皮肤"));
    QVERIFY(!frame->IsModified());
    QVERIFY(!frame->isWindowModified());
    QCOMPARE(redo->text(), QStringLiteral("重做 修改名称"));
    // Ctrl+Shift+Z and Ctrl+Y bring it back, with the mark.
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(name->text(), QStringLiteral("abc"));
    QVERIFY(frame->IsModified());
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Y, Qt::ControlModifier);
    QTRY_COMPARE(name->text(), QStringLiteral("abc"));
    // Another field is another step.
    Type(frame->findChild<QLineEdit*>(QStringLiteral("authorEdit")), QStringLiteral("Me"));
    QCOMPARE(frame->UndoStack()->count(), 2);
    QCOMPARE(undo->text(), QStringLiteral("撤销 修改作者"));
    // Saved: the mark goes; an undo after the save sets it again, a redo clears it.
    QVERIFY(frame->SaveTo(dir_->filePath(QStringLiteral("undo.qsk"))));
    QVERIFY(!frame->IsModified());
    undo->trigger();
    QVERIFY(frame->IsModified());
    QTRY_COMPARE(frame->findChild<QLineEdit*>(QStringLiteral("authorEdit"))->text(), QStringLiteral("Brimo"));
    redo->trigger();
    QVERIFY(!frame->IsModified());
    // New and Open start without history.
    frame->New();
    QCOMPARE(frame->UndoStack()->count(), 0);
    QVERIFY(!undo->isEnabled());
    QVERIFY(!frame->IsModified());
}

void FrameTest::undoRefreshesThePanel() {
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    auto* panel = qobject_cast<CWndSkinInfo*>(frame->View()->GetPanel(0));
    QVERIFY(panel);
    QTRY_VERIFY(panel->CandidateManager() && panel->PreviewsCurrent());
    panel->StatusManager()->Stop();
    panel->CandidateManager()->Stop();
    // An edit of the candidate window's text colour, then its undo: the panel draws again each time, and
    // after the undo shows what it showed before the edit.
    panel->PostPageSync(kPanelRefresh);
    int draws = panel->DrawCount();
    QTRY_VERIFY(panel->DrawCount() > draws);
    const QImage before = panel->grab().toImage();
    draws = panel->DrawCount();
    QVERIFY(
        frame->PushEdit(skinedit::MakeSetAttribute(frame->GetSkin()->GetCandidateWin(), "clrCand",
                                                   L"255,0,0,255", skinedit::kPartCandidate, L"修改颜色")));
    QTRY_VERIFY(panel->DrawCount() > draws);
    QVERIFY(panel->grab().toImage() != before);
    QVERIFY(frame->IsModified());
    draws = panel->DrawCount();
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(panel->DrawCount() > draws);
    QCOMPARE(panel->grab().toImage(), before);
    QVERIFY(!frame->IsModified());
}

void FrameTest::aNewTabIsOneRegistryRow() {
    CTabRegistry tabs = StandardTabs();
    tabs.push_back({QStringLiteral("试验"), QStringLiteral("试验页的提示"), QStringLiteral("trialPanel"),
                    [] {
                        auto* page = new CEmptyPage;
                        page->setObjectName(QStringLiteral("trialPage"));
                        return static_cast<CPage*>(page);
                    },
                    [](IContainer*, QWidget* parent) -> QWidget* { return new QWidget(parent); },
                    CTabRow::Leave::Keep});
    frame_ = std::make_unique<CMainFrame>(QString(), nullptr, &tabs);
    frame_->show();
    QTRY_VERIFY(frame_->GetSkin());
    CMainFrame* frame = frame_.get();
    QTabWidget* tabWidget = frame->Panel()->Tabs();
    QCOMPARE(tabWidget->count(), 7);
    QCOMPARE(tabWidget->tabText(6), QStringLiteral("试验"));
    // The row's page is made when it is first asked for, into the tab's widget.
    QCOMPARE(frame->Panel()->MadePage(6), nullptr);
    QCOMPARE(frame->Panel()->Page(6)->objectName(), QStringLiteral("trialPage"));
    QVERIFY(tabWidget->widget(6)->isAncestorOf(frame->Panel()->Page(6)));
    tabWidget->setCurrentIndex(6);
    QCOMPARE(frame->HintText(), QStringLiteral("试验页的提示"));
    QCOMPARE(frame->View()->CurrentPanel(), 6);
    QWidget* panel = frame->View()->GetPanel(6);
    QVERIFY(panel && panel->isVisible());
    QCOMPARE(panel->objectName(), QStringLiteral("trialPanel"));
    QCOMPARE(frame->Panel()->Page(6)->Panel(), panel);
    QVERIFY(!frame->View()->GetPanel(0)->isVisible());
    // The standard tabs are unchanged by the extra row.
    tabWidget->setCurrentIndex(2);
    QCOMPARE(frame->HintText(), QStringLiteral("可以通过取消勾选来隐藏特定的状态栏图标按钮"));
}

void FrameTest::qtDialogsSpeakChinese() {
    // Qt's own buttons and dialogs use its Chinese translations next to the Chinese menus.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    QVERIFY(QCoreApplication::translate("QFileDialog", "File &name:") != QStringLiteral("File &name:"));
}

void FrameTest::openWithUnsavedEditsAsksAndDiscardOpensTheOtherFile() {
    const QString other = MakeOtherSkin(dir_->path(), QStringLiteral("Other"));
    QVERIFY(!other.isEmpty());
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    Type(frame->findChild<QLineEdit*>(QStringLiteral("nameEdit")), QStringLiteral("Edited"));
    QTRY_VERIFY(frame->IsModified());
    QVERIFY(frame->isWindowModified());
    dialogs_.openAnswer = other;
    dialogs_.saveChangesAnswer = false;  // "放弃"
    QTest::keyClick(frame, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(dialogs_.calls, (QStringList{"open Brimo输入法皮肤(*.qsk)", "CDlgSave"}));
    QCOMPARE(frame->DocumentPath(), other);
    QVERIFY(!frame->IsModified());
    QTRY_COMPARE(frame->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->text(), QStringLiteral("Other"));
    QCOMPARE(frame->RecentFiles(), QStringList{QFileInfo(other).absoluteFilePath()});
    QCOMPARE(frame->windowTitle(), QStringLiteral("Other.qsk[*] — Brimo输入法皮肤编辑器"));
}

void FrameTest::exitQuestionKeepsOrSavesAndCloses() {
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    const QString path = MakeOtherSkin(dir_->path(), QStringLiteral("Exiting"));
    QVERIFY(frame->OpenWithPrompt(path));
    Type(frame->findChild<QLineEdit*>(QStringLiteral("authorEdit")), QStringLiteral("Someone"));
    QTRY_VERIFY(frame->IsModified());
    dialogs_.exitAnswer = {false, true};  // "取消"
    frame->Exit();
    QVERIFY(frame->isVisible());
    QCOMPARE(dialogs_.calls, QStringList{"CDlgCheckExit"});
    dialogs_.exitAnswer = {true, true};  // Enter: save and exit
    QVERIFY(QFile::remove(path));
    frame->close();
    QVERIFY(!frame->isVisible());
    QVERIFY(QFileInfo::exists(path));
    CSkin reread;
    QCOMPARE(reread.Open(path.toStdWString()), S_OK);
    QCOMPARE(QString::fromStdWString(reread.info.author), QStringLiteral("Someone"));
}

void FrameTest::dropOpensTheFirstSkinOrReportsFailure() {
    const QString skin = MakeOtherSkin(dir_->path(), QStringLiteral("Dropped"));
    const QString text = dir_->filePath(QStringLiteral("notes.txt"));
    const QString missing = dir_->filePath(QStringLiteral("missing.qsk"));
    {
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("just text\n");
    }
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    auto drop = [frame](const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent event(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &event);
    };
    drop({text, skin, missing});
    QCOMPARE(frame->DocumentPath(), skin);
    QCOMPARE(dialogs_.calls, QStringList());
    drop({text});
    QCOMPARE(dialogs_.calls,
             QStringList{
                 QStringLiteral("message 文件打开失败：%1\n不是皮肤包，或 ZIP 文件已损坏 / 错误").arg(text)});
    QCOMPARE(frame->DocumentPath(), skin);
}

void FrameTest::aFailedOpenKeepsTheOpenSkin() {
    const QString broken = dir_->filePath(QStringLiteral("broken.qsk"));
    {
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 not really a package");
    }
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    Type(frame->findChild<QLineEdit*>(QStringLiteral("nameEdit")), QStringLiteral("Kept"));
    QTRY_VERIFY(frame->IsModified());
    const QString before = frame->DocumentPath();
    dialogs_.saveChangesAnswer = false;
    QVERIFY(!frame->OpenWithPrompt(broken));
    // Refused before the question: nothing to decide about the open skin.
    QCOMPARE(
        dialogs_.calls,
        QStringList{
            QStringLiteral("message 文件打开失败：%1\n不是皮肤包，或 ZIP 文件已损坏 / 错误").arg(broken)});
    QVERIFY(frame->GetSkin());
    QCOMPARE(frame->DocumentPath(), before);
    QCOMPARE(QString::fromStdWString(frame->GetSkin()->info.name), QStringLiteral("Kept"));
    QVERIFY(frame->IsModified());
}

void FrameTest::sizeAndFixedDivision() {
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    frame->resize(800, 600);
    QCOMPARE(frame->size(), QSize(1000, 700));
    QCOMPARE(frame->minimumSize(), QSize(1000, 700));
    QTRY_COMPARE(frame->centralWidget()->width(), 1000);
    QCOMPARE(frame->View()->width(), 693);
    QCOMPARE(frame->Panel()->width(), 300);
    QCOMPARE(frame->View()->minimumWidth(), 300);
    QCOMPARE(frame->Panel()->minimumWidth(), 300);
    frame->resize(1400, 800);
    QTRY_COMPARE(frame->View()->width(), 1093);
    QCOMPARE(frame->Panel()->width(), 300);
    // The bar does not move the division.
    QSplitterHandle* handle = frame->Splitter()->handle(1);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(3, 100));
    QTest::mouseMove(handle, QPoint(-200, 100));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(-200, 100));
    QCOMPARE(frame->View()->width(), 1093);
}

void FrameTest::saveAsSuggestsTheNameAndAddsTheExtension() {
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    dialogs_.saveAnswer = dir_->filePath(QStringLiteral("abc"));
    frame->SaveAs();
    QCOMPARE(dialogs_.calls, QStringList{"save Brimo输入法皮肤(*.qsk) 默认皮肤"});
    QVERIFY(QFileInfo::exists(dir_->filePath(QStringLiteral("abc.qsk"))));
    QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("abc"))));
    QCOMPARE(frame->DocumentPath(), dir_->filePath(QStringLiteral("abc.qsk")));
    // A save that fails says so and keeps the work marked unsaved.
    Type(frame->findChild<QLineEdit*>(QStringLiteral("nameEdit")), QStringLiteral("x"));
    QTRY_VERIFY(frame->IsModified());
    QVERIFY(!frame->SaveTo(dir_->filePath(QStringLiteral("no/such/folder/x.qsk"))));
    QVERIFY(frame->IsModified());
    QVERIFY(dialogs_.calls.last().startsWith(QStringLiteral("message 皮肤保存失败")));
}

void FrameTest::publishRenewsTheGuidEvenWhenCancelled() {
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    const std::wstring before = frame->GetSkin()->info.guid;
    dialogs_.saveAnswer.clear();
    QTest::mouseClick(frame->findChild<QPushButton*>(QStringLiteral("publishButton")), Qt::LeftButton);
    QCOMPARE(dialogs_.calls.size(), 1);
    QVERIFY(dialogs_.calls[0].startsWith(QStringLiteral("save ")));
    QVERIFY(frame->GetSkin()->info.guid != before);
    QCOMPARE(frame->GetSkin()->info.guid.size(), size_t(36));
    // The new identifier is one step of the history: undo gives the old one back.
    QCOMPARE(frame->findChild<QAction*>(QStringLiteral("undoAction"))->text(),
             QStringLiteral("撤销 修改标识"));
    frame->UndoStack()->undo();
    QCOMPARE(frame->GetSkin()->info.guid, before);
}

void FrameTest::skinInfoTipsFollowTheRequiredFields() {
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    auto* name = frame->findChild<QLineEdit*>(QStringLiteral("nameEdit"));
    auto* author = frame->findChild<QLineEdit*>(QStringLiteral("authorEdit"));
    auto* description = frame->findChild<QPlainTextEdit*>(QStringLiteral("descriptionEdit"));
    auto* version = frame->findChild<QLineEdit*>(QStringLiteral("versionEdit"));
    auto* email = frame->findChild<QLineEdit*>(QStringLiteral("emailEdit"));
    auto* account = frame->findChild<QLineEdit*>(QStringLiteral("accountEdit"));
    QTRY_COMPARE(name->text(), QStringLiteral("默认皮肤"));
    // Before any tab change the check is not armed.
    Type(name, QStringLiteral("默认皮肤x"));
    Type(name, QStringLiteral("默认皮肤"));
    QCOMPARE(Tips(*frame), QStringList());
    Type(author, QStringLiteral("Me"));
    Type(description, QStringLiteral("Mine"));
    QTabWidget* tabs = frame->Panel()->Tabs();
    tabs->setCurrentIndex(2);
    QCOMPARE(frame->HintText(), QStringLiteral("可以通过取消勾选来隐藏特定的状态栏图标按钮"));
    QCOMPARE(frame->View()->CurrentPanel(), 2);
    tabs->setCurrentIndex(0);
    QCOMPARE(Tips(*frame), QStringList{"【提示】 皮肤名称为必填项（需要修改初始值）"});
    Type(name, QString());
    Type(author, QString());
    Type(description, QString());
    QCOMPARE(Tips(*frame), QStringList{"【提示】 皮肤名称、作者和说明为必填项（需要修改初始值）"});
    Type(name, QStringLiteral("Fine"));
    Type(author, QStringLiteral("Me"));
    Type(description, QStringLiteral("Mine"));
    QCOMPARE(Tips(*frame), QStringList());
    // Version, e-mail and account change the model without running the check.
    Type(name, QStringLiteral("默认皮肤"));
    frame->View()->RemoveTip(CPage1::kTipKey);
    Type(version, QStringLiteral("9.9"));
    Type(email, QStringLiteral("me@example.org"));
    Type(account, QString(40, QLatin1Char('a')));
    QCOMPARE(Tips(*frame), QStringList());
    QTRY_COMPARE(QString::fromStdWString(frame->GetSkin()->info.version), QStringLiteral("9.9"));
    QCOMPARE(QString::fromStdWString(frame->GetSkin()->info.email), QStringLiteral("me@example.org"));
    QTRY_COMPARE(QString::fromStdWString(frame->GetSkin()->info.account), QString(32, QLatin1Char('a')));
    Type(description, QString(200, QLatin1Char('d')));
    QTRY_COMPARE(frame->GetSkin()->info.description.size(), size_t(128));
}

void FrameTest::savedPackageHoldsTheTypedTexts() {
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    const QString original = CopyOfDefaultPackage(dir_->path(), QStringLiteral("original.qsk"));
    QVERIFY(!original.isEmpty());
    Type(frame->findChild<QLineEdit*>(QStringLiteral("nameEdit")), QStringLiteral("晨光"));
    Type(frame->findChild<QLineEdit*>(QStringLiteral("authorEdit")), QStringLiteral("设计师"));
    Type(frame->findChild<QPlainTextEdit*>(QStringLiteral("descriptionEdit")),
         QStringLiteral("第一行\n第二行"));
    QTRY_VERIFY(frame->IsModified());
    const QString saved = dir_->filePath(QStringLiteral("saved.qsk"));
    dialogs_.saveAnswer = saved;
    frame->SaveAs();
    QVERIFY(!frame->IsModified());
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, zipfile, xml.etree.ElementTree as ET
saved, original = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
lower = {n.lower(): n for n in saved.namelist()}
root = ET.fromstring(saved.read(lower['skin.xml']))
print(root.find('name').get('value')); print(root.find('author').get('value'))
print(root.find('discrip').get('value').replace('\n', '|'))
rewritten = {'skin.xml', 'candidate.xml', 'status.xml'}
for n in original.namelist():
    if n.lower() in rewritten: continue
    if n.lower() not in lower or saved.read(lower[n.lower()]) != original.read(n): print('changed', n)
)"),
                                                      saved, original});
    QVERIFY(python.waitForFinished(20000));
    QCOMPARE(python.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines, (QStringList{"晨光", "设计师", "第一行|第二行"}));
}

void FrameTest::skinInfoPanelScrollsOrCentres() {
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    auto* panel = qobject_cast<CWndSkinInfo*>(frame->View()->GetPanel(0));
    QVERIFY(panel);
    QTRY_VERIFY(!panel->HorizontalRect().isEmpty());
    const QSize h = panel->HorizontalRect().size();
    const QSize v = panel->VerticalRect().size();
    // Narrower than the previews: a horizontal bar whose range is the content's width.
    panel->resize(std::max(h.width(), v.width()) / 2, 1200);
    QTRY_VERIFY(panel->Scroll(Qt::Horizontal).shown);
    QCOMPARE(panel->ContentRect().width(), std::max(h.width(), v.width()) + 20);
    QCOMPARE(panel->Scroll(Qt::Horizontal).max, panel->ContentRect().width());
    QCOMPARE(panel->Scroll(Qt::Horizontal).page, panel->ClientRect().width());
    QCOMPARE(panel->StatusRect().left(), 20);
    QVERIFY(!panel->StatusRect().isEmpty());
    QCOMPARE(panel->HorizontalRect().left(), 20);
    QCOMPARE(panel->HorizontalRect().top(), panel->StatusRect().bottom() + 1 + 20);
    QCOMPARE(panel->VerticalRect().top(), panel->HorizontalRect().bottom() + 1 + 20);
    // Wider and taller: no bars, the previews in the middle, the candidate window drawn there.
    panel->resize(1600, 1400);
    QTRY_VERIFY(!panel->Scroll(Qt::Horizontal).shown);
    QVERIFY(!panel->Scroll(Qt::Vertical).shown);
    const QRect content = panel->ContentRect();
    QVERIFY(std::abs(content.left() + content.width() / 2 - 800) <= 1);
    QVERIFY(std::abs(content.top() + content.height() / 2 - 700) <= 1);
    const QImage shot = panel->grab().toImage();
    for (const QRect& r : {panel->StatusRect(), panel->HorizontalRect(), panel->VerticalRect()}) {
        int drawn = 0;
        for (int y = r.top(); y <= r.bottom(); y += 2) {
            for (int x = r.left(); x <= r.right(); x += 2) drawn += shot.pixel(x, y) != qRgb(255, 255, 255);
        }
        QVERIFY2(drawn > r.width() * r.height() / 16, "a preview is not drawn");
        QCOMPARE(shot.pixel(r.left() - 5, r.top() - 5), qRgb(255, 255, 255));
    }
}

void FrameTest::skinInfoAnimationRunsOnlyOnItsTab() {
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    auto* panel = qobject_cast<CWndSkinInfo*>(frame->View()->GetPanel(0));
    QVERIFY(panel);
    // The first paint with a skin makes both managers and starts their timers; the ticks repaint the
    // panel from the Qt event loop.
    QTRY_VERIFY(panel->StatusManager() && panel->CandidateManager());
    QTRY_VERIFY(panel->StatusManager()->IsActive() && panel->CandidateManager()->IsActive());
    const int ticks = panel->CandidateManager()->TickCount();
    QTRY_VERIFY(panel->CandidateManager()->TickCount() >= ticks + 3);
    QCOMPARE(panel->StatusManager()->SkinPath(), frame->DocumentPath().toStdWString());
    // Another tab stops both; nothing ticks while it is shown.
    auto* tabs = frame->findChild<QTabWidget*>();
    QVERIFY(tabs);
    tabs->setCurrentIndex(1);
    QTRY_VERIFY(!panel->StatusManager()->IsActive() && !panel->CandidateManager()->IsActive());
    const int stopped = panel->CandidateManager()->TickCount();
    // Another timer of the managers' period ticks three times: theirs would have ticked with it.
    QVERIFY(editortest::WaitForFrameworkTicks(3, preview::kStatusPreviewPeriodMs));
    QCOMPARE(panel->CandidateManager()->TickCount(), stopped);
    // Back on the skin-info tab the next paint starts them again.
    tabs->setCurrentIndex(0);
    QTRY_VERIFY(panel->CandidateManager()->IsActive());
    QTRY_VERIFY(panel->CandidateManager()->TickCount() > stopped);
}

void FrameTest::skinInfoPanelKeepsItsPreviewsUntilTheModelChanges() {
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    auto* panel = qobject_cast<CWndSkinInfo*>(frame->View()->GetPanel(0));
    QVERIFY(panel);
    QTRY_VERIFY(panel->CandidateManager() && panel->PreviewsCurrent());
    // Without the managers' ticks only the model and the panel decide when the previews are drawn.
    panel->StatusManager()->Stop();
    panel->CandidateManager()->Stop();
    // The previews may be current after the first paint while start-up's queued refresh and relayout are
    // still on their way (on a loaded machine, well after it): wait until the panel stays unpainted.
    {
        editortest::CPaintRecorder settling;
        panel->installEventFilter(&settling);
        bool settled = false;
        for (int i = 0; i < 50 && !settled; ++i) {
            settling.painted = QRegion();
            settled = editortest::DrainPostedEvents() && settling.painted.isEmpty();
        }
        panel->removeEventFilter(&settling);
        QVERIFY(settled);
    }
    const QImage before = panel->grab().toImage();
    int draws = panel->DrawCount();
    editortest::CPaintRecorder recorder;
    panel->installEventFilter(&recorder);

    // The information record is drawn by no preview: typing repaints nothing of the panel.
    Type(frame->findChild<QLineEdit*>(QStringLiteral("nameEdit")), QStringLiteral("Kept"));
    Type(frame->findChild<QLineEdit*>(QStringLiteral("versionEdit")), QStringLiteral("2.0"));
    QTRY_COMPARE(QString::fromStdWString(frame->GetSkin()->info.version), QStringLiteral("2.0"));
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(recorder.painted.isEmpty());
    QCOMPARE(panel->grab().toImage(), before);
    QCOMPARE(panel->DrawCount(), draws);

    // A tip repaints its band only, over the kept previews; setting the same text again repaints nothing.
    recorder.painted = QRegion();  // the grabs above painted the whole panel
    frame->View()->SetTip(CPage1::kTipKey, QStringLiteral("【提示】 测试"));
    QTRY_VERIFY(!recorder.painted.isEmpty());
    QCOMPARE(recorder.painted, QRegion(0, 0, panel->width(), kTipRowHeight));
    QCOMPARE(panel->DrawCount(), draws);
    recorder.painted = QRegion();
    frame->View()->SetTip(CPage1::kTipKey, QStringLiteral("【提示】 测试"));
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(recorder.painted.isEmpty());
    const QImage tipped = panel->grab().toImage();
    QVERIFY(tipped.copy(0, 0, panel->width(), kTipRowHeight) !=
            before.copy(0, 0, panel->width(), kTipRowHeight));
    QCOMPARE(tipped.copy(0, kTipRowHeight, tipped.width(), tipped.height() - kTipRowHeight),
             before.copy(0, kTipRowHeight, before.width(), before.height() - kTipRowHeight));
    recorder.painted = QRegion();
    frame->View()->RemoveTip(CPage1::kTipKey);
    QTRY_COMPARE(recorder.painted, QRegion(0, 0, panel->width(), kTipRowHeight));
    QCOMPARE(panel->grab().toImage(), before);
    QCOMPARE(panel->DrawCount(), draws);

    // A change of the windows followed by a page's refresh is drawn at once.
    preview::CCandidateWin* candidate = frame->GetSkin()->GetCandidateWin();
    QVERIFY(SUCCEEDED(candidate->SetColor(preview::CandidateColor::Cand, 0xFF0000FFu)));
    panel->PostPageSync(kPanelRefresh);
    QTRY_VERIFY(panel->DrawCount() > draws);
    const QImage recoloured = panel->grab().toImage();
    QVERIFY(recoloured != before);
    // The drawing restarted the managers. Their ticks draw nothing anew while no animated picture moves,
    // and what the panel kept is what a fresh drawing gives.
    draws = panel->DrawCount();
    const int ticks = panel->CandidateManager()->TickCount();
    QTRY_VERIFY(panel->CandidateManager()->TickCount() >= ticks + 3);
    QCOMPARE(panel->DrawCount(), draws);
    panel->PostPageSync(kPanelRefresh);
    QTRY_VERIFY(panel->DrawCount() > draws);
    QCOMPARE(panel->grab().toImage(), recoloured);
    // A refresh asked for before the panel last drew changes nothing that drawing did not show: it draws
    // nothing more (start-up sends several, one from each page that loads the skin). One asked for after
    // the drawing draws again.
    QVERIFY(SUCCEEDED(candidate->SetColor(preview::CandidateColor::Cand, 0xFF00FF00u)));
    panel->PostPageSync(kPanelRefresh);
    draws = panel->DrawCount();
    panel->resize(panel->size() + QSize(0, 1));  // a new size draws anew at the next paint
    panel->repaint();
    QCOMPARE(panel->DrawCount(), draws + 1);
    const QImage green = panel->grab().toImage();
    QVERIFY(green != recoloured);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(panel->DrawCount(), draws + 1);
    QCOMPARE(panel->grab().toImage(), green);
    panel->PostPageSync(kPanelRefresh);
    QTRY_VERIFY(panel->DrawCount() > draws + 1);
    QVERIFY(SUCCEEDED(candidate->SetColor(preview::CandidateColor::Cand, 0xFF0000FFu)));
    panel->resize(panel->size() - QSize(0, 1));
    panel->PostPageSync(kPanelRefresh);
    QTRY_COMPARE(panel->grab().toImage(), recoloured);
    // Once an animated picture shows another frame, the next tick draws the previews again.
    draws = panel->DrawCount();
    uifw::CWin32AImage moving;
    for (DWORD colour : {testsupport::Rgba(255, 0, 0), testsupport::Rgba(0, 0, 255)}) {
        moving.AddFrame(uifw::CWin32AImage::Frame{
            2, 2, 0, 0, 30, testsupport::MakeBitmap(2, 2, [colour](int, int) { return colour; })});
    }
    QVERIFY(SUCCEEDED(moving.Play()));
    QTRY_VERIFY(moving.FrameIndex() == 1);
    QTRY_VERIFY(panel->DrawCount() > draws);
    moving.Rewind();
    // Scrolling and resizing draw anew as well.
    draws = panel->DrawCount();
    panel->resize(panel->HorizontalRect().width() / 2, panel->height());
    QTRY_VERIFY(panel->Scroll(Qt::Horizontal).shown);
    QTRY_VERIFY(panel->DrawCount() > draws);
    draws = panel->DrawCount();
    panel->ScrollBar(Qt::Horizontal)->setValue(10);
    QTRY_VERIFY(panel->DrawCount() > draws);
    panel->removeEventFilter(&recorder);
}

void FrameTest::ctrlPPrintsWhatTheViewShows() {
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    dialogs_.printTo = dir_->filePath(QStringLiteral("view.pdf"));
    QTest::keyClick(frame, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(dialogs_.calls.count(QStringLiteral("print")), 1);
    QFile pdf(dialogs_.printTo);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // The page holds one picture of the view, enlarged by whole pixels so that it stays sharp on paper (at
    // least 300 dpi for the 1/96 inch a view pixel takes, less when shrunk to the page), stored lossless.
    const QSize view = frame->View()->size() * frame->View()->devicePixelRatioF();
    int factor = 0;
    for (int k = 2; k <= 8 && factor == 0; ++k) {
        if (bytes.contains("/Width " + QByteArray::number(view.width() * k)) &&
            bytes.contains("/Height " + QByteArray::number(view.height() * k)))
            factor = k;
    }
    QVERIFY2(factor > 0, "the view's picture is not on the page, enlarged by whole pixels");
    QVERIFY2(!bytes.contains("/DCTDecode"), "the picture is stored as JPEG");
    // The picture is at most as wide as the page: 8.5 inches (Letter) or 8.27 (A4), so factor × width pixels
    // over that many inches is the least resolution.
    QVERIFY2(view.width() * factor / 8.5 >= 300, qPrintable(QString::number(factor)));
}

void FrameTest::printPreviewShowsOnePage() {
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    // The real provider: a print preview dialog whose page is rendered from the view; closed once seen.
    CQtDialogProvider real;
    int pages = -1;
    QSize shown;
    QTimer::singleShot(0, [&] {
        for (QDeadlineTimer deadline(30000); pages < 0 && !deadline.hasExpired();) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QPrintPreviewDialog*>(w);
                if (!dialog || !dialog->isVisible()) continue;
                shown = dialog->size();
                auto* widget = dialog->findChild<QPrintPreviewWidget*>();
                if (widget) {
                    widget->updatePreview();
                    pages = widget->pageCount();
                }
                dialog->reject();
                return;
            }
            QTest::qWait(10);
        }
    });
    real.Print(frame, [frame](QPrinter& printer) {
        QPainter painter(&printer);
        frame->View()->Render(painter, painter.viewport());
    });
    QCOMPARE(pages, 1);
    // Opened at three quarters of the screen, large enough to see the page.
    QCOMPARE(shown, frame->screen()->availableGeometry().size() * 3 / 4);
}

void FrameTest::exportPreviewWritesTheCanvasWhereChosen() {
    CMainFrame* frame = StartFrame();
    QVERIFY(frame);
    QAction* command = nullptr;
    for (QAction* menu : frame->menuBar()->actions()) {
        for (QAction* item : menu->menu() ? menu->menu()->actions() : QList<QAction*>()) {
            if (item->text() == QStringLiteral("导出预览图")) command = item;
        }
    }
    QVERIFY(command);
    QVERIFY(command->isEnabled());
    // Cancelled: the question only.
    command->trigger();
    QCOMPARE(dialogs_.calls, QStringList{"save png文件(*.png) 默认皮肤Export"});
    QVERIFY(QDir(dir_->path()).entryList(QDir::Files).isEmpty());

    // Chosen without an extension: ".png" is added.
    dialogs_.saveAnswer = dir_->filePath(QStringLiteral("shot"));
    command->trigger();
    CSkin* skin = frame->GetSkin();
    QCOMPARE(skin->GetCandidateWin()->GetLayoutMode(), 2);
    const QImage image(dir_->filePath(QStringLiteral("shot.png")));
    QVERIFY(!image.isNull());
    QVERIFY(image.hasAlphaChannel());
    const SIZE s = skin->GetStatusPreviewSize(), h = skin->GetCandidatePreviewSizeH(),
               v = skin->GetCandidatePreviewSizeV();
    QVERIFY(s.cy > 0 && h.cy > 0 && v.cy > 0);
    QCOMPARE(image.width(), std::max({s.cx, h.cx, v.cx}) + 40);
    QCOMPARE(image.height(), s.cy + h.cy + v.cy + 80);
    // Rows of the three pictures show something; the margins and the gaps between them are clear.
    auto rowVisible = [&](int y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) return true;
        }
        return false;
    };
    const int middles[3] = {20 + s.cy / 2, 40 + s.cy + h.cy / 2, 60 + s.cy + h.cy + v.cy / 2};
    for (int y : middles) QVERIFY2(rowVisible(y), qPrintable(QString::number(y)));
    const int gaps[4] = {10, 30 + s.cy, 50 + s.cy + h.cy, image.height() - 10};
    for (int y : gaps) QVERIFY2(!rowVisible(y), qPrintable(QString::number(y)));
    for (int y = 0; y < image.height(); ++y) QCOMPARE(qAlpha(image.pixel(10, y)), 0);

    // A write that fails says so.
    dialogs_.saveAnswer = dir_->filePath(QStringLiteral("no/such/folder/x.png"));
    command->trigger();
    QVERIFY(dialogs_.calls.last().startsWith(QStringLiteral("message 预览图保存失败")));
}

ZUNO_QTEST_MAIN(FrameTest)
#include "frame_test.moc"
