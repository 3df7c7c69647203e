/*
 * Implements the read-only byte source: reads copy out of the caller's buffer, every write, resize
 * and lock call is refused, and Stat reports only the type and the size.
 */
#include "package/storage/mem_lock_bytes.h"

#include <algorithm>
#include <cstring>

namespace zuno {

HRESULT CMemLockBytes::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_INVALIDARG;
    *object = nullptr;
    // Only IUnknown and ILockBytes are answered, and the reference added belongs to the caller.
    if (riid == IID_IUnknown || riid == IID_ILockBytes) {
        *object = static_cast<ILockBytes*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT CMemLockBytes::ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) {
    ULONG copied = 0;
    // A null buffer, no data or an offset past the end copies nothing. Example: size 100, offset
    // 90, count 20 copies 10 and returns STG_E_READFAULT, while a count of 0 returns S_OK.
    if (buffer != nullptr && data_ != nullptr && size_ > 0 && offset.QuadPart <= size_) {
        copied = static_cast<ULONG>(std::min<uint64_t>(count, size_ - offset.QuadPart));
        if (copied > 0) std::memcpy(buffer, data_ + offset.QuadPart, copied);
    }
    if (read) *read = copied;
    return copied == count ? S_OK : STG_E_READFAULT;
}

HRESULT CMemLockBytes::WriteAt(ULARGE_INTEGER, const void*, ULONG, ULONG* written) {
    if (written) *written = 0;
    return STG_E_INVALIDFUNCTION;
}

HRESULT CMemLockBytes::Flush() { return E_NOTIMPL; }

HRESULT CMemLockBytes::SetSize(ULARGE_INTEGER) { return STG_E_INVALIDFUNCTION; }

HRESULT CMemLockBytes::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }

HRESULT CMemLockBytes::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT CMemLockBytes::Stat(STATSTG* stat, DWORD) {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = STATSTG();
    // The struct is zeroed before this check, so a caller sees no stale fields even on failure.
    if (data_ == nullptr) return STG_E_ACCESSDENIED;
    stat->type = STGTY_LOCKBYTES;
    stat->cbSize.QuadPart = size_;
    return S_OK;
}

}  // namespace zuno
