// What the editor's windows share: the application icon and the user-interface font.
#pragma once

#include <QIcon>

namespace editor {

QIcon AppIcon();
// Makes the Chinese user-interface font (Noto Sans CJK SC when installed) the application's font.
void ApplyEditorFont();

}  // namespace editor
