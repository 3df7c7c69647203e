// The application object: brings up logging, then runs the editor or the headless command-line modes.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CZUNOSkinEditorApp {
public:
    // The editor window's entry: runs the window on `openPath` (the default skin when empty) and returns
    // the exit status. The program's main() provides it; without one the editor path reports that the
    // window is not part of the build.
    using EditorEntry = int (*)(int& argc, char** argv, const std::wstring& openPath);
    void SetEditorEntry(EditorEntry entry) { editorEntry_ = entry; }

    // Returns the process exit status.
    int Run(int argc, char** argv);

    // The editor path readies the text engine and the default skin's faces on a second thread while the
    // window module loads, then decodes the default skin's pictures there while Qt starts. The entry waits
    // for the text engine before it starts Qt, which reads the same fontconfig configuration; waiting
    // again does nothing. FinishEditorPreparation waits for the whole thread.
    void WaitForEditorPreparation();
    void FinishEditorPreparation();

private:
    int InitInstance(const std::vector<std::wstring>& args);
    // The command-line modes on `args` (the program's path first); the exit status.
    static int RunHeadless(const std::vector<std::wstring>& args);
    // --batch: the batch export with workers forked from this process.
    static int RunBatchMode(const std::vector<std::wstring>& args);

    EditorEntry editorEntry_ = nullptr;
    std::thread editorPreparation_;
    std::mutex preparationMutex_;
    std::condition_variable textEngineReadySignal_;
    bool textEngineReady_ = false;
    int argc_ = 0;
    char** argv_ = nullptr;
};

// Whether a command line asks for the editor window: no argument, or "--open" with at most one package.
// Every other command line selects the headless run. `openPath` receives the package, if any.
bool IsEditorCommandLine(const std::vector<std::wstring>& args, std::wstring* openPath);

// The arguments as typed, joined into one line (arguments with blanks or quotes in double quotes).
std::wstring JoinCommandLine(const std::vector<std::wstring>& args);

// Whether the editor window has a window system to open on: DISPLAY or WAYLAND_DISPLAY is set, or
// QT_QPA_PLATFORM names a platform plugin of its own (offscreen, for example).
bool HasWindowSystem();
