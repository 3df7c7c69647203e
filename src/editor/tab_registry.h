// The tabs of the property panel, one row each: the label, the hint the status bar shows while the tab is
// selected, how its page and its preview panel are made, and what leaving the tab stops. The view, the
// property panel and the frame are built from the rows, so a new page is one row.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace editor {

class CPage;
class IContainer;

struct CTabRow {
    // What leaving the tab does to its panel's preview: nothing, stop it at once, or stop it as a queued
    // call (after the new tab's panel is shown).
    enum class Leave { Keep, Stop, PostStop };

    QString label;
    QString hint;
    // The panel's object name (tests and assistive technology find it by it).
    QString panelName;
    std::function<CPage*()> makePage;
    std::function<QWidget*(IContainer* container, QWidget* parent)> makePanel;
    Leave leave = Leave::Keep;
};

using CTabRegistry = std::vector<CTabRow>;

// The editor's six tabs: 信息, 字体, 状态栏, 横排窗口, 竖排窗口, 检错.
const CTabRegistry& StandardTabs();

}  // namespace editor
