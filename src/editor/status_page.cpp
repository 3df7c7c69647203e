/*
 * Lets the user edit the status bar of the open skin: a tree lists the bar's background, one group
 * per catalogued button (with child items for its picture sets) and the bar's custom buttons, and
 * the fields below show and change the selected item. Every change goes to the container as a
 * skinedit::CSkinEdit; a status-bar edit comes back through OnSkinEdited, which posts a reload.
 * OnReload brings the tree in line with the model, and selection and state changes then post sync
 * 1. OnSync(1) fills the fields from the model, runs the bounds tips and asks the panel to
 * refresh. The panel is told which button, set and state to show whenever a state row is chosen.
 */
#include "editor/status_page.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "editor/bitmap_image.h"
#include "editor/button_fields.h"
#include "editor/container.h"
#include "editor/controls.h"
#include "editor/dialog_provider.h"
#include "editor/editor_view.h"
#include "editor/main_frame.h"
#include "editor/status_panel.h"
#include "preview/button_catalog.h"
#include "preview/status_win.h"
#include "skin/skin.h"
#include "skin/status_edit.h"
#include "uifw/button.h"
#include "uifw/iimage.h"
#include "uifw/image.h"

namespace editor {

namespace {

// Item data: the button name the item stands for, its kind (1 for a group or custom item, the set
// kind for a child), the button pointer (custom items only) and the marker of the background item.
constexpr int kNameRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kFrameRole = Qt::UserRole + 2;
constexpr int kBackgroundRole = Qt::UserRole + 3;

// Typing runs that merge into one step.
enum Gesture { kNoGesture = 0, kTypingX = 1, kTypingY = 2 };

// Custom buttons are told apart by this name alone, compared without case; every custom tree item
// stores it as its button name.
bool IsCustomName(const QString& name) {
    return name.compare(QStringLiteral("BtnUser"), Qt::CaseInsensitive) == 0;
}

// A null frame gives an empty name.
QString NameOf(uifw::CKXFrame* frame) {
    std::wstring name;
    if (frame) frame->GetName(&name);
    return QString::fromStdWString(name);
}

// The frame must not be null; it is read without a check.
bool Unseen(uifw::CKXFrame* frame) {
    BOOL unseen = FALSE;
    frame->GetUnseen(&unseen);
    return unseen != FALSE;
}

// The pixel size of a picture element's picture, when it has one.
bool PictureSize(uifw::CKXImage* picture, int* width, int* height) {
    uifw::IImage* image = picture ? picture->GetPicture() : nullptr;
    // True only when both sizes are positive; the out values may have been written even when it
    // returns false.
    return image != nullptr && SUCCEEDED(image->GetSize(width, height)) && *width > 0 && *height > 0;
}

// In the bar's child order, skipping children that cannot be fetched or are not buttons; OnReload
// compares this order with the tree's own.
std::vector<uifw::CKXButton*> CustomButtons(preview::CStatusWin* bar) {
    std::vector<uifw::CKXButton*> buttons;
    if (!bar) return buttons;
    for (int i = 0; i < bar->GetChildFrameCount(); ++i) {
        uifw::CKXFrame* frame = nullptr;
        if (FAILED(bar->GetChildFrame(i, &frame))) continue;
        auto* button = dynamic_cast<uifw::CKXButton*>(frame);
        if (button && IsCustomName(NameOf(button))) buttons.push_back(button);
    }
    return buttons;
}

}  // namespace

// Builds the controls; ShowSectionFor(nullptr) at the end hides the background row, states,
// alignment and click row until an item is selected.
CPage3::CPage3(QWidget* parent) : CPage(parent) {
    setObjectName(QStringLiteral("statusPage"));
    tree_ = new QTreeWidget;
    tree_->setObjectName(QStringLiteral("buttonTree"));
    tree_->setAccessibleName(QStringLiteral("状态栏按钮"));
    tree_->setHeaderHidden(true);
    tree_->setMinimumHeight(190);
    addButton_ = new QPushButton(QStringLiteral("添加自定义按钮"));
    addButton_->setObjectName(QStringLiteral("addCustomButton"));
    deleteButton_ = new QPushButton(QStringLiteral("删除按钮"));
    deleteButton_->setObjectName(QStringLiteral("deleteButton"));
    deleteButton_->setEnabled(false);
    for (QPushButton* b : {addButton_, deleteButton_}) b->setAutoDefault(false);

    fields_ = new CButtonFields(
        this, {QStringLiteral("x轴"), QStringLiteral("y轴"), QStringLiteral("宽度"), QStringLiteral("高度")},
        skinedit::kCoordinateLimit);

    backgroundRow_ = new QWidget;
    backgroundImage_ = new CImageStatic;
    backgroundImage_->setObjectName(QStringLiteral("backgroundImage"));
    backgroundImage_->setAccessibleName(QStringLiteral("背景图片"));
    backgroundImage_->setFixedSize(150, 44);
    backgroundButton_ = new QPushButton(QStringLiteral("设置"));
    backgroundButton_->setObjectName(QStringLiteral("backgroundButton"));
    backgroundButton_->setAutoDefault(false);
    auto* backgroundLayout = new QHBoxLayout(backgroundRow_);
    backgroundLayout->setContentsMargins(0, 0, 0, 0);
    backgroundLayout->addWidget(backgroundImage_);
    backgroundLayout->addWidget(backgroundButton_);
    backgroundLayout->addStretch();
    // Mouse presses on the picture reach eventFilter, where a double-click chooses a new
    // background.
    backgroundImage_->installEventFilter(this);

    clickLabel_ = new QLabel(QStringLiteral("点击事件"));
    clickCombo_ = new QComboBox;
    clickCombo_->setObjectName(QStringLiteral("clickEventCombo"));
    clickLabel_->setBuddy(clickCombo_);
    auto* clickRow = new QHBoxLayout;
    clickRow->addWidget(clickLabel_);
    clickRow->addWidget(clickCombo_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton_);
    buttons->addWidget(deleteButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 12, 10, 10);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttons);
    layout->addLayout(fields_->Coordinates());
    layout->addWidget(backgroundRow_);
    layout->addWidget(fields_->States());
    layout->addLayout(clickRow);

    BuildTree();
    connect(tree_, &QTreeWidget::currentItemChanged, this, &CPage3::OnSelectionChanged);
    connect(tree_, &QTreeWidget::itemChanged, this, &CPage3::OnItemChanged);
    connect(fields_, &CButtonFields::CoordinateTyped, this, &CPage3::OnCoordinateTyped);
    connect(fields_, &CButtonFields::AlignmentChosen, this, &CPage3::OnAlignmentChosen);
    connect(fields_, &CButtonFields::StateChosen, this, &CPage3::OnStateChosen);
    connect(fields_, &CButtonFields::PictureRequested, this, &CPage3::OnChooseStatePicture);
    connect(clickCombo_, &QComboBox::activated, this, &CPage3::OnClickEventChosen);
    connect(addButton_, &QPushButton::clicked, this, &CPage3::OnAddCustom);
    connect(deleteButton_, &QPushButton::clicked, this, &CPage3::OnDeleteCustom);
    connect(backgroundButton_, &QPushButton::clicked, this, &CPage3::OnChooseBackground);
    ShowSectionFor(nullptr);
}

// The background item comes first, then one group per catalogue entry; children carry their
// group's button name, so FrameOf finds the same button for them, and the set kind tells which
// pictures they stand for.
void CPage3::BuildTree() {
    // Only the groups and the custom buttons have check boxes.
    const Qt::ItemFlags plain = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    auto* background = new QTreeWidgetItem(tree_, QStringList(QStringLiteral("背景")));
    background->setData(0, kBackgroundRole, true);
    background->setFlags(plain);
    for (const preview::ButtonEntry* entry : preview::TreeGroups()) {
        auto* group = new QTreeWidgetItem(tree_, QStringList(QString::fromWCharArray(entry->treeLabel)));
        group->setData(0, kNameRole, QString::fromWCharArray(entry->name));
        group->setData(0, kKindRole, 1);
        group->setFlags(plain | Qt::ItemIsUserCheckable);
        group->setCheckState(0, Qt::Unchecked);
        for (const preview::ButtonSetEntry& set : entry->sets) {
            // Sets without a tree item are not listed.
            if (!set.treeItem) continue;
            auto* child = new QTreeWidgetItem(group, QStringList(QString::fromWCharArray(set.label)));
            child->setData(0, kNameRole, QString::fromWCharArray(entry->name));
            child->setData(0, kKindRole, set.kind);
            child->setFlags(plain);
        }
    }
}

// Custom items go to the end of the tree with the button pointer stored, since every custom item
// has the same name and the name alone cannot pick one of several custom buttons.
QTreeWidgetItem* CPage3::AddCustomItem(uifw::CKXButton* button) {
    auto* item = new QTreeWidgetItem(tree_, QStringList(QStringLiteral("自定义")));
    item->setData(0, kNameRole, QStringLiteral("BtnUser"));
    item->setData(0, kKindRole, 1);
    item->setData(0, kFrameRole, QVariant::fromValue(reinterpret_cast<quintptr>(button)));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // Tick and expansion follow whether the button is shown.
    const bool shown = !Unseen(button);
    item->setCheckState(0, shown ? Qt::Checked : Qt::Unchecked);
    item->setExpanded(shown);
    return item;
}

// Only the first top-level item whose name matches is looked at. Kind 0 gives the group; another
// kind gives its child of that kind, and when there is none, kind 1 falls back to the group
// itself, since groups carry kind 1.
QTreeWidgetItem* CPage3::ItemFor(const QString& buttonName, int kind) const {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = tree_->topLevelItem(i);
        if (group->data(0, kNameRole).toString().compare(buttonName, Qt::CaseInsensitive) != 0) continue;
        if (kind == 0) return group;
        for (int c = 0; c < group->childCount(); ++c) {
            if (group->child(c)->data(0, kKindRole).toInt() == kind) return group->child(c);
        }
        return kind == 1 ? group : nullptr;
    }
    return nullptr;
}

bool CPage3::SelectElement(const QString& name) {
    // The part before the first slash names the owner, so "A/B" looks for "A"; "StatusWin" selects
    // the background item.
    const QString owner = name.section(QLatin1Char('/'), 0, 0);
    QTreeWidgetItem* item = nullptr;
    if (owner.compare(QStringLiteral("StatusWin"), Qt::CaseInsensitive) == 0) {
        for (int i = 0; i < tree_->topLevelItemCount() && !item; ++i) {
            if (tree_->topLevelItem(i)->data(0, kBackgroundRole).toBool()) item = tree_->topLevelItem(i);
        }
    } else {
        item = ItemFor(owner);
    }
    if (!item) return false;
    tree_->setCurrentItem(item);
    tree_->scrollToItem(item);
    return true;
}

CSkin* CPage3::Skin() const { return Container() ? Container()->GetSkin() : nullptr; }

preview::CStatusWin* CPage3::Bar() const {
    CSkin* skin = Skin();
    return skin ? skin->GetStatusWin() : nullptr;
}

CWndStatus* CPage3::StatusPanel() const { return qobject_cast<CWndStatus*>(Panel()); }

// Null for no item, no bar or the background item.
uifw::CKXButton* CPage3::FrameOf(QTreeWidgetItem* item) const {
    preview::CStatusWin* bar = Bar();
    if (!bar || !item || item->data(0, kBackgroundRole).toBool()) return nullptr;
    if (item->data(0, kFrameRole).isValid()) {
        auto* button = reinterpret_cast<uifw::CKXButton*>(item->data(0, kFrameRole).value<quintptr>());
        // A stored pointer is used only while the bar still has that button, since a custom item
        // stays in the tree until the next reload after its button leaves the bar.
        return bar->IsChildButton(button) ? button : nullptr;
    }
    const QString name = item->data(0, kNameRole).toString();
    return name.isEmpty() ? nullptr : bar->FindChildButton(name.toStdWString());
}

uifw::CKXButton* CPage3::SelectedFrame() const { return FrameOf(tree_->currentItem()); }

int CPage3::SelectedKind() const {
    QTreeWidgetItem* item = tree_->currentItem();
    // Kept within 1..3; the background item has no kind, reads as 0 and so gives 1, as does no
    // selection.
    return item ? std::clamp(item->data(0, kKindRole).toInt(), 1, 3) : 1;
}

bool CPage3::BackgroundSelected() const {
    return tree_->currentItem() && tree_->currentItem()->data(0, kBackgroundRole).toBool();
}

// The tree is brought in line later, in OnReload.
void CPage3::Reload() { PostReload(); }

void CPage3::OnSkinEdited(unsigned parts) {
    // Edits of other parts of the skin leave this page alone.
    if (parts & skinedit::kPartStatusBar) PostReload();
}

void CPage3::OnReload() {
    preview::CStatusWin* bar = Bar();
    {
        const CFillGuard guard(this);
        QTreeWidgetItem* current = tree_->currentItem();
        // Custom items are made again only when the bar's custom buttons changed, so the selection and
        // the state shown stay while other edits come and go.
        const std::vector<uifw::CKXButton*> custom = CustomButtons(bar);
        std::vector<uifw::CKXButton*> listed;
        for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
            const QVariant frame = tree_->topLevelItem(i)->data(0, kFrameRole);
            if (frame.isValid())
                listed.push_back(reinterpret_cast<uifw::CKXButton*>(frame.value<quintptr>()));
        }
        // Compared pointer by pointer and in order, so adding, removing or reordering custom
        // buttons all rebuild their items.
        if (listed != custom) {
            uifw::CKXButton* selectedCustom = nullptr;
            if (current && current->data(0, kFrameRole).isValid())
                selectedCustom =
                    reinterpret_cast<uifw::CKXButton*>(current->data(0, kFrameRole).value<quintptr>());
            // Backwards, so removing an item does not shift the ones still to be checked.
            for (int i = tree_->topLevelItemCount() - 1; i >= 0; --i) {
                if (tree_->topLevelItem(i)->data(0, kFrameRole).isValid()) delete tree_->takeTopLevelItem(i);
            }
            QTreeWidgetItem* reselect = nullptr;
            for (uifw::CKXButton* button : custom) {
                QTreeWidgetItem* item = AddCustomItem(button);
                // A button just added wins over the custom button selected before.
                if (button == pendingSelect_ || (!pendingSelect_ && button == selectedCustom))
                    reselect = item;
            }
            if (reselect) {
                tree_->setCurrentItem(reselect);
            } else if (selectedCustom || pendingSelect_) {
                tree_->setCurrentItem(nullptr);
            }
        }
        // Cleared after this reload whether or not the button was found, so only one reload
        // selects it.
        pendingSelect_ = nullptr;
        // The fixed groups: ticked and open while their button shows; unticked and closed while it is
        // hidden or missing.
        for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree_->topLevelItem(i);
            // Groups and custom items alike are checkable, so both are brought in line here.
            if (!(item->flags() & Qt::ItemIsUserCheckable)) continue;
            uifw::CKXButton* frame = FrameOf(item);
            const bool shown = frame && !Unseen(frame);
            item->setCheckState(0, shown ? Qt::Checked : Qt::Unchecked);
            item->setExpanded(shown);
        }
        // Adding is offered only while the bar has a bar and no custom button, so this page adds
        // at most one.
        addButton_->setEnabled(bar && custom.empty());
    }
    // The selection may be another item now: show its section and state as a selection would.
    if (tree_->currentItem() != shownItem_) {
        OnSelectionChanged(tree_->currentItem(), shownItem_);
        return;
    }
    ShowSectionFor(tree_->currentItem());
    PostSync(1);
}

// The background row shows only for the background item; states and alignment only for an item
// with a button; the click event and delete button only for a custom button.
void CPage3::ShowSectionFor(QTreeWidgetItem* item) {
    const CFillGuard guard(this);
    const bool background = item && item->data(0, kBackgroundRole).toBool();
    uifw::CKXButton* frame = FrameOf(item);
    backgroundRow_->setVisible(background);
    fields_->States()->setVisible(frame != nullptr);
    fields_->SetAlignmentVisible(frame != nullptr);
    const bool custom = frame && IsCustomName(NameOf(frame));
    clickLabel_->setVisible(custom);
    clickCombo_->setVisible(custom);
    deleteButton_->setEnabled(custom);
    if (!frame) return;
    FillClickEvents(frame);
    int type = 0;
    frame->GetAutoAlignType(&type);
    // The alignment type is mapped to a combo row through skinedit::AlignmentIndex.
    fields_->AlignCombo()->setCurrentIndex(skinedit::AlignmentIndex(type));
}

void CPage3::FillClickEvents(uifw::CKXButton* button) {
    std::wstring current;
    button->GetClickEvent(&current);
    // The choices are built around the current event; when it is not among them, findText gives -1
    // and no row is current.
    clickCombo_->clear();
    for (const std::wstring& choice : skinedit::ClickEventChoices(current))
        clickCombo_->addItem(QString::fromStdWString(choice));
    clickCombo_->setCurrentIndex(clickCombo_->findText(QString::fromStdWString(current)));
}

// A new selection ends any typing run, so the next keystroke starts a new undo step.
void CPage3::OnSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    deleteButton_->setEnabled(false);
    ShowSectionFor(current);
    shownItem_ = current;
    lastGesture_ = kNoGesture;
    // A different item starts on the first state row; OnStateChosen shows it on the panel and
    // posts the sync.
    if (current != previous) {
        fields_->CheckRowQuietly(0);
        OnStateChosen(0);
        return;
    }
    PostSync(1);
}

void CPage3::OnStateChosen(int row) {
    // The frame may be null, as for the background item.
    if (CWndStatus* panel = StatusPanel())
        panel->ShowButtonState(SelectedFrame(), SelectedKind(),
                               CButtonFields::StateRows()[size_t(row)].state);
    PostSync(1);
}

void CPage3::OnSync(int what) {
    // Only sync 1 fills this page's fields.
    if (what != 1) return;
    preview::CStatusWin* bar = Bar();
    const CFillGuard guard(this);
    // The background shows its origin as 0,0 with the offsets locked and the bar's size as width
    // and height.
    if (bar && BackgroundSelected()) {
        SIZE size{0, 0};
        bar->GetSize(&size);
        fields_->SetOffsetsEnabled(false);
        fields_->ShowValues(QStringLiteral("0"), QStringLiteral("0"), QString::number(size.cx),
                            QString::number(size.cy));
        // A bar was found, so the skin is not null here.
        uifw::CKXImage* picture = Skin()->GetBackgroundPicture(SkinBackground::StatusBar);
        backgroundImage_->SetImage(ImageOfPicture(picture));
    } else if (uifw::CKXButton* frame = bar ? SelectedFrame() : nullptr) {
        fields_->SetOffsetsEnabled(true);
        fields_->ShowButton(frame, SelectedKind());
        RunBoundsCheck(frame);
    } else {
        // Nothing to show: all four fields are emptied.
        fields_->ShowValues({}, {}, {}, {});
    }
    PostPanelSync(kPanelRefresh);
}

// Without an editor view or a bar, the tips are left as they are.
void CPage3::RunBoundsCheck(uifw::CKXButton* button) {
    CZUNOSkinEditorView* view = Panel() ? FindEditorView(Panel()) : nullptr;
    preview::CStatusWin* bar = Bar();
    if (!view || !bar) return;
    SIZE size{0, 0};
    bar->GetSize(&size);
    // The rectangle the button is drawn at, after its alignment: a button inside the bar has no tip.
    const bool leaves = skinedit::LeavesWindow(CWndStatus::RectInBar(button, Skin()), size);
    // Each tip this button's name has is set while the button leaves the bar and removed while it
    // fits.
    for (const skinedit::BoundsTip& tip : skinedit::BoundsTipsOf(NameOf(button).toStdWString())) {
        if (leaves) {
            view->SetTip(tip.key, QString::fromStdWString(tip.text));
        } else {
            view->RemoveTip(tip.key);
        }
    }
}

bool CPage3::eventFilter(QObject* watched, QEvent* event) {
    const bool click = event->type() == QEvent::MouseButtonPress;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    if (click || doubleClick) {
        // A single press on the picture is passed on; a double-click opens the chooser and is
        // consumed.
        if (watched == backgroundImage_) {
            if (doubleClick) OnChooseBackground();
            return doubleClick;
        }
    }
    return CPage::eventFilter(watched, event);
}

// Consecutive keystrokes in the same field for the same button share one key, so typing "1" then
// "2" in x merges into one undo step; switching to y, another button or any other edit (which
// clears lastGesture_) gets a new key.
uint64_t CPage3::KeyFor(int gesture, uifw::CKXButton* button) {
    if (gesture == kNoGesture || gesture != lastGesture_ || button != lastGestureButton_)
        gestureKey_ = skinedit::NewMergeKey();
    lastGesture_ = gesture;
    lastGestureButton_ = button;
    return gestureKey_;
}

// False without a container or skin, or when the container refuses the edit.
bool CPage3::Push(std::unique_ptr<skinedit::CSkinEdit> edit) {
    IContainer* container = Container();
    return container && container->GetSkin() && container->PushEdit(std::move(edit));
}

void CPage3::OnCoordinateTyped(bool isX, int value) {
    uifw::CKXButton* frame = BackgroundSelected() ? nullptr : SelectedFrame();
    if (!frame) return;
    // The coordinate not typed keeps its shown value.
    const POINT now = skinedit::ShownCoordinates(frame);
    const int x = isX ? value : now.x;
    const int y = isX ? now.y : value;
    std::vector<skinedit::AttributeValue> changes = skinedit::TypedCoordinateChanges(frame, x, y);
    // A value that changes nothing pushes no edit.
    if (changes.empty()) return;
    Push(skinedit::MakeSetAttributes(frame, std::move(changes), skinedit::kPartStatusBar, L"修改坐标",
                                     KeyFor(isX ? kTypingX : kTypingY, frame)));
}

void CPage3::OnAlignmentChosen(int type) {
    uifw::CKXButton* frame = SelectedFrame();
    if (!frame) return;
    std::vector<skinedit::AttributeValue> changes = skinedit::AlignmentChanges(frame, type);
    if (changes.empty()) return;
    // Ends a typing run, so typing afterwards is not merged into an earlier step.
    lastGesture_ = kNoGesture;
    Push(skinedit::MakeSetAttributes(frame, std::move(changes), skinedit::kPartStatusBar, L"修改对齐方式",
                                     skinedit::NewMergeKey()));
}

void CPage3::OnItemChanged(QTreeWidgetItem* item, int) {
    // Only ticks of groups and custom items act.
    if (!item || !(item->flags() & Qt::ItemIsUserCheckable)) return;
    const bool ticked = item->checkState(0) == Qt::Checked;
    uifw::CKXButton* frame = FrameOf(item);
    if (!frame) {
        // A group without its button stays unticked.
        const QSignalBlocker block(tree_);
        item->setCheckState(0, Qt::Unchecked);
        return;
    }
    item->setExpanded(ticked);
    // A tick that already matches the button's visibility, such as one set from the model, pushes
    // nothing.
    if (Unseen(frame) == !ticked) return;
    lastGesture_ = kNoGesture;
    Push(skinedit::MakeSetAttributes(frame, {{"unseen", ticked ? L"false" : L"true"}},
                                     skinedit::kPartStatusBar, ticked ? L"显示按钮" : L"隐藏按钮",
                                     skinedit::NewMergeKey()));
}

void CPage3::OnChooseStatePicture(int row) {
    // The dialog comes first; a cancelled dialog or a selection without a button pushes nothing.
    const std::optional<QString> file = ChooseOpenFile(QString::fromLatin1(kPngFilter), this, SkinFolder());
    uifw::CKXButton* frame = SelectedFrame();
    if (!file || !frame) return;
    lastGesture_ = kNoGesture;
    Push(skinedit::MakeSetButtonPicture(frame, SelectedKind(), CButtonFields::StateRows()[size_t(row)].state,
                                        file->toStdWString(), skinedit::kPartStatusBar));
}

// A sequence, so one undo step replaces the picture and sizes the bar.
void CPage3::OnChooseBackground() {
    const std::optional<QString> file = ChooseOpenFile(QString::fromLatin1(kPngFilter), this, SkinFolder());
    if (!file || !Bar()) return;
    // The bar takes the size of its new background.
    auto edit = skinedit::MakeSequence(
        skinedit::MakeReplaceBackground(SkinBackground::StatusBar, file->toStdWString()),
        [](CSkin& skin) -> std::unique_ptr<skinedit::CSkinEdit> {
            int width = 0;
            int height = 0;
            if (!skin.GetStatusWin() ||
                !PictureSize(skin.GetBackgroundPicture(SkinBackground::StatusBar), &width, &height))
                return nullptr;
            return skinedit::MakeSetAttributes(
                skin.GetStatusWin(),
                {{"size", QStringLiteral("%1,%2").arg(width).arg(height).toStdWString()}},
                skinedit::kPartStatusBar, L"", skinedit::NewMergeKey());
        },
        L"更换背景图片");
    lastGesture_ = kNoGesture;
    Push(std::move(edit));
}

// The pointer is taken before the move hands the edit to the stack, and the added button is
// awaited in pendingSelect_ for OnReload to select.
void CPage3::OnAddCustom() {
    if (!Bar()) return;
    std::unique_ptr<skinedit::CSkinEdit> edit = skinedit::MakeAddCustomButton();
    skinedit::CSkinEdit* added = edit.get();
    lastGesture_ = kNoGesture;
    // The stack keeps the edit; the new button is selected once the tree lists it.
    if (Push(std::move(edit))) pendingSelect_ = skinedit::AddedCustomButton(*added);
}

void CPage3::OnDeleteCustom() {
    uifw::CKXButton* frame = SelectedFrame();
    // Only custom buttons can be deleted.
    if (!frame || !IsCustomName(NameOf(frame))) return;
    lastGesture_ = kNoGesture;
    Push(skinedit::MakeDeleteCustomButton(frame));
}

void CPage3::OnClickEventChosen(int index) {
    uifw::CKXButton* frame = SelectedFrame();
    // Index -1 (no row) and non-custom buttons are ignored.
    if (!frame || index < 0 || !IsCustomName(NameOf(frame))) return;
    std::wstring current;
    frame->GetClickEvent(&current);
    const std::wstring chosen = clickCombo_->itemText(index).toStdWString();
    // Choosing the event the button already has pushes nothing.
    if (chosen == current) return;
    lastGesture_ = kNoGesture;
    Push(skinedit::MakeSetAttributes(frame, {{"clickEvent", chosen}}, skinedit::kPartStatusBar,
                                     L"修改点击事件", skinedit::NewMergeKey()));
}

}  // namespace editor
