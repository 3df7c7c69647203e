// Fuzz target: a compound document from memory. Opens it as structured storage, walks every storage and
// reads every stream.
#include <cstdint>
#include <vector>

#include "package/storage/mem_lock_bytes.h"
#include "platform/win32/com_storage.h"

namespace {

// The depth cap bounds the recursion at 33 levels, however deeply the input nests its storages.
void Walk(IStorage* storage, int depth) {
    if (depth > 32) return;
    zuno::RefPtr<IEnumSTATSTG> elements;
    if (FAILED(storage->EnumElements(0, nullptr, 0, elements.AdoptOut()))) return;
    STATSTG stat;
    ULONG fetched = 0;
    // Each step fetches one element; the loop ends on S_FALSE at the end of the list, or on an
    // error.
    while (elements->Next(1, &stat, &fetched) == S_OK && fetched == 1) {
        if (stat.type == STGTY_STORAGE) {
            zuno::RefPtr<IStorage> child;
            if (SUCCEEDED(
                    storage->OpenStorage(stat.pwcsName, nullptr, STGM_READ, nullptr, 0, child.AdoptOut()))) {
                Walk(child.Get(), depth + 1);
            }
        } else if (stat.type == STGTY_STREAM) {
            zuno::RefPtr<IStream> stream;
            if (SUCCEEDED(storage->OpenStream(stat.pwcsName, nullptr, STGM_READ, 0, stream.AdoptOut()))) {
                // The stream is read in 4096-byte chunks until a read fails or returns nothing.
                // The bytes are discarded, because only the reading path is exercised.
                std::vector<BYTE> buffer(4096);
                ULONG read = 0;
                while (SUCCEEDED(stream->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &read)) &&
                       read > 0) {
                }
            }
        }
        // The name the enumerator allocated is freed for every element, whatever its type.
        CoTaskMemFree(stat.pwcsName);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The storage is opened read-only over the fuzzer's bytes held in memory.
    const auto bytes = zuno::MakeRef<zuno::CMemLockBytes>(data, size);
    zuno::RefPtr<IStorage> root;
    if (SUCCEEDED(StgOpenStorageOnILockBytes(bytes.Get(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr,
                                             0, root.AdoptOut()))) {
        Walk(root.Get(), 0);
    }
    return 0;
}
