// The page protocol every property page follows. A page edits one part of the open skin and drives one
// preview panel:
//   Reload — re-read the model (a queued model → controls refresh);
//   Commit — write the controls into the model now;
//   SetPanel — the panel the page refreshes after each change.
// An edit runs: control signal → PostSync(0) (controls → model, skin modified) → PostSync(1) (model →
// controls, then the panel's refresh). Every step is a queued call, so a change is handled fully before
// the refresh it causes. Signals of the page's controls are blocked while the page fills them.
#pragma once

#include <QPointer>
#include <QWidget>

#include "skin/skin_edit.h"

namespace editor {

class IContainer;
class CPanelWnd;

// What a refresh request tells a panel: the parts of the skin that may have changed (skinedit::SkinPart),
// as an edit reports them. kPanelRefresh: anything, so the panel lays out and draws its previews again.
// kPanelInfoOnly: only the skin's information record (name, author, description, e-mail, version,
// account), which no preview draws, so a panel may keep the previews it drew and only repaint what
// depends on the record. 0 asks for nothing.
constexpr int kPanelRefresh = skinedit::kPartAll;
constexpr int kPanelInfoOnly = skinedit::kPartInfo;

class CPage : public QWidget {
    Q_OBJECT
public:
    explicit CPage(QWidget* parent = nullptr);

    virtual void Reload() = 0;
    virtual void Commit() = 0;
    virtual void SetPanel(QWidget* panel) { panel_ = panel; }
    QWidget* Panel() const { return panel_.data(); }

    void SetContainer(IContainer* container) { container_ = container; }
    IContainer* Container() const { return container_; }
    // The folder of the open skin's package, where the page's file choosers start; empty when the skin has
    // not been saved yet.
    QString SkinFolder() const;
    // Called by the property panel when the selected tab changes, before the new page is shown.
    virtual void OnTabChanged() {}
    // Asked by the 检查 dock after it selected this page's tab: select the element `name` (a button or window
    // name, "BtnCn/normalImg" for a picture of one, or an attribute such as "clrCand") in the page's
    // controls. False when the page has no such element.
    virtual bool SelectElement(const QString& name) {
        (void)name;
        return false;
    }
    // An edit of the skin was applied or reverted (through the undo stack); `parts` are the parts of the
    // skin it touched (skinedit::SkinPart). The page shows the model again; the frame refreshes the
    // panels itself.
    virtual void OnSkinEdited(unsigned parts) {
        (void)parts;
        Reload();
    }

    // Queued calls of the protocol.
    void PostSync(int what);
    void PostReload();
    // Whether a controls → model step is still queued. A model → controls refill that runs before it
    // would put back the model's old text over what the user just typed, so pages skip the refill then;
    // the queued step posts a refill of its own.
    bool CommitPending() const { return pendingCommits_ > 0; }
    // Whether a model → controls refill (PostSync(1)) is still queued: it reads the model when it runs.
    bool RefillPending() const { return pendingRefills_ > 0; }

protected:
    // Model → controls (1) or controls → model (0); pages may use further values of their own.
    virtual void OnSync(int what) = 0;
    virtual void OnReload() { PostSync(1); }
    // The refresh request to the panel, when there is one.
    void PostPanelSync(int what);
    // The skin-modified notification to the frame, when there is one.
    void NotifyModified();

private:
    QPointer<QWidget> panel_;
    IContainer* container_ = nullptr;
    int pendingCommits_ = 0;
    int pendingRefills_ = 0;
    bool reloadPending_ = false;
};

// Hands a refresh request to a preview panel: a panel of its own, or each panel of a split panel.
void PostPanelSync(QWidget* panel, int what);

// Makes the undo and redo keys of a text field go to the editor's undo stack instead of the field's own
// history, so that typing, undo and redo keep the skin and the field in step.
void RouteUndoToStack(QWidget* field);

// Blocks the signals of every control on a page while it fills them from the model.
class CFillGuard {
public:
    explicit CFillGuard(QWidget* page);
    ~CFillGuard();
    CFillGuard(const CFillGuard&) = delete;
    CFillGuard& operator=(const CFillGuard&) = delete;

private:
    QList<QPointer<QObject>> blocked_;
};

// The page of a tab whose editing arrives later: no controls, no model access.
class CEmptyPage : public CPage {
    Q_OBJECT
public:
    using CPage::CPage;
    void Reload() override {}
    void Commit() override {}

protected:
    void OnSync(int) override {}
};

}  // namespace editor
