// Where the skin-info export writes: a path split into drive, folder, base name and extension, and the
// PNG and INI paths derived from the package and the requested target.
#pragma once

#include <string>
#include <string_view>

struct SplitPathParts {
    std::wstring drive;      // always empty: Linux paths have no drive
    std::wstring folder;     // up to and including the last separator ('/' or '\'); empty for a bare name
    std::wstring baseName;   // the file name before its last '.'
    std::wstring extension;  // from the file name's last '.' on, or empty
};

// Splits a path the way the Windows run-time library splits one, with '/' and '\' both separating
// folders. No part is cut to a length: a cut folder would name another folder.
SplitPathParts SplitPath(std::wstring_view path);

// `name` inside `folder`: a bare name when the folder is empty (the current folder, never the root) and
// no doubled separator when the folder already ends in one.
std::wstring JoinFolder(std::wstring_view folder, std::wstring_view name);

struct ExportPaths {
    std::wstring png;
    std::wstring ini;
};

// Without a target both files go beside the package and take its base name ("a.qsk" → "a.png", "a.ini");
// with one, the PNG is the target and the INI lies in the target's folder with the target's base name.
ExportPaths MakeExportPaths(std::wstring_view skinFile, std::wstring_view target);
