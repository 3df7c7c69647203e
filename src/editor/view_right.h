// The right pane of the main window: one tab per part of the skin, each showing its property page. The
// panel reloads and commits all pages for the frame and tells the frame when the tab changes. The tabs
// come from a registry (label, hint, page, what leaving stops).
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <vector>

#include "editor/tab_registry.h"

class QTabWidget;

namespace editor {

class IContainer;
class CPage;

class CViewRight : public QWidget {
    Q_OBJECT
public:
    // The pages of the standard tabs.
    static constexpr int kPageCount = 6;

    // The pages made by the rows of `tabs`.
    explicit CViewRight(IContainer* container, const CTabRegistry& tabs = StandardTabs(),
                        QWidget* parent = nullptr);
    // The standard tabs with the given pages (taken over, in tab order).
    CViewRight(IContainer* container, const std::array<CPage*, kPageCount>& pages, QWidget* parent = nullptr);

    // The pages made so far (a page is made when its tab is first shown or when it is first asked for:
    // one not made yet has nothing to reload or commit, and reads the skin when it is made).
    void ReloadAllPages();
    void CommitAllPages();
    // Gives the page of the tab index its panel; other indexes are ignored.
    void SetPagePanel(int index, QWidget* panel);
    // The page of the tab index, made now if it was not yet; null for other indexes.
    CPage* Page(int index) const;
    // The page of the tab index if it was made; null otherwise.
    CPage* MadePage(int index) const;
    int PageCount() const { return static_cast<int>(pages_.size()); }
    QTabWidget* Tabs() const { return tabs_; }
    // The status bar hint of a tab of this panel.
    QString Hint(int index) const;

    // The labels and hints of the standard tabs; "就绪" is the hint outside them.
    static QString TabLabel(int index);
    static QString HintForTab(int index);

private:
    void Build(const std::vector<CPage*>& pages);
    void OnTabChanged(int index);
    void AdoptPage(int index, CPage* page) const;

    IContainer* container_;
    CTabRegistry tabRows_;
    QTabWidget* tabs_;
    // Each tab shows a holder; the page is made into it on demand (the start-up builds only the first).
    std::vector<QWidget*> holders_;
    mutable std::vector<CPage*> pages_;
    std::vector<QPointer<QWidget>> panels_;
};

}  // namespace editor
