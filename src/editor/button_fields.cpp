/*
 * Builds the shared editing fields for a button: an alignment choice, x and y offsets with width
 * and height shown read-only, and six state rows, each with a radio button, a preview and a set
 * button. The owner fills them through ShowButton or ShowValues, which block signals so that a
 * shown value is not taken for an edit. User actions come back as the signals StateChosen,
 * PictureRequested, AlignmentChosen and CoordinateTyped. Typed offsets are checked against the
 * last accepted text, kept in lastX_ and lastY_, so a rejected entry can be put back.
 */
#include "editor/button_fields.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/bitmap_image.h"
#include "editor/controls.h"
#include "editor/dialog_provider.h"
#include "editor/main_frame.h"
#include "editor/page.h"
#include "skin/skin.h"
#include "skin/status_edit.h"
#include "uifw/button.h"
#include "uifw/image.h"

namespace editor {

namespace {

// An integer field with up and down arrows beside it: each press writes the field's value one up or down,
// within min … max, as if it had been typed.
QWidget* AttachSpin(QLineEdit* edit, const QString& name, int min, int max) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(edit);
    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    // Step 1 makes the up arrow and -1 the down arrow; their object names are `name` followed by
    // Up or Down.
    for (const int step : {1, -1}) {
        auto* button = new QToolButton;
        button->setObjectName(name + (step > 0 ? QStringLiteral("Up") : QStringLiteral("Down")));
        button->setAccessibleName(step > 0 ? QStringLiteral("增加") : QStringLiteral("减少"));
        button->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        button->setAutoRepeat(true);
        button->setFixedSize(16, 11);
        button->setFocusPolicy(Qt::NoFocus);
        QObject::connect(button, &QToolButton::clicked, edit, [edit, step, min, max] {
            // toInt reads a non-number as 0, so pressing up on an empty field writes 1, within min
            // … max. setText emits textChanged, so an offset written here goes through the same
            // check as typed text.
            const int value = std::clamp(edit->text().toInt() + step, min, max);
            edit->setText(QString::number(value));
        });
        arrows->addWidget(button);
    }
    row->addLayout(arrows);
    return box;
}

}  // namespace

// Each row pairs a label with the state passed to CSkin::GetButtonPicture; the rows are in display
// order, not state order (row 1 is state 2).
const std::array<CButtonFields::StateRow, 6>& CButtonFields::StateRows() {
    static const std::array<StateRow, 6> rows{{{"标准状态", 0},
                                               {"鼠标按下", 2},
                                               {"鼠标悬停", 1},
                                               {"禁止状态", 3},
                                               {"鼠标进入", 4},
                                               {"鼠标移出", 5}}};
    return rows;
}

CButtonFields::CButtonFields(QWidget* owner, const Labels& labels, int limit)
    : QObject(owner), owner_(owner), limit_(limit) {
    alignLabel_ = new QLabel(QStringLiteral("对齐方式"));
    alignCombo_ = new QComboBox;
    alignCombo_->setObjectName(QStringLiteral("alignCombo"));
    for (const skinedit::AlignmentRow& row : skinedit::AlignmentRows())
        alignCombo_->addItem(QString::fromWCharArray(row.label), row.type);
    alignLabel_->setBuddy(alignCombo_);

    xEdit_ = new CIntEdit;
    xEdit_->setObjectName(QStringLiteral("xEdit"));
    yEdit_ = new CIntEdit;
    yEdit_->setObjectName(QStringLiteral("yEdit"));
    widthEdit_ = new QLineEdit;
    widthEdit_->setObjectName(QStringLiteral("widthEdit"));
    heightEdit_ = new QLineEdit;
    heightEdit_->setObjectName(QStringLiteral("heightEdit"));
    for (QLineEdit* e :
         {static_cast<QLineEdit*>(xEdit_), static_cast<QLineEdit*>(yEdit_), widthEdit_, heightEdit_})
        e->setMaximumWidth(70);
    // Only the two offsets go through RouteUndoToStack; width and height are disabled below.
    RouteUndoToStack(xEdit_);
    RouteUndoToStack(yEdit_);

    coordinates_ = new QGridLayout;
    coordinates_->setHorizontalSpacing(8);
    auto addField = [&](int row, int column, const QString& label, QLineEdit* edit, const char* spin, int min,
                        int max) {
        auto* l = new QLabel(label);
        l->setBuddy(edit);
        // Each field takes two grid columns, label then field: column 1 lands on grid columns 2
        // and 3, which is why the alignment combo spans columns 1 to 3.
        coordinates_->addWidget(l, row, column * 2, Qt::AlignRight);
        coordinates_->addWidget(AttachSpin(edit, QString::fromLatin1(spin), min, max), row, column * 2 + 1);
    };
    coordinates_->addWidget(alignLabel_, 0, 0, Qt::AlignRight);
    coordinates_->addWidget(alignCombo_, 0, 1, 1, 3);
    // Offsets run from -limit to limit and sizes from 0 to limit; these bounds govern only the
    // arrows, while typed offsets are checked by CheckCoordinateText.
    addField(1, 0, labels.x, xEdit_, "xSpin", -limit, limit);
    addField(1, 1, labels.y, yEdit_, "ySpin", -limit, limit);
    addField(2, 0, labels.width, widthEdit_, "widthSpin", 0, limit);
    addField(2, 1, labels.height, heightEdit_, "heightSpin", 0, limit);
    // Width and height are shown only.
    for (QLineEdit* e : {widthEdit_, heightEdit_}) e->parentWidget()->setEnabled(false);

    states_ = new QWidget;
    auto* states = new QGridLayout(states_);
    states->setContentsMargins(0, 0, 0, 0);
    states->setVerticalSpacing(4);
    for (int row = 0; row < 6; ++row) {
        const QString label = QString::fromUtf8(StateRows()[size_t(row)].label);
        stateRadios_[row] = new QRadioButton(label);
        stateRadios_[row]->setObjectName(QStringLiteral("stateRadio%1").arg(row));
        stateImages_[row] = new CImageStatic;
        stateImages_[row]->setObjectName(QStringLiteral("stateImage%1").arg(row));
        stateImages_[row]->setAccessibleName(label);
        stateImages_[row]->setFixedSize(44, 26);
        // The filter lets a click on a preview check its row, and a double click also ask for its
        // picture.
        stateImages_[row]->installEventFilter(this);
        stateButtons_[row] = new QPushButton(QStringLiteral("设置"));
        stateButtons_[row]->setObjectName(QStringLiteral("stateSetButton%1").arg(row));
        stateButtons_[row]->setAccessibleName(QStringLiteral("设置%1").arg(label));
        stateButtons_[row]->setAutoDefault(false);
        states->addWidget(stateRadios_[row], row, 0);
        states->addWidget(stateImages_[row], row, 1);
        states->addWidget(stateButtons_[row], row, 2);
        connect(stateRadios_[row], &QRadioButton::toggled, this, [this, row](bool on) {
            if (on) emit StateChosen(row);
        });
        // Checking the row first means StateChosen, when the row changes, is emitted before
        // PictureRequested.
        connect(stateButtons_[row], &QPushButton::clicked, this, [this, row] {
            stateRadios_[row]->setChecked(true);
            emit PictureRequested(row);
        });
    }
    states->setColumnStretch(3, 1);
    // A row is checked from the start; the StateChosen this emits reaches nothing, since no
    // outside connection can exist yet.
    stateRadios_[0]->setChecked(true);

    connect(xEdit_, &QLineEdit::textChanged, this, [this](const QString& t) { OnCoordinateEdited(true, t); });
    connect(yEdit_, &QLineEdit::textChanged, this,
            [this](const QString& t) { OnCoordinateEdited(false, t); });
    // activated is emitted only for a user's choice, so the index set in ShowButton is not
    // reported as an alignment.
    connect(alignCombo_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) emit AlignmentChosen(alignCombo_->itemData(index).toInt());
    });
}

void CButtonFields::SetAlignmentVisible(bool visible) {
    alignLabel_->setVisible(visible);
    alignCombo_->setVisible(visible);
}

void CButtonFields::SetOffsetsEnabled(bool enabled) {
    xEdit_->parentWidget()->setEnabled(enabled);
    yEdit_->parentWidget()->setEnabled(enabled);
}

void CButtonFields::ShowValues(const QString& x, const QString& y, const QString& width,
                               const QString& height) {
    // Only the offsets have textChanged handlers to block. A text is replaced only when it
    // differs, so an unchanged field keeps its caret.
    const QSignalBlocker blockX(xEdit_);
    const QSignalBlocker blockY(yEdit_);
    const std::pair<QLineEdit*, QString> fields[] = {
        {xEdit_, x}, {yEdit_, y}, {widthEdit_, width}, {heightEdit_, height}};
    for (const auto& [edit, text] : fields) {
        if (edit->text() != text) edit->setText(text);
    }
    // The shown texts become the baseline a rejected entry is put back to.
    lastX_ = x;
    lastY_ = y;
}

void CButtonFields::ShowButton(uifw::CKXButton* button, int kind) {
    if (button == nullptr) return;
    const POINT shown = skinedit::ShownCoordinates(button);
    const RECT r = button->GetRectValue();
    // The size comes from the rectangle: left 10 and right 60 show width 50.
    ShowValues(QString::number(shown.x), QString::number(shown.y), QString::number(r.right - r.left),
               QString::number(r.bottom - r.top));
    int type = 0;
    // If GetAutoAlignType does not set it, type stays 0.
    button->GetAutoAlignType(&type);
    {
        const QSignalBlocker block(alignCombo_);
        alignCombo_->setCurrentIndex(skinedit::AlignmentIndex(type));
    }
    for (int row = 0; row < 6; ++row) {
        stateImages_[row]->SetImage(
            ImageOfPicture(CSkin::GetButtonPicture(button, kind, StateRows()[size_t(row)].state)));
    }
}

int CButtonFields::CheckedRow() const {
    for (int row = 0; row < 6; ++row) {
        if (stateRadios_[row]->isChecked()) return row;
    }
    // With no row checked, row 0 is reported.
    return 0;
}

void CButtonFields::CheckRowQuietly(int row) {
    // The blocker keeps StateChosen from being emitted for this row; the radio that loses its
    // check emits toggled(false), which the handler ignores.
    const QSignalBlocker block(stateRadios_[size_t(row)]);
    stateRadios_[size_t(row)]->setChecked(true);
}

bool CButtonFields::eventFilter(QObject* watched, QEvent* event) {
    const bool click = event->type() == QEvent::MouseButtonPress;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    if (click || doubleClick) {
        for (int row = 0; row < 6; ++row) {
            if (watched != stateImages_[row]) continue;
            stateRadios_[row]->setChecked(true);
            if (doubleClick) emit PictureRequested(row);
            // The press is consumed, so the preview does not handle it itself.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CButtonFields::OnCoordinateEdited(bool isX, const QString& text) {
    CIntEdit* edit = isX ? xEdit_ : yEdit_;
    QString& last = isX ? lastX_ : lastY_;
    const skinedit::CoordinateTyping typed =
        skinedit::CheckCoordinateText(text.toStdWString(), last.toStdWString(), limit_);
    // Wait leaves the text as typed and emits nothing. Reject warns, then restores the last
    // accepted text with signals blocked, so the check does not run again.
    if (typed.action == skinedit::CoordinateTyping::Wait) return;
    if (typed.action == skinedit::CoordinateTyping::Reject) {
        Dialogs().ShowMessage(owner_, QStringLiteral("Enter an integer."), CMainFrame::WindowTitle(),
                              MessageIcon::Warning);
        const QSignalBlocker block(edit);
        edit->setText(last);
        return;
    }
    const QString shown = QString::fromStdWString(typed.text);
    // When the check rewrote the text, the field shows the new text and keeps its caret, moved to
    // the new end if the text got shorter.
    if (shown != text) {
        const int caret = edit->cursorPosition();
        const QSignalBlocker block(edit);
        edit->setText(shown);
        edit->setCursorPosition(std::min<int>(caret, int(shown.size())));
    }
    // Only an accepted text becomes the new baseline and is reported with its value.
    last = shown;
    emit CoordinateTyped(isX, typed.value);
}

}  // namespace editor
