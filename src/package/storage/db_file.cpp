#include "package/storage/db_file.h"

#include "package/storage/package_format.h"

namespace zuno {

CDBFile::CDBFile(std::wstring_view path) : path_(path) {
    InitializeCriticalSection(&cs_);
    if (!path_.empty() && view_.Map(path_) && view_.Data() != nullptr) {
        parser_ = OpenParser(view_.Data(), static_cast<size_t>(view_.Size()));
    }
}

CDBFile::~CDBFile() {
    // The parser reads the mapping: it goes first.
    parser_.Reset();
    view_.Unmap();
    DeleteCriticalSection(&cs_);
}

HRESULT CDBFile::ReadEntry(std::wstring_view name, BYTE** data, DWORD* length) {
    CCritSecLock lock(cs_);
    if (!parser_) {
        if (data) *data = nullptr;
        if (length) *length = 0;
        return E_FAIL;
    }
    return parser_->ReadEntry(name, data, length);
}

HRESULT CDBFile::Extract2Dir(std::wstring_view name, std::wstring_view targetFolder) {
    CCritSecLock lock(cs_);
    if (!parser_) return E_FAIL;
    return parser_->Extract2Dir(name, targetFolder);
}

bool CDBFile::IsOpen() {
    CCritSecLock lock(cs_);
    return static_cast<bool>(parser_);
}

CDBMemoryFile::CDBMemoryFile(const BYTE* data, size_t size) {
    InitializeCriticalSection(&cs_);
    if (data != nullptr && size > 0) parser_ = OpenParser(data, size);
}

CDBMemoryFile::~CDBMemoryFile() {
    parser_.Reset();
    DeleteCriticalSection(&cs_);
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

}  // namespace zuno
