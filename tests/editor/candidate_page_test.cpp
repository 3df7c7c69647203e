// The candidate window pages in the real main window: the background section (stretch modes, fixed edges,
// margins, split line), the tree's page-turn buttons, the preview's placement, guides, drags and arrow keys,
// and the stretch-area editor dragged with the mouse, each edit undone and redone, and read back from the
// saved package with Python's zipfile. The skin is the built-in default skin with its horizontal background
// replaced by a 100×40 picture made by ImageMagick (red left edge, a green column at 20–29, blue right edge),
// stretch area 10,5,90,35, draw style 5, a candidate margin above 500, and no vertical background.
#include "editor/candidate_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

#include "editor/button_fields.h"
#include "editor/candidate_panels.h"
#include "editor/controls.h"
#include "editor/dialog_provider.h"
#include "editor/main_frame.h"
#include "editor/message_pump.h"
#include "editor/view_right.h"
#include "editor_test_main.h"
#include "preview/candidate_win.h"
#include "skin/skin.h"
#include "skin/status_edit.h"
#include "uifw/button.h"
#include "uifw/image.h"
#include "uifw/property_map.h"

using namespace editor;

namespace {

// Dialog answers scripted by the test, installed through SetDialogProvider in init. Open dialogs
// record the folder they start in. Save dialogs return an empty name, questions answer no, and
// messages, about and print do nothing.
class CScriptedDialogs : public IDialogProvider {
public:
    // Each call appends its start folder, so openedIn.value(0) is the first dialog's folder. An
    // empty openAnswer, the default, reads as a cancelled choice.
    QString ChooseOpenFile(QWidget*, const QString&, const QString& startFolder) override {
        openedIn << startFolder;
        return openAnswer;
    }
    QString ChooseSaveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool AskSaveChanges(QWidget*) override { return false; }
    ExitChoice AskExit(QWidget*) override { return {}; }
    void ShowMessage(QWidget*, const QString&, const QString&, MessageIcon) override {}
    void ShowAbout(QWidget*) override {}
    // An empty colorAnswer, the default, means no colour was picked.
    std::optional<QColor> ChooseColor(QWidget*, const QColor&) override { return colorAnswer; }
    void Print(QWidget*, const std::function<void(QPrinter&)>&) override {}

    QString openAnswer;
    QStringList openedIn;
    std::optional<QColor> colorAnswer;
};

// Gives up after 30 seconds. A timeout or a nonzero exit logs the command and its standard error
// and returns false; standard output is copied only on success.
bool Run(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning() << program << args << process.readAllStandardError();
        return false;
    }
    if (out) *out = process.readAllStandardOutput();
    return true;
}

// The fixture package, made once per run.
QString MakeFixture(const QString& folder) {
    const QString base = editortest::WriteDefaultPackage(folder, QStringLiteral("default.qsk"));
    if (base.isEmpty()) return {};
    const QString picture = folder + QStringLiteral("/bkH.png");
    // A white 100x40 picture with red columns 0–9, green 20–29 and blue 90–99. "PNG32:" makes
    // ImageMagick write 8-bit RGBA whatever colours the picture uses.
    if (!Run(QStringLiteral("convert"),
             {QStringLiteral("-size"), QStringLiteral("100x40"), QStringLiteral("xc:white"),
              QStringLiteral("-fill"), QStringLiteral("#ff0000"), QStringLiteral("-draw"),
              QStringLiteral("rectangle 0,0 9,39"), QStringLiteral("-fill"), QStringLiteral("#00ff00"),
              QStringLiteral("-draw"), QStringLiteral("rectangle 20,0 29,39"), QStringLiteral("-fill"),
              QStringLiteral("#0000ff"), QStringLiteral("-draw"), QStringLiteral("rectangle 90,0 99,39"),
              QStringLiteral("PNG32:") + picture}))
        return {};
    const QString path = folder + QStringLiteral("/fixture.qsk");
    // Copies every entry of the default package and rewrites only candidate.xml, found
    // case-insensitively. It puts a single picture in bkgroundH, deletes bkgroundV and turns
    // marginH's third value into 600. bkH.png is added at the package root. In the replacement,
    // re.sub turns the doubled backslash into one, so the file attribute is "\bkH.png".
    const QString script = QStringLiteral(R"(
import re, sys, zipfile
source, target, picture = sys.argv[1:4]
src = zipfile.ZipFile(source)
out = zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED)
for name in src.namelist():
    data = src.read(name)
    if name.lower() == 'candidate.xml':
        text = data.decode('utf-8')
        text = re.sub(r'<bkgroundH>.*?</bkgroundH>',
                      r'<bkgroundH><CKXImage file="\\bkH.png" drawStyle="5" stretchArea="10,5,90,35" /></bkgroundH>', text)
        text = re.sub(r'<bkgroundV>.*?</bkgroundV>', '', text)
        text = text.replace('marginH="12,2,12,6"', 'marginH="12,2,600,6"')
        data = text.encode('utf-8')
    out.writestr(name, data)
out.write(picture, 'bkH.png')
out.close()
)");
    // The path is returned only when the script exited with 0; otherwise an empty string tells
    // initTestCase to fail.
    return Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, base, path, picture})
               ? path
               : QString();
}

// Each file of a package with a digest of its bytes, one per line, sorted; skin.xml (whose information
// record every save stamps with its time) left out.
QString PackageDigest(const QString& package) {
    // SHA-1 of each entry's bytes, in sorted order, so two saves compare as strings line for line.
    // Names are matched to skin.xml without regard to case.
    const QString script = QStringLiteral(R"(
import hashlib, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for name in sorted(z.namelist()):
    if name.lower() != 'skin.xml':
        print(name, hashlib.sha1(z.read(name)).hexdigest())
)");
    QByteArray out;
    if (!Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, package}, &out)) return {};
    return QString::fromUtf8(out);
}

// Attributes of elements of candidate.xml in a saved package: "element attribute" per line → value.
QStringList SavedAttributes(const QString& package, const QStringList& wanted) {
    // Each query is "element attribute" with exactly one space. Elements are walked in document
    // order, and the first match wins. An element matches by its tag or its name attribute.
    // Otherwise, a child with that tag that has children of its own gives its first child, so
    // "bkgroundH stretchArea" reads the picture inside bkgroundH. One line is printed per query,
    // in query order.
    const QString script = QStringLiteral(R"(
import sys, zipfile, xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
name = [n for n in z.namelist() if n.lower() == 'candidate.xml'][0]
root = ET.fromstring(z.read(name))
for query in sys.argv[2:]:
    element, attribute = query.split(' ')
    found = None
    for e in root.iter():
        if e.tag == element or e.get('name') == element:
            found = e; break
        holder = e.find(element)
        if holder is not None and len(holder):
            found = holder[0]; break
    print(found.get(attribute, '(absent)') if found is not None else '(no element)')
)");
    QByteArray out;
    if (!Run(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script, package} + wanted,
             &out))
        return {};
    // SkipEmptyParts drops the piece after the final newline, so on success there is one entry per
    // query. A failed script gives an empty list, which no expected list matches.
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Reads the element's current properties in memory, not the saved file. A missing name gives
// "(absent)", the same word the saved-file script prints.
std::wstring Attribute(uifw::CKXElement* element, const char* name) {
    uifw::PropertyMap map;
    element->GetProperties(map);
    const auto it = map.find(name);
    return it == map.end() ? L"(absent)" : it->second.text;
}

// The longest run of green pixels in a row of an image.
int GreenRun(const QImage& image, int y) {
    int best = 0, run = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        run = c.green() > 200 && c.red() < 60 && c.blue() < 60 ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

}  // namespace

// Each test slot builds its own main window on the fixture package made once in initTestCase. init
// gives fresh dialog answers, a message pump and an output folder. cleanup destroys the window
// before the pump and clears the dialog provider last. Tab 3 is the horizontal candidate page, tab
// 4 the vertical one.
class CandidatePageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fixedEdgesShowThePictureAndHoldAtTheSpinRange();
    void theCheckDockSelectsButtonsAndTheBackground();
    void stretchModesWriteTheDrawStyleOnlyWhenChosen();
    void typedMarginsStopAt500AndHeldValuesStay();
    void splitLineIsShownHiddenAndColoured();
    void withoutABackgroundTheMarginsAreStillWritten();
    void pageTurnButtonsAreNotDraggedOthersAreNudged();
    void hiddenButtonsShowNoGuides();
    void previewIsCentredOrScrolls();
    void stretchEditorDragsChangeTheSavedAreaAndThePreview();
    void stretchEditorZoomsWithSharpPixelsAndTintsBands();
    void reloadSwitchesTheOrientation();
    void buttonOffsetsAndAlignmentAreOneStepEach();
    void statePicturesAreChosenFromTheSkinFolder();
    void customButtonsAreAddedAndDeleted();
    void showingThePagesWritesNothing();

private:
    CMainFrame* StartFrame();
    CCandidatePage* ShowTab(int index);
    QString Save(const QString& name);
    uifw::CKXImage* BackgroundH() const {
        return frame_->GetSkin()->GetCandidateWin()->GetOrientationBackground(false);
    }
    void Type(QWidget* field, const QString& text);
    void Undo() {
        frame_->UndoStack()->undo();
        QVERIFY(editortest::DrainPostedEvents());
    }
    void Redo() {
        frame_->UndoStack()->redo();
        QVERIFY(editortest::DrainPostedEvents());
    }

    // Shared by every test and removed, with the fixture in it, when the test object goes.
    QTemporaryDir fixtureDir_;
    QString fixture_;
    CScriptedDialogs dialogs_;
    std::unique_ptr<CMessagePump> pump_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<QTemporaryDir> dir_;
};

void CandidatePageTest::initTestCase() {
    QVERIFY(fixtureDir_.isValid());
    fixture_ = MakeFixture(fixtureDir_.path());
    QVERIFY(!fixture_.isEmpty());
}

void CandidatePageTest::init() {
    // Reset per test, so the open-dialog answer, the colour answer and the recorded folders never
    // carry over.
    dialogs_ = CScriptedDialogs();
    SetDialogProvider(&dialogs_);
    pump_ = std::make_unique<CMessagePump>();
    dir_ = std::make_unique<QTemporaryDir>();
}

void CandidatePageTest::cleanup() {
    // The window goes before the pump it may still post to, and the dialog provider is cleared
    // only after both.
    frame_.reset();
    pump_.reset();
    SetDialogProvider(nullptr);
}

CMainFrame* CandidatePageTest::StartFrame() {
    // The skin loads after the window shows, so its arrival is polled in 10 ms steps for up to 30
    // seconds. Null is returned when the window is not exposed, the posted events do not drain, or
    // no skin arrived.
    frame_ = std::make_unique<CMainFrame>(fixture_);
    frame_->resize(1280, 840);
    frame_->show();
    QApplication::setActiveWindow(frame_.get());
    if (!QTest::qWaitForWindowExposed(frame_.get())) return nullptr;
    for (QDeadlineTimer deadline(30000); !frame_->GetSkin() && !deadline.hasExpired();) QTest::qWait(10);
    if (!editortest::DrainPostedEvents()) return nullptr;
    return frame_->GetSkin() ? frame_.get() : nullptr;
}

CCandidatePage* CandidatePageTest::ShowTab(int index) {
    // qobject_cast gives null when the page at that index is not a candidate page, and the tests
    // then fail on QVERIFY(page).
    frame_->Panel()->Tabs()->setCurrentIndex(index);
    if (!editortest::DrainPostedEvents()) return nullptr;
    return qobject_cast<CCandidatePage*>(frame_->Panel()->Page(index));
}

QString CandidatePageTest::Save(const QString& name) {
    // A copy in the test's output folder. An empty string on failure makes the saved-file scripts
    // fail, so their comparisons fail too.
    const QString path = dir_->filePath(name);
    return frame_->SaveTo(path) ? path : QString();
}

void CandidatePageTest::Type(QWidget* field, const QString& text) {
    // Spin boxes get their text selected first, so the typed digits replace the value. Line edits
    // are not selected here; callers do that themselves.
    field->setFocus();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) spin->selectAll();
    QTest::keyClicks(field, text);
    QVERIFY(editortest::DrainPostedEvents());
}

void CandidatePageTest::fixedEdgesShowThePictureAndHoldAtTheSpinRange() {
    QVERIFY(StartFrame());
    CCandidatePage* page = ShowTab(3);
    QVERIFY(page);
    auto spin = [&](const char* name) { return page->findChild<CSpinEdit*>(QString::fromLatin1(name)); };
    // 100×40 with stretch area 10,5,90,35: fixed 10 (left), 10 (right), 5 (top), 5 (bottom).
    QCOMPARE(spin("fixedLeftEdit")->value(), 10);
    // Right fixed edge = 100 - 90 = 10; bottom = 40 - 35 = 5.
    QCOMPARE(spin("fixedRightEdit")->value(), 10);
    QCOMPARE(spin("fixedTopEdit")->value(), 5);
    QCOMPARE(spin("fixedBottomEdit")->value(), 5);
    // Left fixed edge at most 90 - 1 = 89, one pixel before the right line. The right fixed edge
    // is also at most 89: 100 - 10 - 1, keeping the right line one pixel after the left one at 10.
    QCOMPARE(spin("fixedLeftEdit")->StepHigh(), 89);
    QCOMPARE(spin("fixedRightEdit")->StepHigh(), 89);
    // 95 typed on the left is held at 89, one pixel before the right line.
    const int steps = frame_->UndoStack()->count();
    Type(spin("fixedLeftEdit"), QStringLiteral("95"));
    QCOMPARE(Attribute(BackgroundH(), "stretchArea"), std::wstring(L"89,5,90,35"));
    QCOMPARE(spin("fixedLeftEdit")->value(), 89);
    QCOMPARE(frame_->UndoStack()->count(), steps + 1);  // the typing is one step
    const QString saved = Save(QStringLiteral("held.qsk"));
    // The held value, not the typed one, reaches the saved candidate.xml.
    QCOMPARE(SavedAttributes(saved, {QStringLiteral("bkgroundH stretchArea")}), QStringList{"89,5,90,35"});
    Undo();
    QCOMPARE(Attribute(BackgroundH(), "stretchArea"), std::wstring(L"10,5,90,35"));
    QCOMPARE(spin("fixedLeftEdit")->value(), 10);
    QCOMPARE(SavedAttributes(Save(QStringLiteral("undone.qsk")), {QStringLiteral("bkgroundH stretchArea")}),
             QStringList{"10,5,90,35"});
    Redo();
    QCOMPARE(Attribute(BackgroundH(), "stretchArea"), std::wstring(L"89,5,90,35"));
    QCOMPARE(spin("fixedLeftEdit")->value(), 89);
    // The arrows stay within the range.
    spin("fixedLeftEdit")->stepBy(5);
    QCOMPARE(spin("fixedLeftEdit")->value(), 89);
}

void CandidatePageTest::stretchModesWriteTheDrawStyleOnlyWhenChosen() {
    QVERIFY(StartFrame());
    CCandidatePage* page = ShowTab(3);
    QVERIFY(page);
    auto* h = page->findChild<QComboBox*>(QStringLiteral("hStretchCombo"));
    auto* v = page->findChild<QComboBox*>(QStringLiteral("vStretchCombo"));
    // Draw style 5 cannot be shown by the lists: no selection, and a save keeps 5.
    QCOMPARE(h->currentIndex(), -1);
    QCOMPARE(v->currentIndex(), -1);
    // Leaving the page and coming back must not rewrite the background or mark the document as
    // modified.
    ShowTab(4);
    ShowTab(3);
    QVERIFY(!frame_->IsModified());
    QCOMPARE(SavedAttributes(Save(QStringLiteral("kept.qsk")), {QStringLiteral("bkgroundH drawStyle")}),
             QStringList{"5"});
    // "拉伸" across, then "平铺" down: 4.
    h->setCurrentIndex(1);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(BackgroundH(), "drawStyle"), std::wstring(L"1"));
    QCOMPARE(v->currentIndex(), 1);
    v->setCurrentIndex(0);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(BackgroundH(), "drawStyle"), std::wstring(L"4"));
    QCOMPARE(SavedAttributes(Save(QStringLiteral("four.qsk")), {QStringLiteral("bkgroundH drawStyle")}),
             QStringList{"4"});
    // Each list change is its own undo step: one undo returns to 1, the next to the untouched 5
    // with no selection shown.
    Undo();
    QCOMPARE(Attribute(BackgroundH(), "drawStyle"), std::wstring(L"1"));
    QCOMPARE(v->currentIndex(), 1);
    Undo();
    QCOMPARE(Attribute(BackgroundH(), "drawStyle"), std::wstring(L"5"));
    QCOMPARE(h->currentIndex(), -1);
    Redo();
    Redo();
    QCOMPARE(Attribute(BackgroundH(), "drawStyle"), std::wstring(L"4"));
    QCOMPARE(h->currentIndex(), 1);
    QCOMPARE(v->currentIndex(), 0);
}

void CandidatePageTest::typedMarginsStopAt500AndHeldValuesStay() {
    QVERIFY(StartFrame());
    CCandidatePage* page = ShowTab(3);
    QVERIFY(page);
    auto spin = [&](const char* name) { return page->findChild<CSpinEdit*>(QString::fromLatin1(name)); };
    // A margin the skin holds above 500 is shown as it is and never rewritten.
    QCOMPARE(spin("candRightEdit")->value(), 600);
    QCOMPARE(SavedAttributes(Save(QStringLiteral("shown.qsk")), {QStringLiteral("CandidateWin marginH")}),
             QStringList{"12,2,600,6"});
    // The field shows 500 at once, and the model's composition margin takes the same 500.
    Type(spin("compLeftEdit"), QStringLiteral("900"));
    QCOMPARE(spin("compLeftEdit")->text(), QStringLiteral("500"));
    RECT margin{};
    frame_->GetSkin()->GetCandidateWin()->GetMargin(preview::CandidateMargin::CompMarginH, &margin);
    QCOMPARE(int(margin.left), 500);
    // Another field of the candidate margin: written with the held 600 beside it.
    Type(spin("candTopEdit"), QStringLiteral("7"));
    // compMarginH keeps its other three values beside the 500. marginH is written with the new top
    // 7 and still carries 600, not 500.
    QCOMPARE(SavedAttributes(Save(QStringLiteral("typed.qsk")), {QStringLiteral("CandidateWin compMarginH"),
                                                                 QStringLiteral("CandidateWin marginH")}),
             (QStringList{"500,2,34,0", "12,7,600,6"}));
    // Undone in reverse order: first the candidate top, then the composition left.
    Undo();
    Undo();
    frame_->GetSkin()->GetCandidateWin()->GetMargin(preview::CandidateMargin::CompMarginH, &margin);
    QCOMPARE(int(margin.left), 12);
    QCOMPARE(spin("compLeftEdit")->value(), 12);
    QCOMPARE(spin("candTopEdit")->value(), 2);
    Redo();
    QCOMPARE(spin("compLeftEdit")->value(), 500);
}

void CandidatePageTest::splitLineIsShownHiddenAndColoured() {
    QVERIFY(StartFrame());
    CCandidatePage* page = ShowTab(3);
    QVERIFY(page);
    uifw::CKXButton* line = frame_->GetSkin()->GetCandidateWin()->FindChildButton(L"H_BtnLine");
    QVERIFY(line);
    auto* check = page->findChild<QCheckBox*>(QStringLiteral("splitCheck"));
    auto* left = page->findChild<CSpinEdit*>(QStringLiteral("splitLeftEdit"));
    auto* colour = page->findChild<CColorStatic*>(QStringLiteral("splitColor"));
    // Kept to check that undoing the colour restores each state's own colour.
    const std::wstring downBefore = Attribute(line, "downColor");
    // The default skin's line is hidden: its controls are off.
    QVERIFY(!check->isChecked());
    QVERIFY(!left->isEnabled() && !colour->isEnabled());
    // The split line's left margin goes up to 400 on the horizontal page; the vertical page allows
    // 200, as checked at the end of the reload test.
    QCOMPARE(left->StepHigh(), 400);
    check->click();
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(line, "unseen"), std::wstring(L"false"));
    QVERIFY(left->isEnabled() && colour->isEnabled());
    Type(left, QStringLiteral("30"));
    // Only the left value changes; the other three keep the default skin's values.
    QCOMPARE(Attribute(line, "margin"), std::wstring(L"30,0,12,0"));
    // The colour dialog answers 0x11, 0x22, 0x33. These are written in decimal as 17,34,51 with
    // alpha 255, to all three button states.
    dialogs_.colorAnswer = QColor(0x11, 0x22, 0x33);
    QTest::mouseClick(colour, Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    for (const char* name : {"normalColor", "overColor", "downColor"})
        QCOMPARE(Attribute(line, name), std::wstring(L"17,34,51,255"));
    QCOMPARE(SavedAttributes(Save(QStringLiteral("line.qsk")),
                             {QStringLiteral("H_BtnLine unseen"), QStringLiteral("H_BtnLine overColor")}),
             (QStringList{"false", "17,34,51,255"}));
    // Unticked: hidden, its controls off.
    check->click();
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(line, "unseen"), std::wstring(L"true"));
    QVERIFY(!left->isEnabled() && !colour->isEnabled());
    // Undos run back over hiding the line, then the colour, then the typed margin.
    Undo();  // shown again
    QCOMPARE(Attribute(line, "unseen"), std::wstring(L"false"));
    QVERIFY(check->isChecked() && left->isEnabled());
    Undo();  // colour
    QCOMPARE(Attribute(line, "downColor"), downBefore);
    QCOMPARE(Attribute(line, "normalColor"), std::wstring(L"225,229,235,255"));
    // The colour swatch shows the restored normal colour, with red in the low byte: 0xE1=225,
    // 0xE5=229, 0xEB=235.
    QCOMPARE(colour->GetColor(), WinColor(0xEBE5E1));
    Undo();  // margin
    QCOMPARE(left->value(), 12);
    // Two redos bring back the margin and then the colour. The line stays hidden, because hiding
    // it is still undone.
    Redo();
    Redo();
    QCOMPARE(Attribute(line, "normalColor"), std::wstring(L"17,34,51,255"));
    QCOMPARE(left->value(), 30);
}

void CandidatePageTest::withoutABackgroundTheMarginsAreStillWritten() {
    QVERIFY(StartFrame());
    CCandidatePage* page = ShowTab(4);
    QVERIFY(page);
    // The fixture has no vertical background, so the page's background controls are off while its
    // margins stay editable.
    QVERIFY(!frame_->GetSkin()->GetCandidateWin()->GetOrientationBackground(true));
    auto* h = page->findChild<QComboBox*>(QStringLiteral("hStretchCombo"));
    auto* fixedLeft = page->findChild<CSpinEdit*>(QStringLiteral("fixedLeftEdit"));
    auto* candLeft = page->findChild<CSpinEdit*>(QStringLiteral("candLeftEdit"));
    QVERIFY(!h->isEnabled() && !fixedLeft->isEnabled());
    QVERIFY(candLeft->isEnabled());
    Type(candLeft, QStringLiteral("40"));
    // Only the left value of marginV changes; the rest keep the default skin's values.
    QCOMPARE(SavedAttributes(Save(QStringLiteral("nobk.qsk")), {QStringLiteral("CandidateWin marginV")}),
             QStringList{"40,4,12,10"});
    Undo();
    QCOMPARE(candLeft->value(), 12);
    RECT margin{};
    frame_->GetSkin()->GetCandidateWin()->GetMargin(preview::CandidateMargin::MarginV, &margin);
    QCOMPARE(int(margin.left), 12);
}

void CandidatePageTest::pageTurnButtonsAreNotDraggedOthersAreNudged() {
    QVERIFY(StartFrame());
    CCandidatePage* page = ShowTab(3);
    QVERIFY(page);
    CWndCand* preview = page->PreviewPanel();
    QVERIFY(preview);
    QTreeWidget* tree = page->Tree();
    auto item = [&](const QString& label) {
        return tree->findItems(label, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    preview::CCandidateWin* window = frame_->GetSkin()->GetCandidateWin();
    // "左翻页": page-button mode; neither a drag on the button nor the arrow keys move it.
    tree->setCurrentItem(item(QStringLiteral("左翻页")));
    QVERIFY(editortest::DrainPostedEvents());
    // Selecting a page-turn button puts the preview into page-button mode and hides the background
    // section.
    QVERIFY(preview->PageButtonMode());
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("backgroundSection"))->isVisible());
    uifw::CKXButton* leftButton = window->FindChildButton(L"H_BtnLeft");
    const std::wstring before = Attribute(leftButton, "rect");
    const int steps = frame_->UndoStack()->count();
    const RECT r = preview->SelectedRect();
    QVERIFY(r.right > r.left);
    // SelectedRect is in preview coordinates; adding the top-left of PreviewRect gives a point in
    // the panel's own coordinates, here the button's centre.
    const QPoint inside =
        preview->PreviewRect().topLeft() + QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QTest::mousePress(preview, Qt::LeftButton, {}, inside);
    QTest::mouseMove(preview, inside + QPoint(15, 6));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, inside + QPoint(15, 6));
    QTest::keyClick(preview, Qt::Key_Right);
    QVERIFY(editortest::DrainPostedEvents());
    // Neither the drag nor the arrow key left an undo step or moved the button.
    QCOMPARE(frame_->UndoStack()->count(), steps);
    QCOMPARE(Attribute(leftButton, "rect"), before);
    // "搜索": two nudges to the right are one step, the offset two pixels further.
    tree->setCurrentItem(item(QStringLiteral("搜索")));
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(!preview->PageButtonMode());
    uifw::CKXButton* search = window->FindChildButton(L"H_BtnSearch");
    QCOMPARE(Attribute(search, "autoAlignOffset"), std::wstring(L"-8,5"));
    preview->setFocus();
    // Each Right press adds one to the x offset, -8 to -6, and both presses merge into one undo
    // step.
    QTest::keyClick(preview, Qt::Key_Right);
    QVERIFY(editortest::DrainPostedEvents());
    QTest::keyClick(preview, Qt::Key_Right);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(search, "autoAlignOffset"), std::wstring(L"-6,5"));
    QCOMPARE(frame_->UndoStack()->count(), steps + 1);
    // A drag of the button is one more step.
    const RECT s = preview->SelectedRect();
    const QPoint grab =
        preview->PreviewRect().topLeft() + QPoint((s.left + s.right) / 2, (s.top + s.bottom) / 2);
    QTest::mousePress(preview, Qt::LeftButton, {}, grab);
    // Four one-pixel moves, with events drained between them, carry the offset's y from 5 to 9 as
    // one more step.
    for (int i = 1; i <= 4; ++i) {
        QTest::mouseMove(preview, grab + QPoint(0, i));
        QVERIFY(editortest::DrainPostedEvents());
    }
    QTest::mouseRelease(preview, Qt::LeftButton, {}, grab + QPoint(0, 4));
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(search, "autoAlignOffset"), std::wstring(L"-6,9"));
    QCOMPARE(frame_->UndoStack()->count(), steps + 2);
    // The offset the drag stored is the one the shared drop rule gives for where the button was dropped.
    {
        const RECT dropped = preview->SelectedRect();
        QCOMPARE(int(dropped.top), int(s.top) + 4);
        POINT stored{};
        search->GetAutoAlignOffset(&stored);
        // The stored offset is cleared and computed again with ApplyDraggedPosition from the
        // dropped rectangle. The two must agree, and the button ends with the same offset it had.
        QCOMPARE(search->SetAutoAlignOffset(0, 0), S_OK);
        QCOMPARE(skinedit::ApplyDraggedPosition(search, dropped.left, dropped.top), S_OK);
        POINT rule{};
        search->GetAutoAlignOffset(&rule);
        QCOMPARE(rule.x, stored.x);
        QCOMPARE(rule.y, stored.y);
    }
    // The offset fields of the page follow the drag; they are off for the page-turn buttons.
    auto* xEdit = page->findChild<QLineEdit*>(QStringLiteral("xEdit"));
    auto* yEdit = page->findChild<QLineEdit*>(QStringLiteral("yEdit"));
    QCOMPARE(yEdit->text(), QStringLiteral("9"));
    // The offset fields are enabled for an ordinary button, and yEdit already shows the dragged 9.
    QVERIFY(xEdit->parentWidget()->isEnabled());
    QCOMPARE(
        SavedAttributes(Save(QStringLiteral("moved.qsk")), {QStringLiteral("H_BtnSearch autoAlignOffset")}),
        QStringList{"-6,9"});
    Undo();
    QCOMPARE(Attribute(search, "autoAlignOffset"), std::wstring(L"-6,5"));
    Undo();
    QCOMPARE(Attribute(search, "autoAlignOffset"), std::wstring(L"-8,5"));
    // After the undos, the selection rectangle follows the button's restored window rectangle, and
    // yEdit shows 5 again.
    RECT now{};
    search->GetWindowRect(&now);
    QCOMPARE(preview->SelectedRect().left, now.left);
    QCOMPARE(yEdit->text(), QStringLiteral("5"));
    Redo();
    QCOMPARE(Attribute(search, "autoAlignOffset"), std::wstring(L"-6,5"));
    // For a page-turn button, both offset fields and the visibility check are disabled.
    tree->setCurrentItem(item(QStringLiteral("右翻页")));
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(!xEdit->parentWidget()->isEnabled() && !yEdit->parentWidget()->isEnabled());
    QVERIFY(!page->findChild<QCheckBox*>(QStringLiteral("visibleCheck"))->isEnabled());
}

void CandidatePageTest::hiddenButtonsShowNoGuides() {
    QVERIFY(StartFrame());
    CCandidatePage* page = ShowTab(3);
    QVERIFY(page);
    // Coordinates are turned on by checking the frame's menu action with that text.
    for (QAction* action : frame_->findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("预览图坐标显示")) action->setChecked(true);
    }
    QVERIFY(frame_->ShowCoordinates());
    CWndCand* preview = page->PreviewPanel();
    QTreeWidget* tree = page->Tree();
    QTreeWidgetItem* search = tree->findItems(QStringLiteral("搜索"), Qt::MatchExactly).value(0);
    tree->setCurrentItem(search);
    QVERIFY(editortest::DrainPostedEvents());
    // Counts pure red pixels on the row of the selected button's top, left of the preview. The
    // count must equal that strip's full width, so the guide runs all the way across.
    auto redPixels = [&] {
        const QImage shot = preview->grab().toImage();
        int count = 0;
        // Left of the preview: the guide is the only thing drawn there.
        for (int x = 0; x < preview->PreviewRect().left(); ++x)
            count += shot.pixelColor(x, preview->PreviewRect().top() + preview->SelectedRect().top) ==
                     QColor(255, 0, 0);
        return count;
    };
    QCOMPARE(redPixels(), preview->PreviewRect().left());
    // Where the guides were drawn: the rows of the top and bottom, the columns of the left and right.
    const RECT shown = preview->SelectedRect();
    const QPoint at = preview->PreviewRect().topLeft();
    // Unticked: hidden, the guides go.
    search->setCheckState(0, Qt::Unchecked);
    QVERIFY(editortest::DrainPostedEvents());
    uifw::CKXButton* button = frame_->GetSkin()->GetCandidateWin()->FindChildButton(L"H_BtnSearch");
    QCOMPARE(Attribute(button, "unseen"), std::wstring(L"true"));
    // A hidden button's selection rectangle is all -1, so no guide has a place to go.
    const RECT hidden = preview->SelectedRect();
    QCOMPARE(int(hidden.left), -1);
    QCOMPARE(int(hidden.bottom), -1);
    const QImage shot = preview->grab().toImage();
    // Outside the preview (the picture itself has pure red and blue columns), where the guides ran.
    int guidePixels = 0;
    // Red guides were drawn on the top and bottom rows left of the preview, and blue ones on the
    // left and right columns below it. None of those pixels may keep their guide colour.
    for (int x = 0; x < at.x(); ++x) {
        for (int y : {at.y() + int(shown.top), at.y() + int(shown.bottom)})
            guidePixels += shot.pixelColor(x, y) == QColor(255, 0, 0);
    }
    for (int y = at.y() + preview->Preview().height(); y < shot.height(); ++y) {
        for (int x : {at.x() + int(shown.left), at.x() + int(shown.right)})
            guidePixels += shot.pixelColor(x, y) == QColor(0, 0, 255);
    }
    QCOMPARE(guidePixels, 0);
    // Undo shows the button again, ticks its tree item and brings the guide back across the whole
    // strip.
    Undo();
    QCOMPARE(Attribute(button, "unseen"), std::wstring(L"false"));
    QCOMPARE(search->checkState(0), Qt::Checked);
    QCOMPARE(redPixels(), preview->PreviewRect().left());
}

void CandidatePageTest::previewIsCentredOrScrolls() {
    QVERIFY(StartFrame());
    CCandidatePage* page = ShowTab(3);
    QVERIFY(page);
    CWndCand* preview = page->PreviewPanel();
    const QSize size = preview->Preview().size();
    QVERIFY(size.width() > 100);
    // Wider than the preview and 40: centred, no scroll bar.
    QVERIFY(preview->width() > size.width() + 40);
    QVERIFY(!preview->Scroll(Qt::Horizontal).shown);
    // Example: a client width of 900 and a preview 300 wide put the preview at (900 - 300) / 2 =
    // 300.
    QCOMPARE(preview->PreviewRect().left(), (preview->ClientRect().width() - size.width()) / 2);
    // Narrower: a scroll bar over the preview's width plus 40, the preview 20 pixels in.
    preview->resize(size.width(), preview->height());
    QVERIFY(editortest::DrainPostedEvents());
    const CPanelWnd::ScrollState scroll = preview->Scroll(Qt::Horizontal);
    QVERIFY(scroll.shown);
    // The range is the preview's width plus 20 pixels of margin on each side, and one page is the
    // client width.
    QCOMPARE(scroll.max, size.width() + 40);
    QCOMPARE(scroll.page, preview->ClientRect().width());
    QCOMPARE(preview->PreviewRect().left(), 20);
}

void CandidatePageTest::stretchEditorDragsChangeTheSavedAreaAndThePreview() {
    QVERIFY(StartFrame());
    CCandidatePage* page = ShowTab(3);
    QVERIFY(page);
    // Stretched across (draw style 1), so the green column inside the stretch area is drawn wider.
    page->findChild<QComboBox*>(QStringLiteral("hStretchCombo"))->setCurrentIndex(1);
    QVERIFY(editortest::DrainPostedEvents());
    CWndCand* preview = page->PreviewPanel();
    CCandStretchWnd* editor = page->StretchEditor();
    QVERIFY(preview && editor);
    QCOMPARE(int(editor->Bounds().cx), 100);
    // A row two pixels above the preview's bottom, inside the drawn background.
    const int bottomRow = preview->PreviewRect().top() + preview->Preview().height() - 2;
    const int stretchedGreen = GreenRun(preview->grab().toImage(), bottomRow);
    QVERIFY2(stretchedGreen > 10, qPrintable(QString::number(stretchedGreen)));
    const int steps = frame_->UndoStack()->count();
    // Drag the left line 20 pixels to the right: the green column leaves the stretch area.
    const int midY = editor->ToView(QPoint(0, 20)).y();
    const QPoint start(editor->ToView(QPoint(10, 0)).x(), midY);
    QTest::mousePress(editor, Qt::LeftButton, {}, start);
    // Four moves of 5 pixels. The 20 editor pixels move the left line from 10 to 30 in one undo
    // step.
    for (int dx = 5; dx <= 20; dx += 5) {
        QTest::mouseMove(editor, start + QPoint(dx, 0));
        QVERIFY(editortest::DrainPostedEvents());
    }
    QTest::mouseRelease(editor, Qt::LeftButton, {}, start + QPoint(20, 0));
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(BackgroundH(), "stretchArea"), std::wstring(L"30,5,90,35"));
    QCOMPARE(frame_->UndoStack()->count(), steps + 1);
    QCOMPARE(page->findChild<CSpinEdit*>(QStringLiteral("fixedLeftEdit"))->value(), 30);
    // The green columns 20–29 now lie in the fixed left part and are drawn one to one.
    QCOMPARE(GreenRun(preview->grab().toImage(), bottomRow), 10);
    QCOMPARE(SavedAttributes(Save(QStringLiteral("dragged.qsk")), {QStringLiteral("bkgroundH stretchArea")}),
             QStringList{"30,5,90,35"});
    // The left line dragged far past the right one stops a pixel before it.
    const QPoint line(editor->ToView(QPoint(30, 0)).x(), midY);
    QTest::mousePress(editor, Qt::LeftButton, {}, line);
    QTest::mouseMove(editor, line + QPoint(300, 0));
    QTest::mouseRelease(editor, Qt::LeftButton, {}, line + QPoint(300, 0));
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(BackgroundH(), "stretchArea"), std::wstring(L"89,5,90,35"));
    Undo();
    QCOMPARE(Attribute(BackgroundH(), "stretchArea"), std::wstring(L"30,5,90,35"));
    // The whole area dragged past the right edge keeps its width and ends on the edge.
    const QPoint inside = editor->ToView(QPoint(60, 20));
    QTest::mousePress(editor, Qt::LeftButton, {}, inside);
    QTest::mouseMove(editor, inside + QPoint(30, 0));
    QTest::mouseMove(editor, inside + QPoint(200, 0));
    QTest::mouseRelease(editor, Qt::LeftButton, {}, inside + QPoint(200, 0));
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(BackgroundH(), "stretchArea"), std::wstring(L"40,5,100,35"));
    // Arrow keys move it back, a run of nudges is one step.
    const int beforeNudges = frame_->UndoStack()->count();
    editor->setFocus();
    // Two Left presses and one Up press move the whole area by -2 across and -1 down, 40,5,100,35
    // to 38,4,98,34, all in one step.
    QTest::keyClick(editor, Qt::Key_Left);
    QTest::keyClick(editor, Qt::Key_Left);
    QTest::keyClick(editor, Qt::Key_Up);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(BackgroundH(), "stretchArea"), std::wstring(L"38,4,98,34"));
    QCOMPARE(frame_->UndoStack()->count(), beforeNudges + 1);
    // The undo of the held 89 drag was replaced by the area drag. So these undos remove the
    // nudges, then the area drag, then the first 20-pixel drag. The style-1 change stays, so the
    // green run is stretched again.
    Undo();
    Undo();
    QCOMPARE(Attribute(BackgroundH(), "stretchArea"), std::wstring(L"30,5,90,35"));
    Undo();
    QCOMPARE(Attribute(BackgroundH(), "stretchArea"), std::wstring(L"10,5,90,35"));
    QCOMPARE(editor->Area().left, 10);
    QVERIFY(GreenRun(preview->grab().toImage(), bottomRow) == stretchedGreen);
    Redo();
    QCOMPARE(GreenRun(preview->grab().toImage(), bottomRow), 10);
}

void CandidatePageTest::stretchEditorZoomsWithSharpPixelsAndTintsBands() {
    QVERIFY(StartFrame());
    CCandidatePage* page = ShowTab(3);
    QVERIFY(page);
    CCandStretchWnd* editor = page->StretchEditor();
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Plus);
    QTest::keyClick(editor, Qt::Key_Plus);
    QTest::keyClick(editor, Qt::Key_Plus);
    QVERIFY(editortest::DrainPostedEvents());
    // Three presses of Plus give zoom 4, and the picture is shown 100 x 4 = 400 wide.
    QCOMPARE(editor->Zoom(), 4);
    QCOMPARE(editor->PictureRect().width(), 400);
    const QImage shot = editor->grab().toImage();
    // Pixel 2 of row 2 (red, fixed) is a 4×4 square of one colour: no smoothing at the edge with white.
    const QPoint red = editor->ToView(QPoint(9, 2));
    QCOMPARE(shot.pixelColor(red + QPoint(3, 0)), shot.pixelColor(red));
    QCOMPARE(shot.pixelColor(red), QColor(255, 0, 0));
    // The white pixel next to it lies in the stretched column: tinted, so no longer plain white.
    const QColor tinted = shot.pixelColor(editor->ToView(QPoint(10, 2)) + QPoint(1, 1));
    QVERIFY(tinted != QColor(Qt::white));
    QVERIFY(tinted.blue() > tinted.red());
    // Draw style 5 judges nothing; stretched across, the green column inside the area is a smearing band.
    QCOMPARE(editor->Bad(), candedit::BadBands{});
    page->findChild<QComboBox*>(QStringLiteral("hStretchCombo"))->setCurrentIndex(1);
    QVERIFY(editortest::DrainPostedEvents());
    // Style 1 stretches across, which makes the first band bad and leaves the second one good.
    QCOMPARE(editor->Bad(), (candedit::BadBands{true, false}));
    // Zoom stops at 8× and 1×; a drag at 4× moves by picture pixels.
    for (int i = 0; i < 10; ++i) QTest::keyClick(editor, Qt::Key_Plus);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(editor->Zoom(), 8);
    for (int i = 0; i < 10; ++i) QTest::keyClick(editor, Qt::Key_Minus);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(editor->Zoom(), 1);
    editor->SetZoom(4);
    QVERIFY(editortest::DrainPostedEvents());
    // The top line at picture y 5. A drag of 8 editor pixels at zoom 4 is 2 picture pixels, so it
    // moves to 7.
    const QPoint top(editor->ToView(QPoint(50, 5)));
    QTest::mousePress(editor, Qt::LeftButton, {}, top);
    QTest::mouseMove(editor, top + QPoint(0, 8));
    QTest::mouseRelease(editor, Qt::LeftButton, {}, top + QPoint(0, 8));
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(BackgroundH(), "stretchArea"), std::wstring(L"10,7,90,35"));
}

void CandidatePageTest::reloadSwitchesTheOrientation() {
    QVERIFY(StartFrame());
    preview::CCandidateWin* window = frame_->GetSkin()->GetCandidateWin();
    CCandidatePage* v = ShowTab(4);
    QVERIFY(v);
    // Reloading sets the shared candidate window's layout mode to the page's orientation: 2 for
    // the vertical page, 1 for the horizontal.
    v->Reload();
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(window->GetLayoutMode(), 2);
    CCandidatePage* h = ShowTab(3);
    h->Reload();
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(window->GetLayoutMode(), 1);
    // Each page's preview keeps its own orientation after the other page reloads.
    QCOMPARE(h->PreviewPanel()->Vertical(), false);
    QCOMPARE(v->PreviewPanel()->Vertical(), true);
    QCOMPARE(v->findChild<CSpinEdit*>(QStringLiteral("splitLeftEdit"))->StepHigh(), 200);
}

void CandidatePageTest::buttonOffsetsAndAlignmentAreOneStepEach() {
    QVERIFY(StartFrame());
    CCandidatePage* page = ShowTab(3);
    QVERIFY(page);
    QTreeWidget* tree = page->Tree();
    tree->setCurrentItem(tree->findItems(QStringLiteral("搜索"), Qt::MatchExactly).value(0));
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("buttonSection"))->isVisible());
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("backgroundSection"))->isVisible());
    uifw::CKXButton* search = frame_->GetSkin()->GetCandidateWin()->FindChildButton(L"H_BtnSearch");
    auto* x = page->findChild<QLineEdit*>(QStringLiteral("xEdit"));
    auto* align = page->findChild<QComboBox*>(QStringLiteral("alignCombo"));
    QCOMPARE(x->text(), QStringLiteral("-8"));
    QCOMPARE(align->currentText(), QStringLiteral("右上"));
    QVERIFY(!frame_->IsModified());
    // 900 typed: held at 500, the typing one step.
    const int steps = frame_->UndoStack()->count();
    // Type selects text only in spin boxes, so the line edit is selected here, letting "900"
    // replace "-8".
    x->selectAll();
    Type(x, QStringLiteral("900"));
    QCOMPARE(x->text(), QStringLiteral("500"));
    // The x offset is held at 500, and the y offset keeps its 5.
    QCOMPARE(Attribute(search, "autoAlignOffset"), std::wstring(L"500,5"));
    QCOMPARE(frame_->UndoStack()->count(), steps + 1);
    QCOMPARE(
        SavedAttributes(Save(QStringLiteral("offset.qsk")), {QStringLiteral("H_BtnSearch autoAlignOffset")}),
        QStringList{"500,5"});
    // "左上": the type is written and the shown offsets now count from the top left.
    align->setCurrentIndex(0);
    emit align->activated(0);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Attribute(search, "autoAlignType"), std::wstring(L"0"));
    QCOMPARE(frame_->UndoStack()->count(), steps + 2);
    QCOMPARE(
        SavedAttributes(Save(QStringLiteral("aligned.qsk")), {QStringLiteral("H_BtnSearch autoAlignType")}),
        QStringList{"0"});
    // Undone in reverse order: first the alignment type back to 2 with "右上" shown, then the offset
    // back to -8.
    Undo();
    QCOMPARE(Attribute(search, "autoAlignType"), std::wstring(L"2"));
    QCOMPARE(align->currentText(), QStringLiteral("右上"));
    Undo();
    QCOMPARE(Attribute(search, "autoAlignOffset"), std::wstring(L"-8,5"));
    QCOMPARE(x->text(), QStringLiteral("-8"));
    Redo();
    QCOMPARE(x->text(), QStringLiteral("500"));
    Redo();
    QCOMPARE(Attribute(search, "autoAlignType"), std::wstring(L"0"));
    QCOMPARE(align->currentText(), QStringLiteral("左上"));
}

void CandidatePageTest::statePicturesAreChosenFromTheSkinFolder() {
    QVERIFY(StartFrame());
    CCandidatePage* page = ShowTab(3);
    QVERIFY(page);
    // A save before any change, kept as a digest to compare with later.
    const QString before = PackageDigest(Save(QStringLiteral("before.qsk")));
    QVERIFY(!before.isEmpty());
    // The folder of the package being edited is where both the background's and the state's
    // picture choosers must start.
    const QString skinFolder = QFileInfo(frame_->DocumentPath()).absolutePath();
    // The background's "设置" starts in the skin's folder too (cancelled: nothing changes).
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("backgroundButton")), Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(dialogs_.openedIn.value(0), skinFolder);
    QTreeWidget* tree = page->Tree();
    tree->setCurrentItem(tree->findItems(QStringLiteral("搜索"), Qt::MatchExactly).value(0));
    QVERIFY(editortest::DrainPostedEvents());
    // A 24×18 picture for the normal state: the button takes its size.
    const QString picture = dir_->filePath(QStringLiteral("search.png"));
    QVERIFY(
        Run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("24x18"),
                                        QStringLiteral("xc:#336699"), QStringLiteral("PNG32:") + picture}));
    dialogs_.openAnswer = picture;
    const int steps = frame_->UndoStack()->count();
    // State button 0 takes the 24x18 picture as one undo step, and the button takes the picture's
    // size.
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("stateSetButton0")), Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(dialogs_.openedIn.value(1), skinFolder);
    QCOMPARE(frame_->UndoStack()->count(), steps + 1);
    uifw::CKXButton* search = frame_->GetSkin()->GetCandidateWin()->FindChildButton(L"H_BtnSearch");
    QCOMPARE(Attribute(search, "size"), std::wstring(L"24,18"));
    QCOMPARE(page->findChild<QLineEdit*>(QStringLiteral("widthEdit"))->text(), QStringLiteral("24"));
    QVERIFY(!page->findChild<CImageStatic*>(QStringLiteral("stateImage0"))->Image().isNull());
    const QString changed = PackageDigest(Save(QStringLiteral("changed.qsk")));
    // The digest line of candidate.xml, matched without regard to case; empty when there is none.
    const auto candidateLine = [](const QString& digest) {
        for (const QString& line : digest.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("candidate.xml"), Qt::CaseInsensitive)) return line;
        return QString();
    };
    QVERIFY(!candidateLine(before).isEmpty());
    QVERIFY(candidateLine(changed) != candidateLine(before));
    Undo();
    // After the undo, every entry but the unlisted skin.xml is byte for byte the package from
    // before the change.
    QCOMPARE(PackageDigest(Save(QStringLiteral("undone.qsk"))), before);
    QVERIFY(Attribute(search, "size") != std::wstring(L"24,18"));
    Redo();
    QCOMPARE(PackageDigest(Save(QStringLiteral("redone.qsk"))), changed);
}

void CandidatePageTest::customButtonsAreAddedAndDeleted() {
    QVERIFY(StartFrame());
    CCandidatePage* page = ShowTab(3);
    QVERIFY(page);
    preview::CCandidateWin* window = frame_->GetSkin()->GetCandidateWin();
    QVERIFY(!window->FindChildButton(L"H_BtnUser"));
    auto* add = page->findChild<QPushButton*>(QStringLiteral("addCustomButton"));
    auto* remove = page->findChild<QPushButton*>(QStringLiteral("deleteButton"));
    // The add button is enabled and delete disabled while no custom button exists and none is
    // selected.
    QVERIFY(add->isEnabled() && !remove->isEnabled());
    const int steps = frame_->UndoStack()->count();
    QTest::mouseClick(add, Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(frame_->UndoStack()->count(), steps + 1);
    uifw::CKXButton* added = window->FindChildButton(L"H_BtnUser");
    QVERIFY(added);
    // Adding on the horizontal page makes only the horizontal custom button.
    QVERIFY(!window->FindChildButton(L"V_BtnUser"));
    // Selected in the tree; one custom button per orientation.
    QCOMPARE(page->Tree()->currentItem()->text(0), QStringLiteral("自定义"));
    QCOMPARE(page->SelectedFrame(), added);
    // With the custom button present, add is disabled and delete enabled.
    QVERIFY(!add->isEnabled() && remove->isEnabled());
    QCOMPARE(SavedAttributes(Save(QStringLiteral("added.qsk")), {QStringLiteral("H_BtnUser autoAlign")}),
             QStringList{"true"});
    Undo();
    QVERIFY(!window->FindChildButton(L"H_BtnUser"));
    QVERIFY(page->Tree()->findItems(QStringLiteral("自定义"), Qt::MatchExactly).isEmpty());
    QVERIFY(add->isEnabled());
    // The saved package has no element of that name after the undo.
    QCOMPARE(SavedAttributes(Save(QStringLiteral("undone.qsk")), {QStringLiteral("H_BtnUser autoAlign")}),
             QStringList{"(no element)"});
    Redo();
    // Redo puts back the very element that was added, not a new one.
    QCOMPARE(window->FindChildButton(L"H_BtnUser"), added);
    // Deleted: one step; undo brings the very element back.
    page->Tree()->setCurrentItem(
        page->Tree()->findItems(QStringLiteral("自定义"), Qt::MatchExactly).value(0));
    QVERIFY(editortest::DrainPostedEvents());
    QTest::mouseClick(remove, Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(frame_->UndoStack()->count(), steps + 2);
    QVERIFY(!window->FindChildButton(L"H_BtnUser"));
    // After the delete, selection falls back to the tree's first top-level item.
    QCOMPARE(page->Tree()->currentItem(), page->Tree()->topLevelItem(0));
    Undo();
    QCOMPARE(window->FindChildButton(L"H_BtnUser"), added);
    QCOMPARE(page->Tree()->findItems(QStringLiteral("自定义"), Qt::MatchExactly).size(), 1);
    Redo();
    QVERIFY(!window->FindChildButton(L"H_BtnUser"));
    // Fixed buttons are never deleted.
    page->Tree()->setCurrentItem(page->Tree()->findItems(QStringLiteral("搜索"), Qt::MatchExactly).value(0));
    QVERIFY(editortest::DrainPostedEvents());
    // Delete stays disabled while a built-in button is selected.
    QVERIFY(!remove->isEnabled());
}

void CandidatePageTest::showingThePagesWritesNothing() {
    QVERIFY(StartFrame());
    const QString before = Save(QStringLiteral("before.qsk"));
    // Both pages shown in turn, the background and a button selected on each: nothing is written.
    for (int tab : {3, 4, 3, 4}) {
        CCandidatePage* page = ShowTab(tab);
        QVERIFY(page);
        QTreeWidget* tree = page->Tree();
        tree->setCurrentItem(tree->findItems(QStringLiteral("搜索"), Qt::MatchExactly).value(0));
        QVERIFY(editortest::DrainPostedEvents());
        tree->setCurrentItem(tree->topLevelItem(0));
        QVERIFY(editortest::DrainPostedEvents());
    }
    QVERIFY(!frame_->IsModified());
    QCOMPARE(frame_->UndoStack()->count(), 0);
    const QString after = Save(QStringLiteral("after.qsk"));
    QByteArray out;
    // The candidate.xml bytes are compared directly, since saving before and after must produce
    // the same file.
    QVERIFY(Run(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QStringLiteral(R"(
import sys, zipfile
a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
name = [n for n in a.namelist() if n.lower() == 'candidate.xml'][0]
print('same' if a.read(name) == b.read(name) else 'differs')
)"),
                 before, after},
                &out));
    QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("same"));
}

// The 检查 dock names an element; the page selects its tree item: a button of either orientation by its
// catalog name, the window's pictures by the background item.
void CandidatePageTest::theCheckDockSelectsButtonsAndTheBackground() {
    QVERIFY(StartFrame());
    CCandidatePage* page = ShowTab(3);
    QVERIFY(page);
    QUndoStack* stack = frame_->UndoStack();
    const int steps = stack->count();
    // A path below a button, "/normalImg", selects the button's own item.
    QVERIFY(page->SelectElement(QStringLiteral("H_BtnSearch/normalImg")));
    QCOMPARE(page->Tree()->currentItem()->text(0), QStringLiteral("搜索"));
    QVERIFY(page->SelectElement(QStringLiteral("CandidateWin/bkgroundH")));
    QCOMPARE(page->Tree()->currentItem()->text(0), QStringLiteral("背景"));
    // The lower-case name still finds the vertical right page-turn button.
    QVERIFY(page->SelectElement(QStringLiteral("v_btnright")));
    QCOMPARE(page->Tree()->currentItem()->text(0), QStringLiteral("右翻页"));
    // An unknown name returns false and leaves the current selection as it was.
    QVERIFY(!page->SelectElement(QStringLiteral("NoSuchButton")));
    QCOMPARE(page->Tree()->currentItem()->text(0), QStringLiteral("右翻页"));
    // Selecting writes nothing.
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(stack->count(), steps);
}

ZUNO_QTEST_MAIN(CandidatePageTest)
#include "candidate_page_test.moc"
