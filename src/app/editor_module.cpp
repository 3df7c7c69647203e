// The editor window as a module of its own: the program loads it (and with it Qt) only when it opens the
// window, so the headless command-line modes start without loading the toolkit's libraries. Everything
// below the editor is taken from the program itself, which exports it.
#include "editor/editor_main.h"

extern "C" __attribute__((visibility("default"))) int ZunoRunEditor(int* argc, char** argv,
                                                                    const wchar_t* openPath) {
    return editor::RunEditor(*argc, argv, openPath ? openPath : L"");
}
