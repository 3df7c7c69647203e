// What the editor's windows share: the application icon and the user-interface font.
#pragma once

#include <QIcon>
#include <QSettings>

namespace editor {

QIcon AppIcon();
// Makes the Chinese user-interface font (Noto Sans CJK SC when installed) the application's font.
void ApplyEditorFont();
// The editor's settings (recent files, window geometry, the file dialogs' last folder).
QSettings EditorSettings();

}  // namespace editor
