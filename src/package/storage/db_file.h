// CDBFile: a package file opened read-only and mapped whole; its parser (ZIP or compound document) reads
// straight from the mapping.
#pragma once

#include <string>
#include <string_view>

#include "package/storage/db_interfaces.h"
#include "platform/win32/file.h"
#include "platform/win32/kernel.h"

namespace zuno {

class CDBFile : public IDBFile {
public:
    // Maps the file and makes its parser with OpenParser; any failure leaves IsOpen() false.
    explicit CDBFile(std::wstring_view path);
    ~CDBFile() override;

    // Delegated to the parser; E_FAIL when there is none.
    HRESULT ReadEntry(std::wstring_view name, BYTE** data, DWORD* length) override;
    HRESULT Extract2Dir(std::wstring_view name, std::wstring_view targetFolder) override;
    bool IsOpen() override;

private:
    std::wstring path_;
    win32::MappedFile view_;
    RefPtr<IDBParser> parser_;
    CRITICAL_SECTION cs_;
};

// A package held in memory that outlives the object (the program's built-in skin): the same parsers as
// CDBFile, without a file.
class CDBMemoryFile : public IDBFile {
public:
    CDBMemoryFile(const BYTE* data, size_t size);
    ~CDBMemoryFile() override;

    HRESULT ReadEntry(std::wstring_view name, BYTE** data, DWORD* length) override;
    HRESULT Extract2Dir(std::wstring_view name, std::wstring_view targetFolder) override;
    bool IsOpen() override;

private:
    RefPtr<IDBParser> parser_;
    CRITICAL_SECTION cs_;
};

}  // namespace zuno
