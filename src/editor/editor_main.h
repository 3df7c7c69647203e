// The editor's entry point for the program's main(). The header stays free of Qt, so the application
// object can call it without the headless path seeing any Qt type.
#pragma once

#include <string>

namespace editor {

// Creates the Qt application and the main window (on `openPath`, or on the default skin when empty),
// runs the event loop and returns the exit status.
int RunEditor(int& argc, char** argv, const std::wstring& openPath);

// The editor allocates and frees picture-sized blocks at every paint (off-screen surfaces, grabs,
// rendered previews). By default the C library hands blocks of some hundred kilobytes and more straight
// back to the system, and moves that limit as blocks come and go, so the next paint faults in every page
// of its blocks again. This keeps blocks below 32 MiB in the heap and returns free heap only above
// 64 MiB. RunEditor calls it first.
void KeepPictureMemoryForReuse();

}  // namespace editor
