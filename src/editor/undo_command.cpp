/*
 * Wraps one skin edit as a QUndoCommand: the constructor takes an edit already applied, undo
 * reverts it and redo applies it again, each reporting the touched parts through the callback.
 * applied_ keeps either call from acting twice. Merging is left to the edit itself.
 */
#include "editor/undo_command.h"

#include "skin/skin.h"

namespace editor {

CSkinEditCommand::CSkinEditCommand(std::unique_ptr<skinedit::CSkinEdit> edit, std::function<CSkin*()> skin,
                                   std::function<void(unsigned parts)> edited)
    : edit_(std::move(edit)), skin_(std::move(skin)), edited_(std::move(edited)) {
    setText(QString::fromStdWString(edit_->Label()));
}

void CSkinEditCommand::redo() {
    // applied_ starts true, so the redo that QUndoStack::push runs does nothing.
    if (applied_) return;
    CSkin* skin = skin_();
    // A failed apply leaves applied_ false and reports nothing.
    if (skin == nullptr || FAILED(edit_->Apply(*skin))) return;
    applied_ = true;
    edited_(edit_->Parts());
}

void CSkinEditCommand::undo() {
    CSkin* skin = skin_();
    if (skin == nullptr || !applied_) return;
    edit_->Revert(*skin);
    applied_ = false;
    edited_(edit_->Parts());
}

bool CSkinEditCommand::mergeWith(const QUndoCommand* other) {
    const auto* next = dynamic_cast<const CSkinEditCommand*>(other);
    // Both commands must be applied; all share id 1, so the edits decide.
    if (next == nullptr || !applied_ || !next->applied_) return false;
    return edit_->MergeWith(*next->edit_);
}

}  // namespace editor
