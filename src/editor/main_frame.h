// The editor's main window: owns the one open skin, the path of its package and the unsaved-changes flag;
// carries out the file commands, opening by drag and drop, the questions asked before work could be
// lost, the View commands, printing, recent files and the remembered window geometry.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <string>

#include "editor/container.h"
#include "editor/tab_registry.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QUndoStack;

namespace editor {

class CZUNOSkinEditorView;
class CViewRight;
class CCheckDock;

class CMainFrame : public QMainWindow, public IContainer {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 1000;
    static constexpr int kMinHeight = 700;
    static constexpr int kPanelWidth = 300;
    // The view gets the client width less the panel and the splitter's bar and borders.
    static constexpr int kViewMargin = 307;
    static constexpr int kRecentCount = 4;

    // Starts New on the default skin once the event loop runs; with `openPath`, opens that package
    // instead. The tabs are the standard ones unless `tabs` gives others.
    explicit CMainFrame(const QString& openPath = QString(), QWidget* parent = nullptr,
                        const CTabRegistry* tabs = nullptr);
    ~CMainFrame() override;

    // IContainer
    CSkin* GetSkin() override;
    void SetCurrentTab(int index) override;
    void PostSkinModified() override;
    void SaveAs() override;
    bool ShowCoordinates() const override { return showCoordinates_; }
    bool PushEdit(std::unique_ptr<skinedit::CSkinEdit> edit) override;

    // The file commands.
    void New();
    void Open();
    // Asks about unsaved changes, then opens; false when the package did not open.
    bool OpenWithPrompt(const QString& path);
    // Saves to the document's file; a skin without one is named first (Save As). False when nothing was
    // saved: the save failed or the user cancelled the name.
    bool Save();
    bool SaveTo(const QString& path);
    void Exit();
    void ExportPreview();
    void Print();

    bool IsModified() const { return modified_; }
    QString DocumentPath() const override { return documentPath_; }
    int CurrentTab() const { return currentTab_; }
    QString HintText() const;
    QStringList RecentFiles() const;

    QUndoStack* UndoStack() const { return undoStack_; }
    CZUNOSkinEditorView* View() const { return view_; }
    CViewRight* Panel() const { return right_; }
    QSplitter* Splitter() const { return splitter_; }
    // The 检查 dock (查看 > 检查), hidden until asked for; made when first asked for.
    CCheckDock* CheckDock();

    static QString PackageFilter() { return QStringLiteral("Brimo输入法皮肤(*.qsk)"); }
    static QString WindowTitle() { return QStringLiteral("Brimo输入法皮肤编辑器"); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenus();
    void UpdateActions();
    // The explicit mark, for changes that are no step of the undo stack; the window shows the document as
    // modified while the mark is set or the stack is away from its saved state.
    void SetModified(bool modified);
    void UpdateModified();
    // The document is now what is on disk (opened, new or saved): the stack's state is the saved one.
    void MarkSaved();
    // After an edit was applied or reverted: the pages show the model again and the panels draw what the
    // edit touched.
    void OnSkinEdited(unsigned parts);
    void ShowPanes();
    // Refuses a non-skin with a message and opens the package; false when it did not open.
    bool OpenPath(const QString& path);
    // Says why `path` is no skin package, when it is none (true).
    bool RefuseNonSkin(const QString& path);
    // Opens a package that passed RefuseNonSkin.
    bool OpenChecked(const QString& path);
    bool SaveAsChosen();
    void SetDocumentPath(const QString& path);
    // "<file name>[*] — Brimo输入法皮肤编辑器", "未命名" while the skin has no file.
    void UpdateTitle();
    // "<what>：<path>" and the reason, in an error box.
    void ReportFailure(const QString& what, const QString& path, const QString& why);
    // Where Save As and Export start: the document's folder, else the folder last chosen.
    QString SaveDialogFolder() const;
    void LayoutPanes();
    void AddRecentFile(const QString& path);
    void RebuildRecentMenu();
    void OpenRecent(const QString& path);
    // Asks the exit question when there is unsaved work; false when the editor must stay open.
    bool ConfirmClose();

    std::unique_ptr<CSkin> skin_;
    std::wstring tempFolder_;
    QString documentPath_;
    bool modified_ = false;
    bool markedModified_ = false;
    bool panesShown_ = false;
    bool showCoordinates_ = false;
    bool closeConfirmed_ = false;
    int currentTab_ = 0;

    QSplitter* splitter_ = nullptr;
    CZUNOSkinEditorView* view_ = nullptr;
    CViewRight* right_ = nullptr;
    CCheckDock* checkDock_ = nullptr;
    QAction* checkAction_ = nullptr;
    QLabel* hint_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QUndoStack* undoStack_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* saveAsAction_ = nullptr;
    QAction* exportAction_ = nullptr;
    QAction* coordinatesAction_ = nullptr;
};

}  // namespace editor
