// zuno-skin-editor: with no argument (or --open PACKAGE) the editor window, with any other command line the
// headless command-line modes, which never start Qt.
#include "app/app.h"
#include "editor/editor_main.h"

int main(int argc, char** argv) {
    CZUNOSkinEditorApp app;
    app.SetEditorEntry(&editor::RunEditor);
    return app.Run(argc, argv);
}
