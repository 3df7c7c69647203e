#include "app/command_modes.h"

#include <sys/stat.h>

#include "package/storage/db_file.h"
#include "platform/log/log.h"
#include "platform/win32/file.h"
#include "platform/win32/format.h"
#include "platform/win32/guid.h"
#include "platform/win32/text.h"

namespace {

bool IsExistingFile(const std::wstring& path, std::wstring* why) {
    struct stat st {};
    if (path.empty()) {
        *why = L"no package given (use -E PACKAGE)";
        return false;
    }
    if (::stat(win32::ToNativePath(path).c_str(), &st) != 0) {
        *why = L"cannot find the package " + path;
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *why = path + L" is a folder, not a package file";
        return false;
    }
    return true;
}

}  // namespace

int RunCommandLineModes(const CommandLineOptions& options, std::wstring* failure) {
    std::wstring why;
    auto fail = [&](const std::wstring& text) {
        if (failure) *failure = text;
        return 0;
    };
    const std::wstring path = options.GetOption(L"E");
    if (!IsExistingFile(path, &why)) return fail(why);

    HRESULT hr = DocToZip(path);
    if (FAILED(hr)) {
        Log(LOG_LEVEL_ERROR, L"Can DocToZip");
        return fail(win32::FormatWide(L"%s is not a readable skin package (error %08X)", path.c_str(), hr));
    }
    // A ZIP package passes the conversion untouched; make sure it is one that opens before going on.
    if (!zuno::MakeRef<zuno::CDBFile>(path)->IsOpen()) {
        return fail(path + L" is not a readable skin package (damaged ZIP archive)");
    }

    if (options.HasOption(L"RESETID")) {
        std::wstring id = options.GetOption(L"RESETID");
        if (id.size() < 8) id = CreateGuidString();
        hr = UpdateID(path, id);
        if (FAILED(hr)) {
            Log(LOG_LEVEL_ERROR, L"Can UpdateID");
            return fail(win32::FormatWide(L"could not write a new identifier into %s (error %08X)",
                                          path.c_str(), hr));
        }
    }
    return 1;
}
