// The left pane of the main window: six preview panels, one shown per property tab, an outline around
// them, and the tip table whose entries every panel draws over its previews.
#pragma once

#include <QFont>
#include <QWidget>
#include <array>
#include <vector>

#include "editor/msg_table.h"
#include "editor/tab_registry.h"

class QPainter;

namespace editor {

class IContainer;
class CPanelWnd;
class CSimpleSplitterWnd;

class CZUNOSkinEditorView : public QWidget {
    Q_OBJECT
public:
    // The panels of the standard tabs.
    static constexpr int kPanelCount = 6;

    // One panel per row of `tabs`, made by the row.
    explicit CZUNOSkinEditorView(IContainer* container, QWidget* parent = nullptr,
                                 const CTabRegistry& tabs = StandardTabs());

    // Shows the panel of the index and hides the others.
    void ShowPanel(int index);
    // The panel of the index (the splitter for 3 and 4), none outside the tabs.
    QWidget* GetPanel(int index) const;
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    int CurrentPanel() const { return current_; }

    // The tip table.
    void SetTip(int key, const QString& text);
    void RemoveTip(int key);
    std::vector<CMsgTable::Entry> GetTips() const { return tips_.Entries(); }

    // The outline drawn around the panels (also on paper): red 0x89, green 0x8C, blue 0x95.
    static QColor OutlineColour() { return QColor(0x89, 0x8C, 0x95); }
    // The least resolution of the view's picture on paper.
    static constexpr int kPrintDpi = 300;
    // Draws what the view shows now, panels included, into `target` (printing): one view pixel as 1/96 inch
    // (smaller when the page is too small), centred at the top, sharp at kPrintDpi or more.
    void Render(QPainter& painter, const QRect& target);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DrawOutline(QPainter& painter) const;
    void RepaintTips(size_t rowsBefore);

    IContainer* container_;
    std::vector<QWidget*> panels_;
    int current_ = 0;
    CMsgTable tips_;
};

// The editor view a panel belongs to (its parent, or the parent's parent for splitter panes).
const CZUNOSkinEditorView* FindEditorView(const QWidget* panel);
CZUNOSkinEditorView* FindEditorView(QWidget* panel);
// The tip font: "宋体", 12 pixels, regular.
QFont TipFont();

}  // namespace editor
