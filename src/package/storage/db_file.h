// The packages read from memory: CDBMemoryFile (memory the caller keeps) and CDBFile (a file mapped whole).
#pragma once

#include <string>
#include <string_view>

#include "package/storage/db_interfaces.h"
#include "platform/win32/file.h"
#include "platform/win32/kernel.h"

namespace zuno {

// A package held in memory that outlives the object (the program's built-in skin, or a file's mapping):
// its parser (ZIP or compound document) reads straight from that memory.
class CDBMemoryFile : public IDBFile {
public:
    // Makes the parser with OpenParser; any failure leaves IsOpen() false.
    CDBMemoryFile(const BYTE* data, size_t size);
    ~CDBMemoryFile() override;

    // Delegated to the parser; E_FAIL when there is none.
    HRESULT ReadEntry(std::wstring_view name, BYTE** data, DWORD* length) override;
    HRESULT Extract2Dir(std::wstring_view name, std::wstring_view targetFolder) override;
    bool IsOpen() override;

protected:
    // No parser until Parse gives it one.
    CDBMemoryFile();
    void Parse(const BYTE* data, size_t size);
    // Drops the parser, before the memory it reads goes away.
    void CloseParser();

private:
    RefPtr<IDBParser> parser_;
    CRITICAL_SECTION cs_;
};

// A package file opened read-only and mapped whole.
class CDBFile : public CDBMemoryFile {
public:
    // Maps the file and parses the mapping; any failure leaves IsOpen() false.
    explicit CDBFile(std::wstring_view path);
    ~CDBFile() override;

private:
    std::wstring path_;
    win32::MappedFile view_;
};

}  // namespace zuno
