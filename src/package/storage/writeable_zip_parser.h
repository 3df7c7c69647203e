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
    // E_INVALIDARG for no data or length 0; otherwise ReplaceZipEntry.
    HRESULT WriteEntry(std::wstring_view name, const BYTE* data, DWORD length) override;

private:
    std::wstring path_;
    CRITICAL_SECTION cs_;
};

// Replaces the package's entries named `name` (ignoring ASCII case) by one new entry, added last, deflated
// at level 8 (stored for already-compressed formats). Every other entry is copied as it is stored: its
// compressed bytes, method, times, attributes and comment, and the archive comment, stay. A package that
// CheckZipLayout refuses is not rewritten, and the new archive must read back (VerifyRewrite) before it
// replaces the file. The file is replaced through ReplaceFileContents, so on failure it stays as it was and
// `why` (when given) says what failed.
HRESULT ReplaceZipEntry(std::wstring_view path, std::string_view name, const BYTE* data, DWORD length,
                        std::wstring* why = nullptr);

}  // namespace zuno
