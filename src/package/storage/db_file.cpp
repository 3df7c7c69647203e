/*
 * CDBMemoryFile wraps a parser made by OpenParser over memory the caller keeps and guards it with
 * a critical section; CDBFile maps a file whole and hands the mapping to that parser.
 */
#include "package/storage/db_file.h"

#include "package/storage/package_format.h"

namespace zuno {

CDBMemoryFile::CDBMemoryFile() { InitializeCriticalSection(&cs_); }

// Delegates to the default constructor first, so the critical section exists before Parse locks
// it.
CDBMemoryFile::CDBMemoryFile(const BYTE* data, size_t size) : CDBMemoryFile() { Parse(data, size); }

CDBMemoryFile::~CDBMemoryFile() {
    parser_.Reset();
    DeleteCriticalSection(&cs_);
}

void CDBMemoryFile::Parse(const BYTE* data, size_t size) {
    CCritSecLock lock(cs_);
    parser_.Reset();
    // The old parser is always dropped first, so a failed reparse leaves the object closed, not
    // holding stale data.
    if (data != nullptr && size > 0) parser_ = OpenParser(data, size);
}

void CDBMemoryFile::CloseParser() {
    CCritSecLock lock(cs_);
    parser_.Reset();
}

HRESULT CDBMemoryFile::ReadEntry(std::wstring_view name, BYTE** data, DWORD* length) {
    CCritSecLock lock(cs_);
    if (!parser_) {
        if (data) *data = nullptr;
        if (length) *length = 0;
        return E_FAIL;
    }
    return parser_->ReadEntry(name, data, length);
}

HRESULT CDBMemoryFile::Extract2Dir(std::wstring_view name, std::wstring_view targetFolder) {
    CCritSecLock lock(cs_);
    if (!parser_) return E_FAIL;
    return parser_->Extract2Dir(name, targetFolder);
}

bool CDBMemoryFile::IsOpen() {
    CCritSecLock lock(cs_);
    return static_cast<bool>(parser_);
}

CDBFile::CDBFile(std::wstring_view path) : path_(path) {
    // Only a successful, non-null mapping is parsed; otherwise the object stays without a parser.
    if (!path_.empty() && view_.Map(path_) && view_.Data() != nullptr)
        Parse(view_.Data(), static_cast<size_t>(view_.Size()));
}

CDBFile::~CDBFile() {
    // The parser reads the mapping: it goes first.
    CloseParser();
    view_.Unmap();
}

}  // namespace zuno
