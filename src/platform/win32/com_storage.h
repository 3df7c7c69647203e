// The structured-storage part of COM the program calls: IUnknown, ILockBytes, IStorage, IStream, the
// element enumerator and StgOpenStorageOnILockBytes. Storages here are read-only: they are opened over a
// compound file held by an ILockBytes and read with the compound-file reader (cfb_reader.h).
#pragma once

#include <cstddef>

#include "platform/win32/ref_counted.h"
#include "platform/win32/types.h"

// Interface ids of the COM interfaces below.
extern const IID IID_IUnknown;
extern const IID IID_ILockBytes;
extern const IID IID_IStorage;
extern const IID IID_IStream;
extern const IID IID_IEnumSTATSTG;

// Memory handed across COM interfaces (the names in STATSTG).
void* CoTaskMemAlloc(size_t size);
void CoTaskMemFree(void* p);

// Access and sharing modes.
constexpr DWORD STGM_READ = 0x00000000;
constexpr DWORD STGM_WRITE = 0x00000001;
constexpr DWORD STGM_READWRITE = 0x00000002;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
constexpr DWORD STGM_DIRECT = 0x00000000;
constexpr DWORD STGM_TRANSACTED = 0x00010000;

// Element types reported by Stat and enumeration.
constexpr DWORD STGTY_STORAGE = 1;
constexpr DWORD STGTY_STREAM = 2;
constexpr DWORD STGTY_LOCKBYTES = 3;
constexpr DWORD STGTY_PROPERTY = 4;

// Stat flags: STATFLAG_DEFAULT hands out the name (free it with CoTaskMemFree), STATFLAG_NONAME does not.
constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;

// Seek origins.
constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

struct STATSTG {
    wchar_t* pwcsName = nullptr;
    DWORD type = 0;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode = 0;
    DWORD grfLocksSupported = 0;
    CLSID clsid;
    DWORD grfStateBits = 0;
    DWORD reserved = 0;
};

// Names excluded when a storage is opened; unused by the reader but part of the call's shape.
using SNB = wchar_t**;

class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

class ILockBytes : public IUnknown {
public:
    virtual HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG count, ULONG* written) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD statFlag) = 0;
};

class IStream : public IUnknown {
public:
    // Reads up to `count` bytes from the current position; S_OK also when fewer bytes are left.
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD statFlag) = 0;
};

class IEnumSTATSTG : public IUnknown {
public:
    // Hands out up to `count` elements; S_FALSE when fewer were left. Names are freed with CoTaskMemFree.
    virtual HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumSTATSTG** clone) = 0;
};

class IStorage : public IUnknown {
public:
    virtual HRESULT OpenStream(const wchar_t* name, void* reserved1, DWORD mode, DWORD reserved2,
                               IStream** stream) = 0;
    virtual HRESULT OpenStorage(const wchar_t* name, IStorage* priority, DWORD mode, SNB exclude,
                                DWORD reserved, IStorage** storage) = 0;
    virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                 IEnumSTATSTG** elements) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD statFlag) = 0;
};

// Opens the compound file held by `lockBytes` read-only and hands out its root storage (one reference).
// A damaged file gives a storage error (STG_E_FILEALREADYEXISTS when it is not a compound file at all,
// STG_E_INVALIDHEADER, STG_E_DOCFILECORRUPT, STG_E_READFAULT); write modes give STG_E_ACCESSDENIED.
HRESULT StgOpenStorageOnILockBytes(ILockBytes* lockBytes, IStorage* priority, DWORD mode, SNB exclude,
                                   DWORD reserved, IStorage** storage);
