#include "editor/page.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeWidget>

#include "editor/container.h"
#include "editor/panel_wnd.h"

namespace editor {

CPage::CPage(QWidget* parent) : QWidget(parent) {}

void CPage::PostSync(int what) {
    if (what == 0) ++pendingCommits_;
    QMetaObject::invokeMethod(
        this,
        [this, what] {
            if (what == 0) --pendingCommits_;
            OnSync(what);
        },
        Qt::QueuedConnection);
}

void CPage::PostReload() {
    QMetaObject::invokeMethod(
        this, [this] { OnReload(); }, Qt::QueuedConnection);
}

void CPage::PostPanelSync(int what) {
    if (auto* panel = qobject_cast<CPanelWnd*>(panel_.data())) panel->PostPageSync(what);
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
