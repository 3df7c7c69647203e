/*
 * Reads compound-document (structured storage) packages held in memory. CDBDocParser wraps the
 * bytes in CMemLockBytes, opens a new read-only root storage on every call, and maps a
 * backslash-separated entry name onto nested sub-storages that end in a stream. ReadEntry returns
 * one stream as a new[] buffer; Extract2Dir writes one stream, or a whole storage recursively, as
 * files and folders below a target folder. Each public call holds the object's critical section,
 * and the sub-storages opened on the way stay in a chain until the call ends.
 */
#include "package/storage/doc_parser.h"

#include <memory>
#include <string>
#include <vector>

#include "package/storage/file_helpers.h"
#include "platform/log/log.h"
#include "platform/win32/file.h"
#include "platform/win32/text.h"

namespace zuno {

namespace {

// Storages nest no deeper than this when copied out; deeper ones are left out.
constexpr int kMaxDepth = 64;

// The parts of an entry name: every part but the last names a sub-storage, the last a stream (empty when
// the name ends in a backslash). One leading backslash is optional.
std::vector<std::wstring> SplitName(std::wstring_view name) {
    // Example: "\img\a.png" gives {"img","a.png"}, "\img\" gives {"img",""}, and an empty name
    // gives {""}.
    if (!name.empty() && name.front() == L'\\') name.remove_prefix(1);
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find(L'\\', start);
        if (slash == std::wstring_view::npos) {
            parts.emplace_back(name.substr(start));
            return parts;
        }
        parts.emplace_back(name.substr(start, slash - start));
        start = slash + 1;
    }
}

// Opens the chain of sub-storages; `chain` holds every storage opened (released in reverse order
// when the vector is destroyed back to front).
HRESULT WalkStorages(IStorage* root, const std::vector<std::wstring>& parts,
                     std::vector<RefPtr<IStorage>>* chain, IStorage** last) {
    IStorage* current = root;
    // Every part but the last is opened as a storage; a one-part name leaves *last as the root
    // itself.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        RefPtr<IStorage> next;
        const HRESULT hr = current->OpenStorage(parts[i].c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                                nullptr, 0, next.AdoptOut());
        // On failure the storages opened so far stay in chain for the caller to release, and *last
        // is not set.
        if (FAILED(hr)) return hr;
        current = next.Get();
        chain->push_back(std::move(next));
    }
    *last = current;
    return S_OK;
}

void ReleaseInReverse(std::vector<RefPtr<IStorage>>* chain) {
    while (!chain->empty()) chain->pop_back();
}

HRESULT ReadWholeStream(IStream* stream, std::unique_ptr<BYTE[]>* data, DWORD* length) {
    STATSTG stat;
    HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    // An entry larger than a DWORD can describe is treated as a corrupt document.
    if (stat.cbSize.QuadPart > 0xFFFFFFFFu) return STG_E_DOCFILECORRUPT;
    const auto size = static_cast<ULONG>(stat.cbSize.QuadPart);
    // A zero-size stream still gets a one-byte buffer, so the caller receives a non-null pointer
    // with length 0.
    auto buffer = std::make_unique<BYTE[]>(size == 0 ? 1 : size);
    ULONG read = 0;
    hr = stream->Read(buffer.get(), size, &read);
    // length is the count actually read; *data and *length are assigned only on success.
    if (FAILED(hr)) return hr;
    *data = std::move(buffer);
    *length = read;
    return S_OK;
}

// A stream or storage name that can be a file or folder name below the target.
bool IsSafeElementName(const std::wstring& name) {
    // Rejects empty names, ".", ".." and any name with a slash or backslash, so Join adds exactly
    // one path component below the folder.
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"/\\") == std::wstring::npos;
}

std::wstring Join(std::wstring_view folder, const std::wstring& name) {
    std::wstring out(folder);
    // A backslash is added only when the folder does not already end in a separator; an empty
    // folder gives "\name".
    if (out.empty() || (out.back() != L'\\' && out.back() != L'/')) out += L'\\';
    return out + name;
}

HRESULT WriteStreamFile(IStorage* storage, const std::wstring& name, const std::wstring& file) {
    RefPtr<IStream> stream;
    HRESULT hr =
        storage->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.AdoptOut());
    if (FAILED(hr)) {
        Log(LOG_LEVEL_TRACE, L"OpenStream Failed:%08X-%08X", hr, GetLastError());
        return hr;
    }
    std::unique_ptr<BYTE[]> data;
    DWORD length = 0;
    hr = ReadWholeStream(stream.Get(), &data, &length);
    if (FAILED(hr)) return hr;
    const std::wstring path = win32::NativeToWide(ResolvePathNoCase(file));
    win32::File out;
    if (!out.Open(path, win32::File::Mode::CreateAlways)) {
        Log(LOG_LEVEL_TRACE, L"CreateFile[%s] Failed", path.c_str());
        return E_FAIL;
    }
    // A zero-length stream makes an empty file without a write call.
    if (length > 0 && !out.Write(data.get(), length)) {
        Log(LOG_LEVEL_TRACE, L"WriteFile Failed");
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CopyStorage(IStorage* storage, std::wstring_view folder, int depth) {
    RefPtr<IEnumSTATSTG> elements;
    HRESULT hr = storage->EnumElements(0, nullptr, 0, elements.AdoptOut());
    if (FAILED(hr)) return hr;
    HRESULT result = S_OK;
    for (;;) {
        STATSTG stat;
        ULONG fetched = 0;
        // Stops at the first Next result other than S_OK, including an enumeration error, which is
        // not reported.
        if (elements->Next(1, &stat, &fetched) != S_OK || fetched != 1) break;
        std::wstring name = stat.pwcsName ? stat.pwcsName : L"";
        // The enumerator allocates each name with the COM task allocator; it is freed right after
        // being copied.
        CoTaskMemFree(stat.pwcsName);
        // Unsafe names are skipped and do not change the result.
        if (!IsSafeElementName(name)) {
            Log(LOG_LEVEL_TRACE, L"Skip unsafe entry name [%s]", name.c_str());
            continue;
        }
        const std::wstring target = Join(folder, name);
        if (stat.type == STGTY_STORAGE) {
            // Sub-storages met at depth kMaxDepth are skipped without an error, so at most 64
            // levels of folders are written below the target.
            if (depth >= kMaxDepth) continue;
            const std::wstring dir = win32::NativeToWide(ResolvePathNoCase(target));
            if (!IsDirectoryExist(dir) && !CreateDirs(dir + L"\\")) {
                Log(LOG_LEVEL_TRACE, L"CreateDirs [%s] Failed", dir.c_str());
                result = E_FAIL;
                // A failure is remembered but copying goes on with the next element; the last
                // failure seen is what gets returned.
                continue;
            }
            RefPtr<IStorage> child;
            hr = storage->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                      child.AdoptOut());
            if (FAILED(hr)) {
                result = hr;
                continue;
            }
            // The child is copied into the resolved folder name dir, not into the unresolved
            // target.
            hr = CopyStorage(child.Get(), dir, depth + 1);
            if (FAILED(hr)) result = hr;
        } else if (stat.type == STGTY_STREAM) {
            // Elements that are neither storages nor streams are ignored.
            hr = WriteStreamFile(storage, name, target);
            if (FAILED(hr)) result = hr;
        }
    }
    return result;
}

}  // namespace

// A null data pointer leaves lockBytes_ empty, so IsOpen is false and every read fails with
// E_FAIL.
CDBDocParser::CDBDocParser(const BYTE* data, size_t length) : data_(data), length_(length) {
    InitializeCriticalSection(&cs_);
    if (data_ != nullptr) {
        lockBytes_ = MakeRef<CMemLockBytes>(data_, length_);
    }
}

CDBDocParser::~CDBDocParser() { DeleteCriticalSection(&cs_); }

bool CDBDocParser::IsOpen() {
    CCritSecLock lock(cs_);
    return lockBytes_ != nullptr;
}

HRESULT CDBDocParser::OpenRoot(IStorage** root) {
    // Reached only from public methods that already hold cs_.
    if (lockBytes_ == nullptr) return E_FAIL;
    // Each call opens a new read-only root over the same lock bytes, shared deny-write.
    const HRESULT hr = StgOpenStorageOnILockBytes(lockBytes_.Get(), nullptr,
                                                  STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, root);
    if (FAILED(hr)) Log(LOG_LEVEL_TRACE, L"StgOpenStorageOnILockBytes Failed: %08X-%08X", hr, GetLastError());
    return hr;
}

HRESULT CDBDocParser::ReadEntry(std::wstring_view name, BYTE** data, DWORD* length) {
    CCritSecLock lock(cs_);
    if (data == nullptr || length == nullptr) return E_INVALIDARG;
    *data = nullptr;
    *length = 0;
    RefPtr<IStorage> root;
    HRESULT hr = OpenRoot(root.AdoptOut());
    if (FAILED(hr)) return hr;
    const std::vector<std::wstring> parts = SplitName(name);
    std::vector<RefPtr<IStorage>> chain;
    IStorage* storage = nullptr;
    hr = WalkStorages(root.Get(), parts, &chain, &storage);
    if (SUCCEEDED(hr)) {
        RefPtr<IStream> stream;
        hr = storage->OpenStream(parts.back().c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                 stream.AdoptOut());
        if (FAILED(hr)) {
            Log(LOG_LEVEL_TRACE, L"OpenStream Failed:%08X-%08X", hr, GetLastError());
        } else {
            std::unique_ptr<BYTE[]> buffer;
            // Because ReadWholeStream assigns *length only on success, a failed read leaves it at
            // 0 and *data null.
            hr = ReadWholeStream(stream.Get(), &buffer, length);
            if (SUCCEEDED(hr)) *data = buffer.release();
        }
    }
    // The child storages are released before root, which goes at scope end.
    ReleaseInReverse(&chain);
    return hr;
}

HRESULT CDBDocParser::Extract2Dir(std::wstring_view name, std::wstring_view targetFolder) {
    CCritSecLock lock(cs_);
    RefPtr<IStorage> root;
    HRESULT hr = OpenRoot(root.AdoptOut());
    if (FAILED(hr)) return hr;
    const std::vector<std::wstring> parts = SplitName(name);
    std::vector<RefPtr<IStorage>> chain;
    IStorage* storage = nullptr;
    hr = WalkStorages(root.Get(), parts, &chain, &storage);
    if (SUCCEEDED(hr)) {
        // The target folder is created before anything is written, even when the entry turns out
        // to be a single stream.
        if (!CreateDirs(std::wstring(targetFolder) + L"\\")) {
            hr = E_FAIL;
        } else if (parts.back().empty()) {
            // An empty last part, as in "" or "\img\", copies the whole storage; the empty name
            // extracts the whole package.
            hr = CopyStorage(storage, targetFolder, 0);
        } else if (!IsSafeElementName(parts.back())) {
            // A stream named "." or ".." cannot be a single file name, so it is refused instead of
            // being joined.
            hr = STG_E_INVALIDNAME;
        } else {
            hr = WriteStreamFile(storage, parts.back(), Join(targetFolder, parts.back()));
        }
    }
    ReleaseInReverse(&chain);
    return hr;
}

}  // namespace zuno
