/*
 * Derives the in-package names of pictures a user picks: a current name with more than three
 * characters is kept (for buttons with the chosen file's extension), otherwise a name is built
 * from a format.
 */
#include "package/format/picture_names.h"

#include "platform/win32/format.h"

namespace {

// The part of a path from its last "." on, or nothing when there is no dot in the file name.
std::wstring Extension(const std::wstring& path) {
    const size_t dot = path.find_last_of(L'.');
    const size_t sep = path.find_last_of(L"\\/");
    // A dot before the last separator belongs to a folder, e.g. "\a.b\c" has no extension.
    if (dot == std::wstring::npos || (sep != std::wstring::npos && dot < sep)) return {};
    return path.substr(dot);
}

std::wstring WithoutExtension(const std::wstring& name) {
    const std::wstring ext = Extension(name);
    // Example: "\x.png" loses ".png" and gives "\x"; a name without an extension is returned
    // whole.
    return name.substr(0, name.size() - ext.size());
}

}  // namespace

std::wstring BackgroundPictureName(const std::wstring& currentFile, const wchar_t* fallbackFormat) {
    if (currentFile.size() > 3) return currentFile;
    return win32::FormatWide(fallbackFormat, 1);
}

std::wstring ButtonPictureName(const std::wstring& currentFile, const std::wstring& buttonName,
                               int pictureSet, int state, uint32_t elementId,
                               const std::wstring& chosenFile) {
    std::wstring base;
    if (currentFile.size() > 3) {
        base = WithoutExtension(currentFile);
    } else {
        // The built name's ".png" is dropped at once, so only the chosen file's extension ends it;
        // e.g. "ok", set 1, state 2, ID 0x1A gives "\ok_1_2_0000001A" plus that extension.
        base = WithoutExtension(
            win32::FormatWide(L"\\%s_%d_%d_%08X.png", buttonName.c_str(), pictureSet, state, elementId));
    }
    return base + Extension(chosenFile);
}
