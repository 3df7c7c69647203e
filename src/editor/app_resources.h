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
// Loads Qt's Chinese translations for its own dialogs and buttons; false when they are not installed.
bool InstallQtTranslations();

}  // namespace editor
