// The editor's undo stack holds the skin's edits: each QUndoCommand carries one edit of the Qt-free edit
// layer, applies or reverts it on the open skin and tells the frame which parts to draw again. Consecutive
// edits of the same field merge into one step, as the edit layer decides.
#pragma once

#include <QUndoCommand>
#include <functional>
#include <memory>

#include "skin/skin_edit.h"

class CSkin;

namespace editor {

class CSkinEditCommand : public QUndoCommand {
public:
    // `edit` has been applied already (the first redo, which pushing runs, does nothing). `skin` gives
    // the open skin; `edited` is called with the parts a later redo or an undo touched.
    CSkinEditCommand(std::unique_ptr<skinedit::CSkinEdit> edit, std::function<CSkin*()> skin,
                     std::function<void(unsigned parts)> edited);

    void redo() override;
    void undo() override;
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    std::unique_ptr<skinedit::CSkinEdit> edit_;
    std::function<CSkin*()> skin_;
    std::function<void(unsigned)> edited_;
    bool applied_ = true;
};

}  // namespace editor
