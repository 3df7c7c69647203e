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
        reader = Reader();
    }
    if (!reader) return E_FAIL;
    out->clear();
    return reader(file, name, out);
}

}  // namespace uifw
