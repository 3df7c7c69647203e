// Building a ZIP package from the files of a folder (the save of an open skin).
#pragma once

#include <string_view>

#include "platform/win32/types.h"

namespace zuno {

// Writes the folder's contents as the ZIP package `zipPath`: sub-folders become folder entries followed by
// their contents, files become deflated entries (level 8) carrying their files' times, all in the order
// the file system lists them. A file that cannot be read is left out (and logged). The package is written
// to a temporary file and renamed over `zipPath` only when complete: S_OK, or E_FAIL with any old package
// left as it was.
HRESULT ZipFolder(std::wstring_view zipPath, std::wstring_view folder);

}  // namespace zuno
