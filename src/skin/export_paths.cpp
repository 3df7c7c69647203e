/*
 * Splits a path into folder, base name and extension by finding its last '/' or '\' and its last
 * dot, then derives the export's PNG and INI paths from those parts. JoinFolder puts them back
 * together and adds a '/' only when the folder does not already end in a separator.
 */
#include "skin/export_paths.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

}  // namespace

SplitPathParts SplitPath(std::wstring_view path) {
    SplitPathParts parts;
    size_t nameStart = 0;
    // Scanning from the end leaves nameStart just past the last separator, or at 0 when there is
    // none; "a/b.c.qsk" gives folder "a/" and name "b.c.qsk".
    for (size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1])) {
            nameStart = i;
            break;
        }
    }
    parts.folder.assign(path.substr(0, nameStart));
    const std::wstring_view name = path.substr(nameStart);
    // The last dot decides: "b.c.qsk" gives base "b.c" and extension ".qsk", and ".ini" gives an
    // empty base name.
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos) {
        parts.baseName.assign(name);
    } else {
        parts.baseName.assign(name.substr(0, dot));
        parts.extension.assign(name.substr(dot));
    }
    return parts;
}

std::wstring JoinFolder(std::wstring_view folder, std::wstring_view name) {
    std::wstring joined(folder);
    if (!joined.empty() && !IsSeparator(joined.back())) joined.push_back(L'/');
    joined += name;
    return joined;
}

ExportPaths MakeExportPaths(std::wstring_view skinFile, std::wstring_view target) {
    ExportPaths paths;
    if (target.empty()) {
        const SplitPathParts skin = SplitPath(skinFile);
        const std::wstring dir = skin.drive + skin.folder;
        paths.png = JoinFolder(dir, skin.baseName + L".png");
        paths.ini = JoinFolder(dir, skin.baseName + L".ini");
    } else {
        const SplitPathParts png = SplitPath(target);
        paths.png.assign(target);
        // The INI takes the target's base name whatever its extension: "out/x.bmp" gives
        // "out/x.ini".
        paths.ini = JoinFolder(png.drive + png.folder, png.baseName + L".ini");
    }
    return paths;
}
