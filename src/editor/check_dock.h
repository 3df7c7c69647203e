// The 检查 dock: the findings of the skin check on the open skin, kept current after every edit (only the
// checks of the parts an edit touched run again). Choosing a finding selects the tab of what it is about
// and asks that page to select the element; "修复" applies a finding's fix as one undoable step.
#pragma once

#include <QDockWidget>
#include <vector>

#include "skin/skin_check.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace editor {

class IContainer;
class CViewRight;

class CCheckDock : public QDockWidget {
    Q_OBJECT
public:
    // The dock's height when it is first shown below the main window's panes.
    static constexpr int kFirstHeight = 200;

    CCheckDock(IContainer* container, CViewRight* panel, QWidget* parent = nullptr);

    // Checks the parts of the open skin again (skinedit::SkinPart) and keeps the findings of the others.
    // While the dock is hidden nothing runs; it checks the whole skin when it is shown.
    void Refresh(unsigned parts = skinedit::kPartAll);
    const std::vector<skincheck::Finding>& Findings() const { return findings_; }
    QTreeWidget* List() const { return list_; }
    QPushButton* FixButton() const { return fix_; }

    // The tab a finding is about: 信息 for skin.xml, 字体 for the candidate window's colours and fonts,
    // 状态栏, 横排窗口 or 竖排窗口 for the windows' elements; -1 when none.
    static int TabOf(const skincheck::Finding& finding);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fill();
    void Choose();
    void ApplyFix();
    const skincheck::Finding* Current() const;

    IContainer* container_;
    CViewRight* panel_;
    QTreeWidget* list_;
    QPushButton* fix_;
    QLabel* summary_;
    std::vector<skincheck::Finding> findings_;
    bool stale_ = true;
    bool sized_ = false;
};

}  // namespace editor
