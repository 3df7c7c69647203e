// The status bar page: the bar's buttons in a tree with check boxes (a ticked group is shown, an
// unticked one hidden), the selected button's coordinates (offsets from its alignment's anchor), its
// alignment, its picture for each mouse state, the bar's background picture, custom buttons and their
// click event, and tips over the preview while a button leaves the bar. Every change is one edit of the
// skin on the undo stack; the page writes only what the designer changed.
#pragma once

#include <array>
#include <cstdint>

#include "editor/page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class CSkin;
namespace preview {
class CStatusWin;
}
namespace uifw {
class CKXButton;
}

namespace editor {

class CButtonFields;
class CImageStatic;
class CWndStatus;

class CPage3 : public CPage {
    Q_OBJECT
public:
    explicit CPage3(QWidget* parent = nullptr);

    // Selects the tree item of a button ("BtnHalf", "BtnHalf/normalImg") or the background ("StatusWin/…").
    bool SelectElement(const QString& name) override;
    void Reload() override;
    void Commit() override {}
    void OnSkinEdited(unsigned parts) override;

    // The button of the selected tree item while the status bar holds it, its picture set (kind 1..3), and
    // whether the background item is selected.
    uifw::CKXButton* SelectedFrame() const;
    int SelectedKind() const;
    bool BackgroundSelected() const;
    QTreeWidget* Tree() const { return tree_; }
    // The tree item of `buttonName`: its group for kind 0, else the item of picture set `kind` (the group
    // itself when it lists no sets).
    QTreeWidgetItem* ItemFor(const QString& buttonName, int kind = 0) const;

protected:
    void OnSync(int what) override;
    void OnReload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CSkin* Skin() const;
    preview::CStatusWin* Bar() const;
    CWndStatus* StatusPanel() const;
    uifw::CKXButton* FrameOf(QTreeWidgetItem* item) const;
    void BuildTree();
    QTreeWidgetItem* AddCustomItem(uifw::CKXButton* button);
    void OnSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void OnCoordinateTyped(bool isX, int value);
    void OnAlignmentChosen(int type);
    void OnStateChosen(int row);
    void OnChooseStatePicture(int row);
    void OnChooseBackground();
    void OnAddCustom();
    void OnDeleteCustom();
    void OnClickEventChosen(int index);
    // Shows the state rows (or the background row), the alignment and the click event for the selection.
    void ShowSectionFor(QTreeWidgetItem* item);
    void FillClickEvents(uifw::CKXButton* button);
    void RunBoundsCheck(uifw::CKXButton* button);
    bool Push(std::unique_ptr<skinedit::CSkinEdit> edit);
    // The key that merges the steps of one gesture (typing into one field for one button).
    uint64_t KeyFor(int gesture, uifw::CKXButton* button);

    QTreeWidget* tree_;
    QPushButton* addButton_;
    QPushButton* deleteButton_;
    CButtonFields* fields_;
    QWidget* backgroundRow_;
    CImageStatic* backgroundImage_;
    QPushButton* backgroundButton_;
    QLabel* clickLabel_;
    QComboBox* clickCombo_;

    QTreeWidgetItem* shownItem_ = nullptr;
    // The custom button to select once the tree has it (after adding one).
    uifw::CKXButton* pendingSelect_ = nullptr;
    int lastGesture_ = 0;
    uifw::CKXButton* lastGestureButton_ = nullptr;
    uint64_t gestureKey_ = 0;
};

}  // namespace editor
