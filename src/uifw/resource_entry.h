// Reading an entry (a picture file) of an element's resource file. The package layer installs the reader
// that goes through its IDBFile; without one nothing can be read and pictures stay absent.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/types.h"

class IDBFile;

namespace uifw {

using ResourceEntryReader =
    std::function<HRESULT(IDBFile* file, const std::wstring& name, std::vector<BYTE>* out)>;

// Replaces the reader; returns the one installed before.
ResourceEntryReader SetResourceEntryReader(ResourceEntryReader reader);
// E_FAIL without file, name or reader; otherwise the reader's answer.
HRESULT ReadResourceEntry(IDBFile* file, const std::wstring& name, std::vector<BYTE>* out);

}  // namespace uifw
