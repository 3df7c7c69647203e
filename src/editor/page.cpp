#include "editor/page.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeWidget>

#include "editor/container.h"
#include "editor/controls.h"
#include "editor/panel_wnd.h"
#include "editor/simple_splitter_wnd.h"

namespace editor {

CPage::CPage(QWidget* parent) : QWidget(parent) {}

QString CPage::SkinFolder() const {
    return container_ ? PackageFolder(container_->DocumentPath()) : QString();
}

void CPage::PostSync(int what) {
    if (what == 0) ++pendingCommits_;
    if (what == 1) ++pendingRefills_;
    QMetaObject::invokeMethod(
        this,
        [this, what] {
            if (what == 0) --pendingCommits_;
            if (what == 1) --pendingRefills_;
            OnSync(what);
        },
        Qt::QueuedConnection);
}

void CPage::PostReload() {
    // A reload still on its way reads the model later than this request: it serves both.
    if (reloadPending_) return;
    reloadPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            reloadPending_ = false;
            OnReload();
        },
        Qt::QueuedConnection);
}

void CPage::PostPanelSync(int what) { editor::PostPanelSync(panel_.data(), what); }

void PostPanelSync(QWidget* panel, int what) {
    if (auto* single = qobject_cast<CPanelWnd*>(panel)) {
        single->PostPageSync(what);
        return;
    }
    if (auto* split = qobject_cast<CSimpleSplitterWnd*>(panel)) {
        for (int i = 0; QWidget* pane = split->GetPane(i); ++i) PostPanelSync(pane, what);
    }
}

namespace {

// Takes the undo and redo keys away from the text fields it watches: not claimed by the field, they reach
// the editor's own shortcuts.
class CUndoKeyRouter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
                key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
                key->keyCombination() ==
                    QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
                key->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void RouteUndoToStack(QWidget* field) {
    static CUndoKeyRouter* router = new CUndoKeyRouter;
    field->installEventFilter(router);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) plain->setUndoRedoEnabled(false);
}

void CPage::NotifyModified() {
    if (container_) container_->PostSkinModified();
}

namespace {

// The controls whose change signals the pages listen to. Inner objects (a text edit's document, its
// scroll bars) keep their signals, which they need to lay themselves out.
bool IsPageControl(QObject* object) {
    return qobject_cast<QLineEdit*>(object) || qobject_cast<QPlainTextEdit*>(object) ||
           qobject_cast<QTextEdit*>(object) || qobject_cast<QAbstractButton*>(object) ||
           qobject_cast<QComboBox*>(object) || qobject_cast<QAbstractSpinBox*>(object) ||
           qobject_cast<QListWidget*>(object) || qobject_cast<QTreeWidget*>(object);
}

}  // namespace

CFillGuard::CFillGuard(QWidget* page) {
    for (QObject* child : page->findChildren<QObject*>()) {
        if (IsPageControl(child) && !child->signalsBlocked()) {
            child->blockSignals(true);
            blocked_.append(child);
        }
    }
}

CFillGuard::~CFillGuard() {
    for (const QPointer<QObject>& child : blocked_) {
        if (child) child->blockSignals(false);
    }
}

}  // namespace editor
