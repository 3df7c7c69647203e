// The editor's entry point for the program's main(). The header stays free of Qt, so the application
// object can call it without the headless path seeing any Qt type.
#pragma once

#include <string>

namespace editor {

// Creates the Qt application and the main window (on `openPath`, or on the default skin when empty),
// runs the event loop and returns the exit status.
int RunEditor(int& argc, char** argv, const std::wstring& openPath);

}  // namespace editor
