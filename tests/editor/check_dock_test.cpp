// The 检查 dock in the main window on packages with one fault each (made by the skin check's
// make_check_packages.py): a missing picture is listed and a click selects its page's tab; a fix is one
// step of the undo stack, and undoing it lists the finding again.
#include "editor/check_dock.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

#include "editor/app_resources.h"
#include "editor/dialog_provider.h"
#include "editor/main_frame.h"
#include "editor/message_pump.h"
#include "editor/status_page.h"
#include "editor/view_right.h"
#include "editor_test_main.h"
#include "preview/candidate_win.h"
#include "preview/status_win.h"
#include "skin/skin.h"
#include "uifw/frame.h"

using namespace editor;

namespace {

class CheckDockTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void missingPictureIsListedAndAClickSelectsItsTab();
    void aFixIsOneUndoStep();
    void anEditChecksOnlyThePartsItTouched();

private:
    CMainFrame* StartFrame(const QString& package);
    QTreeWidgetItem* ItemWithCode(const QString& code) const;
    void Click(QTreeWidgetItem* item);

    QTemporaryDir packages_;
    std::unique_ptr<CMessagePump> pump_;
    std::unique_ptr<CMainFrame> frame_;
};

void CheckDockTest::initTestCase() {
    QVERIFY(packages_.isValid());
    QProcess make;
    make.start(QStringLiteral("python3"),
               {QStringLiteral(ZUNO_SOURCE_DIR "/tests/skin/make_check_packages.py"),
                QStringLiteral(ZUNO_SOURCE_DIR "/resources/default-skin"), packages_.path()});
    QVERIFY(make.waitForFinished(60000));
    QCOMPARE(make.exitCode(), 0);
}

void CheckDockTest::init() {
    pump_ = std::make_unique<CMessagePump>();
    EditorSettings().clear();
}

void CheckDockTest::cleanup() {
    frame_.reset();
    pump_.reset();
}

CMainFrame* CheckDockTest::StartFrame(const QString& package) {
    frame_ = std::make_unique<CMainFrame>(packages_.filePath(package));
    frame_->show();
    if (!QTest::qWaitForWindowExposed(frame_.get())) return nullptr;
    for (QDeadlineTimer deadline(30000); !frame_->GetSkin() && !deadline.hasExpired();) QTest::qWait(10);
    if (!editortest::DrainPostedEvents()) return nullptr;
    return frame_->GetSkin() ? frame_.get() : nullptr;
}

QTreeWidgetItem* CheckDockTest::ItemWithCode(const QString& code) const {
    QTreeWidget* list = frame_->CheckDock()->List();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->data(0, Qt::AccessibleTextRole).toString() == code) return item;
    }
    return nullptr;
}

void CheckDockTest::Click(QTreeWidgetItem* item) {
    QTreeWidget* list = frame_->CheckDock()->List();
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QVERIFY(editortest::DrainPostedEvents());
}

void CheckDockTest::missingPictureIsListedAndAClickSelectsItsTab() {
    CMainFrame* frame = StartFrame(QStringLiteral("picture-missing.qsk"));
    QVERIFY(frame);
    CCheckDock* dock = frame->CheckDock();
    // Hidden, the dock checks nothing; 查看 > 检查 shows it with the findings of the open skin.
    QVERIFY(!dock->isVisible());
    QVERIFY(dock->Findings().empty());
    QAction* show = frame->findChild<QAction*>(QStringLiteral("checkAction"));
    QVERIFY(show);
    QCOMPARE(show->text(), QStringLiteral("检查"));
    show->trigger();
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(dock->isVisible());

    QTreeWidgetItem* missing = ItemWithCode(QStringLiteral("picture-missing"));
    QVERIFY(missing);
    QCOMPARE(missing->text(0), QStringLiteral("错误"));
    QVERIFY(missing->text(1).startsWith(QStringLiteral("Status.xml:")));
    QCOMPARE(missing->text(2), QStringLiteral("BtnHalf/normalImg"));
    QVERIFY(missing->text(3).contains(QStringLiteral("\\no_such_picture.png")));

    QCOMPARE(frame->Panel()->Tabs()->currentIndex(), 0);
    Click(missing);
    QCOMPARE(frame->Panel()->Tabs()->currentIndex(), 2);  // 状态栏
    QCOMPARE(frame->CurrentTab(), 2);
    // The page selects the button the picture belongs to.
    auto* statusPage = qobject_cast<CPage3*>(frame->Panel()->Page(2));
    QVERIFY(statusPage);
    QVERIFY(statusPage->Tree()->currentItem());
    QCOMPARE(statusPage->Tree()->currentItem()->text(0), QStringLiteral("全半角切换"));
    // A missing picture has no one right answer: nothing to apply.
    QVERIFY(!dock->FixButton()->isEnabled());
    // The menu item follows the dock closed by its own button, and shows it again.
    QVERIFY(show->isChecked());
    dock->close();
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(!show->isChecked());
    show->trigger();
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(dock->isVisible());
    QVERIFY(show->isChecked());
}

void CheckDockTest::aFixIsOneUndoStep() {
    CMainFrame* frame = StartFrame(QStringLiteral("translucent-text.qsk"));
    QVERIFY(frame);
    frame->CheckDock()->show();
    QVERIFY(editortest::DrainPostedEvents());
    QTreeWidgetItem* translucent = ItemWithCode(QStringLiteral("translucent-text"));
    QVERIFY(translucent);
    Click(translucent);
    QCOMPARE(frame->Panel()->Tabs()->currentIndex(), 1);  // 字体: the candidate window's colours
    QPushButton* fix = frame->CheckDock()->FixButton();
    QVERIFY(fix->isEnabled());
    QCOMPARE(fix->text(), QStringLiteral("修复"));

    QUndoStack* stack = frame->UndoStack();
    QCOMPARE(stack->count(), 0);
    QTest::mouseClick(fix, Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->undoText(), QStringLiteral("修复 不透明度改为 255"));
    DWORD colour = 0;
    frame->GetSkin()->GetCandidateWin()->GetColor(preview::CandidateColor::HilightCand, &colour);
    QCOMPARE(colour >> 24, 255u);
    QVERIFY(!ItemWithCode(QStringLiteral("translucent-text")));
    QVERIFY(frame->IsModified());

    stack->undo();
    QVERIFY(editortest::DrainPostedEvents());
    frame->GetSkin()->GetCandidateWin()->GetColor(preview::CandidateColor::HilightCand, &colour);
    QCOMPARE(colour >> 24, 120u);
    QVERIFY(ItemWithCode(QStringLiteral("translucent-text")));
    QVERIFY(!frame->IsModified());
}

void CheckDockTest::anEditChecksOnlyThePartsItTouched() {
    CMainFrame* frame = StartFrame(QStringLiteral("three-problems.qsk"));
    QVERIFY(frame);
    frame->CheckDock()->show();
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(ItemWithCode(QStringLiteral("button-outside")));
    QVERIFY(ItemWithCode(QStringLiteral("picture-missing")));
    QVERIFY(ItemWithCode(QStringLiteral("translucent-text")));

    // The button is put back inside behind the dock's back: an edit of the information record does not
    // check the status bar again, so its finding stays ...
    uifw::CKXElement* button = nullptr;
    QCOMPARE(frame->GetSkin()->GetStatusWin()->FindElement(L"BtnSetting", &button), S_OK);
    QCOMPARE(dynamic_cast<uifw::CKXFrame*>(button)->SetRect(RECT{126, 3, 146, 23}), S_OK);
    QVERIFY(frame->PushEdit(skinedit::MakeSetInfoField(SkinInfoField::Name, L"三个问题")));
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(ItemWithCode(QStringLiteral("button-outside")));
    // ... and an edit of the status bar checks it again (and only it: the candidate window keeps its
    // finding).
    uifw::CKXElement* bar = frame->GetSkin()->GetStatusWin();
    QVERIFY(frame->PushEdit(
        skinedit::MakeSetAttribute(bar, "immovable", L"true", skinedit::kPartStatusBar, L"修改状态栏")));
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(!ItemWithCode(QStringLiteral("button-outside")));
    QVERIFY(ItemWithCode(QStringLiteral("picture-missing")));
    QVERIFY(ItemWithCode(QStringLiteral("translucent-text")));
}

}  // namespace

ZUNO_QTEST_MAIN(CheckDockTest)
#include "check_dock_test.moc"
