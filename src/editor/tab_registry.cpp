/*
 * Builds the editor's fixed tab table once and hands out the same table on every call. Each row
 * pairs a label and status-bar hint with the panel's object name, a factory for the property page
 * and a factory for the preview panel, plus what leaving the tab stops. Both candidate-window tabs
 * share one splitter template that stacks a preview over a stretch editor.
 */
#include "editor/tab_registry.h"

#include "editor/candidate_page.h"
#include "editor/candidate_panels.h"
#include "editor/font_page.h"
#include "editor/font_panel.h"
#include "editor/page.h"
#include "editor/rectify_page.h"
#include "editor/rectify_view.h"
#include "editor/simple_splitter_wnd.h"
#include "editor/skin_info_page.h"
#include "editor/skin_info_panel.h"
#include "editor/status_page.h"
#include "editor/status_panel.h"

namespace editor {

namespace {

// Two panes stacked: the candidate preview above, the stretch-area editor below; minimum 0, bar 10.
template <class Preview, class Stretch>
QWidget* MakeCandidateSplitter(IContainer* container, QWidget* parent) {
    // Two panes, filled by index: 0 gets the preview, 1 the stretch editor.
    auto* splitter = new CSimpleSplitterWnd(2, 0, 0, 10, parent);
    splitter->AddPane(0, new Preview(container));
    splitter->AddPane(1, new Stretch(container));
    return splitter;
}

}  // namespace

const CTabRegistry& StandardTabs() {
    // A function-local static: built on the first call, then the same table is returned every
    // time. Row order is tab order, and CViewRight's pages-array constructor assumes these six
    // rows in this order.
    static const CTabRegistry tabs{
        {QStringLiteral("信息"), QStringLiteral("皮肤名称、作者、说明为必填项（需要修改初始值）"),
         QStringLiteral("skinInfoPanel"), [] { return static_cast<CPage*>(new CPage1); },
         [](IContainer* container, QWidget* parent) -> QWidget* {
             return new CWndSkinInfo(container, parent);
         },
         CTabRow::Leave::Stop},
        {QStringLiteral("字体"), QStringLiteral("预览区设置仅对预览效果有用，设置信息不会保存到皮肤中"),
         QStringLiteral("fontPanel"), [] { return static_cast<CPage*>(new CPage2); },
         [](IContainer* container, QWidget* parent) -> QWidget* {
             return new CWndSkinFont(container, parent);
         },
         CTabRow::Leave::Keep},
        {QStringLiteral("状态栏"), QStringLiteral("可以通过取消勾选来隐藏特定的状态栏图标按钮"),
         QStringLiteral("statusPanel"), [] { return static_cast<CPage*>(new CPage3); },
         [](IContainer* container, QWidget* parent) -> QWidget* { return new CWndStatus(container, parent); },
         CTabRow::Leave::Keep},
        {QStringLiteral("横排窗口"), QStringLiteral("可以通过取消勾选来隐藏Logo"),
         QStringLiteral("candHSplitter"), [] { return static_cast<CPage*>(new CPage4); },
         MakeCandidateSplitter<CWndCandH, CCandHStretchWnd>, CTabRow::Leave::Keep},
        {QStringLiteral("竖排窗口"), QStringLiteral("可以通过取消勾选来隐藏Logo"),
         QStringLiteral("candVSplitter"), [] { return static_cast<CPage*>(new CPage5); },
         MakeCandidateSplitter<CWndCandV, CCandVStretchWnd>, CTabRow::Leave::Keep},
        {QStringLiteral("检错"), QStringLiteral("就绪"), QStringLiteral("rectifyPanel"),
         [] { return static_cast<CPage*>(new CPage7); },
         [](IContainer* container, QWidget* parent) -> QWidget* {
             return new CWndRectifyView(container, parent);
         },
         CTabRow::Leave::PostStop},
    };
    return tabs;
}

}  // namespace editor
