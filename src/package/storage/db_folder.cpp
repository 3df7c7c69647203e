#include "package/storage/db_folder.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "package/storage/entry_name.h"
#include "package/storage/file_helpers.h"
#include "platform/log/log.h"
#include "platform/win32/file.h"
#include "platform/win32/text.h"

namespace zuno {

namespace {

std::wstring JoinEntry(const std::wstring& folder, std::wstring_view name) {
    std::wstring out = folder;
    out += L'\\';
    out += name;
    return out;
}

}  // namespace

CDBFolder::CDBFolder(std::wstring_view path) : path_(path) { InitializeCriticalSection(&cs_); }

CDBFolder::~CDBFolder() { DeleteCriticalSection(&cs_); }

bool CDBFolder::IsOpen() {
    CCritSecLock lock(cs_);
    return !path_.empty();
}

HRESULT CDBFolder::ReadEntry(std::wstring_view name, BYTE** data, DWORD* length) {
    CCritSecLock lock(cs_);
    if (data == nullptr || length == nullptr) return E_INVALIDARG;
    *data = nullptr;
    *length = 0;
    // The folder is joined to the name as it stands, so a name that would leave it (or name a device) is
    // no entry of this package, as it is no entry of an archive.
    if (!IsSafeEntryName(name)) {
        Log(LOG_LEVEL_ERROR, L"Entry name [%s] leaves the package folder", std::wstring(name).c_str());
        SetLastError(ERROR_FILE_NOT_FOUND);
        return E_FAIL;
    }
    const std::wstring file = win32::NativeToWide(ResolvePathNoCase(JoinEntry(path_, name)));
    win32::File in;
    uint64_t size = 0;
    if (!in.Open(file, win32::File::Mode::Read) || !in.Size(&size) || size > 0xFFFFFFFFu) return E_FAIL;
    auto buffer = std::make_unique<BYTE[]>(size == 0 ? 1 : static_cast<size_t>(size));
    size_t read = 0;
    if (!in.Read(buffer.get(), static_cast<size_t>(size), &read)) return E_FAIL;
    *data = buffer.release();
    *length = static_cast<DWORD>(read);
    return S_OK;
}

HRESULT CDBFolder::Extract2Dir(std::wstring_view name, std::wstring_view targetFolder) {
    CCritSecLock lock(cs_);
    const std::wstring target(targetFolder);
    Log(LOG_LEVEL_TRACE, L"FUNC: Extract2Dir [%s]-[%s]", std::wstring(name).c_str(), target.c_str());
    if (path_.empty()) return E_FAIL;
    const std::wstring source = win32::NativeToWide(ResolvePathNoCase(JoinEntry(path_, name)));
    if (!IsDirectoryExist(source)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        Log(LOG_LEVEL_TRACE, L" IsDirectoryExist Failed [%s] Error : %08X", source.c_str(), GetLastError());
        return E_FAIL;
    }
    if (!CreateDirs(target + L"\\")) {
        Log(LOG_LEVEL_TRACE, L" CreateDirs Failed [%s] Error : %08X", target.c_str(), GetLastError());
        return E_FAIL;
    }
    // A rename of a folder onto the (empty) target folder replaces it: the files end up in the target.
    const std::string from = win32::ToNativePath(source);
    const std::string to = win32::ToNativePath(target);
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        SetLastErrorFromErrno(errno);
        Log(LOG_LEVEL_TRACE, L" MoveFile [%s]-[%s] Error : %08X", source.c_str(), target.c_str(),
            GetLastError());
        return E_FAIL;
    }
    return S_OK;
}

}  // namespace zuno
