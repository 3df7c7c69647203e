// The application object: brings up logging, then runs the editor or the headless command-line modes.
#pragma once

#include <string>
#include <vector>

class CZUNOSkinEditorApp {
public:
    // Returns the process exit status.
    int Run(int argc, char** argv);

private:
    int InitInstance(const std::vector<std::wstring>& args);
};

// The arguments as typed, joined into one line (arguments with blanks or quotes in double quotes).
std::wstring JoinCommandLine(const std::vector<std::wstring>& args);
