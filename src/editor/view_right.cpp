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
    const CTabRegistry& tabs = StandardTabs();
    return index >= 0 && index < int(tabs.size()) ? tabs[index].label : QString();
}

QString CViewRight::HintForTab(int index) {
    const CTabRegistry& tabs = StandardTabs();
    return index >= 0 && index < int(tabs.size()) ? tabs[index].hint : QStringLiteral("就绪");
}

QString CViewRight::Hint(int index) const {
    return index >= 0 && index < int(tabRows_.size()) ? tabRows_[index].hint : QStringLiteral("就绪");
}

CViewRight::CViewRight(IContainer* container, const CTabRegistry& tabs, QWidget* parent)
    : QWidget(parent), container_(container), tabRows_(tabs), tabs_(new QTabWidget(this)) {
    // Only the first tab's page is made now: the others follow when their tab is first shown or a page is
    // asked for, which keeps them out of the editor's start-up.
    Build(std::vector<CPage*>(tabRows_.size(), nullptr));
}

CViewRight::CViewRight(IContainer* container, const std::array<CPage*, kPageCount>& pages, QWidget* parent)
    : QWidget(parent), container_(container), tabRows_(StandardTabs()), tabs_(new QTabWidget(this)) {
    Build(std::vector<CPage*>(pages.begin(), pages.end()));
}

void CViewRight::Build(const std::vector<CPage*>& pages) {
    pages_ = pages;
    // The first tab's page is shown from the start; ReloadAllPages below fills it with the others given.
    if (!pages_.empty() && !pages_[0] && !tabRows_.empty() && tabRows_[0].makePage)
        pages_[0] = tabRows_[0].makePage();
    panels_.assign(pages_.size(), nullptr);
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
    for (int i = 0; i < PageCount(); ++i) {
        auto* holder = new QWidget;
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holders_.push_back(holder);
        tabs_->addTab(holder, i < int(tabRows_.size()) ? tabRows_[i].label : QString());
        if (pages_[i]) AdoptPage(i, pages_[i]);
    }
    tabs_->setCurrentIndex(0);
    connect(tabs_, &QTabWidget::currentChanged, this, &CViewRight::OnTabChanged);
    ReloadAllPages();
}

void CViewRight::AdoptPage(int index, CPage* page) const {
    page->SetContainer(container_);
    holders_[index]->layout()->addWidget(page);
    page->show();
    if (panels_[index]) page->SetPanel(panels_[index]);
}

void CViewRight::ReloadAllPages() {
    for (CPage* page : pages_) {
        if (page) page->Reload();
    }
}

void CViewRight::CommitAllPages() {
    for (CPage* page : pages_) {
        if (page) page->Commit();
    }
}

void CViewRight::SetPagePanel(int index, QWidget* panel) {
    if (index < 0 || index >= PageCount()) return;
    panels_[index] = panel;
    if (pages_[index]) pages_[index]->SetPanel(panel);
}

CPage* CViewRight::MadePage(int index) const {
    return index >= 0 && index < PageCount() ? pages_[index] : nullptr;
}

CPage* CViewRight::Page(int index) const {
    if (index < 0 || index >= PageCount()) return nullptr;
    if (!pages_[index] && index < int(tabRows_.size()) && tabRows_[index].makePage) {
        CPage* page = tabRows_[index].makePage();
        if (!page) return nullptr;
        pages_[index] = page;
        AdoptPage(index, page);
        page->Reload();
    }
    return pages_[index];
}

void CViewRight::OnTabChanged(int index) {
    // The page of a tab shown for the first time is made (and filled) before it is painted.
    (void)Page(index);
    // The skin-info page arms its check at the first tab change and runs it at every one.
    for (CPage* page : pages_) {
        if (page) page->OnTabChanged();
    }
    // The other tabs' panels stop what their rows say leaving stops (the skin-info animations at once, the
    // quality-check scene queued).
    for (int i = 0; i < PageCount() && i < int(tabRows_.size()); ++i) {
        if (i == index) continue;
        auto* panel = qobject_cast<CPanelWnd*>(panels_[i].data());
        if (!panel) continue;
        if (tabRows_[i].leave == CTabRow::Leave::Stop) panel->StopPreview();
        if (tabRows_[i].leave == CTabRow::Leave::PostStop) panel->PostStopPreview();
    }
    if (container_) container_->SetCurrentTab(index);
}

}  // namespace editor
