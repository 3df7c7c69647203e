// What the pages and panels ask of the main frame: the open skin, the selected tab, the modified flag and
// the Save As command. The frame implements it; tests may too.
#pragma once

#include <QString>
#include <memory>

#include "skin/skin_edit.h"

class CSkin;

namespace editor {

class IContainer {
public:
    virtual ~IContainer() = default;
    // The open skin, or null when none is open.
    virtual CSkin* GetSkin() = 0;
    // Stores the tab index (it chooses the status bar hint) and shows the panel of that index.
    virtual void SetCurrentTab(int index) = 0;
    // The skin was changed: sets the unsaved-changes flag, as a queued call.
    virtual void PostSkinModified() = 0;
    // Runs the Save As command.
    virtual void SaveAs() = 0;
    // View > "预览图坐标显示": whether the previews show coordinates.
    virtual bool ShowCoordinates() const = 0;
    // The path of the open package (empty before the first save of a new skin).
    virtual QString DocumentPath() const { return {}; }
    // Applies an edit of the open skin as one undoable step (merged with the previous step when both
    // change the same field). The default applies it without history. False when it failed (nothing
    // changed).
    virtual bool PushEdit(std::unique_ptr<skinedit::CSkinEdit> edit);
};

}  // namespace editor
