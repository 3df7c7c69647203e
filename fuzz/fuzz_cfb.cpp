// Fuzz target: a compound document from memory. Opens it as structured storage, walks every storage and
// reads every stream.
#include <cstdint>
#include <vector>

#include "package/storage/mem_lock_bytes.h"
#include "platform/win32/com_storage.h"

namespace {

void Walk(IStorage* storage, int depth) {
    if (depth > 32) return;
    ComPtr<IEnumSTATSTG> elements;
    if (FAILED(storage->EnumElements(0, nullptr, 0, elements.Receive()))) return;
    STATSTG stat;
    ULONG fetched = 0;
    while (elements->Next(1, &stat, &fetched) == S_OK && fetched == 1) {
        if (stat.type == STGTY_STORAGE) {
            ComPtr<IStorage> child;
            if (SUCCEEDED(
                    storage->OpenStorage(stat.pwcsName, nullptr, STGM_READ, nullptr, 0, child.Receive()))) {
                Walk(child.Get(), depth + 1);
            }
        } else if (stat.type == STGTY_STREAM) {
            ComPtr<IStream> stream;
            if (SUCCEEDED(storage->OpenStream(stat.pwcsName, nullptr, STGM_READ, 0, stream.Receive()))) {
                std::vector<BYTE> buffer(4096);
                ULONG read = 0;
                while (SUCCEEDED(stream->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &read)) &&
                       read > 0) {
                }
            }
        }
        CoTaskMemFree(stat.pwcsName);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* bytes = new zuno::CMemLockBytes(data, size);
    bytes->AddRef();
    ComPtr<IStorage> root;
    if (SUCCEEDED(StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                                             root.Receive()))) {
        Walk(root.Get(), 0);
    }
    bytes->Release();
    return 0;
}
