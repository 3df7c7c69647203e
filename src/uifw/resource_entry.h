// Reading an entry (a picture file) of an element's resource file: through the file's own ReadEntry, unless
// a reader has been installed in its place (tests serve entries from memory that way).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/types.h"
#include "uifw/resource_file.h"

namespace uifw {

using ResourceEntryReader =
    std::function<HRESULT(IDBFile* file, const std::wstring& name, std::vector<BYTE>* out)>;

// Replaces the reader (an empty one restores reading through the file); returns the one installed before.
ResourceEntryReader SetResourceEntryReader(ResourceEntryReader reader);
// E_FAIL without file or name; otherwise the answer of the installed reader or of the file.
HRESULT ReadResourceEntry(IDBFile* file, const std::wstring& name, std::vector<BYTE>* out);

}  // namespace uifw
