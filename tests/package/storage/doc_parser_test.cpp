/*
 * Checks compound-document packages. CDBFile opens two fixture versions, and every stream must
 * match a manifest of sizes and CRC-32s. Name matching, missing entries and extraction into
 * folders are checked next. Finally an in-memory copy of a fixture is damaged at header, FAT and
 * directory offsets and read through CDBDocParser, which must return storage errors.
 */
#include "package/storage/doc_parser.h"

#include <gtest/gtest.h>

#include <cstring>

#include "package/storage/db_file.h"
#include "package/storage/package_format.h"
#include "storage_test_util.h"
#include "support/temp_dir.h"

namespace {

using namespace storagetest;
using zuno::CDBFile;
using zuno::RefPtr;

// Turns a manifest name such as images/sub/b.png into the entry form \images\sub\b.png.
std::wstring StreamPath(const std::string& manifestName) {
    std::wstring w = L"\\" + win32::Utf8ToWide(manifestName);
    for (auto& c : w) {
        if (c == L'/') c = L'\\';
    }
    return w;
}

// Storage HRESULTs have the failure bit set and facility 3, so their top 16 bits are 0x8003.
bool IsStorageError(HRESULT hr) { return (static_cast<uint32_t>(hr) & 0xFFFF0000u) == 0x80030000u; }

// Every stream reads byte for byte what `gsf cat` reads from the same file, for both versions.
TEST(DocParser, ReadsWhatGsfReads) {
    for (const char* fixture : {"doc.qsk", "doc_v4.qsk"}) {
        SCOPED_TRACE(fixture);
        // Both fixture versions are opened from disk by path, and each is read in full against its
        // own manifest.
        const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture(fixture));
        ASSERT_TRUE(file->IsOpen());
        for (const auto& m : ReadManifest(fixture)) {
            SCOPED_TRACE(m.name);
            HRESULT hr = E_FAIL;
            const std::string bytes = Read(file.Get(), StreamPath(m.name), &hr);
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(bytes.size(), m.size);
            EXPECT_EQ(Crc32(bytes), m.crc);
        }
    }
}

TEST(DocParser, NamesAndMissingEntries) {
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("doc.qsk"));
    HRESULT hr = E_FAIL;
    const std::string skin = Read(file.Get(), L"\\skin.xml", &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(Read(file.Get(), L"SKIN.XML", &hr), skin);  // no leading backslash, any ASCII case
    EXPECT_EQ(hr, S_OK);
    // Nested storages are walked one component at a time; b.png holds 128 bytes in the fixture.
    EXPECT_EQ(Read(file.Get(), L"images\\sub\\b.png", &hr).size(), 128u);
    EXPECT_EQ(hr, S_OK);
    // A storage named as if it were a stream, a missing middle storage and a path that goes
    // through a stream are all reported as missing.
    for (const wchar_t* missing : {L"\\none.xml", L"\\images", L"\\nope\\a.png", L"\\skin.xml\\x"}) {
        BYTE* data = nullptr;
        DWORD length = 9;
        // length starts at 9 so the test can see a failed read reset it to 0 and null the data.
        hr = file->ReadEntry(missing, &data, &length);
        EXPECT_TRUE(IsStorageError(hr)) << win32::WideToUtf8(missing) << std::hex << hr;
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(length, 0u);
    }
    EXPECT_EQ(file->ReadEntry(L"\\skin.xml", nullptr, nullptr), E_INVALIDARG);
}

TEST(DocParser, ExtractsStoragesAsFoldersAndEmptyStreamsAsEmptyFiles) {
    testsupport::TempDir dir;
    const auto file = zuno::MakeRef<zuno::CDBFile>(WFixture("doc.qsk"));
    // An empty entry name extracts the whole root: storages become folders, and an empty stream
    // becomes a zero-length file.
    ASSERT_EQ(file->Extract2Dir(L"", dir.WPath()), S_OK);
    EXPECT_EQ(ListTree(dir.Path()),
              (std::set<std::string>{"skin.xml", "empty.txt", "big.bin", "images/", "images/a.png",
                                     "images/sub/", "images/sub/b.png"}));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path() / "empty.txt"));
    EXPECT_EQ(std::filesystem::file_size(dir.Path() / "empty.txt"), 0u);
    for (const auto& m : ReadManifest("doc.qsk"))
        EXPECT_EQ(Crc32(ReadText(dir.Path() / m.name)), m.crc) << m.name;

    testsupport::TempDir one;
    // Naming a single stream writes just that file at the top of the target, without its storage
    // path.
    ASSERT_EQ(file->Extract2Dir(L"\\images\\sub\\b.png", one.WPath()), S_OK);
    EXPECT_EQ(ListTree(one.Path()), (std::set<std::string>{"b.png"}));
    testsupport::TempDir sub;
    // A storage name with a trailing backslash extracts the storage's contents, not a folder named
    // after it.
    ASSERT_EQ(file->Extract2Dir(L"\\images\\", sub.WPath()), S_OK);
    EXPECT_EQ(ListTree(sub.Path()), (std::set<std::string>{"a.png", "sub/", "sub/b.png"}));
}

// Damaged compound documents: each damage gives a storage error on open or on read, never a hang or crash.
class DamagedDoc : public ::testing::Test {
protected:
    // Each test starts from a fresh copy of the doc.qsk bytes; StorageContainsItsParent calls
    // SetUp again to undo the damage from its previous pass.
    void SetUp() override { bytes_ = ReadText(Fixture("doc.qsk")); }
    // Copies four bytes in host order, which matches the format's little-endian fields on a
    // little-endian host.
    uint32_t Get32(size_t at) const {
        uint32_t v;
        std::memcpy(&v, bytes_.data() + at, 4);
        return v;
    }
    void Put32(size_t at, uint32_t v) { std::memcpy(bytes_.data() + at, &v, 4); }
    // Assumes 512-byte sectors, with header offset 76 holding the first FAT sector; sector n
    // starts at byte (n + 1) * 512. If offset 76 holds 0, the FAT slot of sector 5 is at 512 + 20
    // = 532.
    size_t FatAt(uint32_t sector) const { return (Get32(76) + 1) * 512 + 4 * sector; }
    // Header offset 48 holds the first directory sector, and each entry is 128 bytes. With
    // directory sector 1, entry 3 starts at 2 * 512 + 384 = 1408.
    size_t EntryAt(uint32_t id) const { return (Get32(48) + 1) * 512 + 128 * id; }
    // Compares only the name's UTF-16 code units at the start of each of the first 16 entries.
    // When nothing matches, it records a test failure and returns entry 0.
    uint32_t FindEntry(const std::u16string& name) const {
        for (uint32_t id = 0; id < 16; ++id) {
            if (std::memcmp(bytes_.data() + EntryAt(id), name.data(), name.size() * 2) == 0) return id;
        }
        ADD_FAILURE() << "no entry";
        return 0;
    }
    // The worst result over reading every stream of the undamaged file's manifest.
    HRESULT ReadAll() {
        // Parses the damaged buffer in memory. Every manifest stream is read, and then a full
        // extraction runs. The extraction's error counts only when every read succeeded, and among
        // failed reads the last one's code is kept.
        const auto parser =
            zuno::MakeRef<zuno::CDBDocParser>(reinterpret_cast<const BYTE*>(bytes_.data()), bytes_.size());
        HRESULT worst = S_OK;
        for (const auto& m : ReadManifest("doc.qsk")) {
            HRESULT hr = S_OK;
            Read(parser.Get(), StreamPath(m.name), &hr);
            if (FAILED(hr)) worst = hr;
        }
        testsupport::TempDir dir;
        const HRESULT extract = parser->Extract2Dir(L"", dir.WPath());
        if (FAILED(extract) && SUCCEEDED(worst)) worst = extract;
        return worst;
    }
    std::string bytes_;
};

TEST_F(DamagedDoc, UndamagedReadsEverything) { EXPECT_EQ(ReadAll(), S_OK); }

TEST_F(DamagedDoc, Truncated) {
    // Keeps just the first two 512-byte blocks: the header and sector 0.
    bytes_.resize(1024);
    EXPECT_TRUE(IsStorageError(ReadAll()));
}

TEST_F(DamagedDoc, BadSectorShift) {
    // Offset 30 is the sector shift. A shift of 10 would mean 1024-byte sectors, and the reader
    // rejects that as an invalid header.
    bytes_[30] = 10;
    EXPECT_EQ(ReadAll(), STG_E_INVALIDHEADER);
}

TEST_F(DamagedDoc, DirectoryChainLoops) {
    // Points the FAT slot of the first directory sector at itself, so the chain never ends; the
    // reader must detect the loop rather than follow it.
    Put32(FatAt(Get32(48)), Get32(48));
    EXPECT_EQ(ReadAll(), STG_E_DOCFILECORRUPT);
}

TEST_F(DamagedDoc, StreamChainLoops) {
    const uint32_t big = FindEntry(u"big.bin");
    // A directory entry holds its stream's first sector at offset 116; the FAT slot of that sector
    // gives the next one.
    const uint32_t start = Get32(EntryAt(big) + 116);
    const uint32_t second = Get32(FatAt(start));
    Put32(FatAt(second), start);  // the second sector leads back to the first
    EXPECT_EQ(ReadAll(), STG_E_DOCFILECORRUPT);
}

TEST_F(DamagedDoc, StreamChainLeavesTheFile) {
    const uint32_t big = FindEntry(u"big.bin");
    // 0x00FFFFFF names a sector far past the end of the file.
    Put32(FatAt(Get32(EntryAt(big) + 116)), 0x00FFFFFF);
    EXPECT_EQ(ReadAll(), STG_E_DOCFILECORRUPT);
}

TEST_F(DamagedDoc, SizeLargerThanTheChain) {
    const uint32_t big = FindEntry(u"big.bin");
    // Offset 120 is the stream size; 0xFFFFFFF0 bytes cannot fit in the sectors the chain
    // provides.
    Put32(EntryAt(big) + 120, 0xFFFFFFF0u);
    EXPECT_EQ(ReadAll(), STG_E_DOCFILECORRUPT);
}

TEST_F(DamagedDoc, SiblingTreeCycle) {
    const uint32_t skin = FindEntry(u"skin.xml");
    Put32(EntryAt(skin) + 68, skin);  // its own left sibling
    EXPECT_EQ(ReadAll(), STG_E_DOCFILECORRUPT);
}

TEST_F(DamagedDoc, StorageContainsItsParent) {
    const uint32_t images = FindEntry(u"images");
    const uint32_t sub = FindEntry(u"sub");
    // The root (entry 0) and then images each become sub's child, so the storage tree leads back
    // to an ancestor.
    for (uint32_t parent : {0u, images}) {
        SetUp();
        Put32(EntryAt(sub) + 76, parent);  // "sub" holds its own ancestor
        EXPECT_EQ(ReadAll(), STG_E_DOCFILECORRUPT) << parent;
    }
}

}  // namespace
