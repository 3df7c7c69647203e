// The open settings block of the input method: its shared mapping, the lock every read and write holds,
// and the signal set after every successful write.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/named_event.h"
#include "platform/win32/named_lock.h"
#include "platform/win32/shared_mem.h"
#include "platform/win32/types.h"

class CSharedMemMap {
public:
    CSharedMemMap() = default;
    ~CSharedMemMap() { Close(); }
    CSharedMemMap(const CSharedMemMap&) = delete;
    CSharedMemMap& operator=(const CSharedMemMap&) = delete;

    // Opens the block `name` or creates it with `size` zero bytes and an empty layout. Serialised across
    // processes by the creation lock; never waits for anything else. Failures are logged and leave the map
    // closed.
    bool Open(const wchar_t* name, DWORD size);
    void Close();

    bool IsOpen() const { return open_; }
    // True when the last Open made the block (so the defaults are still to be written).
    bool IsCreated() const { return created_; }
    bool IsReadOnly() const { return readOnly_; }
    const std::wstring& Name() const { return name_; }

    // The stored text of `key`, under the operation lock.
    bool Read(const char* key, std::string* value);
    // Puts or replaces an entry under the operation lock and sets the change signal when it succeeded:
    // ERROR_SUCCESS or the block's code (1, 8); ERROR_ACCESS_DENIED when the map is read-only.
    DWORD Write(const char* key, std::string_view value);
    // ERROR_SUCCESS, 1 or 13; ERROR_ACCESS_DENIED when the map is read-only.
    DWORD Delete(const char* key);

    // How many writes have signalled a change since the signal was created.
    uint32_t ChangeCount() const { return changeSignal_.SetCount(); }
    // False when the change signal could not be made: then no change can be noticed.
    bool HasChangeSignal() const { return changeSignal_.IsValid(); }

    // The names of the objects that make up block `name`.
    static std::wstring CreationLockName(std::wstring_view name);
    static std::wstring OperationLockName(std::wstring_view name);
    static std::wstring ChangeSignalName(std::wstring_view name);

private:
    win32::SharedMemory mapping_;
    win32::NamedMutex operationLock_;
    win32::NamedEvent changeSignal_;
    std::wstring name_;
    bool open_ = false;
    bool created_ = false;
    bool readOnly_ = true;
};
