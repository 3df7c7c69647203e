/*
 * Tests CMemLockStream, an IStream that reads from a block of memory given at construction,
 * through Read, Seek, Stat and the calls it refuses. Read and Seek share one position, so each
 * expectation depends on the calls made before it. Stream holds a RefPtr that keeps the object
 * alive, plus a raw pointer for making calls.
 */
#include "imaging/mem_lock_stream.h"

#include <gtest/gtest.h>

namespace {

struct Stream {
    // ref is declared before s, so it is built first and s can take its pointer.
    Stream(const void* data, DWORD size) : ref(zuno::MakeRef<CMemLockStream>(data, size)), s(ref.Get()) {}
    zuno::RefPtr<CMemLockStream> ref;
    CMemLockStream* s;
};

LARGE_INTEGER Offset(LONGLONG v) {
    LARGE_INTEGER l;
    l.QuadPart = v;
    return l;
}

}  // namespace

TEST(MemLockStream, ReadsAndSeeksLikeTheStreamItStandsFor) {
    const char data[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    Stream stream(data, sizeof(data));
    CMemLockStream* s = stream.s;
    char buffer[8] = {};
    ULONG read = 0;
    EXPECT_EQ(s->Read(buffer, 4, &read), S_OK);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // After 4 bytes only 6 of the 10 remain, so asking for 8 yields 6 and S_FALSE.
    EXPECT_EQ(s->Read(buffer, 8, &read), S_FALSE);  // fewer than asked
    EXPECT_EQ(read, 6u);
    EXPECT_EQ(s->Read(buffer, 1, &read), E_FAIL);  // at the end
    EXPECT_EQ(s->Read(nullptr, 1, &read), E_INVALIDARG);

    // Each case starts where the previous one left the position, giving 3, then 5, 5 again, 10, 0,
    // 4 and 20.
    struct Case {
        LONGLONG offset;
        DWORD origin;
        HRESULT result;
        ULONGLONG position;
    } cases[] = {
        {3, STREAM_SEEK_SET, S_OK, 3},
        {2, STREAM_SEEK_CUR, S_OK, 5},
        {-9, STREAM_SEEK_CUR, S_OK, 5},  // would go below 0: unchanged
        {0, STREAM_SEEK_END, S_OK, 10},
        {-10, STREAM_SEEK_END, S_OK, 0},
        {0x100000004LL, STREAM_SEEK_SET, S_OK, 4},  // only the low 32 bits count
        {20, STREAM_SEEK_SET, S_OK, 20},            // past the end is allowed
    };
    for (const Case& c : cases) {
        ULARGE_INTEGER position;
        // The 12345 preset shows that Seek writes the position in every case.
        position.QuadPart = 12345;
        EXPECT_EQ(s->Seek(Offset(c.offset), c.origin, &position), c.result) << c.offset;
        EXPECT_EQ(position.QuadPart, c.position) << c.offset;
    }
    EXPECT_EQ(s->Read(buffer, 1, &read), E_FAIL);
    // Origin 3 is none of SET, CUR or END.
    EXPECT_EQ(s->Seek(Offset(0), 3, nullptr), STG_E_SEEKERROR);
    // Seeking 0 from the end puts the position at the size; a read then fails.
    EXPECT_EQ(s->Seek(Offset(0), STREAM_SEEK_END, nullptr), S_OK);
    EXPECT_EQ(s->Read(buffer, 1, nullptr), E_FAIL);

    STATSTG stat;
    // The preset 77 shows that Stat overwrites grfMode with 0.
    stat.grfMode = 77;
    EXPECT_EQ(s->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.type, STGTY_STREAM);
    EXPECT_EQ(stat.cbSize.QuadPart, 10u);
    EXPECT_EQ(stat.pwcsName, nullptr);
    EXPECT_EQ(stat.grfMode, 0u);
    EXPECT_EQ(s->Write(data, 1, nullptr), E_NOTIMPL);
    EXPECT_EQ(s->Commit(0), E_NOTIMPL);
    IStream* clone = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(s->Clone(&clone), E_NOTIMPL);
}

TEST(MemLockStream, EmptyOrMissingMemoryAndInterfaces) {
    // An empty block gives E_FAIL on read, while a null pointer with a size gives E_ACCESSDENIED;
    // seeking fails on both.
    Stream empty("", 0), none(nullptr, 5);
    char b;
    EXPECT_EQ(empty.s->Read(&b, 1, nullptr), E_FAIL);
    EXPECT_EQ(empty.s->Seek(Offset(0), STREAM_SEEK_SET, nullptr), E_FAIL);
    EXPECT_EQ(none.s->Read(&b, 1, nullptr), E_ACCESSDENIED);
    EXPECT_EQ(none.s->Seek(Offset(0), STREAM_SEEK_SET, nullptr), E_FAIL);
    void* out = nullptr;
    EXPECT_EQ(empty.s->QueryInterface(IID_IStream, &out), S_OK);
    EXPECT_EQ(out, static_cast<IStream*>(empty.s));
    // Release returns the count left, the 1 held by Stream's ref.
    EXPECT_EQ(empty.s->Release(), 1u);  // the reference QueryInterface added
    // An unsupported interface gives E_NOINTERFACE and sets the output to null.
    EXPECT_EQ(empty.s->QueryInterface(IID_IStorage, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}
