// A read-only COM stream over a block of memory that stays the caller's; it hands pictures to the
// platform decoder.
#pragma once

#include "platform/win32/com_storage.h"

// Made with zuno::MakeRef, which holds the first count.
class CMemLockStream : public zuno::RefCounted<IStream> {
public:
    CMemLockStream(const void* data, DWORD size);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override;
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
    HRESULT SetSize(ULARGE_INTEGER size);
    HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written);
    HRESULT Commit(DWORD flags);
    HRESULT Revert();
    HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType);
    HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType);
    HRESULT Stat(STATSTG* stat, DWORD statFlag) override;
    HRESULT Clone(IStream** clone);

private:
    ~CMemLockStream() override = default;

    const BYTE* data_;
    DWORD size_;
    DWORD position_ = 0;
};
