// CMemLockBytes: a read-only ILockBytes over a memory buffer, so that a compound document already in
// memory can be opened as structured storage. The buffer belongs to the caller and must outlive it.
#pragma once

#include "platform/win32/com_storage.h"

namespace zuno {

class CMemLockBytes : public zuno::RefCounted<ILockBytes> {
public:
    // The count starts at zero: the creator calls AddRef.
    CMemLockBytes(const BYTE* data, size_t size) : data_(data), size_(size) {}

    HRESULT QueryInterface(REFIID riid, void** object) override;
    // Copies what lies between `offset` and the end (at most `count` bytes); STG_E_READFAULT when fewer
    // than `count` bytes were copied.
    HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) override;
    HRESULT WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG count, ULONG* written) override;
    HRESULT Flush() override;
    HRESULT SetSize(ULARGE_INTEGER size) override;
    HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) override;
    HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) override;
    HRESULT Stat(STATSTG* stat, DWORD statFlag) override;

private:
    const BYTE* data_;
    size_t size_;
};

}  // namespace zuno
