// CDBFolder: a folder whose files are the entries of a package (the working folder of an open skin).
// Names are looked up component by component ignoring ASCII case when the exact name is absent.
#pragma once

#include <string>
#include <string_view>

#include "package/storage/db_interfaces.h"
#include "platform/win32/kernel.h"

namespace zuno {

class CDBFolder : public IDBFile {
public:
    // Only remembers the path.
    explicit CDBFolder(std::wstring_view path);
    ~CDBFolder() override;

    // Reads the file "<folder>\<name>". E_INVALIDARG without output pointers, E_FAIL when it cannot be read
    // or the name could leave the folder (IsSafeEntryName).
    HRESULT ReadEntry(std::wstring_view name, BYTE** data, DWORD* length) override;
    // Moves the folder "<folder>\<name>" to `targetFolder` (which is created first): E_FAIL when the folder
    // object is not open, the source is not a folder, or the move fails.
    HRESULT Extract2Dir(std::wstring_view name, std::wstring_view targetFolder) override;
    // True when the path is not empty.
    bool IsOpen() override;

private:
    std::wstring path_;
    CRITICAL_SECTION cs_;
};

}  // namespace zuno
