// zuno-skin-editor: with no argument (or --open PACKAGE) the editor window, with any other command line the
// headless command-line modes, which never start Qt. The window lives in a module loaded only for it.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "app/app.h"
#include "platform/win32/kernel.h"
#include "platform/win32/text.h"

namespace {

CZUNOSkinEditorApp* g_app = nullptr;

using ModuleEntry = int (*)(int* argc, char** argv, const wchar_t* openPath);

// The module sits where the installation puts it relative to the program (the build tree has the same
// layout).
int RunEditorModule(int& argc, char** argv, const std::wstring& openPath) {
    const std::string program = win32::WideToUtf8(GetProgramPath());
    const std::string folder = program.substr(0, program.find_last_of('/') + 1);
    const std::string module = folder + ZUNO_EDITOR_MODULE_FROM_PROGRAM "/libzuno-skin-editor-window.so";
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = handle ? reinterpret_cast<ModuleEntry>(dlsym(handle, "ZunoRunEditor")) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "zuno-skin-editor: the editor window cannot be loaded: %s\n", dlerror());
        return 2;
    }
    // Loading the module ran beside the text engine's preparation; Qt starts only once that is done.
    g_app->WaitForEditorPreparation();
    // The module stays loaded until the process ends: Qt's objects may still run handlers at exit.
    return entry(&argc, argv, openPath.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    CZUNOSkinEditorApp app;
    g_app = &app;
    app.SetEditorEntry(&RunEditorModule);
    return app.Run(argc, argv);
}
