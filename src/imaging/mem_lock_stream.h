// A read-only COM stream over a block of memory that stays the caller's; it hands pictures to the
// platform decoder.
#pragma once

#include <atomic>

#include "platform/win32/com_storage.h"

class CMemLockStream : public IStream {
public:
    // The reference count starts at 0: the creator adds the first reference.
    CMemLockStream(const void* data, DWORD size);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    // Deletes the stream when the count reaches 0 or less.
    ULONG Release() override;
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
    std::atomic<LONG> refs_{0};
};
