// CDBDocParser: reads a compound-document package held in memory through structured storage. Entry names
// are paths of storages ending in a stream ("\images\a.png"); the bytes belong to the caller.
#pragma once

#include <string_view>

#include "package/storage/db_interfaces.h"
#include "package/storage/mem_lock_bytes.h"
#include "platform/win32/kernel.h"

namespace zuno {

class CDBDocParser : public IDBParser {
public:
    CDBDocParser(const BYTE* data, size_t length);
    ~CDBDocParser() override;

    // Opens the storage afresh, walks the sub-storages of the name and reads its stream. E_INVALIDARG for a
    // missing output pointer, otherwise the storage error met on the way.
    HRESULT ReadEntry(std::wstring_view name, BYTE** data, DWORD* length) override;
    // With a name ending in a backslash (or empty), copies that storage as folders and files into
    // `targetFolder`; with a stream's name, writes that stream alone as a file of its name.
    HRESULT Extract2Dir(std::wstring_view name, std::wstring_view targetFolder) override;
    bool IsOpen() override;

private:
    HRESULT OpenRoot(IStorage** root);

    const BYTE* data_;
    size_t length_;
    RefPtr<CMemLockBytes> lockBytes_;
    CRITICAL_SECTION cs_;
};

}  // namespace zuno
