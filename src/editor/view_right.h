// The right pane of the main window: one tab per part of the skin, each showing its property page. The
// panel reloads and commits all pages for the frame and tells the frame when the tab changes.
#pragma once

#include <QWidget>
#include <array>

class QTabWidget;

namespace editor {

class IContainer;
class CPage;

class CViewRight : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageCount = 6;

    // `pages` are taken over, in tab order.
    CViewRight(IContainer* container, const std::array<CPage*, kPageCount>& pages, QWidget* parent = nullptr);

    void ReloadAllPages();
    void CommitAllPages();
    // Gives the page of the tab index its panel; other indexes are ignored.
    void SetPagePanel(int index, QWidget* panel);
    CPage* Page(int index) const;
    QTabWidget* Tabs() const { return tabs_; }

    // The tab labels, in order.
    static QString TabLabel(int index);
    // The status bar hint of a tab.
    static QString HintForTab(int index);

private:
    void OnTabChanged(int index);

    IContainer* container_;
    QTabWidget* tabs_;
    std::array<CPage*, kPageCount> pages_{};
};

}  // namespace editor
