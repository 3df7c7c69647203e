// The quality-check page and its scene view on the built-in default skin: paging between the six scenes,
// the texts the page draws, scene 1's background cycle on the test clock (also across hiding the panel),
// the view's pixels against the command line's quality sheet of the same package at the same scroll
// position, and the view's refresh after an edit and its undo.
#include "editor/rectify_page.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include "editor/container.h"
#include "editor/editor_view.h"
#include "editor/main_frame.h"
#include "editor/rectify_view.h"
#include "editor/view_right.h"
#include "editor_test_main.h"
#include "platform/win32/user32.h"
#include "preview/candidate_win.h"
#include "preview/scene_painter.h"
#include "skin/quality_sheet.h"
#include "skin/skin.h"
#include "support/test_clock.h"
#include "text/freetype_engine.h"

using namespace editor;

namespace {

class CSkinContainer : public IContainer {
public:
    explicit CSkinContainer(CSkin* skin) : skin_(skin) {}
    CSkin* GetSkin() override { return skin_; }
    void SetCurrentTab(int) override {}
    void PostSkinModified() override {}
    void SaveAs() override {}
    bool ShowCoordinates() const override { return false; }

private:
    CSkin* skin_;
};

QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

class RectifyPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pagingStaysWithinTheSixScenes();
    void remediesAreRedAndEveryTextWrapsInItsColumn();
    void sceneOneCyclesItsBackgroundAndLeavingItTurnsWhite();
    void aHiddenPanelHoldsTheCycleAndGoesOnWhereItStopped();
    void theViewShowsWhatTheQualitySheetShows();
    void anEditOfWhatTheScenesDrawRefreshesTheView();
    void theTabInTheMainWindow();

private:
    // The default skin's view beside its page, wired as the property panel wires them.
    void MakePageAndView(QSize viewSize = QSize(420, 320));
    // The view's client area as it paints it now.
    QImage Client() const;
    QColor CornerColour() const { return Client().pixelColor(5, 5); }
    // Moves the framework's clock on and runs what became due.
    void Advance(DWORD ms) {
        clock_->Advance(ms);
        win32::RunMessageLoopUntilIdle();
    }
    QPushButton* Button(const char* name) const {
        return page_->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    QTemporaryDir dir_;
    std::wstring package_;
    std::unique_ptr<CSkin> skin_;
    std::unique_ptr<CSkinContainer> container_;
    std::unique_ptr<testsupport::TestClock> clock_;
    std::unique_ptr<CPage7> page_;
    std::unique_ptr<CWndRectifyView> view_;
};

void RectifyPageTest::initTestCase() {
    FTEnigne_Initialize();
    QVERIFY(dir_.isValid());
}

void RectifyPageTest::init() {
    // Every test runs on the test clock: scene 1's colours move only when a test moves the clock.
    clock_ = std::make_unique<testsupport::TestClock>();
    win32::RunMessageLoopUntilIdle();
    skin_ = std::make_unique<CSkin>();
    skin_->SetTempFolder(dir_.path().toStdWString());
    std::wstring unused;
    QCOMPARE(skin_->NewFromDefault(dir_.path().toStdWString(), &unused), S_OK);
    // The same skin as a package file, for the command line's sheet.
    const QString package = editortest::WriteDefaultPackage(dir_.path(), QStringLiteral("default.qsk"));
    QVERIFY(!package.isEmpty());
    package_ = package.toStdWString();
    container_ = std::make_unique<CSkinContainer>(skin_.get());
}

void RectifyPageTest::cleanup() {
    page_.reset();
    view_.reset();
    container_.reset();
    skin_.reset();
    clock_.reset();
}

void RectifyPageTest::MakePageAndView(QSize viewSize) {
    page_ = std::make_unique<CPage7>();
    view_ = std::make_unique<CWndRectifyView>(container_.get());
    page_->SetContainer(container_.get());
    page_->SetPanel(view_.get());
    page_->resize(300, 700);
    view_->resize(viewSize);
    page_->show();
    view_->show();
    QVERIFY(editortest::DrainPostedEvents());
}

QImage RectifyPageTest::Client() const {
    return view_->grab(view_->ClientRect()).toImage().convertToFormat(QImage::Format_RGB32);
}

void RectifyPageTest::pagingStaysWithinTheSixScenes() {
    MakePageAndView();
    QPushButton* previous = Button("previousButton");
    QPushButton* next = Button("nextButton");
    QVERIFY(previous && next);
    QCOMPARE(previous->text(), QStringLiteral("上一页"));
    QCOMPARE(next->text(), QStringLiteral("下一页"));
    // After creation: scene 1 on the page and, through the queued scene change, on the panel.
    QCOMPARE(page_->Scene(), 1);
    QCOMPARE(page_->SceneNumberText(), QStringLiteral("(1/6)"));
    QCOMPARE(view_->Scene(), 1);
    QVERIFY(!previous->isEnabled());
    QVERIFY(next->isEnabled());
    // Up to 6 and down again; a disabled button cannot be pressed, so the index stays within 1 … 6.
    struct Step {
        QPushButton* button;
        int scene;
    };
    const Step steps[] = {{next, 2},     {next, 3},     {next, 4},     {next, 5},
                          {next, 6},     {next, 6},     {previous, 5}, {previous, 4},
                          {previous, 3}, {previous, 2}, {previous, 1}, {previous, 1}};
    for (const Step& step : steps) {
        QTest::mouseClick(step.button, Qt::LeftButton);
        QVERIFY(editortest::DrainPostedEvents());
        QCOMPARE(page_->Scene(), step.scene);
        QCOMPARE(view_->Scene(), step.scene);
        QCOMPARE(page_->SceneNumberText(), QStringLiteral("(%1/6)").arg(step.scene));
        QCOMPARE(previous->isEnabled(), step.scene != 1);
        QCOMPARE(next->isEnabled(), step.scene != 6);
    }
    // Reload shows the page's scene again on the panel.
    view_->ShowScene(4);
    page_->Reload();
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(view_->Scene(), 1);
}

void RectifyPageTest::remediesAreRedAndEveryTextWrapsInItsColumn() {
    MakePageAndView();
    QPushButton* next = Button("nextButton");
    for (int scene = 1; scene <= preview::kSceneCount; ++scene) {
        if (scene > 1) {
            QTest::mouseClick(next, Qt::LeftButton);
            QVERIFY(editortest::DrainPostedEvents());
        }
        const QImage page = page_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const std::vector<CPage7::DrawnText> texts = page_->CheckTexts();
        QVERIFY(texts.size() >= 3);
        QCOMPARE(texts.front().text, QStringLiteral("检测项说明："));
        QCOMPARE(texts.front().box.top(), 300);
        int reds = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
            const CPage7::DrawnText& t = texts[i];
            QVERIFY2(t.box.left() == 30 && t.box.right() < 30 + CPage7::kTextWidth, qPrintable(t.text));
            if (i > 0) QCOMPARE(t.box.top(), texts[i - 1].box.bottom() + 1 + 10);
            // Items and remedies alternate after the heading; the remedies alone are red.
            QCOMPARE(t.remedy, i > 0 && i % 2 == 0);
            int red = 0, black = 0;
            for (int y = t.box.top(); y <= t.box.bottom(); ++y)
                for (int x = t.box.left(); x <= t.box.right(); ++x) {
                    const QColor c = page.pixelColor(x, y);
                    red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
                    black += c.red() < 80 && c.green() < 80 && c.blue() < 80;
                }
            QVERIFY2(t.remedy ? red > 0 && black == 0 : black > 0 && red == 0, qPrintable(t.text));
            reds += t.remedy;
        }
        QCOMPARE(reds, static_cast<int>(texts.size() - 1) / 2);
    }
    // The longest remedy (scene 2's first) takes more than one line of its column.
    QTest::mouseClick(Button("previousButton"), Qt::LeftButton);
    QTest::mouseClick(Button("previousButton"), Qt::LeftButton);
    QTest::mouseClick(Button("previousButton"), Qt::LeftButton);
    QTest::mouseClick(Button("previousButton"), Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(page_->Scene(), 2);
    QVERIFY(page_->CheckTexts()[2].box.height() > 2 * QFontMetrics(page_->font()).height());
}

void RectifyPageTest::sceneOneCyclesItsBackgroundAndLeavingItTurnsWhite() {
    MakePageAndView();
    QCOMPARE(view_->Scene(), 1);
    // White for the first ten seconds (the first tick shows the first colour), then grey, red, green,
    // black, white, and so on.
    const QColor white(255, 255, 255);
    QCOMPARE(CornerColour(), white);
    const QColor expected[] = {
        white,           white, QColor(128, 128, 128), QColor(204, 0, 0), QColor(153, 204, 0),
        QColor(0, 0, 0), white, QColor(128, 128, 128)};
    for (size_t i = 1; i < std::size(expected); ++i) {
        Advance(preview::kSceneCyclePeriodMs);
        QVERIFY(editortest::DrainPostedEvents());
        QCOMPARE(Colour(view_->Background()), expected[i]);
        QCOMPARE(CornerColour(), expected[i]);
    }
    // Leaving scene 1 mid-period: white at once, and no more colours.
    Advance(preview::kSceneCyclePeriodMs / 2);
    QTest::mouseClick(Button("nextButton"), Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(view_->Scene(), 2);
    QCOMPARE(CornerColour(), white);
    for (int i = 0; i < 3; ++i) Advance(preview::kSceneCyclePeriodMs);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(CornerColour(), white);
    // Back in scene 1 the cycle goes on after the grey it had reached: red at the first tick.
    QTest::mouseClick(Button("previousButton"), Qt::LeftButton);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(CornerColour(), white);
    Advance(preview::kSceneCyclePeriodMs);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(CornerColour(), QColor(204, 0, 0));
}

void RectifyPageTest::aHiddenPanelHoldsTheCycleAndGoesOnWhereItStopped() {
    MakePageAndView();
    // To grey, then 1500 ms into the next period.
    Advance(preview::kSceneCyclePeriodMs);
    Advance(preview::kSceneCyclePeriodMs);
    Advance(1500);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Colour(view_->Background()), QColor(128, 128, 128));
    QVERIFY(view_->Painter().CycleTimerRunning());
    // Hidden (another tab): the timer stops, the colour holds however long it stays hidden, and nothing
    // asks the panel to paint.
    view_->hide();
    QVERIFY(!view_->Painter().CycleTimerRunning());
    editortest::CPaintRecorder paints;
    view_->installEventFilter(&paints);
    for (int i = 0; i < 4; ++i) Advance(preview::kSceneCyclePeriodMs);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(Colour(view_->Background()), QColor(128, 128, 128));
    // A scene shown while hidden (a skin opened on another tab) does not start the timer either.
    view_->ShowScene(1);
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(!view_->Painter().CycleTimerRunning());
    QVERIFY(paints.painted.isEmpty());
    view_->removeEventFilter(&paints);
    // Shown again: a whole period before the next colour (the scene was shown anew while hidden).
    view_->show();
    QVERIFY(view_->Painter().CycleTimerRunning());
    Advance(preview::kSceneCyclePeriodMs - 40);
    QCOMPARE(Colour(view_->Background()), QColor(128, 128, 128));
    Advance(40);
    QCOMPARE(Colour(view_->Background()), QColor(204, 0, 0));
    // Hidden 1500 ms into a period and shown again: the rest of that period (3500 ms), then whole ones.
    Advance(1500);
    view_->hide();
    Advance(60000);
    view_->show();
    Advance(3500 - 40);
    QCOMPARE(Colour(view_->Background()), QColor(204, 0, 0));
    Advance(40);
    QCOMPARE(Colour(view_->Background()), QColor(153, 204, 0));
    Advance(preview::kSceneCyclePeriodMs - 40);
    QCOMPARE(Colour(view_->Background()), QColor(153, 204, 0));
    Advance(40);
    QCOMPARE(Colour(view_->Background()), QColor(0, 0, 0));
}

void RectifyPageTest::theViewShowsWhatTheQualitySheetShows() {
    // The command line's sheet of the same package.
    const QString sheet = dir_.filePath(QStringLiteral("sheet"));
    std::wstring why;
    QCOMPARE(WriteQualitySheet(package_, sheet.toStdWString(), &why), S_OK);
    // A view smaller than every scene, so that each scrolls on both axes.
    MakePageAndView(QSize(150, 120));
    for (int scene = 1; scene <= preview::kSceneCount; ++scene) {
        view_->ShowScene(scene);
        QVERIFY(editortest::DrainPostedEvents());
        QCOMPARE(Colour(view_->Background()), QColor(255, 255, 255));
        QImage picture(sheet + QStringLiteral("/scene%1.png").arg(scene));
        QVERIFY(!picture.isNull());
        picture = picture.convertToFormat(QImage::Format_RGB32);
        QScrollBar* h = view_->ScrollBar(Qt::Horizontal);
        QScrollBar* v = view_->ScrollBar(Qt::Vertical);
        QVERIFY(h->isVisible() && v->isVisible());
        // The sheet's pixel (x, y) is the content's (x + 40 - 20, y + 20 - 20): its top-left corner.
        const QPoint sheetAt(40 - kSheetMargin, 20 - kSheetMargin);
        const QPoint positions[] = {
            {0, 0}, {h->maximum() / 2, v->maximum() / 3}, {h->maximum(), v->maximum()}};
        for (const QPoint& scroll : positions) {
            h->setValue(scroll.x());
            v->setValue(scroll.y());
            QVERIFY(editortest::DrainPostedEvents());
            const QImage client = Client();
            int compared = 0, differing = 0, inked = 0;
            for (int y = 0; y < client.height(); ++y)
                for (int x = 0; x < client.width(); ++x) {
                    const QPoint inSheet = QPoint(x, y) + scroll - sheetAt;
                    const QRgb want =
                        picture.rect().contains(inSheet) ? picture.pixel(inSheet) : qRgb(255, 255, 255);
                    differing += client.pixel(x, y) != want;
                    compared += picture.rect().contains(inSheet);
                    inked += client.pixel(x, y) != qRgb(255, 255, 255);
                }
            QVERIFY2(differing == 0, qPrintable(QStringLiteral("scene %1 at %2,%3: %4 pixels differ")
                                                    .arg(scene)
                                                    .arg(scroll.x())
                                                    .arg(scroll.y())
                                                    .arg(differing)));
            QVERIFY(compared > client.width() * client.height() / 4);
            if (scroll == positions[1]) QVERIFY(inked > 0);
        }
    }
}

void RectifyPageTest::anEditOfWhatTheScenesDrawRefreshesTheView() {
    MakePageAndView(QSize(420, 420));
    view_->ShowScene(2);
    QVERIFY(editortest::DrainPostedEvents());
    const QImage before = Client();
    const QSize contentBefore = view_->ContentSize();
    editortest::CPaintRecorder paints;
    view_->installEventFilter(&paints);
    // Another candidate text colour: the view paints again, with the new colour.
    std::unique_ptr<skinedit::CSkinEdit> edit = skinedit::MakeSetAttribute(
        skin_->GetCandidateWin(), "clrCand", L"255,0,0,255", skinedit::kPartCandidate, L"修改颜色");
    QCOMPARE(edit->Apply(*skin_), S_OK);
    view_->PostPageSync(static_cast<int>(edit->Parts()));
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(!paints.painted.isEmpty());
    QVERIFY(Client() != before);
    QCOMPARE(view_->ContentSize(), contentBefore);
    // Undone: the view paints again and is as before.
    paints.painted = QRegion();
    QCOMPARE(edit->Revert(*skin_), S_OK);
    view_->PostPageSync(static_cast<int>(edit->Parts()));
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(!paints.painted.isEmpty());
    QCOMPARE(Client(), before);
    // An edit of the information record alone (drawn by no scene) leaves the view unpainted.
    paints.painted = QRegion();
    view_->PostPageSync(static_cast<int>(skinedit::kPartInfo));
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(paints.painted.isEmpty());
    view_->removeEventFilter(&paints);
    // Leaving the tab stops the preview managers' animations.
    QVERIFY(view_->Painter().CandidateManager() && view_->Painter().CandidateManager()->IsActive());
    view_->PostStopPreview();
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(!view_->Painter().CandidateManager()->IsActive());
}

void RectifyPageTest::theTabInTheMainWindow() {
    CMainFrame frame;
    frame.show();
    for (QDeadlineTimer deadline(30000); !frame.GetSkin() && !deadline.hasExpired();) QTest::qWait(10);
    QVERIFY(frame.GetSkin());
    QVERIFY(editortest::DrainPostedEvents());
    auto* page = qobject_cast<CPage7*>(frame.Panel()->Page(5));
    auto* view = qobject_cast<CWndRectifyView*>(frame.View()->GetPanel(5));
    QVERIFY(page && view);
    QVERIFY(editortest::DrainPostedEvents());
    QCOMPARE(frame.Panel()->Tabs()->tabText(5), QStringLiteral("检错"));
    QCOMPARE(view->objectName(), QStringLiteral("rectifyPanel"));
    QCOMPARE(page->Panel(), view);
    // Made on another tab: scene 1 is measured, its cycle waits for the panel to show.
    QCOMPARE(view->Scene(), 1);
    QVERIFY(!view->ContentSize().isEmpty());
    QVERIFY(!view->Painter().CycleTimerRunning());
    frame.Panel()->Tabs()->setCurrentIndex(5);
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(view->isVisible());
    QVERIFY(view->Painter().CycleTimerRunning());
    view->grab();
    QVERIFY(view->Painter().StatusManager() && view->Painter().StatusManager()->IsActive());
    // An undone edit of the candidate window repaints the panel.
    editortest::CPaintRecorder paints;
    view->installEventFilter(&paints);
    QVERIFY(
        frame.PushEdit(skinedit::MakeSetAttribute(frame.GetSkin()->GetCandidateWin(), "clrCand",
                                                  L"255,0,0,255", skinedit::kPartCandidate, L"修改颜色")));
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(!paints.painted.isEmpty());
    paints.painted = QRegion();
    frame.UndoStack()->undo();
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(!paints.painted.isEmpty());
    view->removeEventFilter(&paints);
    // Another tab: the previews stop (queued) and the cycle holds.
    frame.Panel()->Tabs()->setCurrentIndex(0);
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(!view->isVisible());
    QVERIFY(!view->Painter().CycleTimerRunning());
    QVERIFY(!view->Painter().StatusManager()->IsActive());
    QVERIFY(!view->Painter().CandidateManager()->IsActive());
}

ZUNO_QTEST_MAIN(RectifyPageTest)
#include "rectify_page_test.moc"
