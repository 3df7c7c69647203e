// CDBZipParser: reads a ZIP package held in memory (the bytes belong to the caller and must outlive it).
#pragma once

#include <atomic>
#include <string_view>

#include "package/storage/db_interfaces.h"
#include "package/storage/zip_archive.h"
#include "platform/win32/kernel.h"

namespace zuno {

class CDBZipParser : public IDBParser {
public:
    // Opens the archive once; IsOpen() tells whether that worked.
    CDBZipParser(const BYTE* data, size_t length);
    ~CDBZipParser() override;

    // The name loses leading and trailing blanks, tabs and backslashes and is looked up ignoring ASCII case.
    // E_FAIL when the archive is not open, the entry is missing, larger than 0x50000000 bytes or damaged.
    HRESULT ReadEntry(std::wstring_view name, BYTE** data, DWORD* length) override;
    // Writes every entry (or those below `name`) as files under `targetFolder`, never outside it.
    HRESULT Extract2Dir(std::wstring_view name, std::wstring_view targetFolder) override;
    bool IsOpen() override;

private:
    const BYTE* data_;
    size_t length_;
    ZipReader reader_;
    CRITICAL_SECTION cs_;
};

// The shared bodies of ReadEntry and Extract2Dir over an open archive. Extract2Dir logs a file that
// cannot be written and an entry whose name would leave the target, and goes on; with `strict` either
// ends the extraction with E_FAIL (opening a skin must not go on with a partial copy).
HRESULT ReadZipEntry(const ZipReader& reader, std::wstring_view name, BYTE** data, DWORD* length);
// With `cancel`, the extraction stops with E_ABORT before the next entry once it is set.
HRESULT ExtractZip(const ZipReader& reader, std::wstring_view name, std::wstring_view targetFolder,
                   bool strict = false, const std::atomic<bool>* cancel = nullptr);
// Whether a strict extraction of the whole archive would pass its checks of names and sizes (only writing
// the files can still fail).
bool CanExtractWhole(const ZipReader& reader);

}  // namespace zuno
