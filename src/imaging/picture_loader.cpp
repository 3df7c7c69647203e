// Still pictures.
#include "imaging/picture_loader.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "imaging/jpeg_decode.h"
#include "imaging/png_decode.h"
#include "imaging/stb_decode.h"
#include "package/storage/db_interfaces.h"
#include "package/storage/file_helpers.h"
#include "platform/log/log.h"

namespace {

// Only E_FAIL writes the decoder's error text to the log; other failure codes return null without
// logging.
HBITMAP LoadPng(const BYTE* bytes, DWORD size) {
    HBITMAP bitmap = nullptr;
    PNGError error;
    const HRESULT hr = DecodePngStream(bytes, size, &bitmap, &error);
    if (hr == E_FAIL) DebugLog(2, L"%s", error.Text());
    return SUCCEEDED(hr) ? bitmap : nullptr;
}

// Each entry is keyed by a full copy of the bytes it was decoded from, so a later match needs
// identical content, not the same buffer.
struct PredecodedPicture {
    std::vector<BYTE> bytes;
    HBITMAP bitmap = nullptr;
};

struct PredecodedStore {
    std::mutex mutex;
    std::vector<PredecodedPicture> pictures;
};

PredecodedStore& Predecoded() {
    static PredecodedStore* store = new PredecodedStore;  // lives until exit
    return *store;
}

// Whether the store may hold a picture: most runs never fill it and skip its lock.
std::atomic<bool> g_anyPredecoded{false};

// The atomic flag lets calls skip the lock while nothing was ever stored. The scan compares the
// size first and then every byte. A matching entry is removed, so its bitmap now belongs to the
// caller and the same bytes decode afresh the next time. Taking the last entry leaves the flag
// true; only DropPredecodedPictures clears it.
HBITMAP TakePredecoded(DWORD size, const BYTE* bytes) {
    if (!g_anyPredecoded.load(std::memory_order_acquire)) return nullptr;
    PredecodedStore& store = Predecoded();
    std::lock_guard<std::mutex> lock(store.mutex);
    for (auto it = store.pictures.begin(); it != store.pictures.end(); ++it) {
        if (it->bytes.size() == size && std::memcmp(it->bytes.data(), bytes, size) == 0) {
            HBITMAP bitmap = it->bitmap;
            store.pictures.erase(it);
            return bitmap;
        }
    }
    return nullptr;
}

}  // namespace

// Only PNG is decoded ahead, and only above 8 bytes, the same test LoadPictureFromMemory applies.
// The same bytes stored twice give two entries, and each one is handed out once.
void PredecodePicture(DWORD size, const BYTE* bytes) {
    if (!bytes || size <= 8 || !HasPngSignature(bytes, size)) return;
    HBITMAP bitmap = nullptr;
    PNGError error;
    // A failure is left for the real load to decode and report.
    if (FAILED(DecodePngStream(bytes, size, &bitmap, &error)) || bitmap == nullptr) return;
    PredecodedStore& store = Predecoded();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.pictures.push_back(PredecodedPicture{std::vector<BYTE>(bytes, bytes + size), bitmap});
    // The flag is set after the push and under the lock; this release pairs with the acquire loads
    // that come before locking.
    g_anyPredecoded.store(true, std::memory_order_release);
}

// Deletes every bitmap no one claimed. Bitmaps already taken belong to whoever took them and are
// not touched.
void DropPredecodedPictures() {
    if (!g_anyPredecoded.load(std::memory_order_acquire)) return;
    PredecodedStore& store = Predecoded();
    std::lock_guard<std::mutex> lock(store.mutex);
    for (PredecodedPicture& picture : store.pictures) DeleteObject(picture.bitmap);
    store.pictures.clear();
    g_anyPredecoded.store(false, std::memory_order_release);
}

// Order: stored pictures first, then the PNG signature, then JPEG; any other bytes go to the stb
// decoder, which either decodes them or returns null.
HBITMAP LoadPictureFromMemory(DWORD size, const BYTE* bytes) {
    if (!bytes || size == 0) return nullptr;
    if (HBITMAP kept = TakePredecoded(size, bytes)) return kept;
    if (size > 8 && HasPngSignature(bytes, size)) return LoadPng(bytes, size);
    if (HasJpegSignature(bytes, size)) return DecodeJpegPicture(bytes, size);
    return DecodeStbPicture(bytes, size);
}

// EntryBuffer takes over the loaded buffer and releases it when this returns, after decoding has
// finished with it.
HBITMAP LoadPictureFromFile(std::wstring_view path) {
    BYTE* raw = nullptr;
    DWORD length = 0;
    if (!zuno::LoadFile(path, &raw, &length)) return nullptr;
    const zuno::EntryBuffer bytes(raw);
    return LoadPictureFromMemory(length, bytes.get());
}

// Resource memory belongs to the module and is not freed here. An empty resource is treated like a
// missing one.
HBITMAP LoadPictureFromResource(HMODULE module, LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return nullptr;
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes || size == 0) return nullptr;
    return LoadPictureFromMemory(size, static_cast<const BYTE*>(bytes));
}
