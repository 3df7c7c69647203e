// The editor's small controls, the proportional splitter, the scrolling panel, the dialogs of the frame
// and the editor view's panels and tips, as real widgets driven by real events.
#include "editor/controls.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "editor/app_resources.h"
#include "editor/dialog_provider.h"
#include "editor/dialogs.h"
#include "editor/editor_style.h"
#include "editor/editor_view.h"
#include "editor/scroll_wnd.h"
#include "editor/simple_splitter_wnd.h"
#include "editor_test_main.h"

using namespace editor;

namespace {

// The bounding box of the pixels that differ from `background`.
QRect PaintedBox(const QImage& image, QRgb background) {
    // Starts empty and grows by a one-pixel rectangle for each differing pixel, so it stays empty
    // when the whole image matches. Only the RGB bits are compared, so a difference in alpha alone
    // does not count.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Paints its whole area white, so a grab of the panel has one known background colour.
class CScrollProbe : public CScrollWnd {
public:
    using CScrollWnd::CScrollWnd;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
    }
};

}  // namespace

class ControlsTest : public QObject {
    Q_OBJECT
private slots:
    void colorStaticWritesInTheShiftedColour();
    void imageStaticScalesDownAndCentres();
    void intEditTurnsALoneMinusIntoZero();
    void textFieldsAreSquareAndRepaintOnlyThemselves();
    void menuBarOverflowButtonHasTheStylesIcon();
    void splitterLayout_data();
    void splitterLayout();
    void splitterDragMovesTheBarWithARubberBand();
    void splitterDragKeepsTheMinimum();
    void scrollWndScrollsWithTheTable();
    void scrollWndWheelAndCentring();
    void exitQuestionChoices_data();
    void exitQuestionChoices();
    void saveQuestionChoices();
    void aboutShowsTheVersion();
    void fileDialogsStartWhereTheLastChoiceWas();
    void viewShowsOnePanelAndDrawsTips();
};

void ControlsTest::colorStaticWritesInTheShiftedColour() {
    // The argument is in the Windows 0x00BBGGRR order, so 0x800AC8 is red 200, green 10, blue 128.
    // WinColor takes the same order: 0xFF8947 is red 71, green 137, blue 255.
    QCOMPARE(CColorStatic::TextColorFor(0x800AC8), WinColor(0xFF8947));  // RGB(200,10,128) → RGB(71,137,255)
    CColorStatic swatch;
    swatch.resize(120, 30);
    swatch.SetColor(0x800AC8);
    // Full-block characters fill their cells, so the text paints solid runs of its colour that can
    // be counted.
    swatch.setText(QStringLiteral("\u2588\u2588\u2588\u2588"));
    const QImage shot = swatch.grab().toImage();
    QCOMPARE(QColor(shot.pixel(1, 1)), QColor(200, 10, 128));
    int textPixels = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) textPixels += QColor(shot.pixel(x, y)) == QColor(71, 137, 255);
    }
    QVERIFY2(textPixels > 20, "no pixel in the text colour");
    // The text sits in the middle: the left and right margins are about equal.
    const QRect box = PaintedBox(shot, qRgb(200, 10, 128));
    QVERIFY(std::abs(box.left() - (shot.width() - 1 - box.right())) <= 2);
}

void ControlsTest::imageStaticScalesDownAndCentres() {
    // A 100×50 picture in a 44×44 control keeps its 2:1 shape at 40×20, leaving two pixels on each
    // side, and is centred vertically: (44 − 20) / 2 = 12.
    QCOMPARE(CImageStatic::TargetRect(QSize(44, 44), QSize(100, 50)), QRect(2, 12, 40, 20));
    // A picture smaller than the control is not enlarged, only centred: (44 − 10) / 2 = 17 and (44
    // − 6) / 2 = 19.
    QCOMPARE(CImageStatic::TargetRect(QSize(44, 44), QSize(10, 6)), QRect(17, 19, 10, 6));
    CImageStatic thumb;
    thumb.resize(44, 44);
    QImage red(100, 50, QImage::Format_ARGB32_Premultiplied);
    red.fill(qRgb(255, 0, 0));
    thumb.SetImage(red);
    const QImage shot = thumb.grab().toImage();
    // The corner lies outside the target covering x 2..41 and y 12..31, so it samples what the
    // control paints behind the picture.
    const QRgb background = shot.pixel(0, 0);
    QCOMPARE(PaintedBox(shot, background), QRect(2, 12, 40, 20));
    // A transparent picture leaves the background as it is.
    QImage clear(20, 20, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    thumb.SetImage(clear);
    QVERIFY(PaintedBox(thumb.grab().toImage(), background).isEmpty());
}

void ControlsTest::intEditTurnsALoneMinusIntoZero() {
    QWidget window;
    auto* edit = new CIntEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    // Activating the window lets the later setFocus calls move keyboard focus, so the edit gets
    // the focus-out on which a lone minus becomes 0.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("-"));
    QCOMPARE(edit->text(), QStringLiteral("-"));
    other->setFocus();
    QCOMPARE(edit->text(), QStringLiteral("0"));
    // Other texts are left alone, and letters cannot be typed.
    edit->setFocus();
    edit->clear();
    // The letter is dropped as it is typed, leaving -12, which the focus change keeps unchanged.
    QTest::keyClicks(edit, QStringLiteral("-1a2"));
    other->setFocus();
    QCOMPARE(edit->text(), QStringLiteral("-12"));
}

// The style makes the menu bar's overflow icon only when it is drawn: the same picture as Fusion's.
void ControlsTest::menuBarOverflowButtonHasTheStylesIcon() {
    // The application style is the editor's own. Its icon must match the one a separately created
    // Fusion style returns, compared as 16×16 images.
    const QStyle* style = QApplication::style();
    const QIcon icon = style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    const QIcon fusion = plain->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.pixmap(16, 16).toImage(), fusion.pixmap(16, 16).toImage());

    QMainWindow window;
    // Twelve menus cannot fit in a 200-pixel-wide bar, so the menu bar shows its extension tool
    // button.
    for (int i = 0; i < 12; ++i)
        window.menuBar()->addMenu(QStringLiteral("菜单%1").arg(i))->addAction(QStringLiteral("项"));
    window.resize(200, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QToolButton* more = window.menuBar()->findChild<QToolButton*>();
    QVERIFY(more);
    // The bar's layout shows the button only after the window appears, so the check is retried
    // until it turns visible.
    QTRY_VERIFY(more->isVisible());
    QCOMPARE(more->icon().pixmap(16, 16).toImage(), fusion.pixmap(16, 16).toImage());
}

void ControlsTest::textFieldsAreSquareAndRepaintOnlyThemselves() {
    // The checks below read pixels drawn by the editor style, so they only hold when it is the
    // application style.
    QVERIFY(dynamic_cast<const CEditorStyle*>(QApplication::style()) != nullptr);
    QWidget window;
    window.resize(300, 120);
    auto* edit = new QLineEdit(QStringLiteral("默认皮肤"), &window);
    edit->setGeometry(20, 20, 200, 26);
    auto* other = new QLineEdit(&window);
    other->setGeometry(20, 70, 200, 26);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus goes to the second field, so the first is drawn unfocused with the plain outline.
    other->setFocus();

    // Square corners: the corner pixel is the border's own colour, not blended with the window behind.
    const QColor outline = edit->palette().window().color().darker(140).toRgb();
    QImage shot = window.grab().toImage();
    // The field spans x 20..219 and y 20..45, so these are its four outermost corner pixels.
    for (const QPoint corner : {QPoint(20, 20), QPoint(219, 20), QPoint(20, 45), QPoint(219, 45)})
        QCOMPARE(shot.pixel(corner), outline.rgb());
    // One pixel in from the bottom-left corner is already the field's base colour, so the border
    // is one pixel thick at that corner.
    QCOMPARE(shot.pixel(21, 44), edit->palette().base().color().rgb());
    // The focused field's border is the highlight colour.
    QCOMPARE(shot.pixel(20, 70), other->palette().highlight().color().rgb());

    // Typing repaints the field and nothing under it.
    editortest::CPaintRecorder windowPaints;
    // One recorder watches the window behind the fields and the other the field being typed in.
    // Each keeps the rectangles of the paints it sees.
    window.installEventFilter(&windowPaints);
    editortest::CPaintRecorder fieldPaints;
    other->installEventFilter(&fieldPaints);
    QTest::keyClicks(other, QStringLiteral("abc"));
    // The field's repaint arrives later, hence the retry. Draining afterwards lets any posted
    // repaint of the window arrive before the check that there is none.
    QTRY_VERIFY(!fieldPaints.painted.isEmpty());
    QVERIFY(editortest::DrainPostedEvents());
    QVERIFY(windowPaints.painted.isEmpty());
}

// Starts hold one extra entry, the total length plus one bar, so pane i ends one bar before
// starts[i + 1]. Proportions are parts of 32768. In the last row, 1:9 of the 200 pixels left after
// the bar would give the first pane 20, below the minimum of 100, so both panes get 100 and the
// proportions return to halves.
void ControlsTest::splitterLayout_data() {
    QTest::addColumn<int>("panes");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<int>>("sizes");  // for SetProportions; empty keeps the initial proportions
    QTest::addColumn<QList<int>>("starts");
    QTest::addColumn<QList<int>>("proportions");
    // 410 − 10 for the bar leaves 400, so each pane is 200 and the second starts at 210. Half of
    // 32768 is 16384.
    QTest::newRow("two stacked, bar 10") << 2 << 0 << 0 << QSize(300, 410) << QList<int>{}
                                         << QList<int>{0, 210, 420} << QList<int>{16384, 16384};
    // 320 − 2 × 10 leaves 300, so each pane is 100. Split three ways, 32768 becomes 10923, 10923
    // and 10922, which still sum to 32768.
    QTest::newRow("three side by side") << 3 << 1 << 0 << QSize(320, 50) << QList<int>{}
                                        << QList<int>{0, 110, 220, 330} << QList<int>{10923, 10923, 10922};
    // A 1:3 split of 400 pixels gives 100 and 300, so the second pane starts at 110. A quarter of
    // 32768 is 8192.
    QTest::newRow("set proportions 1:3") << 2 << 0 << 0 << QSize(50, 410) << QList<int>{1, 3}
                                         << QList<int>{0, 110, 420} << QList<int>{8192, 24576};
    // A pane squeezed below the minimum is pinned to it; here both end at the minimum.
    QTest::newRow("minimum pins a small pane") << 2 << 0 << 100 << QSize(50, 210) << QList<int>{1, 9}
                                               << QList<int>{0, 110, 220} << QList<int>{16384, 16384};
}

void ControlsTest::splitterLayout() {
    QFETCH(int, panes);
    QFETCH(int, orientation);
    QFETCH(int, minimum);
    QFETCH(QSize, size);
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, starts);
    QFETCH(QList<int>, proportions);
    CSimpleSplitterWnd splitter(panes, orientation, minimum, 10);
    for (int i = 0; i < panes; ++i) splitter.AddPane(i, new QWidget);
    splitter.resize(size);
    splitter.show();
    if (!sizes.isEmpty()) splitter.SetProportions(std::vector<int>(sizes.begin(), sizes.end()));
    QCOMPARE(QList<int>(splitter.Starts().begin(), splitter.Starts().end()), starts);
    QCOMPARE(QList<int>(splitter.Proportions().begin(), splitter.Proportions().end()), proportions);
    for (int i = 0; i < panes; ++i) {
        const QRect r = splitter.GetPane(i)->geometry();
        // The pane's extent along the splitting axis. right() and bottom() are inclusive, hence
        // the + 1 for an exclusive end.
        const int from = orientation == 1 ? r.left() : r.top();
        const int to = orientation == 1 ? r.right() + 1 : r.bottom() + 1;
        QCOMPARE(from, starts[i]);
        QCOMPARE(to, starts[i + 1] - 10);
    }
}

void ControlsTest::splitterDragMovesTheBarWithARubberBand() {
    CSimpleSplitterWnd splitter(2, 0, 0, 10);
    splitter.AddPane(0, new QWidget);
    splitter.AddPane(1, new QWidget);
    splitter.resize(300, 410);
    splitter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splitter));
    // The bar is painted in its colour between the panes.
    QCOMPARE(QColor(splitter.grab().toImage().pixel(150, 205)), QColor(0xA4, 0xC3, 0xEB));

    // The press lands at y 205, inside the bar that covers y 200..209 between the two 200-pixel
    // panes, and starts a drag.
    QTest::mousePress(&splitter, Qt::LeftButton, {}, QPoint(150, 205));
    QVERIFY(splitter.IsDragging());
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 105), splitter.mapToGlobal(QPointF(150, 105)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&splitter, &move);
    // While dragging only the rubber band moves: it sits at the new place, the panes do not.
    QWidget* band = nullptr;
    for (QWidget* child : splitter.findChildren<QWidget*>()) {
        if (child->isVisible() && child != splitter.GetPane(0) && child != splitter.GetPane(1)) band = child;
    }
    QVERIFY(band);
    // The pointer keeps its 5-pixel offset into the bar, so a move from 205 to 105 puts the band's
    // top at 100.
    QCOMPARE(band->geometry(), QRect(0, 100, 300, 10));
    QCOMPARE(splitter.GetPane(0)->height(), 200);
    QTest::mouseRelease(&splitter, Qt::LeftButton, {}, QPoint(150, 105));
    QVERIFY(!splitter.IsDragging());
    QVERIFY(!band->isVisible());
    // After release the bar settles where the band was. The first pane is 100 high and the second
    // fills 110..409, which is 300 pixels, so the first proportion is 100 / 400 × 32768 = 8192.
    QCOMPARE(splitter.GetPane(0)->geometry(), QRect(0, 0, 300, 100));
    QCOMPARE(splitter.GetPane(1)->geometry(), QRect(0, 110, 300, 300));
    QCOMPARE(splitter.Proportions()[0], 8192);
}

void ControlsTest::splitterDragKeepsTheMinimum() {
    // Side-by-side panes with a minimum width of 40. The 410-pixel width leaves 400, so each pane
    // is 200 wide and the bar covers x 200..209.
    CSimpleSplitterWnd splitter(2, 1, 40, 10);
    splitter.AddPane(0, new QWidget);
    splitter.AddPane(1, new QWidget);
    splitter.resize(410, 100);
    splitter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splitter));
    QTest::mousePress(&splitter, Qt::LeftButton, {}, QPoint(203, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(-50, 50), splitter.mapToGlobal(QPointF(-50, 50)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&splitter, &move);
    QTest::mouseRelease(&splitter, Qt::LeftButton, {}, QPoint(-50, 50));
    QCOMPARE(splitter.GetPane(0)->width(), 40);
    // The pane-control listener starts the same drag from a pane.
    splitter.OnCtrlEvent(QStringLiteral("LButtonDown"), splitter.mapToGlobal(QPoint(45, 50)));
    QVERIFY(splitter.IsDragging());
    QMouseEvent far(QEvent::MouseMove, QPointF(1000, 50), splitter.mapToGlobal(QPointF(1000, 50)),
                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&splitter, &far);
    QTest::mouseRelease(&splitter, Qt::LeftButton, {}, QPoint(1000, 50));
    // The drag far to the right stops where the second pane keeps its minimum width of 40.
    QCOMPARE(splitter.GetPane(1)->width(), 40);
}

void ControlsTest::scrollWndScrollsWithTheTable() {
    // Content of 1000×100 in a 300×200 panel is wider but not taller, so only the horizontal bar
    // is needed.
    CScrollProbe panel;
    panel.resize(300, 200);
    panel.SetContentSize(1000, 100);
    panel.show();
    QTRY_VERIFY(panel.Scroll(Qt::Horizontal).shown);
    QVERIFY(!panel.Scroll(Qt::Vertical).shown);
    const auto h = panel.Scroll(Qt::Horizontal);
    // max is the content width and page is the visible width.
    QCOMPARE(h.max, 1000);
    QCOMPARE(h.page, 300);
    QCOMPARE(h.pos, 0);
    QScrollBar* bar = panel.ScrollBar(Qt::Horizontal);
    struct Step {
        QAbstractSlider::SliderAction action;
        int expected;
    };
    // line ±10, page ±page, ends at min and max − page + 1.
    const Step steps[] = {
        {QAbstractSlider::SliderSingleStepAdd, 10},  {QAbstractSlider::SliderPageStepAdd, 310},
        {QAbstractSlider::SliderToMaximum, 701},     {QAbstractSlider::SliderPageStepAdd, 701},
        {QAbstractSlider::SliderSingleStepSub, 691}, {QAbstractSlider::SliderPageStepSub, 391},
        {QAbstractSlider::SliderPageStepSub, 91},    {QAbstractSlider::SliderPageStepSub, 0},
        {QAbstractSlider::SliderSingleStepSub, 0}};
    // From 0, a line step gives 10 and a page step adds 300, reaching 310. The end is 1000 − 300 +
    // 1 = 701, and a further page step stays there. Going back gives 691, 391 and 91, then 0,
    // where both page and line steps stop.
    for (const Step& s : steps) {
        bar->triggerAction(s.action);
        QCOMPARE(panel.Scroll(Qt::Horizontal).pos, s.expected);
    }
    bar->setValue(120);
    // The paint origin is the negative scroll position, so content drawn from it moves left as the
    // bar moves right.
    QCOMPARE(panel.PaintOrigin(), QPoint(-120, 0));
    // Panel and preview coordinates for a preview placed at the content rectangle: the scroll position
    // moves the preview under the panel, and the mapping goes both ways.
    const QPoint at = panel.ContentRect().topLeft();
    // At the content rectangle's corner, the preview point is the scroll offset itself: (120, 0).
    QCOMPARE(panel.ViewToPreview(at, at), QPoint(120, 0));
    QCOMPARE(panel.ViewToPreview(QPoint(50, 30) + at, at), QPoint(170, 30));
    // Each point goes through PreviewToView and back unchanged, from the origin to the far content
    // corner (999, 99).
    for (const QPoint p : {QPoint(0, 0), QPoint(170, 30), QPoint(999, 99)})
        QCOMPARE(panel.ViewToPreview(panel.PreviewToView(p, at), at), p);
    QCOMPARE(panel.Scale(), 1.0);
}

void ControlsTest::scrollWndWheelAndCentring() {
    CScrollProbe panel;
    panel.resize(300, 200);
    panel.SetContentSize(1000, 100);
    panel.show();
    QTRY_VERIFY(panel.Scroll(Qt::Horizontal).shown);
    // Without a vertical bar the wheel scrolls horizontally by a third of the page.
    QWheelEvent down(QPointF(10, 10), panel.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&panel, &down);
    QCOMPARE(panel.Scroll(Qt::Horizontal).pos, 100);
    QWheelEvent up(QPointF(10, 10), panel.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&panel, &up);
    QApplication::sendEvent(&panel, &up);
    // Of the two notches up, the first returns to 0 and the second is held there.
    QCOMPARE(panel.Scroll(Qt::Horizontal).pos, 0);
    // Taller content adds a vertical bar, which the wheel then prefers.
    panel.SetContentSize(1000, 600);
    QTRY_VERIFY(panel.Scroll(Qt::Vertical).shown);
    QWheelEvent again(QPointF(10, 10), panel.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&panel, &again);
    // The step is a third of the height that ClientRect reports, read back rather than taken from
    // the 200 given to resize.
    QCOMPARE(panel.Scroll(Qt::Vertical).pos, panel.ClientRect().height() / 3);
    QCOMPARE(panel.Scroll(Qt::Horizontal).pos, 0);
    // Widening beyond the content removes the bars and centres the content rectangle.
    panel.SetContentSize(1000, 100);
    panel.resize(1200, 300);
    QTRY_VERIFY(!panel.Scroll(Qt::Horizontal).shown);
    // The content rectangle is centred: (1200 − 1000) / 2 = 100 and (300 − 100) / 2 = 100.
    QCOMPARE(panel.ContentRect(), QRect(100, 100, 1000, 100));
    QCOMPARE(panel.PaintOrigin(), QPoint(0, 0));
    // PaintOrigin stays at 0, 0 until centring is switched on, and then starts at the centred
    // rectangle's corner.
    panel.SetCentring(true);
    QCOMPARE(panel.PaintOrigin(), QPoint(100, 100));
}

void ControlsTest::exitQuestionChoices_data() {
    QTest::addColumn<QString>("button");  // empty: a key instead
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("save");
    QTest::newRow("退出并保存") << "saveExitButton" << 0 << true << true;
    QTest::newRow("直接退出") << "exitButton" << 0 << true << false;
    QTest::newRow("取消") << "cancelButton" << 0 << false << true;
    // Enter is sent while the exit-without-saving button has the focus, yet the row expects
    // acceptance with saving.
    QTest::newRow("Enter") << "" << int(Qt::Key_Return) << true << true;
    // Escape rejects without saving. The cancel button also rejects, but its row still expects
    // SaveChoice to be true.
    QTest::newRow("Escape") << "" << int(Qt::Key_Escape) << false << false;
}

void ControlsTest::exitQuestionChoices() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(bool, accepted);
    QFETCH(bool, save);
    CDlgCheckExit dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("操作选择"));
    if (!button.isEmpty()) {
        // Whichever button has the focus, the choice is the clicked one.
        dialog.findChild<QPushButton*>(QStringLiteral("exitButton"))->setFocus();
        QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
    } else {
        dialog.findChild<QPushButton*>(QStringLiteral("exitButton"))->setFocus();
        QTest::keyClick(&dialog, Qt::Key(key));
    }
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog.SaveChoice(), save);
}

void ControlsTest::saveQuestionChoices() {
    // Each key gets a fresh dialog, because one closed by the first key already holds its result.
    for (const auto& [key, accepted] : {std::pair{Qt::Key_Return, true}, std::pair{Qt::Key_Escape, false}}) {
        CDlgSave dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, key);
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    }
    CDlgSave dialog;
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("discardButton")), Qt::LeftButton);
    // The discard button closes the dialog as rejected, the same result as Escape.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("discardButton"))->text(), QStringLiteral("放弃"));
}

void ControlsTest::aboutShowsTheVersion() {
    CAboutDlg about;
    QCOMPARE(about.findChild<QLabel*>(QStringLiteral("versionLabel"))->text(),
             QStringLiteral("Version:2.3.2.2"));
}

// Answers the next file dialog the real provider shows: records the folder it starts in, then picks
// `choose` (cancels when empty).
struct CFileDialogAnswer {
    // The folder the dialog showed when it appeared, as an absolute path, for the test to compare.
    QString startedIn;
    void Arm(const QString& choose) {
        // The provider's choose calls block until the dialog closes. A zero-time timer armed
        // before the call therefore fires while that dialog is the active modal widget.
        QTimer::singleShot(0, [this, choose] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // If no file dialog is active when the timer fires, nothing is answered and startedIn
            // keeps its old value.
            if (!dialog) return;
            startedIn = dialog->directory().absolutePath();
            if (choose.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(choose);
                static_cast<QDialog*>(dialog)->accept();  // the file dialog checks the choice
            }
        });
    }
};

void ControlsTest::fileDialogsStartWhereTheLastChoiceWas() {
    // Clearing the settings removes any remembered folder, so the first start folder is the
    // fallback.
    EditorSettings().clear();
    const QString fallback = FileDialogStartFolder();
    QVERIFY(QFileInfo(fallback).isDir());
    QTemporaryDir skins;
    const QString skin = skins.filePath(QStringLiteral("mine.qsk"));
    // An empty file is written so the open dialog has an existing file to select.
    QFile file(skin);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    CQtDialogProvider provider;
    CFileDialogAnswer answer;
    // The first dialog starts in the fallback. Choosing a file is not remembered by the dialog: the editor
    // remembers a folder only once it opened or wrote a file there.
    answer.Arm(skin);
    QCOMPARE(provider.ChooseOpenFile(nullptr, QStringLiteral("Brimo输入法皮肤(*.qsk)"), QString()), skin);
    QCOMPARE(answer.startedIn, fallback);
    QCOMPARE(FileDialogStartFolder(), fallback);
    // Recording the opened file makes its folder the start folder.
    RememberFileDialogChoice(skin);
    QCOMPARE(FileDialogStartFolder(), skins.path());
    answer.Arm(QString());
    QCOMPARE(provider.ChooseSaveFile(nullptr, QStringLiteral("png文件(*.png)"), QString(),
                                     QStringLiteral("aExport")),
             QString());
    QCOMPARE(answer.startedIn, skins.path());
    // A save dialog given a folder (the document's) starts there.
    QTemporaryDir other;
    answer.Arm(QString());
    QCOMPARE(
        provider.ChooseSaveFile(nullptr, QStringLiteral("png文件(*.png)"), other.path(), QStringLiteral("a")),
        QString());
    QCOMPARE(answer.startedIn, other.path());
    // A cancelled dialog remembers nothing; a folder that is gone is not offered again.
    QCOMPARE(FileDialogStartFolder(), skins.path());
    // Once the temporary directory is removed, the remembered folder no longer exists, so the
    // start folder goes back to the fallback.
    QVERIFY(skins.remove());
    QCOMPARE(FileDialogStartFolder(), fallback);
}

void ControlsTest::viewShowsOnePanelAndDrawsTips() {
    CZUNOSkinEditorView view(nullptr);
    view.resize(700, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Indices outside 0..5 give null, so the view has six panels.
    QCOMPARE(view.GetPanel(6), nullptr);
    QCOMPARE(view.GetPanel(-1), nullptr);
    // Every panel gets the same rectangle inside the 700×500 view.
    for (int i = 0; i < 6; ++i) QCOMPARE(view.GetPanel(i)->geometry(), QRect(2, 2, 697, 496));
    view.ShowPanel(3);
    // Showing one panel hides all the others.
    for (int i = 0; i < 6; ++i) QCOMPARE(view.GetPanel(i)->isVisible(), i == 3);
    QVERIFY(qobject_cast<CSimpleSplitterWnd*>(view.GetPanel(3)));
    QCOMPARE(qobject_cast<CSimpleSplitterWnd*>(view.GetPanel(3))->GetPane(0)->height(), 243);

    view.ShowPanel(1);
    QWidget* panel = view.GetPanel(1);
    QCOMPARE(QColor(panel->grab().toImage().pixel(300, 10)), QColor(Qt::white));
    view.SetTip(311, QStringLiteral("first"));
    view.SetTip(100, QStringLiteral("【提示】 皮肤名称为必填项（需要修改初始值）"));
    // A tip set for a key already present has its text replaced in place. The list therefore still
    // has two entries, with key 311 first.
    view.SetTip(311, QStringLiteral("first, replaced"));
    QCOMPARE(view.GetTips().size(), size_t(2));
    QCOMPARE(view.GetTips()[0].text, QStringLiteral("first, replaced"));
    // Two tips: a 40-pixel translucent band, red text in it, white below.
    const QImage shot = panel->grab().toImage();
    // Both rows of the band, at y 10 and y 30, show the translucent tint over the white panel.
    QCOMPARE(QColor(shot.pixel(650, 10)), QColor(223, 223, 223));
    QCOMPARE(QColor(shot.pixel(650, 30)), QColor(223, 223, 223));
    QCOMPARE(QColor(shot.pixel(650, 45)), QColor(Qt::white));
    int red = 0;
    // Rows 20..39 hold the second tip, whose hint text is red.
    for (int y = 20; y < 40; ++y) {
        for (int x = 0; x < 300; ++x) red += qRed(shot.pixel(x, y)) > 200 && qGreen(shot.pixel(x, y)) < 100;
    }
    QVERIFY2(red > 30, "the second tip is not drawn in red");
    // Removing a key drops only that tip, and the remaining one keeps its key of 100.
    view.RemoveTip(311);
    QCOMPARE(view.GetTips().size(), size_t(1));
    QCOMPARE(view.GetTips()[0].key, 100);
    view.RemoveTip(100);
    QCOMPARE(QColor(panel->grab().toImage().pixel(650, 10)), QColor(Qt::white));

    // A split panel draws the tips in each pane: a new tip repaints the lower pane's top too.
    view.ShowPanel(3);
    QWidget* lower = qobject_cast<CSimpleSplitterWnd*>(view.GetPanel(3))->GetPane(1);
    // The panel's first paints are done before recording starts, so only the tip can paint the band.
    QVERIFY(editortest::DrainPostedEvents());
    editortest::CPaintRecorder recorder;
    lower->installEventFilter(&recorder);
    QVERIFY(editortest::DrainPostedEvents());
    // Nothing is pending once events are drained, so any paint recorded afterwards comes from the
    // tip.
    QVERIFY(recorder.painted.isEmpty());
    view.SetTip(311, QStringLiteral("split"));
    // The lower pane must repaint at least its top band, a full-width row one tip high, to draw
    // the new tip there.
    QTRY_VERIFY(recorder.painted.contains(QRect(0, 0, lower->width(), kTipRowHeight)));
    // The recorder is declared after the view and is destroyed first, so it is detached from the
    // pane here.
    lower->removeEventFilter(&recorder);
}

ZUNO_QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
