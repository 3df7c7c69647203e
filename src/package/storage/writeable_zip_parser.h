// CDBWriteableZipParser: reads a ZIP package file and replaces entries in it. It holds no open archive
// between calls; every call reads the file afresh.
#pragma once

#include <string>
#include <string_view>

#include "package/storage/db_interfaces.h"
#include "platform/win32/kernel.h"

namespace zuno {

class CDBWriteableZipParser : public IDBWriteableParser {
public:
    explicit CDBWriteableZipParser(std::wstring_view path);
    ~CDBWriteableZipParser() override;

    HRESULT ReadEntry(std::wstring_view name, BYTE** data, DWORD* length) override;
    HRESULT Extract2Dir(std::wstring_view name, std::wstring_view targetFolder) override;
    // True when the path is not empty.
    bool IsOpen() override;
    // E_INVALIDARG for no data or length 0. Rebuilds the archive in memory (every other entry inflated and
    // added again, the new one last) and replaces the file only when the whole archive was built and
    // written; E_FAIL otherwise, with the old file left as it was.
    HRESULT WriteEntry(std::wstring_view name, const BYTE* data, DWORD length) override;

private:
    std::wstring path_;
    CRITICAL_SECTION cs_;
};

}  // namespace zuno
