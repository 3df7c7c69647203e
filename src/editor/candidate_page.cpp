/*
 * Edits one orientation of the skin's candidate window. A tree lists the background, the two
 * page-turn buttons, the button groups from the catalog (with their picture sets as children) and
 * any custom buttons. The current item decides which section is shown: the background section
 * (picture, stretch modes, fixed edges, composition and candidate margins, split line) or the
 * button section (the shared CButtonFields plus a visible check). Every control change becomes an
 * edit pushed to the container. Edits to the candidate part post a sync, which rebuilds the custom
 * items and then refills the tree checks and both sections inside a CFillGuard. Merge keys and run
 * ids let a run of typing in one field, or for one button, count as one undo step.
 */
#include "editor/candidate_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editor/bitmap_image.h"
#include "editor/button_fields.h"
#include "editor/candidate_panels.h"
#include "editor/container.h"
#include "editor/controls.h"
#include "editor/dialog_provider.h"
#include "editor/simple_splitter_wnd.h"
#include "preview/button_catalog.h"
#include "preview/candidate_win.h"
#include "skin/skin.h"
#include "skin/status_edit.h"
#include "uifw/button.h"
#include "uifw/iimage.h"
#include "uifw/image.h"
#include "uifw/property_map.h"

namespace editor {

// ---- the integer field ----

CSpinEdit::CSpinEdit(QWidget* parent) : QSpinBox(parent) {
    // Typed values are not bound by the arrows' range; the pages clamp what they must.
    setRange(-99999, 99999);
    // The arrows do not speed up when held, so each click moves one unit. With keyboard tracking
    // on, valueChanged fires on each keystroke, so every digit typed becomes an edit; the pages
    // merge these through runs and merge keys.
    setAccelerated(false);
    setKeyboardTracking(true);
}

void CSpinEdit::SetStepRange(int low, int high) {
    // The arrow range is kept apart from the spin box's typing range. SetStepRange(0, -3) gives
    // 0..0, so neither arrow is enabled.
    low_ = low;
    // The high end is raised to at least the low end, so the range is never empty for std::clamp.
    high_ = std::max(low, high);
}

void CSpinEdit::stepBy(int steps) {
    // The arrows clamp to the step range, not to the typing range. At 498 with a high of 500,
    // stepBy(10) gives 500. A typed 700 over a high of 500 steps up to clamp(701, 0, 500) = 500,
    // so an arrow pulls an out-of-range value back in.
    const int target = std::clamp(value() + steps, low_, high_);
    if (target != value()) setValue(target);
    // The text is selected after each step, so the next key typed replaces it.
    selectAll();
}

QAbstractSpinBox::StepEnabled CSpinEdit::stepEnabled() const {
    // Each arrow is enabled by the step range instead of minimum() and maximum(), matching stepBy.
    StepEnabled enabled = StepNone;
    if (value() < high_) enabled |= StepUpEnabled;
    if (value() > low_) enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State CSpinEdit::validate(QString& text, int&) const {
    // At most five digits and no sign. A text such as "-3" or "123456" is Invalid and never
    // reaches the value.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{0,5}$"));
    // An empty field is Intermediate, so the designer can clear it and type anew without the text
    // being rejected.
    if (text.isEmpty()) return QValidator::Intermediate;
    return digits.match(text).hasMatch() ? QValidator::Acceptable : QValidator::Invalid;
}

namespace {

// The button name without the orientation prefix, and the picture set kind the item shows.
constexpr int kNameRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;
// Index of a custom button among the window's custom buttons (−1 for the named buttons).
constexpr int kUserRole = Qt::UserRole + 2;
// Whether the item has a check box (a button group, shown while ticked).
constexpr int kCheckRole = Qt::UserRole + 3;
// The custom button a "自定义" item stands for.
constexpr int kFrameRole = Qt::UserRole + 4;

uifw::CKXButton* ItemFrame(const QTreeWidgetItem* item) {
    // Only custom items store their button pointer here, as a quintptr. Other items hold no such
    // data, which gives null.
    return reinterpret_cast<uifw::CKXButton*>(item->data(0, kFrameRole).value<quintptr>());
}

std::vector<uifw::CKXButton*> CustomButtons(preview::CCandidateWin* window, const wchar_t* prefix) {
    std::vector<uifw::CKXButton*> custom;
    // The custom buttons are the window's children under the orientation prefix followed by
    // "BtnUser". Without a window the list is empty.
    if (window) window->FindChildButtons(std::wstring(prefix) + L"BtnUser", &custom);
    return custom;
}

// A null item counts as having no check box. OnVisibleClicked relies on this when it falls back to
// a top-level item's null parent.
bool HasCheckBox(const QTreeWidgetItem* item) { return item && item->data(0, kCheckRole).toBool(); }

// The page-turn buttons head the tree; the groups follow in the catalog's tree order.
struct PageTurnRow {
    const wchar_t* label;
    const wchar_t* name;
};
// The label and the button name of each page-turn row, in tree order after the background.
constexpr PageTurnRow kPageTurn[] = {{L"左翻页", L"BtnLeft"}, {L"右翻页", L"BtnRight"}};

bool IsPageTurn(const QString& name) {
    // Exact, case-sensitive names, as the tree stores them.
    return name == QStringLiteral("BtnLeft") || name == QStringLiteral("BtnRight");
}

QWidget* SectionHeader(const QString& text) {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 6, 0, 0);
    auto* label = new QLabel(text);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    row->addWidget(label);
    // The line takes the width the label leaves, so each heading reads as a label followed by a
    // rule.
    row->addWidget(line, 1);
    return header;
}

CSpinEdit* MakeSpin(const QString& name, const QString& accessible, int high) {
    auto* spin = new CSpinEdit;
    spin->setObjectName(name);
    spin->setAccessibleName(accessible);
    // Only the arrows are bound to 0..high. Typing still accepts up to five digits, and each
    // handler holds the value where it must.
    spin->SetStepRange(0, high);
    spin->setMinimumWidth(64);
    return spin;
}

// Label and field pairs, two to a row.
void AddPairs(QGridLayout* grid, int firstRow, const std::vector<std::pair<QString, QWidget*>>& pairs) {
    // Pair i goes to row firstRow + i/2, at column 0 or 2, with its field one column to the right.
    // Four pairs from row 2 fill (2,0)(2,1), (2,2)(2,3), (3,0)(3,1) and (3,2)(3,3).
    for (size_t i = 0; i < pairs.size(); ++i) {
        auto* label = new QLabel(pairs[i].first);
        // The buddy ties the label's mnemonic to its field.
        label->setBuddy(pairs[i].second);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int row = firstRow + int(i / 2);
        const int column = int(i % 2) * 2;
        grid->addWidget(label, row, column);
        grid->addWidget(pairs[i].second, row, column + 1);
    }
}

void SetSpin(CSpinEdit* spin, int value) {
    // The value is written when it differs, or when the designer has emptied the field so that it
    // shows the number again. Otherwise the text and the caret are left where the designer types.
    if (spin->value() != value || spin->text().isEmpty()) spin->setValue(value);
}

}  // namespace

// ---- the page ----

CCandidatePage::CCandidatePage(bool vertical, QWidget* parent)
    : CPage(parent), orientation_(candedit::Orientation(vertical)) {
    // The two orientations get distinct object names, so each page and its controls can be found
    // apart.
    setObjectName(vertical ? QStringLiteral("candVPage") : QStringLiteral("candHPage"));
    tree_ = new QTreeWidget;
    tree_->setObjectName(QStringLiteral("candTree"));
    tree_->setAccessibleName(QStringLiteral("按钮"));
    tree_->setHeaderHidden(true);
    tree_->setMinimumHeight(160);
    // All the controls are built before the first setCurrentItem at the end of the constructor.
    // That call fires currentItemChanged, and OnSelectionChanged then uses fields_, visibleCheck_
    // and deleteButton_.
    BuildTree();
    backgroundSection_ = BuildBackgroundSection();
    buttonSection_ = BuildButtonSection();
    addButton_ = new QPushButton(QStringLiteral("添加自定义按钮"));
    addButton_->setObjectName(QStringLiteral("addCustomButton"));
    deleteButton_ = new QPushButton(QStringLiteral("删除按钮"));
    deleteButton_->setObjectName(QStringLiteral("deleteButton"));
    // Deleting is enabled only while a custom button is selected; see OnSelectionChanged.
    deleteButton_->setEnabled(false);
    // Auto-default is off, so a focused button does not become the default button that Enter
    // clicks.
    for (QPushButton* b : {addButton_, deleteButton_}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton_);
    buttons->addWidget(deleteButton_);
    buttons->addStretch();
    connect(addButton_, &QPushButton::clicked, this, [this] { OnAddCustom(); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { OnDeleteCustom(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttons);
    layout->addWidget(backgroundSection_);
    layout->addWidget(buttonSection_);
    // The page starts on the background item, so only the background section is shown.
    buttonSection_->hide();

    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { OnSelectionChanged(); });
    // itemChanged also fires for changes other than ticks. TreeItemChanged acts only on items with
    // a check box.
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { TreeItemChanged(item); });
    // The background item becomes current, and the resulting signal shows its section through
    // OnSelectionChanged.
    tree_->setCurrentItem(backgroundItem_);
}

void CCandidatePage::BuildTree() {
    auto item = [](const QString& label, const QString& name, int kind, bool checkable) {
        auto* it = new QTreeWidgetItem(QStringList(label));
        it->setData(0, kNameRole, name);
        it->setData(0, kKindRole, kind);
        // A user index of -1 marks a named button, which FrameOf looks up by name rather than by
        // stored pointer.
        it->setData(0, kUserRole, -1);
        it->setData(0, kCheckRole, checkable);
        // Non-checkable rows have the user-checkable flag cleared explicitly, so only groups and
        // custom buttons get a box.
        it->setFlags(checkable ? it->flags() | Qt::ItemIsUserCheckable
                               : it->flags() & ~Qt::ItemIsUserCheckable);
        if (checkable) it->setCheckState(0, Qt::Unchecked);
        return it;
    };
    // The background item has an empty name and kind 0. FrameOf therefore returns null for it, and
    // SelectedKind clamps the kind to 1.
    backgroundItem_ = item(QStringLiteral("背景"), QString(), 0, false);
    tree_->addTopLevelItem(backgroundItem_);
    for (const PageTurnRow& row : kPageTurn)
        tree_->addTopLevelItem(
            item(QString::fromWCharArray(row.label), QString::fromWCharArray(row.name), 1, false));
    // A group's children carry the group's name, so FrameOf finds the same button for each of
    // them. Each child differs only in its kind, the picture set it shows.
    for (const preview::ButtonEntry* entry : preview::TreeGroups()) {
        const QString name = QString::fromWCharArray(entry->name);
        QTreeWidgetItem* group = item(QString::fromWCharArray(entry->treeLabel), name, 1, true);
        for (const preview::ButtonSetEntry& set : entry->sets) {
            // Only sets flagged as tree items get a row.
            if (set.treeItem)
                group->addChild(item(QString::fromWCharArray(set.label), name, set.kind, false));
        }
        tree_->addTopLevelItem(group);
    }
}

QWidget* CCandidatePage::BuildBackgroundSection() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("backgroundSection"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    backgroundImage_ = new CImageStatic;
    backgroundImage_->setObjectName(QStringLiteral("backgroundImage"));
    backgroundImage_->setAccessibleName(QStringLiteral("背景图片"));
    backgroundImage_->setFixedSize(180, 60);
    // The page filters the picture's events, so a double click on it opens the background file
    // dialog; see eventFilter.
    backgroundImage_->installEventFilter(this);
    backgroundButton_ = new QPushButton(QStringLiteral("设置"));
    backgroundButton_->setObjectName(QStringLiteral("backgroundButton"));
    backgroundButton_->setAccessibleName(QStringLiteral("设置背景图片"));
    backgroundButton_->setAutoDefault(false);
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addWidget(backgroundImage_);
    pictureRow->addWidget(backgroundButton_, 0, Qt::AlignBottom);
    pictureRow->addStretch();
    layout->addLayout(pictureRow);

    layout->addWidget(SectionHeader(QStringLiteral("拉伸方式设定")));
    hStretchCombo_ = new QComboBox;
    hStretchCombo_->setObjectName(QStringLiteral("hStretchCombo"));
    vStretchCombo_ = new QComboBox;
    vStretchCombo_->setObjectName(QStringLiteral("vStretchCombo"));
    for (QComboBox* combo : {hStretchCombo_, vStretchCombo_}) {
        combo->addItems({QStringLiteral("平铺"), QStringLiteral("拉伸")});
        // Neither list shows a choice until FillBackground reads the picture's draw style.
        combo->setCurrentIndex(-1);
    }
    // A provisional arrow high for the fixed edges. FillBackground replaces it with each edge's
    // range once a picture is read.
    const int W = 500;
    // fixed_ is indexed left, right, top, bottom, the order the grid shows. FillBackground and
    // FixedEdgeTyped map it to named fields.
    fixed_[0] = MakeSpin(QStringLiteral("fixedLeftEdit"), QStringLiteral("左边固定"), W);
    fixed_[1] = MakeSpin(QStringLiteral("fixedRightEdit"), QStringLiteral("右边固定"), W);
    fixed_[2] = MakeSpin(QStringLiteral("fixedTopEdit"), QStringLiteral("上边固定"), W);
    fixed_[3] = MakeSpin(QStringLiteral("fixedBottomEdit"), QStringLiteral("下边固定"), W);
    auto* stretchGrid = new QGridLayout;
    auto* hLabel = new QLabel(QStringLiteral("水平拉伸方式"));
    hLabel->setBuddy(hStretchCombo_);
    auto* vLabel = new QLabel(QStringLiteral("垂直拉伸方式"));
    vLabel->setBuddy(vStretchCombo_);
    stretchGrid->addWidget(hLabel, 0, 0, 1, 2, Qt::AlignRight);
    stretchGrid->addWidget(hStretchCombo_, 0, 2, 1, 2);
    stretchGrid->addWidget(vLabel, 1, 0, 1, 2, Qt::AlignRight);
    stretchGrid->addWidget(vStretchCombo_, 1, 2, 1, 2);
    AddPairs(stretchGrid, 2,
             {{QStringLiteral("左边固定"), fixed_[0]},
              {QStringLiteral("右边固定"), fixed_[1]},
              {QStringLiteral("上边固定"), fixed_[2]},
              {QStringLiteral("下边固定"), fixed_[3]}});
    layout->addLayout(stretchGrid);

    // The sides follow RECT order (left, top, right, bottom). FillBackground and MarginTyped read
    // and write comp_ and cand_ by this same index.
    const QString sides[4] = {QStringLiteral("左边预留"), QStringLiteral("上边预留"),
                              QStringLiteral("右边预留"), QStringLiteral("下边预留")};
    const char* keys[4] = {"Left", "Top", "Right", "Bottom"};
    for (int group = 0; group < 2; ++group) {
        const QString title =
            group == 0 ? QStringLiteral("输入串位置设定") : QStringLiteral("候选词位置设定");
        // Group 0 fills comp_ and group 1 fills cand_. The two arrays keep the same side order.
        CSpinEdit** edits = group == 0 ? comp_ : cand_;
        std::vector<std::pair<QString, QWidget*>> pairs;
        for (int i = 0; i < 4; ++i) {
            // The object names become, for example, "compLeftEdit" or "candBottomEdit". The
            // accessible name joins the section title with the side.
            edits[i] = MakeSpin(
                QString::fromLatin1(group == 0 ? "comp%1Edit" : "cand%1Edit").arg(QLatin1String(keys[i])),
                title + QLatin1Char(' ') + sides[i], candedit::kMarginLimit);
            pairs.emplace_back(sides[i], edits[i]);
        }
        layout->addWidget(SectionHeader(title));
        auto* grid = new QGridLayout;
        AddPairs(grid, 0, pairs);
        layout->addLayout(grid);
    }

    splitCheck_ = new QCheckBox(QStringLiteral("启用分割线"));
    splitCheck_->setObjectName(QStringLiteral("splitCheck"));
    splitColor_ = new CColorStatic;
    splitColor_->setObjectName(QStringLiteral("splitColor"));
    splitColor_->setAccessibleName(QStringLiteral("分割线颜色"));
    splitColor_->setText(QStringLiteral("选色"));
    splitColor_->setFixedSize(44, 22);
    // Both split margins share the orientation's own arrow maximum.
    splitLeft_ =
        MakeSpin(QStringLiteral("splitLeftEdit"), QStringLiteral("分割线 左"), orientation_.splitMarginMax);
    splitRight_ =
        MakeSpin(QStringLiteral("splitRightEdit"), QStringLiteral("分割线 右"), orientation_.splitMarginMax);
    auto* splitRow = new QHBoxLayout;
    splitRow->setContentsMargins(0, 8, 0, 0);
    splitRow->addWidget(splitCheck_);
    splitRow->addWidget(splitColor_);
    splitRow->addStretch();
    auto* splitGrid = new QGridLayout;
    AddPairs(splitGrid, 0, {{QStringLiteral("左"), splitLeft_}, {QStringLiteral("右"), splitRight_}});
    layout->addLayout(splitRow);
    layout->addLayout(splitGrid);

    // Each change of a control is one edit of the skin.
    for (QComboBox* combo : {hStretchCombo_, vStretchCombo_}) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this](int index) {
            // FillBackground sets index -1 when the draw style cannot be shown. That emits -1
            // here, and it must not write a draw style.
            if (index >= 0) StretchModeChosen();
        });
    }
    for (CSpinEdit* edit : fixed_) {
        // Each field reports itself, so the run it starts is tied to that control.
        connect(edit, &QSpinBox::valueChanged, this, [this, edit] { FixedEdgeTyped(edit); });
    }
    for (int group = 0; group < 2; ++group) {
        for (CSpinEdit* edit : group == 0 ? comp_ : cand_) {
            connect(edit, &QSpinBox::valueChanged, this,
                    [this, edit, composition = group == 0] { MarginTyped(edit, composition); });
        }
    }
    for (CSpinEdit* edit : {splitLeft_, splitRight_}) {
        connect(edit, &QSpinBox::valueChanged, this, [this, edit] { SplitMarginTyped(edit); });
    }
    // clicked fires only on the designer's click. The setChecked in FillBackground therefore
    // pushes no edit.
    connect(splitCheck_, &QCheckBox::clicked, this, [this](bool checked) {
        if (uifw::CKXButton* line = SplitLine()) Push(candedit::MakeSetSplitVisible(line, checked));
    });
    connect(splitColor_, &CColorStatic::clicked, this, [this] { ChooseSplitColor(); });
    connect(backgroundButton_, &QPushButton::clicked, this, [this] { ChooseBackground(); });
    return section;
}

bool CCandidatePage::eventFilter(QObject* watched, QEvent* event) {
    // The double click is consumed here. Every other event, and every other watched object, goes
    // on to CPage.
    if (watched == backgroundImage_ && event->type() == QEvent::MouseButtonDblClick) {
        ChooseBackground();
        return true;
    }
    return CPage::eventFilter(watched, event);
}

void CCandidatePage::SetPanel(QWidget* panel) {
    // The tab's panel is a splitter: the preview above, the stretch-area editor below.
    CPage::SetPanel(qobject_cast<CSimpleSplitterWnd*>(panel) ? panel : nullptr);
}

CWndCand* CCandidatePage::PreviewPanel() const {
    auto* split = qobject_cast<CSimpleSplitterWnd*>(Panel());
    // Pane 0 must be the preview. A pane of another type gives null, and the callers then skip the
    // preview.
    return split ? qobject_cast<CWndCand*>(split->GetPane(0)) : nullptr;
}

CCandStretchWnd* CCandidatePage::StretchEditor() const {
    auto* split = qobject_cast<CSimpleSplitterWnd*>(Panel());
    return split ? qobject_cast<CCandStretchWnd*>(split->GetPane(1)) : nullptr;
}

preview::CCandidateWin* CCandidatePage::Window() const {
    // Each step may be missing: no container, no skin or no candidate window all give null.
    CSkin* skin = Container() ? Container()->GetSkin() : nullptr;
    return skin ? skin->GetCandidateWin() : nullptr;
}

uifw::CKXImage* CCandidatePage::Picture() const {
    preview::CCandidateWin* window = Window();
    // Each orientation has its own background image in the shared window.
    return window ? window->GetOrientationBackground(orientation_.vertical) : nullptr;
}

uifw::CKXButton* CCandidatePage::SplitLine() const {
    preview::CCandidateWin* window = Window();
    // The split line is the button named by the orientation prefix followed by "BtnLine".
    return window ? window->FindChildButton(std::wstring(orientation_.prefix) + L"BtnLine") : nullptr;
}

uifw::CKXButton* CCandidatePage::FrameOf(QTreeWidgetItem* item) const {
    preview::CCandidateWin* window = Window();
    if (!window || !item) return nullptr;
    const QString name = item->data(0, kNameRole).toString();
    // An empty name marks the background item, which has no button.
    if (name.isEmpty()) return nullptr;
    const std::wstring full = std::wstring(orientation_.prefix) + name.toStdWString();
    // Named items are looked up by prefix plus name each time, so they follow the skin as it is
    // now.
    if (item->data(0, kUserRole).toInt() < 0) return window->FindChildButton(full);
    uifw::CKXButton* custom = ItemFrame(item);
    // A custom item's stored pointer is used only while the window still has that button as a
    // child. The item of a removed custom button therefore yields null until SyncCustomItems
    // rebuilds the tree.
    return custom && window->IsChildButton(custom) ? custom : nullptr;
}

bool CCandidatePage::SelectElement(const QString& name) {
    // Only the part before the first '/' names the element. For "H_BtnLeft/x" it is "H_BtnLeft",
    // which becomes "BtnLeft" below.
    QString owner = name.section(QLatin1Char('/'), 0, 0);
    QTreeWidgetItem* item = nullptr;
    if (owner.compare(QStringLiteral("CandidateWin"), Qt::CaseInsensitive) == 0) {
        item = backgroundItem_;
    } else {
        // The tree names the buttons of both orientations without their "H_"/"V_".
        if (owner.startsWith(QStringLiteral("H_"), Qt::CaseInsensitive) ||
            owner.startsWith(QStringLiteral("V_"), Qt::CaseInsensitive))
            owner = owner.mid(2);
        // The iterator visits each group before its children, which share its name. A group's name
        // therefore selects the group row, and "BtnUser" selects the first custom item.
        for (QTreeWidgetItemIterator it(tree_); *it && !item; ++it) {
            if ((*it)->data(0, kNameRole).toString().compare(owner, Qt::CaseInsensitive) == 0) item = *it;
        }
    }
    // When nothing matches, the selection stays as it is.
    if (!item) return false;
    tree_->setCurrentItem(item);
    tree_->scrollToItem(item);
    return true;
}

QTreeWidgetItem* CCandidatePage::ItemFor(const QString& name) const {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        // An exact, case-sensitive match on the stored name; the first item wins.
        if ((*it)->data(0, kNameRole).toString() == name) return *it;
    }
    return nullptr;
}

uifw::CKXButton* CCandidatePage::SelectedFrame() const {
    QTreeWidgetItem* item = tree_->currentItem();
    // The background item has no button. Checking for it first skips the lookup.
    return item && item != backgroundItem_ ? FrameOf(item) : nullptr;
}

int CCandidatePage::SelectedKind() const {
    QTreeWidgetItem* item = tree_->currentItem();
    // Kinds outside 1..3 are clamped. The background's kind 0 becomes 1, and with no current item
    // the kind is also 1.
    return item ? std::clamp(item->data(0, kKindRole).toInt(), 1, 3) : 1;
}

bool CCandidatePage::PageTurnSelected() const {
    QTreeWidgetItem* item = tree_->currentItem();
    return item && IsPageTurn(item->data(0, kNameRole).toString());
}

skinedit::CustomButtonHost CCandidatePage::Host() const {
    return orientation_.vertical ? skinedit::CustomButtonHost::CandidateV
                                 : skinedit::CustomButtonHost::CandidateH;
}

// Reload goes through the posted path, so the work runs in OnReload.
void CCandidatePage::Reload() { PostReload(); }

void CCandidatePage::showEvent(QShowEvent* event) {
    CPage::showEvent(event);
    // The page reloads each time it is shown, since the other orientation's page may have changed
    // the shared window.
    Reload();
}

void CCandidatePage::OnSkinEdited(unsigned parts) {
    // Only edits that touch the candidate part resync this page. The sync is marked as following
    // an edit, so OnSync skips the panel refresh.
    if (parts & skinedit::kPartCandidate) PostSync(kSyncAfterEdit);
}

void CCandidatePage::OnReload() {
    // The shared candidate window shows this page's orientation from now on.
    if (preview::CCandidateWin* window = Window()) window->SetLayoutMode(orientation_.layoutMode);
    // The custom items are rebuilt before the posted sync fills the controls, so that the fill
    // sees the right selection.
    SyncCustomItems();
    PostSync(1);
}

void CCandidatePage::SyncCustomItems() {
    preview::CCandidateWin* window = Window();
    {
        const CFillGuard guard(this);
        const std::vector<uifw::CKXButton*> custom = CustomButtons(window, orientation_.prefix);
        std::vector<uifw::CKXButton*> listed;
        // Only top-level items can be custom ones. Their stored pointers, in tree order, are
        // compared with the window's list, also in order.
        for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree_->topLevelItem(i);
            if (item->data(0, kUserRole).toInt() >= 0) listed.push_back(ItemFrame(item));
        }
        // The tree is rebuilt only when the lists differ in content or order, so a sync that
        // changes nothing keeps the items and the selection.
        if (listed != custom) {
            QTreeWidgetItem* current = tree_->currentItem();
            // The selected custom button is remembered by pointer, since its item is deleted
            // below.
            uifw::CKXButton* selected =
                current && current->data(0, kUserRole).toInt() >= 0 ? ItemFrame(current) : nullptr;
            // Items are taken from the end, so the indices still to be visited do not shift.
            for (int i = tree_->topLevelItemCount() - 1; i >= 0; --i) {
                if (tree_->topLevelItem(i)->data(0, kUserRole).toInt() >= 0)
                    delete tree_->takeTopLevelItem(i);
            }
            QTreeWidgetItem* reselect = nullptr;
            for (size_t i = 0; i < custom.size(); ++i) {
                auto* item = new QTreeWidgetItem(QStringList(QStringLiteral("自定义")));
                item->setData(0, kNameRole, QStringLiteral("BtnUser"));
                item->setData(0, kKindRole, 1);
                // The user index is the button's position in the window's list. Any index of 0 or
                // more marks a custom item.
                item->setData(0, kUserRole, int(i));
                item->setData(0, kCheckRole, true);
                item->setData(0, kFrameRole, QVariant::fromValue(reinterpret_cast<quintptr>(custom[i])));
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(0, Qt::Unchecked);
                tree_->addTopLevelItem(item);
                // A button just added (pendingSelect_) wins. Otherwise the custom button that was
                // selected before is selected again, if it still exists.
                if (custom[i] == pendingSelect_ || (!pendingSelect_ && custom[i] == selected))
                    reselect = item;
            }
            if (reselect) {
                tree_->setCurrentItem(reselect);
            } else if (selected || pendingSelect_ || !tree_->currentItem()) {
                tree_->setCurrentItem(backgroundItem_);
            }
        }
        // The pending button is cleared whether or not it was found, so it cannot select an item
        // in a later sync.
        pendingSelect_ = nullptr;
        if (!tree_->currentItem()) tree_->setCurrentItem(backgroundItem_);
        // One custom button per orientation: a second one of the same name would not survive a save.
        addButton_->setEnabled(window != nullptr && custom.empty());
    }
    // The selection may be another item now: show it as a selection would.
    if (tree_->currentItem() != shownItem_) OnSelectionChanged();
}

void CCandidatePage::FillTreeChecks() {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree_->topLevelItem(i);
        // Only groups and custom items carry a tick.
        if (!HasCheckBox(item)) continue;
        uifw::CKXButton* frame = FrameOf(item);
        BOOL unseen = TRUE;
        // A group the window lacks keeps unseen TRUE, so it shows unticked and collapsed.
        if (frame) frame->GetUnseen(&unseen);
        item->setCheckState(0, unseen ? Qt::Unchecked : Qt::Checked);
        // A group is expanded exactly when its button is visible.
        item->setExpanded(!unseen);
    }
}

void CCandidatePage::FillBackground() {
    uifw::CKXImage* picture = Picture();
    uifw::IImage* decoded = picture ? picture->GetPicture() : nullptr;
    int w = 0, h = 0;
    // A picture counts only when it is decoded and has a positive width and height. Otherwise the
    // stretch controls are disabled.
    const bool hasPicture = decoded && SUCCEEDED(decoded->GetSize(&w, &h)) && w > 0 && h > 0;
    if (hasPicture) {
        int style = 0;
        picture->GetDrawStyle(&style);
        // A draw style the lists cannot show (0, 5) is shown as no selection, and nothing is written
        // until the designer chooses.
        const std::optional<candedit::StretchModes> modes = candedit::ModesFromDrawStyle(style);
        // horizontal and vertical are the list indices; an empty optional gives -1 in both lists.
        hStretchCombo_->setCurrentIndex(modes ? modes->horizontal : -1);
        vStretchCombo_->setCurrentIndex(modes ? modes->vertical : -1);
        backgroundImage_->SetImage(ImageFromBitmap(decoded->CurrentBitmap()));
        // The stretch area starts as all zeros, so a failed read still yields defined edges.
        RECT area{0, 0, 0, 0};
        picture->GetStretchArea(&area);
        const SIZE size{w, h};
        const candedit::FixedEdges fixed = candedit::FixedFromArea(size, area);
        const candedit::FixedRanges ranges = candedit::RangesFromArea(size, area);
        const int values[4] = {fixed.left, fixed.right, fixed.top, fixed.bottom};
        const int highs[4] = {ranges.left, ranges.right, ranges.top, ranges.bottom};
        // Each edge's arrow range is set before its value, so the range matches the picture being
        // shown.
        for (int i = 0; i < 4; ++i) {
            fixed_[i]->SetStepRange(0, highs[i]);
            SetSpin(fixed_[i], values[i]);
        }
    } else {
        // Without a picture the preview is cleared. The stretch controls keep their last values
        // but are disabled below.
        backgroundImage_->SetImage(QImage());
    }
    for (QWidget* control : {static_cast<QWidget*>(hStretchCombo_), static_cast<QWidget*>(vStretchCombo_)})
        control->setEnabled(hasPicture);
    for (CSpinEdit* edit : fixed_) edit->setEnabled(hasPicture);

    // The margins and the split line need no picture.
    preview::CCandidateWin* window = Window();
    backgroundButton_->setEnabled(window != nullptr);
    for (int group = 0; group < 2; ++group) {
        RECT margin{0, 0, 0, 0};
        const bool composition = group == 0;
        // The attribute read depends on both the group (composition or candidate) and the
        // orientation. A failed read disables that group's four fields and leaves their values as
        // they were.
        const bool ok =
            window && SUCCEEDED(window->GetMargin(
                          composition ? (orientation_.vertical ? preview::CandidateMargin::CompMarginV
                                                               : preview::CandidateMargin::CompMarginH)
                                      : (orientation_.vertical ? preview::CandidateMargin::MarginV
                                                               : preview::CandidateMargin::MarginH),
                          &margin));
        CSpinEdit** edits = composition ? comp_ : cand_;
        // RECT order matches the side order of comp_ and cand_ set up in BuildBackgroundSection.
        const LONG values[4] = {margin.left, margin.top, margin.right, margin.bottom};
        for (int i = 0; i < 4; ++i) {
            if (ok) SetSpin(edits[i], int(values[i]));
            edits[i]->setEnabled(ok);
        }
    }
    uifw::CKXButton* line = SplitLine();
    splitCheck_->setEnabled(line != nullptr);
    if (line) {
        // A line whose visibility cannot be read shows as visible.
        BOOL unseen = FALSE;
        line->GetUnseen(&unseen);
        splitCheck_->setChecked(!unseen);
        RECT margin{0, 0, 0, 0};
        line->GetMargin(&margin);
        SetSpin(splitLeft_, int(margin.left));
        SetSpin(splitRight_, int(margin.right));
        uifw::PropertyMap map;
        line->GetProperties(map);
        const auto it = map.find("normalColor");
        // The colour is masked to its low 24 bits, so any top byte of the parsed value does not
        // reach the swatch. A line without "normalColor" keeps the swatch as it was.
        if (it != map.end()) splitColor_->SetColor(uifw::ParseColor(it->second.text) & 0x00FFFFFFu);
    }
    // The margins and the colour are editable only while a split line exists and is ticked.
    // Without a line, the box keeps its old tick but everything else is disabled.
    const bool splitOn = line && splitCheck_->isChecked();
    splitLeft_->setEnabled(splitOn);
    splitRight_->setEnabled(splitOn);
    splitColor_->setEnabled(splitOn);
}

void CCandidatePage::OnSync(int what) {
    // The custom items come first, since rebuilding them can change the selection that FillButton
    // shows.
    SyncCustomItems();
    {
        // All three fills run inside one guard.
        const CFillGuard guard(this);
        FillTreeChecks();
        FillBackground();
        FillButton();
    }
    // After an edit the frame has told the panels what to draw again.
    if (what != kSyncAfterEdit) PostPanelSync(kPanelRefresh);
}

void CCandidatePage::OnSelectionChanged() {
    QTreeWidgetItem* item = tree_->currentItem();
    // moved records whether the item really changed, so that re-showing the same item keeps the
    // state row the designer checked.
    const bool moved = item != shownItem_;
    shownItem_ = item;
    // With no current item, the background section is shown.
    const bool background = item == backgroundItem_ || item == nullptr;
    backgroundSection_->setVisible(background);
    uifw::CKXButton* frame = background ? nullptr : FrameOf(item);
    const bool pageTurn = !background && PageTurnSelected();
    // An item whose button the window lacks shows neither section.
    buttonSection_->setVisible(frame != nullptr);
    // The page-turn buttons are placed by the window: their offsets are not the designer's.
    fields_->SetOffsetsEnabled(!pageTurn);
    // Visibility belongs to a group's tick. Page-turn rows have none, so the check is disabled for
    // them.
    visibleCheck_->setEnabled(!pageTurn);
    // Only custom items can be deleted. Named buttons and groups keep the button disabled.
    deleteButton_->setEnabled(frame != nullptr && item->data(0, kUserRole).toInt() >= 0);
    // Resetting the merge key and the run makes the next typing on the new selection a step of its
    // own.
    keyGesture_ = 0;
    runControl_ = nullptr;
    // The state list returns to its first row only when the selection really moves.
    if (moved) fields_->CheckRowQuietly(0);
    CWndCand* preview = PreviewPanel();
    if (!preview) return;
    preview->SetPageButtonMode(pageTurn);
    preview->ShowButtonState(frame, SelectedKind(),
                             CButtonFields::StateRows()[size_t(fields_->CheckedRow())].state);
    // The posted sync fills the newly shown section from the skin.
    PostSync(1);
}

QWidget* CCandidatePage::BuildButtonSection() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("buttonSection"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The fields are made for this page and take typed offsets within ±kMarginLimit. The page
    // turns their signals into edits.
    fields_ = new CButtonFields(
        this,
        {QStringLiteral("X偏移"), QStringLiteral("Y偏移"), QStringLiteral("长度"), QStringLiteral("宽度")},
        candedit::kMarginLimit);
    visibleCheck_ = new QCheckBox(QStringLiteral("可见"));
    visibleCheck_->setObjectName(QStringLiteral("visibleCheck"));
    layout->addWidget(visibleCheck_);
    // The fields' layout and state rows are placed in this section, so the page owns them.
    layout->addLayout(fields_->Coordinates());
    layout->addWidget(fields_->States());
    connect(fields_, &CButtonFields::CoordinateTyped, this,
            [this](bool isX, int v) { OnCoordinateTyped(isX, v); });
    connect(fields_, &CButtonFields::AlignmentChosen, this, [this](int type) { OnAlignmentChosen(type); });
    connect(fields_, &CButtonFields::StateChosen, this, [this](int row) { OnStateChosen(row); });
    connect(fields_, &CButtonFields::PictureRequested, this, [this](int row) { OnChoosePicture(row); });
    connect(visibleCheck_, &QCheckBox::clicked, this, [this](bool on) { OnVisibleClicked(on); });
    return section;
}

void CCandidatePage::FillButton() {
    uifw::CKXButton* frame = SelectedFrame();
    // With no button there is nothing to show; OnSelectionChanged has already hidden the section.
    if (!frame) return;
    fields_->ShowButton(frame, SelectedKind());
    BOOL unseen = FALSE;
    frame->GetUnseen(&unseen);
    visibleCheck_->setChecked(!unseen);
}

uint64_t CCandidatePage::KeyFor(int gesture, uifw::CKXButton* frame) {
    // The key is kept while the same gesture goes on for the same button. Typing "1" then "12"
    // into X of one button shares a key. Moving to Y, or back to X after anything that resets
    // keyGesture_ to 0, makes a new key.
    if (gesture != keyGesture_ || frame != keyFrame_ || key_ == 0) {
        keyGesture_ = gesture;
        keyFrame_ = frame;
        key_ = skinedit::NewMergeKey();
    }
    return key_;
}

void CCandidatePage::OnCoordinateTyped(bool isX, int value) {
    uifw::CKXButton* frame = SelectedFrame();
    // Page-turn offsets are set by the window, so typed values are ignored for them.
    if (!frame || PageTurnSelected()) return;
    // Clearing the run makes the next spin field typed into start a new run.
    runControl_ = nullptr;
    // Only the typed axis takes the new value; the other keeps the coordinate now shown.
    const POINT now = skinedit::ShownCoordinates(frame);
    std::vector<skinedit::AttributeValue> changes =
        skinedit::TypedCoordinateChanges(frame, isX ? value : now.x, isX ? now.y : value);
    // A value that changes no attribute pushes nothing.
    if (changes.empty()) return;
    // A run of typing in one field is one step.
    Push(skinedit::MakeSetAttributes(frame, std::move(changes), skinedit::kPartCandidate, L"修改坐标",
                                     KeyFor(isX ? 1 : 2, frame)));
}

void CCandidatePage::OnAlignmentChosen(int type) {
    uifw::CKXButton* frame = SelectedFrame();
    if (!frame) return;
    // The reset keeps later typing from merging into the alignment step.
    keyGesture_ = 0;
    runControl_ = nullptr;
    std::vector<skinedit::AttributeValue> changes = skinedit::AlignmentChanges(frame, type);
    if (changes.empty()) return;
    // A fresh key makes each choice of alignment a step of its own.
    Push(skinedit::MakeSetAttributes(frame, std::move(changes), skinedit::kPartCandidate, L"修改对齐方式",
                                     skinedit::NewMergeKey()));
}

void CCandidatePage::OnStateChosen(int row) {
    if (CWndCand* preview = PreviewPanel())
        preview->ShowButtonState(SelectedFrame(), SelectedKind(),
                                 CButtonFields::StateRows()[size_t(row)].state);
    // Choosing a state changes only the preview, not the skin. The posted sync then refreshes the
    // shown controls.
    PostSync(1);
}

void CCandidatePage::OnChoosePicture(int row) {
    keyGesture_ = 0;
    runControl_ = nullptr;
    // The button is looked up after the dialog closes, so the edit goes to whatever is selected
    // then. A cancelled dialog pushes nothing.
    const std::optional<QString> file = ChooseOpenFile(QString::fromLatin1(kPngFilter), this, SkinFolder());
    uifw::CKXButton* frame = SelectedFrame();
    if (!file || !frame) return;
    Push(skinedit::MakeSetButtonPicture(frame, SelectedKind(), CButtonFields::StateRows()[size_t(row)].state,
                                        file->toStdWString(), skinedit::kPartCandidate));
}

void CCandidatePage::OnVisibleClicked(bool visible) {
    // The same as the tick of the button's group in the tree.
    QTreeWidgetItem* item = tree_->currentItem();
    // A picture-set row hands over to its group, whose tick decides visibility. Setting that tick
    // fires itemChanged, and TreeItemChanged pushes the edit.
    if (item && !HasCheckBox(item)) item = item->parent();
    // The background and page-turn rows have no box and no parent, so nothing happens for them.
    if (!HasCheckBox(item)) return;
    item->setCheckState(0, visible ? Qt::Checked : Qt::Unchecked);
}

void CCandidatePage::OnAddCustom() {
    if (!Window()) return;
    keyGesture_ = 0;
    runControl_ = nullptr;
    std::unique_ptr<skinedit::CSkinEdit> edit = skinedit::MakeAddCustomButton(Host());
    // The raw pointer is taken before the edit is moved into the container, since the unique_ptr
    // is empty afterwards.
    skinedit::CSkinEdit* added = edit.get();
    // Nothing is selected when no container exists or the push is refused.
    if (!Container() || !Container()->PushEdit(std::move(edit))) return;
    // The tree selects the new button once it lists it.
    pendingSelect_ = skinedit::AddedCustomButton(*added);
    // The sync lists the new button, and SyncCustomItems then selects it through pendingSelect_.
    PostSync(kSyncAfterEdit);
}

void CCandidatePage::OnDeleteCustom() {
    QTreeWidgetItem* item = tree_->currentItem();
    uifw::CKXButton* frame = SelectedFrame();
    // Only custom items can be deleted, and only while their button still exists.
    if (!frame || !item || item->data(0, kUserRole).toInt() < 0) return;
    keyGesture_ = 0;
    runControl_ = nullptr;
    Push(skinedit::MakeDeleteCustomButton(frame, Host()));
}

uint64_t CCandidatePage::RunFor(QObject* control) {
    // Same scheme as KeyFor, keyed by the spin or combo that sent the change. Consecutive values
    // from one field share a run, and another field starts a new one.
    if (control != runControl_ || run_ == 0) {
        runControl_ = control;
        run_ = candedit::NewRun();
    }
    return run_;
}

void CCandidatePage::Push(std::unique_ptr<skinedit::CSkinEdit> edit) {
    // Without a container, or for a null edit, nothing is pushed.
    if (Container() && edit) Container()->PushEdit(std::move(edit));
}

void CCandidatePage::StretchModeChosen() {
    runControl_ = nullptr;
    // Each choice is a step of its own, even of the same draw style attribute.
    if (uifw::CKXImage* picture = Picture()) {
        // NewRun instead of RunFor: choices never merge, even when two follow each other on one
        // list. Both lists' current indices go into the single draw style.
        Push(candedit::MakeRun(
            candedit::MakeSetDrawStyle(picture, candedit::DrawStyleFromModes(hStretchCombo_->currentIndex(),
                                                                             vStretchCombo_->currentIndex())),
            candedit::NewRun()));
    }
}

void CCandidatePage::FixedEdgeTyped(CSpinEdit* edit) {
    uifw::CKXImage* picture = Picture();
    uifw::IImage* decoded = picture ? picture->GetPicture() : nullptr;
    int w = 0, h = 0;
    // Without a decoded picture, or its size, the edges cannot be turned into an area.
    if (!decoded || FAILED(decoded->GetSize(&w, &h))) return;
    // Each edge is held within its spin's range: a left edge typed past the right line stops before it.
    const candedit::FixedEdges fixed{fixed_[0]->value(), fixed_[2]->value(), fixed_[1]->value(),
                                     fixed_[3]->value()};
    // The arrow highs serve as the ranges, so each edge is held within the range FillBackground
    // set for it.
    const candedit::FixedRanges ranges{fixed_[0]->StepHigh(), fixed_[2]->StepHigh(), fixed_[1]->StepHigh(),
                                       fixed_[3]->StepHigh()};
    const RECT area = candedit::AreaFromFixed(SIZE{w, h}, fixed, ranges);
    RECT now{0, 0, 0, 0};
    picture->GetStretchArea(&now);
    // An edge held at its limit can leave the area unchanged. Nothing is pushed then, and the sync
    // rewrites the field with the value held.
    if (area.left == now.left && area.top == now.top && area.right == now.right &&
        area.bottom == now.bottom) {
        // Nothing to write; the field still shows the held value.
        PostSync(kSyncAfterEdit);
        return;
    }
    // Typing in one field stays one run, so each digit refines the same step.
    Push(candedit::MakeRun(candedit::MakeSetStretchArea(picture, area), RunFor(edit)));
}

void CCandidatePage::MarginTyped(CSpinEdit* edit, bool composition) {
    // Values above the limit are replaced by the held value, with signals blocked so valueChanged
    // does not call this again.
    if (edit->value() > candedit::kMarginLimit) {
        const QSignalBlocker block(edit);
        edit->setValue(candedit::ClampTypedMargin(edit->value()));
    }
    preview::CCandidateWin* window = Window();
    if (!window) return;
    CSpinEdit** edits = composition ? comp_ : cand_;
    // All four fields of the group are written together, in RECT order, so the window's margin
    // always takes a complete rectangle.
    const RECT margin{edits[0]->value(), edits[1]->value(), edits[2]->value(), edits[3]->value()};
    Push(candedit::MakeRun(
        candedit::MakeSetWindowMargin(
            window, composition ? orientation_.compMarginAttribute : orientation_.marginAttribute, margin),
        RunFor(edit)));
}

void CCandidatePage::SplitMarginTyped(CSpinEdit* edit) {
    if (uifw::CKXButton* line = SplitLine()) {
        // Both margins go into one edit, whichever field changed. The run still follows the field
        // typed into.
        Push(candedit::MakeRun(candedit::MakeSetSplitMargin(line, splitLeft_->value(), splitRight_->value()),
                               RunFor(edit)));
    }
}

void CCandidatePage::ChooseBackground() {
    runControl_ = nullptr;
    // The window is checked after the dialog, so a window that has gone away while it was open
    // gets no edit.
    const std::optional<QString> file = ChooseOpenFile(QString::fromLatin1(kPngFilter), this, SkinFolder());
    if (!file || !Window()) return;
    Push(skinedit::MakeReplaceBackground(orientation_.background, file->toStdWString()));
}

void CCandidatePage::ChooseSplitColor() {
    runControl_ = nullptr;
    uifw::CKXButton* line = SplitLine();
    // The colour can be chosen only for a ticked line, matching the swatch being disabled
    // otherwise.
    if (!line || !splitCheck_->isChecked()) return;
    const std::optional<QColor> colour = Dialogs().ChooseColor(this, ToQColor(splitColor_->GetColor()));
    if (!colour) return;
    // The swatch shows the new colour at once, before the sync rereads it from the line.
    splitColor_->SetColor(FromQColor(*colour));
    Push(candedit::MakeSetSplitColor(line, FromQColor(*colour)));
}

void CCandidatePage::TreeItemChanged(QTreeWidgetItem* item) {
    if (!HasCheckBox(item)) return;
    runControl_ = nullptr;
    // The group's row expands with its tick, as in FillTreeChecks.
    const bool visible = item->checkState(0) == Qt::Checked;
    item->setExpanded(visible);
    // A group whose button exists gets its visibility set to the tick.
    if (uifw::CKXButton* frame = FrameOf(item)) {
        Push(candedit::MakeSetButtonVisible(frame, visible));
    } else {
        // A group the window does not have stays unticked.
        const QSignalBlocker block(tree_);
        // Signals are blocked so this reset does not fire itemChanged and come back here.
        item->setCheckState(0, Qt::Unchecked);
    }
}

}  // namespace editor
