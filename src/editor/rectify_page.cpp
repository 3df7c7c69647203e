/*
 * Implements a page that steps through the preview's numbered scenes and paints each scene's
 * description, number and checks itself, behind three etched frames the painting shows through.
 * The paging buttons clamp scene_ to 1 … preview::kSceneCount, repaint and queue OnSceneChanged.
 * OnSceneChanged sets the buttons' enabled states, fills the accessible description and asks the
 * rectify view to show the same scene. Reload asks the view again without changing the scene.
 */
#include "editor/rectify_page.h"

#include <QFrame>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "editor/rectify_view.h"
#include "preview/scene_painter.h"
#include "preview/scene_texts.h"

namespace editor {

namespace {

// Where the page draws: the headings and the description in the top frame, the scene number in the middle
// one, the checks from y 300 in the bottom one, whose inside is white from (20, 285).
constexpr QPoint kDescriptionHeadingAt(30, 40);
constexpr QPoint kDescriptionAt(30, 60);
constexpr QPoint kNumberAt(28, 228);
constexpr int kChecksTop = 300;
constexpr int kChecksLeft = 30;
constexpr int kTextGap = 10;
constexpr QPoint kChecksInside(20, 285);
constexpr int kFrameBorder = 2;
// The one scene whose description wraps at kTextWidth; every other description is drawn unwrapped
// on a single line.
constexpr int kLongDescriptionScene = 5;

// Qt takes the first of these families found on the system. The size is set in pixels, so it
// matches the fixed pixel positions the page draws at.
QFont PageFont(int pixels) {
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(pixels);
    font.setWeight(QFont::Normal);
    return font;
}

QFrame* MakeFrame(QWidget* parent, const char* name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    // Etched: a sunken box whose lines are drawn, with the page's texts showing through inside.
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setLineWidth(1);
    // Ignoring the mouse lets clicks over a frame reach the page and its buttons beneath it.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    return frame;
}

// Used both to measure the checks and to draw them, so the boxes CheckTexts measures match what
// paintEvent draws.
constexpr int kWrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

}  // namespace

CPage7::CPage7(QWidget* parent) : CPage(parent) {
    setObjectName(QStringLiteral("rectifyPage"));
    descriptionFrame_ = MakeFrame(this, "descriptionFrame");
    pagingFrame_ = MakeFrame(this, "pagingFrame");
    checksFrame_ = MakeFrame(this, "checksFrame");
    descriptionFrame_->setGeometry(15, 22, 270, 176);
    pagingFrame_->setGeometry(15, 200, 270, 82);
    // Set back by the frame's two-pixel box border (kFrameBorder), so its contents start at
    // kChecksInside. Its size follows the page in resizeEvent.
    checksFrame_->move(kChecksInside - QPoint(kFrameBorder, kFrameBorder));
    previousButton_ = new QPushButton(QStringLiteral("上一页"), this);
    previousButton_->setObjectName(QStringLiteral("previousButton"));
    nextButton_ = new QPushButton(QStringLiteral("下一页"), this);
    nextButton_->setObjectName(QStringLiteral("nextButton"));
    for (QPushButton* button : {previousButton_, nextButton_}) button->setAutoDefault(false);
    previousButton_->setGeometry(138, 226, 68, 30);
    nextButton_->setGeometry(210, 226, 68, 30);

    connect(previousButton_, &QPushButton::clicked, this, [this] {
        // Previous leaves both enabled states to the queued OnSceneChanged; Next also disables
        // itself at once when it reaches the last scene.
        scene_ = std::max(scene_ - 1, 1);
        update();
        PostSceneChanged();
    });
    connect(nextButton_, &QPushButton::clicked, this, [this] {
        scene_ = std::min(scene_ + 1, preview::kSceneCount);
        nextButton_->setEnabled(scene_ != preview::kSceneCount);
        update();
        PostSceneChanged();
    });
    // Queued, so the first scene change runs after construction returns; a panel set before then
    // is sent the first scene.
    PostSceneChanged();
}

// Null when there is no panel or the panel is not a rectify view; every caller checks for it.
CWndRectifyView* CPage7::View() const { return qobject_cast<CWndRectifyView*>(Panel()); }

void CPage7::Reload() {
    if (CWndRectifyView* view = View()) view->PostSceneShow(scene_);
}

void CPage7::PostSceneChanged() {
    QMetaObject::invokeMethod(
        this, [this] { OnSceneChanged(); }, Qt::QueuedConnection);
}

void CPage7::OnSceneChanged() {
    previousButton_->setEnabled(scene_ != 1);
    nextButton_->setEnabled(scene_ != preview::kSceneCount);
    const preview::SceneText& texts = preview::SceneTexts(scene_);
    // The painted texts, for assistive technology.
    QStringList spoken{SceneNumberText(), QString::fromWCharArray(texts.description)};
    for (const preview::SceneCheck& check : texts.checks)
        spoken << QString::fromWCharArray(check.item) << QString::fromWCharArray(check.remedy);
    setAccessibleDescription(spoken.join(QLatin1Char('\n')));
    // Every scene change is sent to the view through its own queued PostSceneShow, so quick
    // presses each send one.
    if (CWndRectifyView* view = View()) view->PostSceneShow(scene_);
}

QString CPage7::SceneNumberText() const {
    // Scene 3, for example, shows as "(3/" followed by preview::kSceneCount and ")".
    return QStringLiteral("(%1/%2)").arg(scene_).arg(preview::kSceneCount);
}

// Lays out a column from y kChecksTop: the heading, then each check's item followed by its remedy.
// Each box is measured wrapped at kTextWidth, and the next one starts kTextGap below its bottom.
// Example: a box spanning y 300 to 315 puts the next at 326.
std::vector<CPage7::DrawnText> CPage7::CheckTexts() const {
    const QFontMetrics metrics(PageFont(12));
    std::vector<DrawnText> drawn;
    int top = kChecksTop;
    auto add = [&](const wchar_t* text, bool remedy) {
        DrawnText t{QString::fromWCharArray(text), {}, remedy};
        // The 800-pixel height only bounds the measurement; the box returned is as tall as the
        // wrapped text.
        t.box = metrics.boundingRect(QRect(kChecksLeft, top, kTextWidth, 800), kWrapFlags, t.text);
        top = t.box.bottom() + 1 + kTextGap;
        drawn.push_back(std::move(t));
    };
    add(preview::kSceneChecksHeading, false);
    for (const preview::SceneCheck& check : preview::SceneTexts(scene_).checks) {
        add(check.item, false);
        add(check.remedy, true);
    }
    return drawn;
}

void CPage7::resizeEvent(QResizeEvent* event) {
    CPage::resizeEvent(event);
    const QPoint at = checksFrame_->pos();
    // The frame ends 13 pixels short of the page's right edge and 10 short of its bottom. It never
    // shrinks below 2·kFrameBorder + 1, so its contents rect stays non-empty.
    checksFrame_->resize(std::max(width() - at.x() - 13, 2 * kFrameBorder + 1),
                         std::max(height() - at.y() - 10, 2 * kFrameBorder + 1));
}

void CPage7::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect inside = checksFrame_->contentsRect();
    // White starts at kChecksInside and is one pixel smaller on each axis than the frame's
    // contents.
    painter.fillRect(QRect(kChecksInside, QSize(inside.width() - 1, inside.height() - 1)), Qt::white);
    painter.setPen(Qt::black);
    painter.setFont(PageFont(12));
    // Larger than any text, so the unwrapped texts drawn in it stay on one line from the given
    // point.
    const QRect unbounded(0, 0, 4000, 800);
    painter.drawText(unbounded.translated(kDescriptionHeadingAt), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromWCharArray(preview::kSceneDescriptionHeading));
    const QString description = QString::fromWCharArray(preview::SceneTexts(scene_).description);
    if (scene_ == kLongDescriptionScene) {
        painter.drawText(QRect(kDescriptionAt, QSize(kTextWidth, 800)), kWrapFlags, description);
    } else {
        painter.drawText(unbounded.translated(kDescriptionAt), Qt::AlignLeft | Qt::AlignTop, description);
    }
    for (const DrawnText& text : CheckTexts()) {
        // Remedies are red, items and the heading black; each is drawn from its measured top-left
        // at the width it was measured with.
        painter.setPen(text.remedy ? QColor(255, 0, 0) : QColor(0, 0, 0));
        painter.drawText(QRect(text.box.topLeft(), QSize(kTextWidth, 800)), kWrapFlags, text.text);
    }
    painter.setPen(Qt::black);
    painter.setFont(PageFont(36));
    // The scene number is drawn at 36 pixels, after the pen is reset to black from the last
    // check's colour.
    painter.drawText(unbounded.translated(kNumberAt), Qt::AlignLeft | Qt::AlignTop, SceneNumberText());
}

}  // namespace editor
