#include "editor/view_right.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "editor/container.h"
#include "editor/editor_view.h"
#include "editor/page.h"
#include "editor/panel_wnd.h"

namespace editor {

QString CViewRight::TabLabel(int index) {
    static const char* const kLabels[kPageCount] = {"信息", "字体", "状态栏", "横排窗口", "竖排窗口", "检错"};
    return index >= 0 && index < kPageCount ? QString::fromUtf8(kLabels[index]) : QString();
}

QString CViewRight::HintForTab(int index) {
    switch (index) {
        case 0:
            return QStringLiteral("皮肤名称、作者、说明为必填项（需要修改初始值）");
        case 1:
            return QStringLiteral("预览区设置仅对预览效果有用，设置信息不会保存到皮肤中");
        case 2:
            return QStringLiteral("可以通过取消勾选来隐藏特定的状态栏图标按钮");
        case 3:
        case 4:
            return QStringLiteral("可以通过取消勾选来隐藏Logo");
        default:
            return QStringLiteral("就绪");
    }
}

CViewRight::CViewRight(IContainer* container, const std::array<CPage*, kPageCount>& pages, QWidget* parent)
    : QWidget(parent), container_(container), tabs_(new QTabWidget(this)), pages_(pages) {
    setObjectName(QStringLiteral("propertyPanel"));
    tabs_->setObjectName(QStringLiteral("propertyTabs"));
    tabs_->setUsesScrollButtons(false);
    // Six labels share the 300-pixel panel: tight padding keeps every label whole.
    tabs_->tabBar()->setExpanding(false);
    tabs_->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 5px; min-width: 0px; }"));
    tabs_->setDocumentMode(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    for (int i = 0; i < kPageCount; ++i) {
        pages_[i]->SetContainer(container_);
        tabs_->addTab(pages_[i], TabLabel(i));
    }
    tabs_->setCurrentIndex(0);
    connect(tabs_, &QTabWidget::currentChanged, this, &CViewRight::OnTabChanged);
    ReloadAllPages();
}

void CViewRight::ReloadAllPages() {
    for (CPage* page : pages_) page->Reload();
}

void CViewRight::CommitAllPages() {
    for (CPage* page : pages_) page->Commit();
}

void CViewRight::SetPagePanel(int index, QWidget* panel) {
    if (index >= 0 && index < kPageCount) pages_[index]->SetPanel(panel);
}

CPage* CViewRight::Page(int index) const {
    return index >= 0 && index < kPageCount ? pages_[index] : nullptr;
}

void CViewRight::OnTabChanged(int index) {
    // The skin-info page arms its check at the first tab change and runs it at every one.
    for (CPage* page : pages_) page->OnTabChanged();
    // Leaving the skin-info tab stops its animations; leaving the quality-check tab stops its scene.
    if (index >= 1 && index <= 5) {
        if (auto* panel = qobject_cast<CPanelWnd*>(pages_[0]->Panel())) panel->StopPreview();
    }
    if (index >= 0 && index <= 4) {
        if (auto* panel = qobject_cast<CPanelWnd*>(pages_[5]->Panel())) panel->PostStopPreview();
    }
    if (container_) container_->SetCurrentTab(index);
}

}  // namespace editor
