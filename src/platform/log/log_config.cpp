// Sets up the logging library's outputs at start-up.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/log/kxxlog_abi.h"
#include "platform/log/log.h"
#include "platform/win32/kernel.h"
#include "platform/win32/text.h"

namespace {

// The per-user data folder: $XDG_DATA_HOME, else ~/.local/share. Empty when there is no home.
std::wstring DataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is used; an empty or relative value falls back to the home
    // folder.
    if (xdg && *xdg == '/') return win32::Utf8ToWide(xdg);
    const char* home = std::getenv("HOME");
    std::string h = (home && *home) ? std::string(home) : std::string();
    if (h.empty()) {
        // When HOME is unset or empty, the home folder comes from the password database for the
        // current user.
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) h = pw->pw_dir;
    }
    if (h.empty()) return {};
    return win32::Utf8ToWide(h) + L"/.local/share";
}

}  // namespace

std::wstring LogConfigurationFolder() {
    const std::wstring base = DataHome();
    if (base.empty()) return {};
    return base + L"/Brimo/BrimoPinyin";
}

void ConfigureLogOutputs() {
    PFN_GetLogController2 entry = LogControllerEntry();
    ILogController* controller = nullptr;
    // Without the library, its entry point or a controller, no output is configured and the
    // message goes to the built-in logger instead.
    if (entry == nullptr || FAILED(entry(&controller)) || controller == nullptr) {
        DebugLog(LOG_LEVEL_SYSTEM_ERROR, L"GetLogController Failed");
        return;
    }
    std::wstring folder = LogConfigurationFolder();
    if (folder.empty()) {
        DebugLog(LOG_LEVEL_SYSTEM_ERROR, L"SHGetFolderPath CSIDL_COMMON_APPDATA Failed[%08X]",
                 GetLastError());
        return;
    }
    // Cut to MAX_PATH - 1 characters so that, with its terminator, the folder fits in MAX_PATH.
    if (folder.size() > MAX_PATH - 1) folder.resize(MAX_PATH - 1);
    // When the controller fails to initialize, no output is set.
    if (FAILED(controller->Initialize(folder.c_str(), 5000, 1))) return;

    // Of the four outputs set, only the shared-memory one is enabled.
    controller->SetOutput(L"file", 0,
                          L"enable:false path:%temp%\\Brimo\\BrimoPinyin\\log\\ime_${T}_${PF}.xlog");
    controller->SetOutput(L"pipe", 3, L"enable:false");
    controller->SetOutput(L"sharingmemory", 5, L"enable:true outlvl:0 ");
    controller->SetOutput(L"debugoutput", 2, L"enable:false");
}
