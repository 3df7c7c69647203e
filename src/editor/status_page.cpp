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

constexpr int kNameRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kFrameRole = Qt::UserRole + 2;
constexpr int kBackgroundRole = Qt::UserRole + 3;

// Typing runs that merge into one step.
enum Gesture { kNoGesture = 0, kTypingX = 1, kTypingY = 2 };

bool IsCustomName(const QString& name) {
    return name.compare(QStringLiteral("BtnUser"), Qt::CaseInsensitive) == 0;
}

QString NameOf(uifw::CKXFrame* frame) {
    std::wstring name;
    if (frame) frame->GetName(&name);
    return QString::fromStdWString(name);
}

bool Unseen(uifw::CKXFrame* frame) {
    BOOL unseen = FALSE;
    frame->GetUnseen(&unseen);
    return unseen != FALSE;
}

QImage PictureImage(uifw::CKXImage* picture) {
    if (picture == nullptr) return {};
    HBITMAP bitmap = picture->CopyBitmap();
    QImage image = ImageFromBitmap(bitmap);
    if (bitmap) DeleteObject(bitmap);
    return image;
}

// The pixel size of a picture element's picture, when it has one.
bool PictureSize(uifw::CKXImage* picture, int* width, int* height) {
    uifw::IImage* image = picture ? picture->GetPicture() : nullptr;
    return image != nullptr && SUCCEEDED(image->GetSize(width, height)) && *width > 0 && *height > 0;
}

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
    for (const int step : {1, -1}) {
        auto* button = new QToolButton;
        button->setObjectName(name + (step > 0 ? QStringLiteral("Up") : QStringLiteral("Down")));
        button->setAccessibleName(step > 0 ? QStringLiteral("增加") : QStringLiteral("减少"));
        button->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        button->setAutoRepeat(true);
        button->setFixedSize(16, 11);
        button->setFocusPolicy(Qt::NoFocus);
        QObject::connect(button, &QToolButton::clicked, edit, [edit, step, min, max] {
            const int value = std::clamp(edit->text().toInt() + step, min, max);
            edit->setText(QString::number(value));
        });
        arrows->addWidget(button);
    }
    row->addLayout(arrows);
    return box;
}

}  // namespace

const std::array<CPage3::StateRow, 6>& CPage3::StateRows() {
    static const std::array<StateRow, 6> rows{{{"标准状态", 0},
                                               {"鼠标按下", 2},
                                               {"鼠标悬停", 1},
                                               {"禁止状态", 3},
                                               {"鼠标进入", 4},
                                               {"鼠标移出", 5}}};
    return rows;
}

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
    RouteUndoToStack(xEdit_);
    RouteUndoToStack(yEdit_);

    auto* coordinates = new QGridLayout;
    coordinates->setHorizontalSpacing(8);
    auto addField = [&](int row, int column, const char* label, QLineEdit* edit, const char* spin, int min,
                        int max) {
        auto* l = new QLabel(QString::fromUtf8(label));
        l->setBuddy(edit);
        coordinates->addWidget(l, row, column * 2, Qt::AlignRight);
        coordinates->addWidget(AttachSpin(edit, QString::fromLatin1(spin), min, max), row, column * 2 + 1);
    };
    coordinates->addWidget(alignLabel_, 0, 0, Qt::AlignRight);
    coordinates->addWidget(alignCombo_, 0, 1, 1, 3);
    addField(1, 0, "x轴", xEdit_, "xSpin", -skinedit::kCoordinateLimit, skinedit::kCoordinateLimit);
    addField(1, 1, "y轴", yEdit_, "ySpin", -skinedit::kCoordinateLimit, skinedit::kCoordinateLimit);
    addField(2, 0, "宽度", widthEdit_, "widthSpin", 0, skinedit::kCoordinateLimit);
    addField(2, 1, "高度", heightEdit_, "heightSpin", 0, skinedit::kCoordinateLimit);
    // Width and height are shown only.
    for (QLineEdit* e : {widthEdit_, heightEdit_}) e->parentWidget()->setEnabled(false);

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
    backgroundImage_->installEventFilter(this);

    stateSection_ = new QWidget;
    auto* states = new QGridLayout(stateSection_);
    states->setContentsMargins(0, 0, 0, 0);
    states->setVerticalSpacing(4);
    for (int row = 0; row < 6; ++row) {
        stateRadios_[row] = new QRadioButton(QString::fromUtf8(StateRows()[row].label));
        stateRadios_[row]->setObjectName(QStringLiteral("stateRadio%1").arg(row));
        stateImages_[row] = new CImageStatic;
        stateImages_[row]->setObjectName(QStringLiteral("stateImage%1").arg(row));
        stateImages_[row]->setAccessibleName(QString::fromUtf8(StateRows()[row].label));
        stateImages_[row]->setFixedSize(44, 26);
        stateImages_[row]->installEventFilter(this);
        stateButtons_[row] = new QPushButton(QStringLiteral("设置"));
        stateButtons_[row]->setObjectName(QStringLiteral("stateSetButton%1").arg(row));
        stateButtons_[row]->setAccessibleName(
            QStringLiteral("设置%1").arg(QString::fromUtf8(StateRows()[row].label)));
        stateButtons_[row]->setAutoDefault(false);
        states->addWidget(stateRadios_[row], row, 0);
        states->addWidget(stateImages_[row], row, 1);
        states->addWidget(stateButtons_[row], row, 2);
        connect(stateRadios_[row], &QRadioButton::toggled, this, [this, row](bool on) {
            if (on) OnStateChosen(row);
        });
        connect(stateButtons_[row], &QPushButton::clicked, this, [this, row] { OnChooseStatePicture(row); });
    }
    states->setColumnStretch(3, 1);
    stateRadios_[0]->setChecked(true);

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
    layout->addLayout(coordinates);
    layout->addWidget(backgroundRow_);
    layout->addWidget(stateSection_);
    layout->addLayout(clickRow);

    BuildTree();
    connect(tree_, &QTreeWidget::currentItemChanged, this, &CPage3::OnSelectionChanged);
    connect(tree_, &QTreeWidget::itemChanged, this, &CPage3::OnItemChanged);
    connect(xEdit_, &QLineEdit::textChanged, this, [this](const QString& t) { OnCoordinateEdited(true, t); });
    connect(yEdit_, &QLineEdit::textChanged, this,
            [this](const QString& t) { OnCoordinateEdited(false, t); });
    connect(alignCombo_, &QComboBox::activated, this, &CPage3::OnAlignmentChosen);
    connect(clickCombo_, &QComboBox::activated, this, &CPage3::OnClickEventChosen);
    connect(addButton_, &QPushButton::clicked, this, &CPage3::OnAddCustom);
    connect(deleteButton_, &QPushButton::clicked, this, &CPage3::OnDeleteCustom);
    connect(backgroundButton_, &QPushButton::clicked, this, &CPage3::OnChooseBackground);
    ShowSectionFor(nullptr);
}

void CPage3::BuildTree() {
    // Only the groups and the custom buttons have check boxes.
    const Qt::ItemFlags plain = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    auto* background = new QTreeWidgetItem(tree_, QStringList(QStringLiteral("背景")));
    background->setData(0, kBackgroundRole, true);
    background->setFlags(plain);
    std::vector<const preview::ButtonEntry*> groups;
    for (const preview::ButtonEntry& entry : preview::ButtonCatalog()) {
        if (entry.treeLabel != nullptr) groups.push_back(&entry);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const preview::ButtonEntry* a, const preview::ButtonEntry* b) {
                         return a->treeOrder < b->treeOrder;
                     });
    for (const preview::ButtonEntry* entry : groups) {
        auto* group = new QTreeWidgetItem(tree_, QStringList(QString::fromWCharArray(entry->treeLabel)));
        group->setData(0, kNameRole, QString::fromWCharArray(entry->name));
        group->setData(0, kKindRole, 1);
        group->setFlags(plain | Qt::ItemIsUserCheckable);
        group->setCheckState(0, Qt::Unchecked);
        for (const preview::ButtonSetEntry& set : entry->sets) {
            if (!set.treeItem) continue;
            auto* child = new QTreeWidgetItem(group, QStringList(QString::fromWCharArray(set.label)));
            child->setData(0, kNameRole, QString::fromWCharArray(entry->name));
            child->setData(0, kKindRole, set.kind);
            child->setFlags(plain);
        }
    }
}

QTreeWidgetItem* CPage3::AddCustomItem(uifw::CKXButton* button) {
    auto* item = new QTreeWidgetItem(tree_, QStringList(QStringLiteral("自定义")));
    item->setData(0, kNameRole, QStringLiteral("BtnUser"));
    item->setData(0, kKindRole, 1);
    item->setData(0, kFrameRole, QVariant::fromValue(reinterpret_cast<quintptr>(button)));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    const bool shown = !Unseen(button);
    item->setCheckState(0, shown ? Qt::Checked : Qt::Unchecked);
    item->setExpanded(shown);
    return item;
}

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

CSkin* CPage3::Skin() const { return Container() ? Container()->GetSkin() : nullptr; }

preview::CStatusWin* CPage3::Bar() const {
    CSkin* skin = Skin();
    return skin ? skin->GetStatusWin() : nullptr;
}

CWndStatus* CPage3::StatusPanel() const { return qobject_cast<CWndStatus*>(Panel()); }

uifw::CKXButton* CPage3::FrameOf(QTreeWidgetItem* item) const {
    preview::CStatusWin* bar = Bar();
    if (!bar || !item || item->data(0, kBackgroundRole).toBool()) return nullptr;
    if (item->data(0, kFrameRole).isValid()) {
        auto* button = reinterpret_cast<uifw::CKXButton*>(item->data(0, kFrameRole).value<quintptr>());
        return bar->IsChildButton(button) ? button : nullptr;
    }
    const QString name = item->data(0, kNameRole).toString();
    return name.isEmpty() ? nullptr : bar->FindChildButton(name.toStdWString());
}

uifw::CKXButton* CPage3::SelectedFrame() const { return FrameOf(tree_->currentItem()); }

int CPage3::SelectedKind() const {
    QTreeWidgetItem* item = tree_->currentItem();
    return item ? std::clamp(item->data(0, kKindRole).toInt(), 1, 3) : 1;
}

bool CPage3::BackgroundSelected() const {
    return tree_->currentItem() && tree_->currentItem()->data(0, kBackgroundRole).toBool();
}

int CPage3::CheckedStateRow() const {
    for (int row = 0; row < 6; ++row) {
        if (stateRadios_[row]->isChecked()) return row;
    }
    return 0;
}

void CPage3::Reload() { PostReload(); }

void CPage3::OnSkinEdited(unsigned parts) {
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
        if (listed != custom) {
            uifw::CKXButton* selectedCustom = nullptr;
            if (current && current->data(0, kFrameRole).isValid())
                selectedCustom =
                    reinterpret_cast<uifw::CKXButton*>(current->data(0, kFrameRole).value<quintptr>());
            for (int i = tree_->topLevelItemCount() - 1; i >= 0; --i) {
                if (tree_->topLevelItem(i)->data(0, kFrameRole).isValid()) delete tree_->takeTopLevelItem(i);
            }
            QTreeWidgetItem* reselect = nullptr;
            for (uifw::CKXButton* button : custom) {
                QTreeWidgetItem* item = AddCustomItem(button);
                if (button == pendingSelect_ || (!pendingSelect_ && button == selectedCustom))
                    reselect = item;
            }
            if (reselect) {
                tree_->setCurrentItem(reselect);
            } else if (selectedCustom || pendingSelect_) {
                tree_->setCurrentItem(nullptr);
            }
        }
        pendingSelect_ = nullptr;
        // The fixed groups: ticked and open while their button shows; unticked and closed while it is
        // hidden or missing.
        for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree_->topLevelItem(i);
            if (!(item->flags() & Qt::ItemIsUserCheckable)) continue;
            uifw::CKXButton* frame = FrameOf(item);
            const bool shown = frame && !Unseen(frame);
            item->setCheckState(0, shown ? Qt::Checked : Qt::Unchecked);
            item->setExpanded(shown);
        }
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

void CPage3::ShowSectionFor(QTreeWidgetItem* item) {
    const CFillGuard guard(this);
    const bool background = item && item->data(0, kBackgroundRole).toBool();
    uifw::CKXButton* frame = FrameOf(item);
    backgroundRow_->setVisible(background);
    stateSection_->setVisible(frame != nullptr);
    alignLabel_->setVisible(frame != nullptr);
    alignCombo_->setVisible(frame != nullptr);
    const bool custom = frame && IsCustomName(NameOf(frame));
    clickLabel_->setVisible(custom);
    clickCombo_->setVisible(custom);
    deleteButton_->setEnabled(custom);
    if (!frame) return;
    FillClickEvents(frame);
    int type = 0;
    frame->GetAutoAlignType(&type);
    alignCombo_->setCurrentIndex(skinedit::AlignmentIndex(type));
}

void CPage3::FillClickEvents(uifw::CKXButton* button) {
    std::wstring current;
    button->GetClickEvent(&current);
    clickCombo_->clear();
    for (const std::wstring& choice : skinedit::ClickEventChoices(current))
        clickCombo_->addItem(QString::fromStdWString(choice));
    clickCombo_->setCurrentIndex(clickCombo_->findText(QString::fromStdWString(current)));
}

void CPage3::OnSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    deleteButton_->setEnabled(false);
    ShowSectionFor(current);
    shownItem_ = current;
    lastGesture_ = kNoGesture;
    if (current != previous) {
        {
            const QSignalBlocker block(stateRadios_[0]);
            stateRadios_[0]->setChecked(true);
        }
        OnStateChosen(0);
        return;
    }
    PostSync(1);
}

void CPage3::OnStateChosen(int row) {
    if (CWndStatus* panel = StatusPanel())
        panel->ShowButtonState(SelectedFrame(), SelectedKind(), StateRows()[row].state);
    PostSync(1);
}

void CPage3::OnSync(int what) {
    if (what != 1) return;
    preview::CStatusWin* bar = Bar();
    QString x, y, w, h;
    const CFillGuard guard(this);
    if (bar && BackgroundSelected()) {
        SIZE size{0, 0};
        bar->GetSize(&size);
        x = y = QStringLiteral("0");
        w = QString::number(size.cx);
        h = QString::number(size.cy);
        xEdit_->parentWidget()->setEnabled(false);
        yEdit_->parentWidget()->setEnabled(false);
        uifw::CKXImage* picture = Skin()->GetBackgroundPicture(SkinBackground::StatusBar);
        backgroundImage_->SetImage(PictureImage(picture));
    } else if (uifw::CKXButton* frame = bar ? SelectedFrame() : nullptr) {
        xEdit_->parentWidget()->setEnabled(true);
        yEdit_->parentWidget()->setEnabled(true);
        const POINT shown = skinedit::ShownCoordinates(frame);
        const RECT r = frame->GetRectValue();
        x = QString::number(shown.x);
        y = QString::number(shown.y);
        w = QString::number(r.right - r.left);
        h = QString::number(r.bottom - r.top);
        RunBoundsCheck(frame);
        for (int row = 0; row < 6; ++row) {
            stateImages_[row]->SetImage(
                PictureImage(CSkin::GetButtonPicture(frame, SelectedKind(), StateRows()[row].state)));
        }
    }
    // Texts that did not change stay as they are, with the caret where the designer types.
    const std::pair<QLineEdit*, QString> fields[] = {
        {xEdit_, x}, {yEdit_, y}, {widthEdit_, w}, {heightEdit_, h}};
    for (const auto& [edit, text] : fields) {
        if (edit->text() != text) edit->setText(text);
    }
    lastX_ = x;
    lastY_ = y;
    PostPanelSync(kPanelRefresh);
}

void CPage3::RunBoundsCheck(uifw::CKXButton* button) {
    CZUNOSkinEditorView* view = Panel() ? FindEditorView(Panel()) : nullptr;
    preview::CStatusWin* bar = Bar();
    if (!view || !bar) return;
    SIZE size{0, 0};
    bar->GetSize(&size);
    // The rectangle the button is drawn at, after its alignment: a button inside the bar has no tip.
    const bool leaves = skinedit::LeavesWindow(CWndStatus::RectInBar(button, Skin()), size);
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
        if (watched == backgroundImage_) {
            if (doubleClick) OnChooseBackground();
            return doubleClick;
        }
        for (int row = 0; row < 6; ++row) {
            if (watched != stateImages_[row]) continue;
            if (doubleClick) {
                OnChooseStatePicture(row);
            } else {
                stateRadios_[row]->setChecked(true);
            }
            return true;
        }
    }
    return CPage::eventFilter(watched, event);
}

uint64_t CPage3::KeyFor(int gesture, uifw::CKXButton* button) {
    if (gesture == kNoGesture || gesture != lastGesture_ || button != lastGestureButton_)
        gestureKey_ = skinedit::NewMergeKey();
    lastGesture_ = gesture;
    lastGestureButton_ = button;
    return gestureKey_;
}

bool CPage3::Push(std::unique_ptr<skinedit::CSkinEdit> edit) {
    IContainer* container = Container();
    return container && container->GetSkin() && container->PushEdit(std::move(edit));
}

void CPage3::OnCoordinateEdited(bool isX, const QString& text) {
    CIntEdit* edit = isX ? xEdit_ : yEdit_;
    QString& last = isX ? lastX_ : lastY_;
    const skinedit::CoordinateTyping typed =
        skinedit::CheckCoordinateText(text.toStdWString(), last.toStdWString());
    if (typed.action == skinedit::CoordinateTyping::Wait) return;
    if (typed.action == skinedit::CoordinateTyping::Reject) {
        Dialogs().ShowMessage(this, QStringLiteral("Enter an integer."), CMainFrame::WindowTitle(),
                              MessageIcon::Warning);
        const QSignalBlocker block(edit);
        edit->setText(last);
        return;
    }
    const QString shown = QString::fromStdWString(typed.text);
    if (shown != text) {
        const int caret = edit->cursorPosition();
        const QSignalBlocker block(edit);
        edit->setText(shown);
        edit->setCursorPosition(std::min<int>(caret, int(shown.size())));
    }
    last = shown;
    uifw::CKXButton* frame = BackgroundSelected() ? nullptr : SelectedFrame();
    if (!frame) return;
    const POINT now = skinedit::ShownCoordinates(frame);
    const int x = isX ? typed.value : now.x;
    const int y = isX ? now.y : typed.value;
    std::vector<skinedit::AttributeValue> changes = skinedit::TypedCoordinateChanges(frame, x, y);
    if (changes.empty()) return;
    Push(skinedit::MakeSetAttributes(frame, std::move(changes), skinedit::kPartStatusBar, L"修改坐标",
                                     KeyFor(isX ? kTypingX : kTypingY, frame)));
}

void CPage3::OnAlignmentChosen(int index) {
    uifw::CKXButton* frame = SelectedFrame();
    if (!frame || index < 0) return;
    std::vector<skinedit::AttributeValue> changes =
        skinedit::AlignmentChanges(frame, alignCombo_->itemData(index).toInt());
    if (changes.empty()) return;
    lastGesture_ = kNoGesture;
    Push(skinedit::MakeSetAttributes(frame, std::move(changes), skinedit::kPartStatusBar, L"修改对齐方式",
                                     skinedit::NewMergeKey()));
}

void CPage3::OnItemChanged(QTreeWidgetItem* item, int) {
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
    if (Unseen(frame) == !ticked) return;
    lastGesture_ = kNoGesture;
    Push(skinedit::MakeSetAttributes(frame, {{"unseen", ticked ? L"false" : L"true"}},
                                     skinedit::kPartStatusBar, ticked ? L"显示按钮" : L"隐藏按钮",
                                     skinedit::NewMergeKey()));
}

void CPage3::OnChooseStatePicture(int row) {
    stateRadios_[row]->setChecked(true);
    const std::optional<QString> file = ChooseOpenFile(QString::fromLatin1(kPngFilter), this);
    uifw::CKXButton* frame = SelectedFrame();
    if (!file || !frame) return;
    const int kind = SelectedKind();
    const int state = StateRows()[row].state;
    std::unique_ptr<skinedit::CSkinEdit> edit =
        skinedit::MakeReplaceButtonPicture(frame, kind, state, file->toStdWString());
    if (state == 0) {
        // A normal picture gives the button its size (an aligned button aligns again with it).
        edit = skinedit::MakeSequence(
            std::move(edit),
            [frame, kind](CSkin&) -> std::unique_ptr<skinedit::CSkinEdit> {
                int width = 0;
                int height = 0;
                if (!PictureSize(CSkin::GetButtonPicture(frame, kind, 0), &width, &height)) return nullptr;
                std::vector<skinedit::AttributeValue> values{
                    {"size", QStringLiteral("%1,%2").arg(width).arg(height).toStdWString()}};
                BOOL aligned = FALSE;
                if (SUCCEEDED(frame->GetAutoAlign(&aligned)) && aligned)
                    values.push_back({"autoAlign", L"true"});
                return skinedit::MakeSetAttributes(frame, std::move(values), skinedit::kPartStatusBar, L"",
                                                   skinedit::NewMergeKey());
            },
            L"更换按钮图片");
    }
    lastGesture_ = kNoGesture;
    Push(std::move(edit));
}

void CPage3::OnChooseBackground() {
    const std::optional<QString> file = ChooseOpenFile(QString::fromLatin1(kPngFilter), this);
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
    if (!frame || !IsCustomName(NameOf(frame))) return;
    lastGesture_ = kNoGesture;
    Push(skinedit::MakeDeleteCustomButton(frame));
}

void CPage3::OnClickEventChosen(int index) {
    uifw::CKXButton* frame = SelectedFrame();
    if (!frame || index < 0 || !IsCustomName(NameOf(frame))) return;
    std::wstring current;
    frame->GetClickEvent(&current);
    const std::wstring chosen = clickCombo_->itemText(index).toStdWString();
    if (chosen == current) return;
    lastGesture_ = kNoGesture;
    Push(skinedit::MakeSetAttributes(frame, {{"clickEvent", chosen}}, skinedit::kPartStatusBar,
                                     L"修改点击事件", skinedit::NewMergeKey()));
}

}  // namespace editor
