/*
 * Checks CMemLockBytes, a read-only ILockBytes over a memory buffer, and the structured storage
 * opened on top of it. Covers enumerating the root, opening streams and storages with access and
 * type checks, and seeking and reading within a stream.
 */
#include "package/storage/mem_lock_bytes.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/win32/com_storage.h"
#include "storage_test_util.h"

namespace {

using namespace storagetest;
using zuno::CMemLockBytes;

// Wraps a 64-bit offset or length in the ULARGE_INTEGER that the ILockBytes calls take.
ULARGE_INTEGER At(uint64_t v) {
    ULARGE_INTEGER u;
    u.QuadPart = v;
    return u;
}

TEST(MemLockBytes, ReadAtCopiesWhatIsThere) {
    const BYTE data[] = {1, 2, 3, 4, 5};
    // After this AddRef the test holds one reference, which the final Release below drops.
    auto* bytes = new CMemLockBytes(data, sizeof(data));
    bytes->AddRef();
    BYTE out[8] = {};
    ULONG read = 99;
    // Reading 3 bytes at offset 1 copies 2, 3 and 4.
    EXPECT_EQ(bytes->ReadAt(At(1), out, 3, &read), S_OK);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(out[0], 2);
    // A read that runs past the end copies the bytes that are left and reports their count, yet
    // still returns STG_E_READFAULT: offset 3 of 5 yields 2 bytes.
    EXPECT_EQ(bytes->ReadAt(At(3), out, 5, &read), STG_E_READFAULT);  // only two bytes are left
    EXPECT_EQ(read, 2u);
    // An offset past the end reads 0 bytes, and a null buffer also faults.
    EXPECT_EQ(bytes->ReadAt(At(9), out, 1, &read), STG_E_READFAULT);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(bytes->ReadAt(At(0), nullptr, 1, &read), STG_E_READFAULT);
    // The object is read-only. Writing, resizing and unlocking give STG_E_INVALIDFUNCTION, while
    // locking and flushing give E_NOTIMPL.
    EXPECT_EQ(bytes->WriteAt(At(0), out, 1, &read), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(bytes->SetSize(At(1)), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(bytes->UnlockRegion(At(0), At(1), 0), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(bytes->LockRegion(At(0), At(1), 0), E_NOTIMPL);
    EXPECT_EQ(bytes->Flush(), E_NOTIMPL);

    STATSTG stat;
    // Stat reports the buffer's length and no name, even under STATFLAG_DEFAULT.
    ASSERT_EQ(bytes->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.type, STGTY_LOCKBYTES);
    EXPECT_EQ(stat.cbSize.QuadPart, 5u);
    EXPECT_EQ(stat.pwcsName, nullptr);

    void* object = nullptr;
    EXPECT_EQ(bytes->QueryInterface(IID_IStorage, &object), E_NOINTERFACE);
    // A null out pointer gives E_INVALIDARG, IStorage is not offered, and IUnknown returns the
    // ILockBytes pointer.
    EXPECT_EQ(bytes->QueryInterface(IID_ILockBytes, nullptr), E_INVALIDARG);
    ASSERT_EQ(bytes->QueryInterface(IID_IUnknown, &object), S_OK);
    EXPECT_EQ(object, static_cast<ILockBytes*>(bytes));
    // The successful QueryInterface added a reference, so the two releases return 1 and then 0.
    EXPECT_EQ(bytes->Release(), 1u);
    EXPECT_EQ(bytes->Release(), 0u);

    CMemLockBytes none(nullptr, 0);
    // An object over no data refuses Stat with STG_E_ACCESSDENIED.
    EXPECT_EQ(none.Stat(&stat, STATFLAG_NONAME), STG_E_ACCESSDENIED);
}

// The structured-storage stand-in over lock bytes: enumeration, element types, stream sizes and reads.
TEST(MemLockBytes, OpensAndWalksACompoundDocument) {
    const std::string doc = ReadText(Fixture("doc.qsk"));
    auto* bytes = new CMemLockBytes(reinterpret_cast<const BYTE*>(doc.data()), doc.size());
    bytes->AddRef();
    zuno::RefPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                                         root.AdoptOut()),
              S_OK);
    bytes->Release();  // the storage keeps its own reference
    // A null out pointer fails with STG_E_INVALIDPOINTER; at this point bytes is still alive only
    // through root's reference.
    EXPECT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READWRITE, nullptr, 0, nullptr),
              STG_E_INVALIDPOINTER);

    zuno::RefPtr<IEnumSTATSTG> elements;
    ASSERT_EQ(root->EnumElements(0, nullptr, 0, elements.AdoptOut()), S_OK);
    std::map<std::wstring, std::pair<DWORD, uint64_t>> seen;
    STATSTG stat[8];
    ULONG fetched = 0;
    // Asking for 8 elements when the root has 4 returns S_FALSE and sets fetched to 4.
    EXPECT_EQ(elements->Next(8, stat, &fetched), S_FALSE);
    for (ULONG i = 0; i < fetched; ++i) {
        seen[stat[i].pwcsName] = {stat[i].type, stat[i].cbSize.QuadPart};
        // Each returned name is allocated for the caller, who frees it with CoTaskMemFree.
        CoTaskMemFree(stat[i].pwcsName);
    }
    // A storage reports a size of 0.
    EXPECT_EQ(seen, (std::map<std::wstring, std::pair<DWORD, uint64_t>>{{L"skin.xml", {STGTY_STREAM, 732}},
                                                                        {L"empty.txt", {STGTY_STREAM, 0}},
                                                                        {L"big.bin", {STGTY_STREAM, 5000}},
                                                                        {L"images", {STGTY_STORAGE, 0}}}));

    zuno::RefPtr<IStream> big;
    ASSERT_EQ(root->OpenStream(L"big.bin", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, big.AdoptOut()),
              S_OK);
    LARGE_INTEGER move;
    move.QuadPart = -10;
    ULARGE_INTEGER pos;
    // Seeking -10 from the end of the 5000-byte stream lands at 4990.
    ASSERT_EQ(big->Seek(move, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 4990u);
    BYTE tail[32];
    ULONG read = 0;
    // Asking for 32 bytes near the end returns S_OK with the 10 bytes left; a short read on the
    // lock bytes, by contrast, fails.
    EXPECT_EQ(big->Read(tail, sizeof(tail), &read), S_OK);
    EXPECT_EQ(read, 10u);
    EXPECT_EQ(tail[9], static_cast<BYTE>((4999 * 7) % 251));  // the generator's byte pattern
    // Writing to a stream opened for reading gives STG_E_ACCESSDENIED.
    EXPECT_EQ(big->Write(tail, 1, &read), STG_E_ACCESSDENIED);

    zuno::RefPtr<IStorage> images;
    // Opening checks the element type: a stream opened as a storage, or a storage opened as a
    // stream, is not found.
    EXPECT_EQ(root->OpenStorage(L"big.bin", nullptr, STGM_READ, nullptr, 0, images.AdoptOut()),
              STG_E_FILENOTFOUND);
    EXPECT_EQ(root->OpenStream(L"images", nullptr, STGM_READ, 0, big.AdoptOut()), STG_E_FILENOTFOUND);
    // The name matches regardless of case, but asking for write access is refused.
    EXPECT_EQ(root->OpenStorage(L"IMAGES", nullptr, STGM_WRITE, nullptr, 0, images.AdoptOut()),
              STG_E_ACCESSDENIED);
    ASSERT_EQ(root->OpenStorage(L"IMAGES", nullptr, STGM_READ, nullptr, 0, images.AdoptOut()), S_OK);
    STATSTG self;
    ASSERT_EQ(images->Stat(&self, STATFLAG_DEFAULT), S_OK);
    // Stat returns the stored name, images, not the IMAGES spelling used to open it.
    EXPECT_STREQ(self.pwcsName, L"images");
    EXPECT_EQ(self.type, STGTY_STORAGE);
    CoTaskMemFree(self.pwcsName);
}

}  // namespace
