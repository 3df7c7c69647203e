/*
 * Gives IContainer's default PushEdit, which applies the edit straight to the skin and keeps no
 * history.
 */
#include "editor/container.h"

#include "skin/skin.h"

namespace editor {

bool IContainer::PushEdit(std::unique_ptr<skinedit::CSkinEdit> edit) {
    CSkin* skin = GetSkin();
    return skin != nullptr && edit && SUCCEEDED(edit->Apply(*skin));
}

}  // namespace editor
