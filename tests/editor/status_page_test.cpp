// The status bar page and its preview panel on the real frame with the default skin: the coordinate
// fields' typing rules, hiding a group, pictures that size a button, the bounds tips, custom buttons,
// alignment and dragging, the arrow keys. Every case is checked on the model, on status.xml saved and
// opened again, and after undo and redo.
#include "editor/status_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUndoStack>
#include <QtTest>

#include "editor/controls.h"
#include "editor/dialog_provider.h"
#include "editor/editor_view.h"
#include "editor/main_frame.h"
#include "editor/message_pump.h"
#include "editor/status_panel.h"
#include "editor/view_right.h"
#include "editor_test_main.h"
#include "platform/win32/file.h"
#include "preview/status_win.h"
#include "skin/skin.h"
#include "uifw/button.h"
#include "uifw/property_map.h"

using namespace editor;

namespace {

class CAnswers : public IDialogProvider {
public:
    QString ChooseOpenFile(QWidget*, const QString& filter, const QString&) override {
        calls << QStringLiteral("open ") + filter;
        return openAnswer;
    }
    QString ChooseSaveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool AskSaveChanges(QWidget*) override { return false; }
    ExitChoice AskExit(QWidget*) override { return {true, false}; }
    void ShowMessage(QWidget*, const QString& text, const QString&, MessageIcon) override {
        calls << QStringLiteral("message ") + text;
    }
    void ShowAbout(QWidget*) override {}
    std::optional<QColor> ChooseColor(QWidget*, const QColor&) override { return std::nullopt; }
    void Print(QWidget*, const std::function<void(QPrinter&)>&) override {}

    QStringList calls;
    QString openAnswer;
};

QString Fixture(const char* name) {
    return QStringLiteral(ZUNO_FIXTURE_DIR "/status/") + QString::fromLatin1(name);
}

QString Attribute(uifw::CKXElement* element, const char* name) {
    if (!element) return QStringLiteral("<no element>");
    uifw::PropertyMap map;
    element->GetProperties(map);
    const auto it = map.find(name);
    return it == map.end() ? QStringLiteral("<absent>") : QString::fromStdWString(it->second.text);
}

}  // namespace

class StatusPageTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void coordinateFieldsWaitForADigitAndClamp();
    void untickingAGroupHidesItsButton();
    void aNormalPictureSizesTheButtonAHoverPictureDoesNot();
    void boundsTipsFollowTheDrawnRectangle();
    void customButtonsAndFixedButtons();
    void draggingAnAlignedButtonStoresItsOffset();
    void arrowKeysMoveOnePixelAsOneStep();
    void aMouseDragMovesThePreviewByTheSamePixels();
    void browsingThePageWritesNothing();

private:
    bool Start();
    void Select(const QString& button, int kind = 1);
    void SelectBackground();
    void Type(QLineEdit* edit, const QString& text);
    uifw::CKXButton* Button(const wchar_t* name) const;
    // Saves, opens the package again in a skin of its own and gives the attribute of a status bar button
    // (or of the bar itself for an empty name) as saved.
    QString Saved(const wchar_t* button, const char* attribute);
    QStringList TipTexts() const;
    QImage PanelPicture();
    void Undo();
    void Redo();

    CAnswers dialogs_;
    std::unique_ptr<CMessagePump> pump_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<QTemporaryDir> dir_;
    CPage3* page_ = nullptr;
    CWndStatus* panel_ = nullptr;
    int saves_ = 0;
};

void StatusPageTest::init() {
    dialogs_ = CAnswers();
    SetDialogProvider(&dialogs_);
    pump_ = std::make_unique<CMessagePump>();
    dir_ = std::make_unique<QTemporaryDir>();
}

void StatusPageTest::cleanup() {
    frame_.reset();
    pump_.reset();
    SetDialogProvider(nullptr);
}

bool StatusPageTest::Start() {
    frame_ = std::make_unique<CMainFrame>();
    frame_->show();
    QApplication::setActiveWindow(frame_.get());
    if (!QTest::qWaitForWindowExposed(frame_.get())) return false;
    for (QDeadlineTimer deadline(30000); !frame_->GetSkin() && !deadline.hasExpired();) QTest::qWait(10);
    frame_->Panel()->Tabs()->setCurrentIndex(2);
    if (!editortest::DrainPostedEvents()) return false;
    page_ = frame_->findChild<CPage3*>(QStringLiteral("statusPage"));
    panel_ = qobject_cast<CWndStatus*>(frame_->View()->GetPanel(2));
    return frame_->GetSkin() && page_ && panel_ && panel_->isVisible();
}

void StatusPageTest::Select(const QString& button, int kind) {
    QTreeWidgetItem* item = page_->ItemFor(button, kind);
    QVERIFY(item);
    page_->Tree()->setCurrentItem(item);
    QVERIFY(editortest::DrainPostedEvents());
}

void StatusPageTest::SelectBackground() {
    page_->Tree()->setCurrentItem(page_->Tree()->topLevelItem(0));
    QVERIFY(editortest::DrainPostedEvents());
}

void StatusPageTest::Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QVERIFY(editortest::DrainPostedEvents());
}

uifw::CKXButton* StatusPageTest::Button(const wchar_t* name) const {
    return frame_->GetSkin()->GetStatusWin()->FindChildButton(name);
}

QString StatusPageTest::Saved(const wchar_t* button, const char* attribute) {
    const QString path = dir_->filePath(QStringLiteral("saved%1.qsk").arg(++saves_));
    if (!frame_->SaveTo(path)) return QStringLiteral("<not saved>");
    CSkin reopened;
    reopened.SetTempFolder(dir_->path().toStdWString());
    if (FAILED(reopened.Open(path.toStdWString()))) return QStringLiteral("<not opened>");
    preview::CStatusWin* bar = reopened.GetStatusWin();
    if (std::wstring(button).empty()) return Attribute(bar, attribute);
    return Attribute(bar->FindChildButton(button), attribute);
}

QStringList StatusPageTest::TipTexts() const {
    QStringList texts;
    // The bounds tips (the skin-info page's tip 100 may show beside them).
    for (const auto& tip : frame_->View()->GetTips()) {
        if (tip.key > 300) texts << QString::number(tip.key);
    }
    return texts;
}

QImage StatusPageTest::PanelPicture() {
    if (!editortest::DrainPostedEvents()) return {};
    return panel_->grab().toImage();
}

void StatusPageTest::Undo() {
    frame_->UndoStack()->undo();
    QVERIFY(editortest::DrainPostedEvents());
}

void StatusPageTest::Redo() {
    frame_->UndoStack()->redo();
    QVERIFY(editortest::DrainPostedEvents());
}

void StatusPageTest::coordinateFieldsWaitForADigitAndClamp() {
    QVERIFY(Start());
    Select(QStringLiteral("BtnCn"));
    auto* x = page_->findChild<QLineEdit*>(QStringLiteral("xEdit"));
    QCOMPARE(x->text(), QStringLiteral("26"));
    const int steps = frame_->UndoStack()->count();
    // "-" alone waits for a digit: nothing is written.
    Type(x, QStringLiteral("-"));
    QCOMPARE(x->text(), QStringLiteral("-"));
    QCOMPARE(frame_->UndoStack()->count(), steps);
    QCOMPARE(Attribute(Button(L"BtnCn"), "autoAlignOffset"), QStringLiteral("<absent>"));
    QTest::keyClicks(x, QStringLiteral("5"));
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(Button(L"BtnCn"), "autoAlignOffset"), QStringLiteral("-5,3"));
    QCOMPARE(Attribute(Button(L"BtnCn"), "autoAlign"), QStringLiteral("true"));
    // 1500 becomes 1000 in the field and in the model; the run of typing is one step.
    Type(x, QStringLiteral("1500"));
    QCOMPARE(x->text(), QStringLiteral("1000"));
    QCOMPARE(Attribute(Button(L"BtnCn"), "autoAlignOffset"), QStringLiteral("1000,3"));
    QCOMPARE(frame_->UndoStack()->count(), steps + 1);
    QCOMPARE(Saved(L"BtnCn", "autoAlignOffset"), QStringLiteral("1000,3"));
    QCOMPARE(Saved(L"BtnCn", "autoAlign"), QStringLiteral("true"));
    // Undone: the offset is absent again, the button where it was, and so in the saved file.
    Undo();
    QCOMPARE(Attribute(Button(L"BtnCn"), "autoAlignOffset"), QStringLiteral("<absent>"));
    QCOMPARE(Attribute(Button(L"BtnCn"), "rect"), QStringLiteral("26,3,46,23"));
    QCOMPARE(x->text(), QStringLiteral("26"));
    QCOMPARE(Saved(L"BtnCn", "autoAlignOffset"), QStringLiteral("<absent>"));
    QCOMPARE(Saved(L"BtnCn", "autoAlign"), QStringLiteral("false"));
    Redo();
    QCOMPARE(x->text(), QStringLiteral("1000"));
    QCOMPARE(Saved(L"BtnCn", "autoAlignOffset"), QStringLiteral("1000,3"));
    // The arrows beside the field step the value as if it were typed: two presses, one step (the save
    // before starts a new one).
    const int typed = frame_->UndoStack()->count();
    auto* down = page_->findChild<QToolButton*>(QStringLiteral("xSpinDown"));
    QVERIFY(down && down->isEnabled());
    QTest::mouseClick(down, Qt::LeftButton);
    QTest::mouseClick(down, Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(x->text(), QStringLiteral("998"));
    QCOMPARE(Attribute(Button(L"BtnCn"), "autoAlignOffset"), QStringLiteral("998,3"));
    QCOMPARE(frame_->UndoStack()->count(), typed + 1);
    QVERIFY(!page_->findChild<QToolButton*>(QStringLiteral("widthSpinUp"))->isEnabled());
    // The y field takes its own step.
    Type(page_->findChild<QLineEdit*>(QStringLiteral("yEdit")), QStringLiteral("4"));
    QCOMPARE(frame_->UndoStack()->count(), typed + 2);
    QCOMPARE(Attribute(Button(L"BtnCn"), "autoAlignOffset"), QStringLiteral("998,4"));
    QVERIFY(dialogs_.calls.filter(QStringLiteral("message")).isEmpty());
}

void StatusPageTest::untickingAGroupHidesItsButton() {
    QVERIFY(Start());
    const QImage shown = PanelPicture();
    QTreeWidgetItem* group = page_->ItemFor(QStringLiteral("BtnCn"), 0);
    QVERIFY(group && group->childCount() == 3);
    QCOMPARE(group->checkState(0), Qt::Checked);
    QVERIFY(group->isExpanded());
    group->setCheckState(0, Qt::Unchecked);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(Button(L"BtnCn"), "unseen"), QStringLiteral("true"));
    QVERIFY(!group->isExpanded());
    const QImage hidden = PanelPicture();
    QVERIFY(hidden != shown);
    QCOMPARE(Saved(L"BtnCn", "unseen"), QStringLiteral("true"));
    group->setCheckState(0, Qt::Checked);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(Button(L"BtnCn"), "unseen"), QStringLiteral("false"));
    QVERIFY(group->isExpanded());
    QCOMPARE(PanelPicture(), shown);
    QCOMPARE(Saved(L"BtnCn", "unseen"), QStringLiteral("false"));
    // Undone step by step: hidden again (the group closed), then shown as at the start.
    Undo();
    QCOMPARE(Attribute(Button(L"BtnCn"), "unseen"), QStringLiteral("true"));
    QCOMPARE(group->checkState(0), Qt::Unchecked);
    QVERIFY(!group->isExpanded());
    QCOMPARE(PanelPicture(), hidden);
    QCOMPARE(Saved(L"BtnCn", "unseen"), QStringLiteral("true"));
    Undo();
    QCOMPARE(group->checkState(0), Qt::Checked);
    QCOMPARE(PanelPicture(), shown);
    Redo();
    QCOMPARE(Saved(L"BtnCn", "unseen"), QStringLiteral("true"));
    // A group whose button the skin lacks cannot be ticked.
    QTreeWidgetItem* search = page_->ItemFor(QStringLiteral("BtnSearch"), 0);
    QCOMPARE(search->checkState(0), Qt::Unchecked);
}

void StatusPageTest::aNormalPictureSizesTheButtonAHoverPictureDoesNot() {
    QVERIFY(Start());
    Select(QStringLiteral("BtnCn"), 2);  // "中文": the second picture set
    const QImage before = PanelPicture();
    dialogs_.openAnswer = Fixture("button_30x20.png");
    QTest::mouseClick(page_->findChild<QPushButton*>(QStringLiteral("stateSetButton0")), Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(dialogs_.calls.last(), QStringLiteral("open PNG File(*.png)"));
    QCOMPARE(Attribute(Button(L"BtnCn"), "rect"), QStringLiteral("26,3,56,23"));
    QCOMPARE(page_->findChild<QLineEdit*>(QStringLiteral("widthEdit"))->text(), QStringLiteral("30"));
    QCOMPARE(page_->findChild<QLineEdit*>(QStringLiteral("heightEdit"))->text(), QStringLiteral("20"));
    QVERIFY(!page_->findChild<CImageStatic*>(QStringLiteral("stateImage0"))->Image().isNull());
    // "鼠标悬停" (row 3 of the list, state 1) with a picture of another size: the size stays.
    dialogs_.openAnswer = Fixture("button_12x9.png");
    QTest::mouseClick(page_->findChild<QPushButton*>(QStringLiteral("stateSetButton2")), Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(page_->findChild<QRadioButton*>(QStringLiteral("stateRadio2"))->isChecked());
    QCOMPARE(Attribute(Button(L"BtnCn"), "rect"), QStringLiteral("26,3,56,23"));
    QCOMPARE(frame_->UndoStack()->count(), 2);
    QCOMPARE(Saved(L"BtnCn", "rect"), QStringLiteral("26,3,56,23"));
    // Undone: the size and the preview come back; redone, the button is 30×20 again in the saved file.
    Undo();
    Undo();
    QCOMPARE(Attribute(Button(L"BtnCn"), "rect"), QStringLiteral("26,3,46,23"));
    QCOMPARE(Saved(L"BtnCn", "rect"), QStringLiteral("26,3,46,23"));
    page_->findChild<QRadioButton*>(QStringLiteral("stateRadio0"))->setChecked(true);
    QCOMPARE(PanelPicture(), before);
    Redo();
    QCOMPARE(Saved(L"BtnCn", "rect"), QStringLiteral("26,3,56,23"));
    // A cancelled chooser changes nothing; a double click on a state's picture asks too and selects its row.
    dialogs_.openAnswer.clear();
    const int steps = frame_->UndoStack()->count();
    QTest::mouseClick(page_->findChild<QPushButton*>(QStringLiteral("stateSetButton0")), Qt::LeftButton);
    const int asked = int(dialogs_.calls.size());
    QTest::mouseDClick(page_->findChild<CImageStatic*>(QStringLiteral("stateImage3")), Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(dialogs_.calls.size(), asked + 1);
    QVERIFY(page_->findChild<QRadioButton*>(QStringLiteral("stateRadio3"))->isChecked());
    QCOMPARE(frame_->UndoStack()->count(), steps);
    // The state rows show the button in their state: "禁止状态" differs from "标准状态" in the preview.
    const QImage disabled = PanelPicture();
    page_->findChild<QRadioButton*>(QStringLiteral("stateRadio0"))->setChecked(true);
    QVERIFY(PanelPicture() != disabled);
}

void StatusPageTest::boundsTipsFollowTheDrawnRectangle() {
    QVERIFY(Start());
    Select(QStringLiteral("BtnCn"));
    auto* x = page_->findChild<QLineEdit*>(QStringLiteral("xEdit"));
    // Past the right edge (173 wide bar, 20 wide button): the three tips.
    Type(x, QStringLiteral("160"));
    QCOMPARE(TipTexts(), (QStringList{QStringLiteral("311"), QStringLiteral("312"), QStringLiteral("313")}));
    for (const auto& tip : frame_->View()->GetTips()) {
        if (tip.key == 311) QCOMPARE(tip.text, QStringLiteral("【提示】 英文按钮超出背景边界"));
    }
    QCOMPARE(Saved(L"BtnCn", "autoAlignOffset"), QStringLiteral("160,3"));
    Type(x, QStringLiteral("20"));
    QVERIFY(TipTexts().isEmpty());
    // Undo brings the button back outside (the save between made the typing two steps), and its tips.
    Undo();
    QCOMPARE(Attribute(Button(L"BtnCn"), "autoAlignOffset"), QStringLiteral("160,3"));
    QCOMPARE(TipTexts().size(), 3);
    Redo();
    QCOMPARE(Attribute(Button(L"BtnCn"), "autoAlignOffset"), QStringLiteral("20,3"));
    QVERIFY(TipTexts().isEmpty());

    // "设置" aligned "右中" with offset −4 is drawn inside the bar: no tip, though the offset is negative.
    Select(QStringLiteral("BtnSetting"));
    auto* align = page_->findChild<QComboBox*>(QStringLiteral("alignCombo"));
    align->setCurrentIndex(3);
    emit align->activated(3);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(Button(L"BtnSetting"), "autoAlignType"), QStringLiteral("3"));
    // The shown coordinates (126, 3) count from the right now: far outside.
    QCOMPARE(TipTexts(), QStringList{QStringLiteral("351")});
    Type(x, QStringLiteral("-4"));
    QCOMPARE(Attribute(Button(L"BtnSetting"), "autoAlignOffset"), QStringLiteral("-4,3"));
    QCOMPARE(Attribute(Button(L"BtnSetting"), "rect"), QStringLiteral("149,7,169,27"));
    QVERIFY(TipTexts().isEmpty());
    QCOMPARE(Saved(L"BtnSetting", "autoAlignOffset"), QStringLiteral("-4,3"));
    QCOMPARE(Saved(L"BtnSetting", "autoAlignType"), QStringLiteral("3"));
    Undo();
    QCOMPARE(TipTexts(), QStringList{QStringLiteral("351")});
    Undo();
    QCOMPARE(Attribute(Button(L"BtnSetting"), "rect"), QStringLiteral("126,3,146,23"));
    QCOMPARE(Saved(L"BtnSetting", "autoAlignType"), QStringLiteral("0"));
    QVERIFY(TipTexts().isEmpty());
}

void StatusPageTest::customButtonsAndFixedButtons() {
    QVERIFY(Start());
    auto* add = page_->findChild<QPushButton*>(QStringLiteral("addCustomButton"));
    auto* remove = page_->findChild<QPushButton*>(QStringLiteral("deleteButton"));
    // "删除按钮" on a fixed button does nothing to the model.
    Select(QStringLiteral("BtnSearch"));
    QVERIFY(!remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(Button(L"BtnSearch"));
    QCOMPARE(frame_->UndoStack()->count(), 0);
    QCOMPARE(Saved(L"BtnSearch", "name"), QStringLiteral("BtnSearch"));

    // A custom button: added, listed as "自定义" and selected; one per bar.
    QTest::mouseClick(add, Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    uifw::CKXButton* custom = Button(L"BtnUser");
    QVERIFY(custom);
    QCOMPARE(page_->SelectedFrame(), custom);
    QCOMPARE(page_->Tree()->currentItem()->text(0), QStringLiteral("自定义"));
    QVERIFY(!add->isEnabled());
    QVERIFY(remove->isEnabled());
    // Its click event: chosen from the list.
    auto* click = page_->findChild<QComboBox*>(QStringLiteral("clickEventCombo"));
    QVERIFY(click->isVisible());
    const int half = click->findText(QStringLiteral("BtnHalf"));
    QVERIFY(half >= 0);
    click->setCurrentIndex(half);
    emit click->activated(half);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(custom, "clickEvent"), QStringLiteral("BtnHalf"));
    QCOMPARE(Saved(L"BtnUser", "clickEvent"), QStringLiteral("BtnHalf"));
    QCOMPARE(Saved(L"BtnUser", "autoAlign"), QStringLiteral("true"));
    // An event the list does not offer, as a skin may carry it, is shown as it is.
    custom->SetClickEvent(L"OpenHelp");
    page_->Reload();
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(click->currentText(), QStringLiteral("OpenHelp"));
    custom->SetClickEvent(L"BtnHalf");
    // Deleted, then undone: the same element comes back with its event.
    QTest::mouseClick(remove, Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(!Button(L"BtnUser"));
    QCOMPARE(Saved(L"BtnUser", "name"), QStringLiteral("<no element>"));
    QVERIFY(add->isEnabled());
    Undo();
    QCOMPARE(Button(L"BtnUser"), custom);
    QCOMPARE(page_->Tree()->topLevelItem(page_->Tree()->topLevelItemCount() - 1)->text(0),
             QStringLiteral("自定义"));
    QCOMPARE(Saved(L"BtnUser", "clickEvent"), QStringLiteral("BtnHalf"));
    // Back to before the add: no custom item, no button; redone, it is back.
    Undo();
    Undo();
    QVERIFY(!Button(L"BtnUser"));
    QCOMPARE(page_->Tree()->topLevelItem(page_->Tree()->topLevelItemCount() - 1)->text(0),
             QStringLiteral("皮肤盒子"));
    QCOMPARE(Saved(L"BtnUser", "name"), QStringLiteral("<no element>"));
    Redo();
    QCOMPARE(Button(L"BtnUser"), custom);
    QCOMPARE(Saved(L"BtnUser", "name"), QStringLiteral("BtnUser"));
}

void StatusPageTest::draggingAnAlignedButtonStoresItsOffset() {
    QVERIFY(Start());
    // A background 100 pixels wide makes the bar 100 wide.
    SelectBackground();
    dialogs_.openAnswer = Fixture("bar_100x28.png");
    QTest::mouseClick(page_->findChild<QPushButton*>(QStringLiteral("backgroundButton")), Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(frame_->GetSkin()->GetStatusPreviewSize().cx, 100);
    QCOMPARE(page_->findChild<QLineEdit*>(QStringLiteral("widthEdit"))->text(), QStringLiteral("100"));
    // "中上" for BtnCn (20 wide), then dragged with the mouse to x = 10: offset 10 + 10 − 50 = −30.
    Select(QStringLiteral("BtnCn"));
    auto* align = page_->findChild<QComboBox*>(QStringLiteral("alignCombo"));
    align->setCurrentIndex(1);
    emit align->activated(1);
    QVERIFY(editortest::DrainPostedEvents());
    const RECT aligned = panel_->SelectedRect();
    QCOMPARE(aligned.left, 50 - 10 + 26);
    const QPoint grab = panel_->Origin() + QPoint(aligned.left + 10, aligned.top + 10);
    const int steps = frame_->UndoStack()->count();
    QTest::mousePress(panel_, Qt::LeftButton, Qt::NoModifier, grab);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(panel_, grab - QPoint(14 * i, 0));
    QTest::mouseRelease(panel_, Qt::LeftButton, Qt::NoModifier, grab - QPoint(56, 0));
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(Button(L"BtnCn"), "autoAlignOffset"), QStringLiteral("-30,3"));
    QCOMPARE(panel_->SelectedRect().left, 10);
    QCOMPARE(frame_->UndoStack()->count(), steps + 1);
    QCOMPARE(page_->findChild<QLineEdit*>(QStringLiteral("xEdit"))->text(), QStringLiteral("-30"));
    QCOMPARE(Saved(L"BtnCn", "autoAlignOffset"), QStringLiteral("-30,3"));
    QCOMPARE(Saved(L"BtnCn", "rect"), QStringLiteral("10,3,30,23"));
    Undo();
    QCOMPARE(panel_->SelectedRect().left, 66);
    QCOMPARE(Saved(L"BtnCn", "autoAlignOffset"), QStringLiteral("26,3"));
    Redo();
    QCOMPARE(panel_->SelectedRect().left, 10);
    // The whole sequence undone: bar and button as they were.
    while (frame_->UndoStack()->canUndo()) Undo();
    QCOMPARE(frame_->GetSkin()->GetStatusPreviewSize().cx, 173);
    QCOMPARE(Saved(L"", "rect"), QStringLiteral("0,0,173,28"));
    QCOMPARE(Saved(L"BtnCn", "autoAlign"), QStringLiteral("false"));
}

void StatusPageTest::arrowKeysMoveOnePixelAsOneStep() {
    QVERIFY(Start());
    Select(QStringLiteral("BtnHalf"));
    panel_->setFocus();
    const int steps = frame_->UndoStack()->count();
    for (int i = 0; i < 3; ++i) QTest::keyClick(panel_, Qt::Key_Right);
    QTest::keyClick(panel_, Qt::Key_Down);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(Button(L"BtnHalf"), "rect"), QStringLiteral("49,4,69,24"));
    QCOMPARE(panel_->SelectedRect().left, 49);
    QTest::keyClick(panel_, Qt::Key_Left);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(Button(L"BtnHalf"), "rect"), QStringLiteral("48,4,68,24"));
    QCOMPARE(frame_->UndoStack()->count(), steps + 1);
    QCOMPARE(Saved(L"BtnHalf", "rect"), QStringLiteral("48,4,68,24"));
    // Another button starts a run of its own.
    Select(QStringLiteral("BtnSymbol"));
    panel_->setFocus();
    QTest::keyClick(panel_, Qt::Key_Up);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(Button(L"BtnSymbol"), "rect"), QStringLiteral("66,2,86,22"));
    QCOMPARE(frame_->UndoStack()->count(), steps + 2);
    Undo();
    QCOMPARE(Attribute(Button(L"BtnSymbol"), "rect"), QStringLiteral("66,3,86,23"));
    Undo();
    QCOMPARE(Attribute(Button(L"BtnHalf"), "rect"), QStringLiteral("46,3,66,23"));
    QCOMPARE(Saved(L"BtnHalf", "rect"), QStringLiteral("46,3,66,23"));
    Redo();
    QCOMPARE(Saved(L"BtnHalf", "rect"), QStringLiteral("48,4,68,24"));
}

void StatusPageTest::aMouseDragMovesThePreviewByTheSamePixels() {
    QVERIFY(Start());
    // An opaque 12×9 picture makes the button easy to find in the preview (clear of its neighbours).
    Select(QStringLiteral("BtnCn"));
    dialogs_.openAnswer = Fixture("button_12x9.png");
    QTest::mouseClick(page_->findChild<QPushButton*>(QStringLiteral("stateSetButton0")), Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    const RECT r = panel_->SelectedRect();
    QCOMPARE(r.right - r.left, 12);
    const QImage before = PanelPicture();
    const QRect oldRect(panel_->Origin() + QPoint(r.left, r.top), QSize(12, 9));
    const QPoint start = oldRect.center();
    const QPoint delta(7, 2);
    QTest::mousePress(panel_, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(panel_, start + QPoint(3, 1));
    QTest::mouseMove(panel_, start + delta);
    QTest::mouseRelease(panel_, Qt::LeftButton, Qt::NoModifier, start + delta);
    const QImage after = PanelPicture();
    QCOMPARE(Attribute(Button(L"BtnCn"), "rect"), QStringLiteral("33,5,45,14"));
    const QRect newRect = oldRect.translated(delta);
    QCOMPARE(after.copy(newRect), before.copy(oldRect));
    QCOMPARE(after.pixel(newRect.topLeft()), before.pixel(oldRect.topLeft()));
    QVERIFY(after.copy(oldRect) != before.copy(oldRect));
    Undo();
    QCOMPARE(PanelPicture(), before);
}

void StatusPageTest::browsingThePageWritesNothing() {
    QVERIFY(Start());
    auto savedStatus = [this]() -> QByteArray {
        if (!frame_->SaveTo(dir_->filePath(QStringLiteral("browse%1.qsk").arg(++saves_)))) return {};
        QFile file(QString::fromStdString(win32::ToNativePath(frame_->GetSkin()->WorkingFolder())) +
                   QStringLiteral("/Status.xml"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = savedStatus();
    QVERIFY(!before.isEmpty());
    // Every item selected, every state shown, the coordinate lines on and off: no step, the same file.
    QTreeWidgetItemIterator it(page_->Tree());
    for (; *it; ++it) {
        page_->Tree()->setCurrentItem(*it);
        QVERIFY(editortest::DrainPostedEvents());
        for (int row = 0; row < 6; ++row)
            page_->findChild<QRadioButton*>(QStringLiteral("stateRadio%1").arg(row))->setChecked(true);
        QVERIFY(editortest::DrainPostedEvents());
    }
    QCOMPARE(frame_->UndoStack()->count(), 0);
    QVERIFY(!frame_->IsModified());
    QCOMPARE(savedStatus(), before);
}

ZUNO_QTEST_MAIN(StatusPageTest)
#include "status_page_test.moc"
