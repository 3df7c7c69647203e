// Unpacking a whole package file into a folder for editing, where a partial copy is not acceptable.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/win32/types.h"

namespace zuno {

// Writes every entry of the package file (ZIP or compound document) below `folder`. E_FAIL when the file
// is not a package, an entry cannot be read or written, or a ZIP entry's name would leave the folder;
// the folder may then hold part of the package, and the caller discards it.
HRESULT ExtractWholePackage(std::wstring_view packagePath, std::wstring_view folder);
// The same for a package held in memory.
HRESULT ExtractWholePackageBytes(const BYTE* data, size_t length, std::wstring_view folder);

}  // namespace zuno
