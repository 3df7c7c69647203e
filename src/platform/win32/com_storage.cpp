/*
 * Puts read-only COM storage objects on top of CfbDocument. StgOpenStorageOnILockBytes opens a
 * document and hands out a storage on its root entry; that storage opens child storages, streams
 * and enumerators, and each object holds a reference to the document, so it lives until the last
 * of them is released. A stream's layout is computed once when it is opened, and its reads and
 * seeks move a position guarded by its own mutex. Every request that asks for write access is
 * refused with STG_E_ACCESSDENIED.
 */
#include "platform/win32/com_storage.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/cfb_reader.h"

namespace {

// The interface ids here share every field but the first.
constexpr IID MakeComIid(uint32_t d1) { return IID{d1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}; }

}  // namespace

const IID IID_IUnknown = MakeComIid(0x00000000u);
const IID IID_ILockBytes = MakeComIid(0x0000000Au);
const IID IID_IStorage = MakeComIid(0x0000000Bu);
const IID IID_IStream = MakeComIid(0x0000000Cu);
const IID IID_IEnumSTATSTG = MakeComIid(0x0000000Du);

// A zero-byte request still gets a distinct block, since malloc(0) may return null.
void* CoTaskMemAlloc(size_t size) { return std::malloc(size == 0 ? 1 : size); }
void CoTaskMemFree(void* p) { std::free(p); }

namespace {

using win32::CfbDocument;
using win32::CfbEntry;

// Either write flag marks a write request; the objects here only read.
bool IsWriteMode(DWORD mode) { return (mode & (STGM_WRITE | STGM_READWRITE)) != 0; }

// The name is copied with its terminator into memory from CoTaskMemAlloc, so the receiver of the
// STATSTG frees it with CoTaskMemFree.
wchar_t* CopyName(const std::wstring& name) {
    auto* p = static_cast<wchar_t*>(CoTaskMemAlloc((name.size() + 1) * sizeof(wchar_t)));
    std::memcpy(p, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    return p;
}

// The STATSTG is cleared first, so with STATFLAG_NONAME the name stays null. The root (type 5)
// reports as a storage, and storages report size 0.
void FillStat(const CfbEntry& e, DWORD mode, DWORD flag, STATSTG* stat) {
    *stat = STATSTG();
    if (flag != STATFLAG_NONAME) stat->pwcsName = CopyName(e.name);
    stat->type = e.type == 2 ? STGTY_STREAM : STGTY_STORAGE;
    stat->cbSize.QuadPart = e.type == 2 ? e.size : 0;
    stat->mtime = e.mtime;
    stat->ctime = e.ctime;
    stat->grfMode = mode;
    stat->clsid = e.clsid;
}

template <typename Self, typename Interface>
HRESULT AnswerQuery(Self* self, REFIID riid, const IID& own, void** object) {
    if (object == nullptr) return E_INVALIDARG;
    *object = nullptr;
    // Following COM rules, the out pointer is cleared on failure and the object gains a reference
    // on success, which the caller releases.
    if (riid == IID_IUnknown || riid == own) {
        *object = static_cast<Interface*>(self);
        self->AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

class CfbStream final : public zuno::RefCounted<IStream> {
public:
    CfbStream(zuno::RefPtr<CfbDocument> doc, uint32_t id, win32::CfbStreamLayout layout, DWORD mode)
        : doc_(std::move(doc)), id_(id), layout_(std::move(layout)), mode_(mode) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        return AnswerQuery<CfbStream, IStream>(this, riid, IID_IStream, object);
    }
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        if (read) *read = 0;
        if (buffer == nullptr && count > 0) return STG_E_INVALIDPOINTER;
        // The lock keeps the position consistent when one stream object is read or sought from
        // several threads.
        std::lock_guard<std::mutex> lock(mutex_);
        ULONG got = 0;
        const HRESULT hr = doc_->ReadStream(layout_, position_, buffer, count, &got);
        // Advances by the bytes actually copied even on failure, so a retry resumes where the last
        // read stopped.
        position_ += got;
        if (read) *read = got;
        return hr;
    }
    HRESULT Write(const void*, ULONG, ULONG* written) override {
        if (written) *written = 0;
        return STG_E_ACCESSDENIED;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        std::lock_guard<std::mutex> lock(mutex_);
        int64_t base = 0;
        switch (origin) {
            case STREAM_SEEK_SET:
                base = 0;
                break;
            case STREAM_SEEK_CUR:
                base = static_cast<int64_t>(position_);
                break;
            case STREAM_SEEK_END:
                base = static_cast<int64_t>(layout_.size);
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        // Refuses any move that would land before byte 0; moving past the end is allowed and later
        // reads return 0 bytes with S_OK. Example: STREAM_SEEK_END with -10 on a 100-byte stream
        // lands at 90.
        if (move.QuadPart < 0 && -move.QuadPart > base) return STG_E_INVALIDFUNCTION;
        position_ = static_cast<uint64_t>(base + move.QuadPart);
        if (newPosition) newPosition->QuadPart = position_;
        return S_OK;
    }
    HRESULT Stat(STATSTG* stat, DWORD flag) override {
        if (stat == nullptr) return STG_E_INVALIDPOINTER;
        FillStat(doc_->Entry(id_), mode_, flag, stat);
        return S_OK;
    }

private:
    zuno::RefPtr<CfbDocument> doc_;
    uint32_t id_;
    win32::CfbStreamLayout layout_;
    DWORD mode_;
    std::mutex mutex_;
    uint64_t position_ = 0;
};

class CfbEnum final : public zuno::RefCounted<IEnumSTATSTG> {
public:
    CfbEnum(zuno::RefPtr<CfbDocument> doc, std::vector<uint32_t> ids)
        : doc_(std::move(doc)), ids_(std::move(ids)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        return AnswerQuery<CfbEnum, IEnumSTATSTG>(this, riid, IID_IEnumSTATSTG, object);
    }
    HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) override {
        if (fetched) *fetched = 0;
        if (elements == nullptr) return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> lock(mutex_);
        ULONG n = 0;
        while (n < count && next_ < ids_.size()) {
            // Enumerated entries carry mode 0 and an allocated name that the caller must free.
            FillStat(doc_->Entry(ids_[next_++]), 0, STATFLAG_DEFAULT, &elements[n++]);
        }
        if (fetched) *fetched = n;
        // S_FALSE tells the caller fewer entries were left than it asked for; `fetched` gives how
        // many were filled.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const size_t left = ids_.size() - next_;
        next_ += std::min<size_t>(left, count);
        // Skips as many as remain; S_FALSE when fewer than `count` were left.
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        std::lock_guard<std::mutex> lock(mutex_);
        next_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumSTATSTG** clone) override {
        if (clone == nullptr) return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> lock(mutex_);
        // The clone shares the document and copies the id list and the current position, so the
        // two enumerators advance independently.
        zuno::RefPtr<CfbEnum> copy = zuno::MakeRef<CfbEnum>(doc_, ids_);
        copy->next_ = next_;
        *clone = copy.Detach();
        return S_OK;
    }

private:
    zuno::RefPtr<CfbDocument> doc_;
    std::vector<uint32_t> ids_;
    std::mutex mutex_;
    size_t next_ = 0;
};

class CfbStorage final : public zuno::RefCounted<IStorage> {
public:
    CfbStorage(zuno::RefPtr<CfbDocument> doc, uint32_t id, DWORD mode)
        : doc_(std::move(doc)), id_(id), mode_(mode) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        return AnswerQuery<CfbStorage, IStorage>(this, riid, IID_IStorage, object);
    }
    HRESULT OpenStream(const wchar_t* name, void*, DWORD mode, DWORD, IStream** stream) override {
        if (stream == nullptr) return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        if (name == nullptr) return STG_E_INVALIDNAME;
        // Checked before the lookup, so a write request is refused even for a name that does not
        // exist.
        if (IsWriteMode(mode)) return STG_E_ACCESSDENIED;
        uint32_t child = 0;
        HRESULT hr = doc_->FindChild(id_, name, &child);
        if (FAILED(hr)) return hr;
        // A child of that name that is a storage is reported as not found, not as a type error.
        if (doc_->Entry(child).type != 2) return STG_E_FILENOTFOUND;
        win32::CfbStreamLayout layout;
        // The layout is worked out once here, so a damaged chain fails the open, and later reads
        // never walk the FAT again.
        hr = doc_->StreamLayout(child, &layout);
        if (FAILED(hr)) return hr;
        *stream = zuno::MakeRef<CfbStream>(doc_, child, std::move(layout), mode).Detach();
        return S_OK;
    }
    HRESULT OpenStorage(const wchar_t* name, IStorage*, DWORD mode, SNB, DWORD, IStorage** storage) override {
        if (storage == nullptr) return STG_E_INVALIDPOINTER;
        *storage = nullptr;
        if (name == nullptr) return STG_E_INVALIDNAME;
        if (IsWriteMode(mode)) return STG_E_ACCESSDENIED;
        uint32_t child = 0;
        const HRESULT hr = doc_->FindChild(id_, name, &child);
        if (FAILED(hr)) return hr;
        // Type 1 only: the root cannot appear as a child, and a stream of that name is reported as
        // not found.
        if (doc_->Entry(child).type != 1) return STG_E_FILENOTFOUND;
        *storage = zuno::MakeRef<CfbStorage>(doc_, child, mode).Detach();
        return S_OK;
    }
    HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** elements) override {
        if (elements == nullptr) return STG_E_INVALIDPOINTER;
        *elements = nullptr;
        std::vector<uint32_t> ids;
        const HRESULT hr = doc_->Children(id_, &ids);
        if (FAILED(hr)) return hr;
        *elements = zuno::MakeRef<CfbEnum>(doc_, std::move(ids)).Detach();
        return S_OK;
    }
    HRESULT Stat(STATSTG* stat, DWORD flag) override {
        if (stat == nullptr) return STG_E_INVALIDPOINTER;
        FillStat(doc_->Entry(id_), mode_, flag, stat);
        return S_OK;
    }

private:
    zuno::RefPtr<CfbDocument> doc_;
    uint32_t id_;
    DWORD mode_;
};

}  // namespace

HRESULT StgOpenStorageOnILockBytes(ILockBytes* lockBytes, IStorage*, DWORD mode, SNB, DWORD,
                                   IStorage** storage) {
    // The output is checked before it is cleared, and cleared before any other failure can return,
    // so on error it is always null.
    if (storage == nullptr || lockBytes == nullptr) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (IsWriteMode(mode)) return STG_E_ACCESSDENIED;
    zuno::RefPtr<CfbDocument> doc;
    const HRESULT hr = CfbDocument::Open(lockBytes, &doc);
    if (FAILED(hr)) return hr;
    *storage = zuno::MakeRef<CfbStorage>(std::move(doc), CfbDocument::kRootId, mode).Detach();
    return S_OK;
}
