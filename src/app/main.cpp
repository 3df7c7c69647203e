// zuno-skin-editor: with no argument the editor, with any argument the headless command-line modes.
#include "app/app.h"

int main(int argc, char** argv) { return CZUNOSkinEditorApp().Run(argc, argv); }
