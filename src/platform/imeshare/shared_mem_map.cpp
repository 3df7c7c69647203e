/*
 * Opens a named shared settings block and serialises access to it. Open takes a per-name creation
 * mutex, then creates the operation mutex, the change event and the mapping. It lays out a fresh
 * block when the mapping was just made, and the object names come from the block name. Read, Write
 * and Delete each take the operation mutex and hand the mapped bytes to a ShareBlock view. A
 * successful write or delete sets the change event.
 */
#include "platform/imeshare/shared_mem_map.h"

#include "platform/imeshare/share_block.h"
#include "platform/log/log.h"
#include "platform/win32/format.h"
#include "platform/win32/kernel.h"

namespace {

constexpr const wchar_t* kCreationLockId = L"{1DD2F7F1-D9F9-422e-9AED-AAD4E5FC80DC}";
constexpr const wchar_t* kChangeSignalId = L"{AA5D6395-47DE-41ED-867B-7B87D1DCC490}";

}  // namespace

std::wstring CSharedMemMap::CreationLockName(std::wstring_view name) {
    // The block name, '_' and a fixed identifier; the operation lock is the name plus
    // "-OperatingMutex", so "Foo" gives "Foo-OperatingMutex".
    return win32::FormatWide(L"%s_%s", std::wstring(name).c_str(), kCreationLockId);
}

std::wstring CSharedMemMap::OperationLockName(std::wstring_view name) {
    return win32::FormatWide(L"%s-%s", std::wstring(name).c_str(), L"OperatingMutex");
}

std::wstring CSharedMemMap::ChangeSignalName(std::wstring_view name) {
    return win32::FormatWide(L"%s_%s", std::wstring(name).c_str(), kChangeSignalId);
}

bool CSharedMemMap::Open(const wchar_t* name, DWORD size) {
    // Reopening first drops any objects the map already held.
    Close();
    name_ = name ? name : L"";
    // The name is cut to MAX_PATH - 1 characters before any object name is derived from it.
    if (name_.size() > MAX_PATH - 1) name_.resize(MAX_PATH - 1);

    const std::wstring creationName = CreationLockName(name_);
    win32::NamedMutex creationLock;
    // The lock is held until the block is laid out, so another Open of the same name waits here
    // and maps the block only after its creator has initialised it.
    if (!creationLock.Create(creationName) || creationLock.Wait(INFINITE) != WAIT_OBJECT_0) {
        DebugLog(LOG_LEVEL_INFO, L"CreateMutex[%s] Failed=%08X\n", creationName.c_str(), GetLastError());
        return false;
    }
    // Closes whatever was made so far and releases the creation lock, leaving the map closed.
    auto fail = [&] {
        changeSignal_.Close();
        operationLock_.Close();
        mapping_.Close();
        creationLock.Release();
        return false;
    };

    const std::wstring operationName = OperationLockName(name_);
    if (!operationLock_.Create(operationName)) {
        DebugLog(LOG_LEVEL_INFO, L"CreateMutex[%s] Failed=%08X\n", operationName.c_str(), GetLastError());
        return fail();
    }
    const std::wstring signalName = ChangeSignalName(name_);
    if (!changeSignal_.Create(signalName, false)) {
        DebugLog(LOG_LEVEL_INFO, L"CreateEvent[%s] Failed=%08X\n", signalName.c_str(), GetLastError());
        return fail();
    }
    bool created = false;
    if (!mapping_.Create(name_, size, &created)) {
        DebugLog(LOG_LEVEL_INFO, L"CreateFileMapping[%s] Failed=%08X\n", name_.c_str(), GetLastError());
        return fail();
    }
    if (!mapping_.Map()) {
        DebugLog(LOG_LEVEL_INFO, L"MapViewOfFile[%s] Failed=%08X", name_.c_str(), GetLastError());
        return fail();
    }
    // Only the process whose call made the mapping lays it out; later openers find the layout
    // already there.
    if (created) imeshare::ShareBlock(mapping_.Data(), mapping_.Size()).Initialize();

    created_ = created;
    open_ = true;
    // An open map is writable; Close sets readOnly_ back, which makes Write and Delete refuse a
    // closed map.
    readOnly_ = false;
    creationLock.Release();
    return true;
}

void CSharedMemMap::Close() {
    mapping_.Close();
    operationLock_.Close();
    changeSignal_.Close();
    open_ = false;
    created_ = false;
    readOnly_ = true;
}

bool CSharedMemMap::Read(const char* key, std::string* value) {
    if (!open_ || key == nullptr || value == nullptr) return false;
    // Reading takes the same lock as writing, so Get never sees a block in the middle of a change.
    win32::NamedMutexLock lock(operationLock_);
    if (!lock.Held()) return false;
    return imeshare::ShareBlock(mapping_.Data(), mapping_.Size()).Get(key, value);
}

DWORD CSharedMemMap::Write(const char* key, std::string_view value) {
    if (readOnly_ || !open_) return ERROR_ACCESS_DENIED;
    if (key == nullptr) return imeshare::kBlockInvalid;
    win32::NamedMutexLock lock(operationLock_);
    // The lock could not be taken, and the last error becomes the result.
    if (!lock.Held()) return GetLastError();
    const DWORD result = imeshare::ShareBlock(mapping_.Data(), mapping_.Size()).Put(key, value);
    // The signal is set only when the block changed; a refused put leaves it alone.
    if (result == ERROR_SUCCESS) changeSignal_.Set();
    return result;
}

DWORD CSharedMemMap::Delete(const char* key) {
    if (readOnly_ || !open_) return ERROR_ACCESS_DENIED;
    if (key == nullptr) return imeshare::kBlockInvalid;
    win32::NamedMutexLock lock(operationLock_);
    if (!lock.Held()) return GetLastError();
    const DWORD result = imeshare::ShareBlock(mapping_.Data(), mapping_.Size()).Remove(key);
    if (result == ERROR_SUCCESS) changeSignal_.Set();
    return result;
}
