// The candidate window pages, "横排窗口" (CPage4) and "竖排窗口" (CPage5): one page parameterised by the
// orientation's table row. A tree lists the background, the page-turn buttons and the button groups (ticked
// groups are shown); with "背景" selected the page edits the orientation's background picture (how it is
// stretched or tiled and which part stretches), the margins of the composition string and of the candidate
// list, and the split line; with a button selected, the button's offsets, alignment and per-state pictures
// (the controls the status bar page has), and custom buttons are added and deleted. Each control change is
// one edit of the skin; the page writes nothing else, so a skin the designer did not touch is saved as it
// was.
#pragma once

#include <QSpinBox>
#include <cstdint>

#include "editor/page.h"
#include "skin/candidate_edit.h"

class QComboBox;
class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace preview {
class CCandidateWin;
}
namespace uifw {
class CKXButton;
class CKXImage;
}  // namespace uifw

namespace editor {

class CButtonFields;
class CColorStatic;
class CImageStatic;
class CWndCand;
class CCandStretchWnd;

// An integer field with arrows: typing takes digits only and any value; the arrows stay within their own
// range (a spin attached to an edit).
class CSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit CSpinEdit(QWidget* parent = nullptr);
    void SetStepRange(int low, int high);
    int StepLow() const { return low_; }
    int StepHigh() const { return high_; }
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& text, int& pos) const override;

private:
    int low_ = 0;
    int high_ = 0;
};

class CCandidatePage : public CPage {
    Q_OBJECT
public:
    // The model → controls step after an edit was applied or reverted (the frame refreshes the panels).
    static constexpr int kSyncAfterEdit = 2;

    CCandidatePage(bool vertical, QWidget* parent = nullptr);

    // Selects the tree item of a button ("H_BtnSearch", "V_BtnLeft/normalImg") or the background
    // ("CandidateWin/…").
    bool SelectElement(const QString& name) override;
    void Reload() override;
    // Every change is an edit already: nothing is written before a save.
    void Commit() override {}
    void SetPanel(QWidget* panel) override;
    void OnSkinEdited(unsigned parts) override;

    const candedit::CandidateOrientation& Orientation() const { return orientation_; }
    CWndCand* PreviewPanel() const;
    CCandStretchWnd* StretchEditor() const;
    QTreeWidget* Tree() const { return tree_; }
    // The tree item of the button `name` without the orientation's prefix ("BtnSearch"); the first one.
    QTreeWidgetItem* ItemFor(const QString& name) const;
    // The button of the selected item while the window has it; none for "背景".
    uifw::CKXButton* SelectedFrame() const;

protected:
    void OnReload() override;
    void OnSync(int what) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTree();
    QWidget* BuildBackgroundSection();
    preview::CCandidateWin* Window() const;
    uifw::CKXImage* Picture() const;
    uifw::CKXButton* SplitLine() const;
    // The button an item of the tree stands for, while the window has it.
    uifw::CKXButton* FrameOf(QTreeWidgetItem* item) const;
    void OnSelectionChanged();
    void FillBackground();
    void FillTreeChecks();
    // The run a change of `control` belongs to: the same while the same control keeps changing.
    uint64_t RunFor(QObject* control);
    void Push(std::unique_ptr<skinedit::CSkinEdit> edit);

    void StretchModeChosen();
    void FixedEdgeTyped(CSpinEdit* edit);
    void MarginTyped(CSpinEdit* edit, bool composition);
    void SplitMarginTyped(CSpinEdit* edit);
    void ChooseBackground();
    void ChooseSplitColor();
    void TreeItemChanged(QTreeWidgetItem* item);
    // The button section.
    QWidget* BuildButtonSection();
    void FillButton();
    // Lists the window's custom buttons of this orientation again when they changed; keeps the selection.
    void SyncCustomItems();
    skinedit::CustomButtonHost Host() const;
    int SelectedKind() const;
    bool PageTurnSelected() const;
    // The key that merges the steps of one run of typing (gesture 1: x, 2: y) for one button.
    uint64_t KeyFor(int gesture, uifw::CKXButton* frame);
    void OnCoordinateTyped(bool isX, int value);
    void OnAlignmentChosen(int type);
    void OnStateChosen(int row);
    void OnChoosePicture(int row);
    void OnVisibleClicked(bool visible);
    void OnAddCustom();
    void OnDeleteCustom();

    const candedit::CandidateOrientation& orientation_;
    QTreeWidget* tree_;
    QTreeWidgetItem* backgroundItem_ = nullptr;
    QWidget* backgroundSection_;
    CImageStatic* backgroundImage_;
    QPushButton* backgroundButton_;
    QComboBox* hStretchCombo_;
    QComboBox* vStretchCombo_;
    CSpinEdit* fixed_[4];  // left, right, top, bottom
    CSpinEdit* comp_[4];   // left, top, right, bottom
    CSpinEdit* cand_[4];   // left, top, right, bottom
    QCheckBox* splitCheck_;
    CColorStatic* splitColor_;
    CSpinEdit* splitLeft_;
    CSpinEdit* splitRight_;
    QObject* runControl_ = nullptr;
    uint64_t run_ = 0;
    QPushButton* addButton_;
    QPushButton* deleteButton_;
    QWidget* buttonSection_;
    QCheckBox* visibleCheck_;
    CButtonFields* fields_;
    QTreeWidgetItem* shownItem_ = nullptr;
    // The custom button to select once the tree lists it (after adding one).
    uifw::CKXButton* pendingSelect_ = nullptr;
    int keyGesture_ = 0;
    uifw::CKXButton* keyFrame_ = nullptr;
    uint64_t key_ = 0;
};

class CPage4 : public CCandidatePage {
    Q_OBJECT
public:
    explicit CPage4(QWidget* parent = nullptr) : CCandidatePage(false, parent) {}
};

class CPage5 : public CCandidatePage {
    Q_OBJECT
public:
    explicit CPage5(QWidget* parent = nullptr) : CCandidatePage(true, parent) {}
};

}  // namespace editor
