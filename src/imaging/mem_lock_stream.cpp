// The read-only memory stream.
#include "imaging/mem_lock_stream.h"

#include <cstring>

#include "platform/win32/kernel.h"

// Only the pointer is kept, not a copy of the bytes, so the memory must stay valid for as long as
// the stream lives; reading starts at offset 0.
CMemLockStream::CMemLockStream(const void* data, DWORD size)
    : data_(static_cast<const BYTE*>(data)), size_(size) {}

// Both IUnknown and IStream return the same pointer. The count is raised before the pointer goes
// out, so each interface handed out holds its own reference for the caller to release.
HRESULT CMemLockStream::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IStream)) {
        AddRef();
        *object = static_cast<IStream*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Copies whatever is left after the position, up to count, and advances the position by that much.
// Example: size 10, position 8, count 4 copies 2 bytes, sets *read to 2 and returns S_FALSE; the
// next call returns E_FAIL because the position now equals the size.
HRESULT CMemLockStream::Read(void* buffer, ULONG count, ULONG* read) {
    if (!buffer) return E_INVALIDARG;
    if (!data_) return E_ACCESSDENIED;
    if (size_ == 0 || position_ >= size_) return E_FAIL;
    const DWORD n = count < size_ - position_ ? count : size_ - position_;
    std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    if (read) *read = n;
    return n == count ? S_OK : S_FALSE;
}

HRESULT CMemLockStream::Write(const void*, ULONG, ULONG*) { return E_NOTIMPL; }

HRESULT CMemLockStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
    if (!data_ || size_ == 0) return E_FAIL;
    int64_t base = 0;
    switch (origin) {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = position_;
            break;
        case STREAM_SEEK_END:
            base = size_;
            break;
        default:
            return STG_E_SEEKERROR;
    }
    // Only the low 32 bits of the offset count; a negative one that would go below 0 moves nothing.
    const auto offset = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(move.QuadPart)));
    // Example: with base 5, an offset of -7 leaves the position at 5 and an offset of -3 sets it
    // to 2. Positions past the end are stored as given, and Read then returns E_FAIL from them.
    if (!(offset < 0 && base + offset < 0))
        position_ = static_cast<DWORD>(static_cast<uint32_t>(base) + static_cast<uint32_t>(offset));
    if (newPosition) newPosition->QuadPart = position_;
    return S_OK;
}

HRESULT CMemLockStream::SetSize(ULARGE_INTEGER) { return E_NOTIMPL; }
HRESULT CMemLockStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) {
    return E_NOTIMPL;
}
HRESULT CMemLockStream::Commit(DWORD) { return E_NOTIMPL; }
HRESULT CMemLockStream::Revert() { return E_NOTIMPL; }
HRESULT CMemLockStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
HRESULT CMemLockStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }

// Only the type and the size are filled in; every other field, the name included, stays zeroed.
HRESULT CMemLockStream::Stat(STATSTG* stat, DWORD) {
    if (!stat) return E_INVALIDARG;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = size_;
    return S_OK;
}

// The out pointer is still set to null when given, so a caller never sees an uninitialised value.
HRESULT CMemLockStream::Clone(IStream** clone) {
    if (clone) *clone = nullptr;
    return E_NOTIMPL;
}
