// The font and colour tab in the main window with the real skin model: each change the page makes is one
// step that undo and redo take back and bring again (the model, the saved candidate.xml and the panel's
// pixels), values no list entry matches are shown and saved as they are, the colour dialog is answered
// by a scripted provider, and the panel shows the skin's own renderings at 20-pixel margins.
#include "editor/font_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>
#include <map>

#include "editor/app_resources.h"
#include "editor/bitmap_image.h"
#include "editor/controls.h"
#include "editor/dialog_provider.h"
#include "editor/editor_view.h"
#include "editor/font_panel.h"
#include "editor/main_frame.h"
#include "editor/message_pump.h"
#include "editor/tab_registry.h"
#include "editor/view_right.h"
#include "editor_test_main.h"
#include "preview/candidate_win.h"
#include "skin/font_settings.h"
#include "skin/skin.h"

using namespace editor;

namespace {

// Index of the font and colour tab. It is used in three places: the tab registry entry one test
// replaces, the tab widget index StartFrame selects, and the view's panel lookup in Panel().
constexpr int kFontTab = 1;

// Dialog provider installed for every test. Each dialog other than the colour dialog returns an
// empty or default answer without showing anything. ChooseColor records the colour it was started
// from and returns the scripted `answer`. An empty optional stands for a cancelled dialog.
class CColorDialogs : public IDialogProvider {
public:
    QString ChooseOpenFile(QWidget*, const QString&, const QString&) override { return {}; }
    QString ChooseSaveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool AskSaveChanges(QWidget*) override { return false; }
    ExitChoice AskExit(QWidget*) override { return {}; }
    void ShowMessage(QWidget*, const QString&, const QString&, MessageIcon) override {}
    void ShowAbout(QWidget*) override {}
    // Every call appends its starting colour. A test can therefore count how many colour dialogs
    // opened and check the colour each started from.
    std::optional<QColor> ChooseColor(QWidget*, const QColor& initial) override {
        initials << initial;
        return answer;
    }
    void Print(QWidget*, const std::function<void(QPrinter&)>&) override {}

    // Set by a test before the click that opens the dialog. init assigns a fresh object, so
    // neither the answer nor the recorded colours carry over into the next test.
    std::optional<QColor> answer;
    QList<QColor> initials;
};

// Counts the queued calls (posted steps of the page protocol) delivered while it is installed.
class CQueuedCallCounter : public QObject {
public:
    // The filter sits on the application object, so it sees events delivered to any object. The
    // destructor removes it, which limits counting to the scope the counter lives in.
    CQueuedCallCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~CQueuedCallCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int calls = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // MetaCall is the event a queued call posts. Paints, input and other posted events are not
        // counted.
        calls += event->type() == QEvent::MetaCall;
        return false;
    }
};

// The candidate window's attributes as the model would save them, without its laid-out rectangle.
std::map<std::string, std::wstring> ModelAttributes(CSkin* skin) {
    // GetProperties fills the map with every candidate window property. Only the entries that
    // carry text are kept.
    uifw::PropertyMap map;
    skin->GetCandidateWin()->GetProperties(map);
    std::map<std::string, std::wstring> texts;
    for (const auto& [name, value] : map) {
        // Entries holding a child element rather than text are skipped. So are the three layout
        // names, which the Python script in SavedRootAttributes also leaves out, so model and file
        // can be compared on the same attributes.
        if (value.element == nullptr && name != "rect" && name != "size" && name != "position")
            texts[name] = value.text;
    }
    return texts;
}

// The root attributes of candidate.xml in a package, read with Python's zipfile, as "name=value" lines
// (the laid-out rectangle left out).
QStringList SavedRootAttributes(const QString& package) {
    // Runs python3 from a fixed path. The zip member is found by a case-insensitive name match
    // (the first one found). The attributes of its CCandidateWin element are printed sorted by
    // name, so two saves compare line by line whatever order they were written in.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, zipfile, xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
name = [n for n in z.namelist() if n.lower() == 'candidate.xml'][0]
root = ET.fromstring(z.read(name)).find('CCandidateWin')
for k in sorted(root.attrib):
    if k not in ('rect', 'size', 'position'): print(k + '=' + root.attrib[k])
)"),
                                                      package});
    // A process that fails to start, runs past 20 s or exits with an error yields a single marker
    // line. Saved then answers "<absent>" for every name, and a failed QCOMPARE prints the marker.
    if (!python.waitForFinished(20000) || python.exitCode() != 0) return {QStringLiteral("<python failed>")};
    // Empty parts are dropped, so the trailing newline of the last print adds no line.
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Returns the value of the first line that begins with the name followed by "=". The "=" keeps a
// short name from matching a longer one that starts the same way. For example,
// "clrComp=10,20,30,255" with name "clrComp" (7 characters) gives mid(8), which is "10,20,30,255".
QString Saved(const QStringList& lines, const QString& name) {
    for (const QString& line : lines) {
        if (line.startsWith(name + QLatin1Char('='))) return line.mid(name.size() + 1);
    }
    // An attribute that was not written shows up in a failed comparison as "<absent>".
    return QStringLiteral("<absent>");
}

// A package of the default skin with some candidate window attributes replaced.
QString MakeSkin(const QString& folder, const QString& name, const uifw::PropertyMap& attributes) {
    // Builds a skin from the built-in default in `folder` and overwrites only the given
    // attributes. It saves to `folder`/`name` and returns the path, or an empty string if creating
    // or saving fails; callers check this before StartFrame.
    CSkin skin;
    std::wstring temp;
    if (FAILED(skin.NewFromDefault(folder.toStdWString(), &temp))) return {};
    skin.GetCandidateWin()->SetProperties(attributes);
    const QString path = folder + QStringLiteral("/") + name;
    return SUCCEEDED(skin.Save(path.toStdWString())) ? path : QString();
}

// Each pair becomes a text value with a null element. That is the same shape ModelAttributes
// keeps, so these names read back as plain attributes.
uifw::PropertyMap Texts(std::initializer_list<std::pair<const char*, const wchar_t*>> values) {
    uifw::PropertyMap map;
    for (const auto& [name, text] : values) map[name] = uifw::PropertyValue{text, nullptr};
    return map;
}

// What a step must give back: the model, the saved file and the panel's pixels.
struct Shown {
    // Compared with == between captures. `saved` stays empty when SaveTo fails, and `panel` is
    // compared pixel for pixel.
    std::map<std::string, std::wstring> model;
    QStringList saved;
    QImage panel;
};

}  // namespace

// Each slot gets a fresh message pump, temporary folder and cleared settings from init, and its
// own main frame from StartFrame. cleanup destroys the frame, then the pump, then unhooks the
// dialog provider.
class FontPageTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pageHasItsListsAndHidesWhatItDoesNotEdit();
    void compositionColourAlsoSetsTheHalfWidthColour();
    void fontSizeGoesToAllThreeFontsAndThePreview();
    void previewSizeChangesOnlyThePreview();
    void facesAndOtherSettingsAreStepsOfTheirOwn();
    void aFaceIsChosenByItsBeginningIgnoringCase();
    void valuesNoEntryMatchesAreShownAndSavedAsTheyAre();
    void cancelledColourDialogChangesAndPostsNothing();
    void panelShowsTheSkinsOwnRenderingsAt20PixelMargins();
    void savedPackageCarriesWhatThePageShows();

private:
    CMainFrame* StartFrame(const QString& open = QString(), const CTabRegistry* tabs = nullptr);
    // Found by object name anywhere under the frame. The Panel() lookup below yields null if the
    // font tab's panel is of another type.
    CPage2* Page() const { return frame_->findChild<CPage2*>(QStringLiteral("fontPage")); }
    CWndSkinFont* Panel() const { return qobject_cast<CWndSkinFont*>(frame_->View()->GetPanel(kFontTab)); }
    QComboBox* Combo(const char* name) const {
        return frame_->findChild<QComboBox*>(QString::fromLatin1(name));
    }
    CColorStatic* Swatch(const char* name) const {
        return frame_->findChild<CColorStatic*>(QString::fromLatin1(name));
    }
    // Chooses the entry with `text` in a list, as a click in its drop-down does.
    void Choose(const char* combo, const QString& text);
    // Delivers pending work, then records the model, a fresh save and a grab of the panel.
    Shown Capture();
    // Undo gives back `before`, redo `after`.
    void CheckUndoRedo(const Shown& before, const Shown& after);

    // The provider lives as long as the test object, so the pointer handed to SetDialogProvider
    // stays valid across all slots until cleanup clears it.
    CColorDialogs dialogs_;
    std::unique_ptr<CMessagePump> pump_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<QTemporaryDir> dir_;
    // Numbers capture files and odd-skin files so each save in a test gets a new name. It is not
    // reset between tests.
    int saves_ = 0;
};

void FontPageTest::init() {
    // Assigning a fresh object clears the scripted answer and the recorded starting colours.
    dialogs_ = CColorDialogs();
    SetDialogProvider(&dialogs_);
    pump_ = std::make_unique<CMessagePump>();
    dir_ = std::make_unique<QTemporaryDir>();
    // Cleared so that settings stored by an earlier test cannot change what this test's page
    // shows.
    EditorSettings().clear();
}

void FontPageTest::cleanup() {
    // The frame goes before the pump, the reverse of the order in which init and StartFrame create
    // them.
    frame_.reset();
    pump_.reset();
    SetDialogProvider(nullptr);
}

// Opens `open`, or nothing when it is empty, using `tabs` or the frame's default registry when
// null. Returns null when the window is not exposed, the skin does not load within 30 s, or posted
// events keep coming. Callers wrap it in QVERIFY.
CMainFrame* FontPageTest::StartFrame(const QString& open, const CTabRegistry* tabs) {
    frame_ = std::make_unique<CMainFrame>(open, nullptr, tabs);
    frame_->resize(1100, 760);
    frame_->show();
    QApplication::setActiveWindow(frame_.get());
    if (!QTest::qWaitForWindowExposed(frame_.get())) return nullptr;
    // The skin may appear only after the event loop has run, so the loop polls with qWait until it
    // exists or the deadline passes.
    for (QDeadlineTimer deadline(30000); !frame_->GetSkin() && !deadline.hasExpired();) QTest::qWait(10);
    if (!frame_->GetSkin()) return nullptr;
    // The required texts filled, so that no tip covers the panel's corner.
    for (const auto& [field, text] :
         {std::pair{SkinInfoField::Name, L"字体页"}, std::pair{SkinInfoField::Author, L"测试"},
          std::pair{SkinInfoField::Description, L"字体和颜色"}})
        frame_->PushEdit(skinedit::MakeSetInfoField(field, text));
    // The three info edits above are pushed as undo steps. Clearing the stack makes every test's
    // step count start at 0.
    frame_->UndoStack()->clear();
    frame_->Panel()->Tabs()->setCurrentIndex(kFontTab);
    // The tab switch may post work of its own. Draining it first means the page and panel are
    // complete before a test reads them.
    if (!editortest::DrainPostedEvents()) return nullptr;
    return frame_.get();
}

// setCurrentIndex emits the same change signals a user's choice does. The drain then lets the
// page's queued steps reach the model.
void FontPageTest::Choose(const char* combo, const QString& text) {
    QComboBox* list = Combo(combo);
    QVERIFY(list);
    const int index = list->findText(text);
    // The text is the failure message, so a face missing from the list names itself in the log.
    QVERIFY2(index >= 0, qPrintable(text));
    list->setCurrentIndex(index);
    QVERIFY(editortest::DrainPostedEvents());
}

// The first drain lets any pending step reach the model before it is read. The save goes to a new
// numbered file each time, and a second drain runs before the grab so that anything posted
// meanwhile has been delivered.
Shown FontPageTest::Capture() {
    Shown shown;
    editortest::DrainPostedEvents();
    shown.model = ModelAttributes(frame_->GetSkin());
    const QString path = dir_->filePath(QStringLiteral("capture%1.qsk").arg(++saves_));
    // On a failed save, `saved` stays empty.
    if (frame_->SaveTo(path)) shown.saved = SavedRootAttributes(path);
    editortest::DrainPostedEvents();
    shown.panel = Panel()->grab().toImage();
    return shown;
}

// Assumes the newest undo step is the one that led from `before` to `after`. It leaves the step
// redone, so the stack is as it was on entry.
void FontPageTest::CheckUndoRedo(const Shown& before, const Shown& after) {
    frame_->UndoStack()->undo();
    const Shown undone = Capture();
    QVERIFY(undone.model == before.model);
    QCOMPARE(undone.saved, before.saved);
    QVERIFY(undone.panel == before.panel);
    frame_->UndoStack()->redo();
    const Shown redone = Capture();
    QVERIFY(redone.model == after.model);
    QCOMPARE(redone.saved, after.saved);
    QVERIFY(redone.panel == after.panel);
}

void FontPageTest::pageHasItsListsAndHidesWhatItDoesNotEdit() {
    QVERIFY(StartFrame());
    auto texts = [](QComboBox* combo) {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i) list << combo->itemText(i);
        return list;
    };
    // Both size lists carry the same twelve entries.
    const QStringList sizes{"12", "14", "16", "18", "20", "24", "28", "32", "36", "40", "44", "48"};
    QCOMPARE(texts(Combo("fontSizeCombo")), sizes);
    QCOMPARE(texts(Combo("previewSizeCombo")), sizes);
    QCOMPARE(texts(Combo("candidateCountCombo")), (QStringList{"3", "4", "5", "6", "7", "8", "9"}));
    // The default skin's values: five candidates, font size 16, and a preview size that follows
    // the font size.
    QCOMPARE(Combo("candidateCountCombo")->currentText(), QStringLiteral("5"));
    QCOMPARE(Combo("fontSizeCombo")->currentText(), QStringLiteral("16"));
    QCOMPARE(Combo("previewSizeCombo")->currentText(), QStringLiteral("16"));
    // The face lists are the installed families of the GDI enumeration the previews use; the default
    // skin's face, which is no installed family, is shown as it is at the top.
    QStringList chinese = texts(Combo("chineseFaceCombo"));
    // takeFirst removes the skin's own face from the front, so the remainder can be compared in
    // order with the enumeration for GB2312_CHARSET.
    QCOMPARE(chinese.takeFirst(), QStringLiteral("微软雅黑"));
    QCOMPARE(Combo("chineseFaceCombo")->currentIndex(), 0);
    QStringList installed;
    for (const std::wstring& face : skinedit::InstalledFaces(GB2312_CHARSET))
        installed << QString::fromStdWString(face);
    QCOMPARE(chinese, installed);
    // The Latin list is checked for one known family only, since its full contents depend on the
    // fonts installed.
    QVERIFY(texts(Combo("englishFaceCombo")).contains(QStringLiteral("Liberation Sans")));
    QVERIFY(Page()->findChild<QCheckBox*>(QStringLiteral("stretchWithFontCheck"))->isChecked());
    // Eight swatches, two of them hidden, each showing its model colour; the bold boxes stay hidden and
    // clicking them writes nothing.
    QCOMPARE(Page()->findChildren<CColorStatic*>().size(), 8);
    QVERIFY(Swatch("hilightIndexColor")->isHidden());
    QVERIFY(Swatch("indexColor")->isHidden());
    QVERIFY(Swatch("compColor")->isVisible());
    // RGB packs red into the low byte, matching how GetColor returns the swatch's colour.
    QCOMPARE(Swatch("compColor")->GetColor(), RGB(74, 80, 92));
    QCOMPARE(Swatch("halfColor")->GetColor(), RGB(31, 35, 41));
    QCOMPARE(Swatch("compColor")->text(), QStringLiteral("设置"));
    for (const char* name : {"chineseBoldCheck", "englishBoldCheck"}) {
        auto* check = Page()->findChild<QCheckBox*>(QString::fromLatin1(name));
        QVERIFY(check && check->isHidden());
        // The hidden boxes are clicked anyway. After the drain, the empty undo stack shows the
        // clicks wrote nothing.
        check->click();
    }
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(frame_->UndoStack()->count(), 0);
}

void FontPageTest::compositionColourAlsoSetsTheHalfWidthColour() {
    QVERIFY(StartFrame());
    const Shown before = Capture();
    // Set before the click, so ChooseColor returns it as the user's choice.
    dialogs_.answer = QColor(10, 20, 30);
    QTest::mouseClick(Swatch("compColor"), Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    // The dialog started from the model's colour.
    QCOMPARE(dialogs_.initials, (QList<QColor>{QColor(74, 80, 92)}));
    DWORD comp = 0, half = 0;
    frame_->GetSkin()->GetCandidateWin()->GetColor(preview::CandidateColor::Comp, &comp);
    frame_->GetSkin()->GetCandidateWin()->GetColor(preview::CandidateColor::Half, &half);
    // Stored opaque, in both attributes; "半选词" shows it after the reload.
    QCOMPARE(comp, 0xFF1E140Au);
    QCOMPARE(half, 0xFF1E140Au);
    QCOMPARE(Swatch("halfColor")->GetColor(), RGB(10, 20, 30));
    QCOMPARE(Swatch("compColor")->GetColor(), RGB(10, 20, 30));
    QCOMPARE(frame_->UndoStack()->count(), 1);
    QCOMPARE(frame_->UndoStack()->undoText(), QStringLiteral("修改拼音颜色"));
    const Shown after = Capture();
    // Saved colours are written as decimal red, green, blue, alpha.
    QCOMPARE(Saved(after.saved, "clrComp"), QStringLiteral("10,20,30,255"));
    QCOMPARE(Saved(after.saved, "clrHalf"), QStringLiteral("10,20,30,255"));
    QVERIFY(after.panel != before.panel);
    CheckUndoRedo(before, after);
    // CheckUndoRedo leaves the step redone. One more undo shows that the half-width swatch follows
    // the undo too, not only the model.
    frame_->UndoStack()->undo();
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Swatch("halfColor")->GetColor(), RGB(31, 35, 41));
}

void FontPageTest::fontSizeGoesToAllThreeFontsAndThePreview() {
    QVERIFY(StartFrame());
    const Shown before = Capture();
    Choose("fontSizeCombo", QStringLiteral("24"));
    // The preview size combo follows the chosen font size in the same step.
    QCOMPARE(Combo("previewSizeCombo")->currentText(), QStringLiteral("24"));
    preview::CCandidateWin* window = frame_->GetSkin()->GetCandidateWin();
    QCOMPARE(window->GetFontSize(), 24);
    QCOMPARE(frame_->UndoStack()->count(), 1);
    QCOMPARE(frame_->UndoStack()->undoText(), QStringLiteral("修改字体大小"));
    const Shown after = Capture();
    // All three font attributes are written as face, size and a trailing 0.
    for (const char* name : {"fontCand", "fontComp", "fontNum"})
        QCOMPARE(Saved(after.saved, name), QStringLiteral("微软雅黑,24,0"));
    QVERIFY(after.panel != before.panel);
    CheckUndoRedo(before, after);
    // `window` was taken before the step. Reading it again after the undo shows the same window
    // object went back to 16.
    frame_->UndoStack()->undo();
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Combo("fontSizeCombo")->currentText(), QStringLiteral("16"));
    QCOMPARE(Combo("previewSizeCombo")->currentText(), QStringLiteral("16"));
    QCOMPARE(window->GetFontSize(), 16);
}

void FontPageTest::previewSizeChangesOnlyThePreview() {
    QVERIFY(StartFrame());
    const Shown before = Capture();
    Choose("previewSizeCombo", QStringLiteral("36"));
    // Here GetFontSize follows the preview size, while the saved attributes below keep 16.
    QCOMPARE(frame_->GetSkin()->GetCandidateWin()->GetFontSize(), 36);
    QCOMPARE(Combo("fontSizeCombo")->currentText(), QStringLiteral("16"));
    QCOMPARE(frame_->UndoStack()->undoText(), QStringLiteral("修改预览字体大小"));
    const Shown after = Capture();
    // The skin keeps its size; only the pictures change.
    QVERIFY(after.model == before.model);
    QCOMPARE(after.saved, before.saved);
    QVERIFY(after.panel != before.panel);
    CheckUndoRedo(before, after);
}

void FontPageTest::facesAndOtherSettingsAreStepsOfTheirOwn() {
    QVERIFY(StartFrame());
    // Chinese face: "fontCand" and "fontNum"; the Latin face: "fontComp"; sizes stay.
    Shown before = Capture();
    // The Chinese face sets "fontCand" and "fontNum" but leaves "fontComp".
    Choose("chineseFaceCombo", QStringLiteral("Noto Serif CJK SC"));
    Shown after = Capture();
    QCOMPARE(Saved(after.saved, "fontCand"), QStringLiteral("Noto Serif CJK SC,16,0"));
    QCOMPARE(Saved(after.saved, "fontNum"), QStringLiteral("Noto Serif CJK SC,16,0"));
    QCOMPARE(Saved(after.saved, "fontComp"), QStringLiteral("微软雅黑,16,0"));
    // The face shown before, no installed family, left the list with the change.
    QVERIFY(Combo("chineseFaceCombo")->findText(QStringLiteral("微软雅黑")) < 0);
    CheckUndoRedo(before, after);

    // Each `before` is captured after the previous step was redone, so every step is checked
    // against the state the previous step left.
    before = Capture();
    Choose("englishFaceCombo", QStringLiteral("Liberation Serif"));
    after = Capture();
    QCOMPARE(Saved(after.saved, "fontComp"), QStringLiteral("Liberation Serif,16,0"));
    QCOMPARE(Saved(after.saved, "fontCand"), QStringLiteral("Noto Serif CJK SC,16,0"));
    CheckUndoRedo(before, after);

    // "随字体缩放" unticked writes 0.
    before = Capture();
    Page()->findChild<QCheckBox*>(QStringLiteral("stretchWithFontCheck"))->click();
    QVERIFY(editortest::DrainPostedEvents());
    after = Capture();
    QCOMPARE(Saved(after.saved, "stretchWithFont"), QStringLiteral("0"));
    QVERIFY(!Page()->findChild<QCheckBox*>(QStringLiteral("stretchWithFontCheck"))->isChecked());
    CheckUndoRedo(before, after);

    // The candidate count: more candidates in the pictures, nothing in the file.
    before = Capture();
    Choose("candidateCountCombo", QStringLiteral("8"));
    QCOMPARE(frame_->GetSkin()->PreviewCandidateCount(), 8);
    after = Capture();
    QCOMPARE(after.saved, before.saved);
    QVERIFY(after.panel != before.panel);
    CheckUndoRedo(before, after);
    // Four steps, each undone and redone once, leave four entries on the stack.
    QCOMPARE(frame_->UndoStack()->count(), 4);
}

void FontPageTest::aFaceIsChosenByItsBeginningIgnoringCase() {
    // The page's lists as on a system with Arial Black but not Arial.
    CTabRegistry tabs = StandardTabs();
    // The replaced factory gives the page fixed face lists, so the matching below does not depend
    // on the fonts installed.
    tabs[kFontTab].makePage = [] {
        return static_cast<CPage*>(
            new CPage2({L"Noto Sans CJK SC", L"Noto Serif CJK SC"},
                       {L"Arial Black", L"Liberation Sans", L"Liberation Sans Narrow"}));
    };
    // Lower-case and partial names: "noto serif" starts only "Noto Serif CJK SC", and "Arial"
    // starts only "Arial Black".
    const QString path = MakeSkin(dir_->path(), QStringLiteral("arial.qsk"),
                                  Texts({{"fontCand", L"noto serif,16,0"},
                                         {"fontComp", L"Arial,16,0"},
                                         {"fontNum", L"noto serif,16,0"}}));
    QVERIFY(!path.isEmpty());
    QVERIFY(StartFrame(path, &tabs));
    QCOMPARE(Combo("englishFaceCombo")->currentText(), QStringLiteral("Arial Black"));
    // Three entries show that no extra entry was added for the unmatched "Arial".
    QCOMPARE(Combo("englishFaceCombo")->count(), 3);
    QCOMPARE(Combo("chineseFaceCombo")->currentText(), QStringLiteral("Noto Serif CJK SC"));
    // Shown, not written: the skin keeps the faces it names.
    const QString saved = dir_->filePath(QStringLiteral("arial-saved.qsk"));
    QVERIFY(frame_->SaveTo(saved));
    const QStringList attributes = SavedRootAttributes(saved);
    // The page only displays the matched face. The file keeps the names as the skin wrote them,
    // and no undo step was pushed.
    QCOMPARE(Saved(attributes, "fontComp"), QStringLiteral("Arial,16,0"));
    QCOMPARE(Saved(attributes, "fontCand"), QStringLiteral("noto serif,16,0"));
    QCOMPARE(frame_->UndoStack()->count(), 0);
    // With the installed faces, the shorter of two names that begin alike is sorted first and taken.
    frame_.reset();
    // Upper case matches both "Liberation Sans" and "Liberation Sans Narrow". The shorter name
    // sorts first and is taken.
    const QString liberation = MakeSkin(dir_->path(), QStringLiteral("liberation.qsk"),
                                        Texts({{"fontComp", L"LIBERATION SANS,16,0"}}));
    QVERIFY(StartFrame(liberation));
    QCOMPARE(Combo("englishFaceCombo")->currentText(), QStringLiteral("Liberation Sans"));
}

void FontPageTest::valuesNoEntryMatchesAreShownAndSavedAsTheyAre() {
    // One case per odd font value. Sizes 60, 15, 3 and 1 are not in the size list and 24 is, and
    // "宋体" is not among the offered faces.
    const struct {
        const wchar_t* font;
        const char* shownSize;
        const char* shownFace;
    } cases[] = {
        {L"宋体,24,0", "24", "宋体"},
        {L"宋体,60,0", "60", "宋体"},
        {L"Noto Sans CJK SC,15,0", "15", "Noto Sans CJK SC"},
        {L"Noto Sans CJK SC,3,0", "3", "Noto Sans CJK SC"},
        {L"Noto Sans CJK SC,1,0", "1", "Noto Sans CJK SC"},
    };
    for (const auto& c : cases) {
        // `saves_` gives each case's skin and saved copy their own file names.
        const QString path =
            MakeSkin(dir_->path(), QStringLiteral("odd%1.qsk").arg(saves_++),
                     Texts({{"fontCand", c.font}, {"fontComp", c.font}, {"fontNum", c.font}}));
        QVERIFY(!path.isEmpty());
        QVERIFY(StartFrame(path));
        QCOMPARE(Combo("fontSizeCombo")->currentText(), QString::fromLatin1(c.shownSize));
        QCOMPARE(Combo("chineseFaceCombo")->currentText(), QString::fromUtf8(c.shownFace));
        // Shown, saved unchanged after every tab was shown.
        for (int tab = 0; tab < frame_->Panel()->Tabs()->count(); ++tab) {
            frame_->Panel()->Tabs()->setCurrentIndex(tab);
            QVERIFY(editortest::DrainPostedEvents());
        }
        const QString saved = dir_->filePath(QStringLiteral("odd-saved%1.qsk").arg(saves_++));
        QVERIFY(frame_->SaveTo(saved));
        const QStringList attributes = SavedRootAttributes(saved);
        for (const char* name : {"fontCand", "fontComp", "fontNum"})
            QCOMPARE(Saved(attributes, name), QString::fromStdWString(c.font));
        QCOMPARE(frame_->UndoStack()->count(), 0);
        // Choosing a listed size replaces the shown value; undo shows it again.
        frame_->Panel()->Tabs()->setCurrentIndex(kFontTab);
        Choose("fontSizeCombo", QStringLiteral("20"));
        QCOMPARE(frame_->GetSkin()->GetCandidateWin()->GetSkinFontSize(), 20);
        // After choosing 20, an unlisted size has left the list. 24 is the exception because it is
        // a regular entry.
        QVERIFY(Combo("fontSizeCombo")->findText(QString::fromLatin1(c.shownSize)) < 0 ||
                QLatin1String(c.shownSize) == QLatin1String("24"));
        frame_->UndoStack()->undo();
        QVERIFY(editortest::DrainPostedEvents());
        // Undo shows the odd value again, for example "60", instead of the nearest list entry.
        QCOMPARE(Combo("fontSizeCombo")->currentText(), QString::fromLatin1(c.shownSize));
        frame_.reset();
    }
}

void FontPageTest::cancelledColourDialogChangesAndPostsNothing() {
    QVERIFY(StartFrame());
    const Shown before = Capture();
    // The panel's render count before the click, to show that the cancel caused no new rendering.
    const int renders = Panel()->RenderCount();
    dialogs_.answer.reset();
    // Drained before the counter is installed, so calls queued earlier are not counted.
    QVERIFY(editortest::DrainPostedEvents());
    {
        // The block limits the counter's lifetime. Its destructor removes the filter once the
        // click has been checked.
        CQueuedCallCounter counter;
        QTest::mouseClick(Swatch("candColor"), Qt::LeftButton);
        QVERIFY(editortest::DrainPostedEvents());
        QCOMPARE(counter.calls, 0);
    }
    // One dialog opened, and cancelling it pushed no step, left the frame unmodified and kept the
    // swatch's colour.
    QCOMPARE(dialogs_.initials.size(), 1);
    QCOMPARE(frame_->UndoStack()->count(), 0);
    QVERIFY(!frame_->IsModified());
    QCOMPARE(Panel()->RenderCount(), renders);
    QVERIFY(ModelAttributes(frame_->GetSkin()) == before.model);
    QCOMPARE(Swatch("candColor")->GetColor(), RGB(31, 35, 41));
}

void FontPageTest::panelShowsTheSkinsOwnRenderingsAt20PixelMargins() {
    QVERIFY(StartFrame());
    CWndSkinFont* panel = Panel();
    QVERIFY(panel && panel->isVisible());
    QVERIFY(frame_->View()->GetTips().empty());
    // QTRY_VERIFY polls through the event loop until the panel has laid out the horizontal
    // preview.
    QTRY_VERIFY(!panel->HorizontalRect().isEmpty());
    // Every pixel of the panel is the white page with the two renderings blended on it at full opacity:
    // over white, a premultiplied pixel c with opacity a becomes c + 255 - a.
    auto check = [&](const QImage& shot) {
        // Builds the expected client area: white, with each rendering drawn at its rectangle's
        // top-left minus the scroll positions. Pixels outside the client area are skipped, and the
        // result is compared with the client area of the grab.
        CSkin* skin = frame_->GetSkin();
        const QPoint scroll(panel->Scroll(Qt::Horizontal).pos, panel->Scroll(Qt::Vertical).pos);
        QImage expected(panel->ClientRect().size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        for (const auto& [bitmap, at] :
             {std::pair{skin->RenderCandidateH(), panel->HorizontalRect().topLeft()},
              std::pair{skin->RenderCandidateV(), panel->VerticalRect().topLeft()}}) {
            const QImage render = ImageFromBitmap(bitmap);
            // Each call renders anew, and each bitmap is freed once converted.
            DeleteObject(bitmap);
            // A rendering that cannot be converted makes the check fail.
            if (render.isNull()) return false;
            for (int y = 0; y < render.height(); ++y) {
                for (int x = 0; x < render.width(); ++x) {
                    const QPoint p = at - scroll + QPoint(x, y);
                    if (!expected.rect().contains(p)) continue;
                    const QRgb c = render.pixel(x, y);
                    const int a = qAlpha(c);
                    // For example, a premultiplied pixel (100, 50, 0) with alpha 128 gives (227,
                    // 177, 127), since 255 − 128 = 127 is added to each channel.
                    expected.setPixel(p, qRgb(qRed(c) + 255 - a, qGreen(c) + 255 - a, qBlue(c) + 255 - a));
                }
            }
        }
        return shot.copy(panel->ClientRect()).convertToFormat(QImage::Format_RGB32) == expected;
    };
    // Smaller than the previews: scroll bars, the previews 20 pixels from the corner and each other.
    panel->resize(150, 120);
    QTRY_VERIFY(panel->Scroll(Qt::Horizontal).shown && panel->Scroll(Qt::Vertical).shown);
    QVERIFY(editortest::DrainPostedEvents());
    CSkin* skin = frame_->GetSkin();
    const SIZE h = skin->GetCandidatePreviewSizeH();
    const SIZE v = skin->GetCandidatePreviewSizeV();
    // Take h = 300×40 and v = 120×200. The horizontal rect is (20, 20, 300, 40) and the vertical
    // one is (20, 80, 120, 200). The content rect is (20, 20, 320, 280), the width being 300 + 20
    // and the height 40 + 20 + 200 + 20, which includes the trailing margins.
    QCOMPARE(panel->HorizontalRect(), QRect(20, 20, h.cx, h.cy));
    QCOMPARE(panel->VerticalRect(), QRect(20, 20 + h.cy + 20, v.cx, v.cy));
    QCOMPARE(panel->ContentRect(), QRect(20, 20, std::max(h.cx, v.cx) + 20, h.cy + 20 + v.cy + 20));
    // The horizontal scroll range reaches the content width.
    QCOMPARE(panel->Scroll(Qt::Horizontal).max, panel->ContentRect().width());
    QVERIFY(check(panel->grab().toImage()));
    // Scrolled: the pictures move with the bars.
    panel->ScrollBar(Qt::Vertical)->setValue(30);
    panel->ScrollBar(Qt::Horizontal)->setValue(15);
    QVERIFY(check(panel->grab().toImage()));
    // Larger: no bars, the content centred.
    panel->resize(900, 700);
    QTRY_VERIFY(!panel->Scroll(Qt::Horizontal).shown && !panel->Scroll(Qt::Vertical).shown);
    QVERIFY(editortest::DrainPostedEvents());
    const QRect content = panel->ContentRect();
    // Centred in a 900×700 panel means a centre of (450, 350); one pixel of rounding is allowed.
    QVERIFY(std::abs(content.center().x() - 450) <= 1);
    QVERIFY(std::abs(content.center().y() - 350) <= 1);
    QCOMPARE(panel->HorizontalRect().topLeft(), content.topLeft());
    QVERIFY(check(panel->grab().toImage()));
}

void FontPageTest::savedPackageCarriesWhatThePageShows() {
    QVERIFY(StartFrame());
    // Five steps: the size, the two faces, the tip colour and the stretch box.
    Choose("fontSizeCombo", QStringLiteral("24"));
    Choose("chineseFaceCombo", QStringLiteral("Noto Sans CJK SC"));
    Choose("englishFaceCombo", QStringLiteral("Liberation Sans"));
    // Set before the click, so the tip swatch's dialog answers this colour.
    dialogs_.answer = QColor(200, 0, 100);
    QTest::mouseClick(Swatch("tipColor"), Qt::LeftButton);
    Page()->findChild<QCheckBox*>(QStringLiteral("stretchWithFontCheck"))->click();
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(frame_->UndoStack()->count(), 5);
    const QString saved = dir_->filePath(QStringLiteral("shown.qsk"));
    QVERIFY(frame_->SaveTo(saved));
    const QStringList attributes = SavedRootAttributes(saved);
    QCOMPARE(Saved(attributes, "fontCand"), QStringLiteral("Noto Sans CJK SC,24,0"));
    QCOMPARE(Saved(attributes, "fontNum"), QStringLiteral("Noto Sans CJK SC,24,0"));
    QCOMPARE(Saved(attributes, "fontComp"), QStringLiteral("Liberation Sans,24,0"));
    QCOMPARE(Saved(attributes, "clrTip"), QStringLiteral("200,0,100,255"));
    QCOMPARE(Saved(attributes, "stretchWithFont"), QStringLiteral("0"));
    // Reopened, the page shows the same.
    frame_.reset();
    QVERIFY(StartFrame(saved));
    QCOMPARE(Combo("fontSizeCombo")->currentText(), QStringLiteral("24"));
    QCOMPARE(Combo("previewSizeCombo")->currentText(), QStringLiteral("24"));
    QCOMPARE(Combo("chineseFaceCombo")->currentText(), QStringLiteral("Noto Sans CJK SC"));
    QCOMPARE(Combo("englishFaceCombo")->currentText(), QStringLiteral("Liberation Sans"));
    QCOMPARE(Swatch("tipColor")->GetColor(), RGB(200, 0, 100));
    QVERIFY(!Page()->findChild<QCheckBox*>(QStringLiteral("stretchWithFontCheck"))->isChecked());
}

// Defines main, which runs this test object through RunQtTest.
ZUNO_QTEST_MAIN(FontPageTest)
#include "font_page_test.moc"
