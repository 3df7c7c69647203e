/*
 * Fills a byte vector with one entry of a resource file, either through a process-wide replaceable
 * reader that a mutex guards or through the file's own ReadEntry.
 */
#include "uifw/resource_entry.h"

#include <mutex>
#include <utility>

namespace uifw {

namespace {

std::mutex& ReaderMutex() {
    static std::mutex m;
    return m;
}

ResourceEntryReader& Reader() {
    static ResourceEntryReader reader;
    return reader;
}

}  // namespace

ResourceEntryReader SetResourceEntryReader(ResourceEntryReader reader) {
    std::lock_guard<std::mutex> lock(ReaderMutex());
    return std::exchange(Reader(), std::move(reader));
}

HRESULT ReadResourceEntry(IDBFile* file, const std::wstring& name, std::vector<BYTE>* out) {
    if (!file || name.empty() || !out) return E_FAIL;
    ResourceEntryReader reader;
    {
        std::lock_guard<std::mutex> lock(ReaderMutex());
        // The reader is copied under the lock and called outside it, so a reader that calls
        // SetResourceEntryReader itself cannot block on the non-recursive mutex.
        reader = Reader();
    }
    // Emptied first, so on a failure or a null entry from the file the caller sees no bytes.
    out->clear();
    if (reader) return reader(file, name, out);
    BYTE* raw = nullptr;
    DWORD length = 0;
    const HRESULT hr = file->ReadEntry(name, &raw, &length);
    const zuno::EntryBuffer bytes(raw);
    if (FAILED(hr)) return hr;
    if (raw != nullptr) out->assign(bytes.get(), bytes.get() + length);
    return S_OK;
}

}  // namespace uifw
