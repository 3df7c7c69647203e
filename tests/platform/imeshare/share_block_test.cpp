/*
 * Tests ShareBlock on a plain 1 MiB vector so every byte can be checked. The header holds the
 * signature at 0, then 32-bit fields: total size at 32, key count at 36, slot capacity at 40,
 * growth step at 44, data offset at 48 and data bytes used at 52. Slots start at 56, and each is a
 * 4-byte offset into the data area. The data offset is always 60 + 4 × capacity. Slots stay sorted
 * by key ignoring case, while "key\0value\0" entries keep write order. Growing or shrinking the
 * index moves the whole data area. A damaged header makes every operation return kBlockInvalid
 * without writing.
 */
#include "platform/imeshare/share_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

using imeshare::ShareBlock;

namespace {

constexpr size_t kBlockSize = 0x100000;

// memcpy reads the field without an unaligned access, in host byte order.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void SetU32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

struct Header {
    uint32_t total, count, capacity, growth, dataOffset, dataUsed;
};

Header ReadHeader(const std::vector<uint8_t>& b) {
    return {U32(b, 32), U32(b, 36), U32(b, 40), U32(b, 44), U32(b, 48), U32(b, 52)};
}

// The key an index slot points at, read straight from the bytes.
std::string KeyAt(const std::vector<uint8_t>& b, uint32_t slot) {
    const Header h = ReadHeader(b);
    return reinterpret_cast<const char*>(b.data() + h.dataOffset + U32(b, 56 + 4 * slot));
}

bool AllZero(const std::vector<uint8_t>& b, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        if (b[i] != 0) return false;
    }
    return true;
}

class ShareBlockTest : public ::testing::Test {
protected:
    // Initialize writes a fresh header into the zeroed vector before each test.
    ShareBlockTest() : bytes(kBlockSize, 0), block(bytes.data(), bytes.size()) { block.Initialize(); }

    std::string Get(const char* key) {
        std::string v;
        return block.Get(key, &v) ? v : "<absent>";
    }

    std::vector<uint8_t> bytes;
    ShareBlock block;
};

}  // namespace

TEST_F(ShareBlockTest, NewBlockLayoutAndFirstKeyGrowsTheIndex) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "Brimo");
    Header h = ReadHeader(bytes);
    EXPECT_EQ(h.total, kBlockSize);
    EXPECT_EQ(h.count, 0u);
    EXPECT_EQ(h.capacity, 0u);
    EXPECT_EQ(h.growth, 256u);
    // With no slots yet, the data offset is 60 + 4 × 0 = 60.
    EXPECT_EQ(h.dataOffset, 60u);
    EXPECT_EQ(h.dataUsed, 0u);

    ASSERT_EQ(block.Put("FT.Enable", "true"), ERROR_SUCCESS);
    h = ReadHeader(bytes);
    EXPECT_EQ(h.count, 1u);
    // The first Put grows the index by one step, to 256 slots, which moves the data to 60 + 4 ×
    // 256 = 1084. The entry "FT.Enable\0true\0" takes 9 + 1 + 4 + 1 = 15 bytes.
    EXPECT_EQ(h.capacity, 256u);
    EXPECT_EQ(h.dataOffset, 1084u);
    EXPECT_EQ(h.dataUsed, 15u);
    EXPECT_EQ(U32(bytes, 56), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 1084), 15),
              std::string("FT.Enable\0true\0", 15));
    EXPECT_EQ(Get("ft.enable"), "true");
}

TEST_F(ShareBlockTest, SignatureIgnoresCaseAndDamagedHeadersRefuseEveryOperation) {
    // The signature is compared ignoring case, so the upper-case copy still validates.
    std::memcpy(bytes.data(), "BRIMO", 5);
    EXPECT_TRUE(block.IsValid());

    struct Damage {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // Each case breaks one rule. A total of 59 is below the header. A total 4 bytes over the
    // mapping runs past it. A data offset of 64 is not 60 + 4 × 256. Bytes used equal to the block
    // size push the data end past the total. A count of 257 exceeds the capacity of 256.
    const Damage cases[] = {
        {"signature", 0, 0x6D697242 /* "Brim" kept, "o" lost below */},
        {"total below the header", 32, 59},
        {"total past the mapping", 32, kBlockSize + 4},
        {"data offset off the index end", 48, 64},
        {"data past the total", 52, kBlockSize},
        {"count above the capacity", 36, 257},
    };
    ASSERT_EQ(block.Put("Key", "value"), ERROR_SUCCESS);
    for (const Damage& d : cases) {
        std::vector<uint8_t> copy = bytes;
        SetU32(copy, d.offset, d.value);
        // The signature case also changes byte 4, so the signature no longer matches in any case.
        if (d.offset == 0) copy[4] = 'x';
        ShareBlock damaged(copy.data(), copy.size());
        // The snapshot proves that none of the three refused calls wrote a byte.
        const std::vector<uint8_t> before = copy;
        std::string v;
        EXPECT_FALSE(damaged.Get("Key", &v)) << d.what;
        EXPECT_EQ(damaged.Put("Key", "other"), imeshare::kBlockInvalid) << d.what;
        EXPECT_EQ(damaged.Remove("Key"), imeshare::kBlockInvalid) << d.what;
        EXPECT_EQ(copy, before) << d.what;
    }
}

TEST_F(ShareBlockTest, IndexStaysSortedIgnoringCaseAndReplacingKeepsTheCallersSpelling) {
    // "ALPHA" replaces "Alpha" because keys compare ignoring case, so six Puts leave five keys.
    // The slot then shows the latest spelling.
    for (const char* k : {"beta", "Alpha", "gamma", "_under", "ALPHA", "Delta"}) {
        ASSERT_EQ(block.Put(k, k), ERROR_SUCCESS) << k;
    }
    const Header h = ReadHeader(bytes);
    ASSERT_EQ(h.count, 5u);
    // '_' (0x5F) sorts before the letters once they are lower-cased.
    const char* order[] = {"_under", "ALPHA", "beta", "Delta", "gamma"};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(KeyAt(bytes, i), order[i]) << i;
    EXPECT_EQ(Get("alpha"), "ALPHA");
    EXPECT_EQ(Get("Zeta"), "<absent>");
    // An empty key is never found.
    EXPECT_EQ(Get(""), "<absent>");
}

TEST_F(ShareBlockTest, ReplacingMovesLaterEntriesAndTheirOffsets) {
    ASSERT_EQ(block.Put("b", "1"), ERROR_SUCCESS);
    ASSERT_EQ(block.Put("a", "22"), ERROR_SUCCESS);
    ASSERT_EQ(block.Put("c", "333"), ERROR_SUCCESS);
    // Data order is write order: b@0 (4 bytes), a@4 (5), c@9 (6); slots in key order a, b, c.
    EXPECT_EQ(U32(bytes, 56), 4u);
    EXPECT_EQ(U32(bytes, 60), 0u);
    EXPECT_EQ(U32(bytes, 64), 9u);

    // "B\0longer\0" takes 9 bytes where "b\0" plus "1\0" took 4, so the entries after it shift by
    // 5: a from 4 to 9 and c from 9 to 14. The replaced entry stays at offset 0.
    ASSERT_EQ(block.Put("B", "longer"), ERROR_SUCCESS);  // 4 -> 9 bytes: a and c move up by 5
    Header h = ReadHeader(bytes);
    EXPECT_EQ(h.dataUsed, 20u);
    EXPECT_EQ(U32(bytes, 56), 9u);
    EXPECT_EQ(U32(bytes, 60), 0u);
    EXPECT_EQ(U32(bytes, 64), 14u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + h.dataOffset), 20),
              std::string("B\0longer\0a\0"
                          "22\0c\0"
                          "333\0",
                          20));
    EXPECT_EQ(KeyAt(bytes, 1), "B");

    // "b\0\0" takes 3 bytes, so the later entries move back by 6, and the freed tail up to the old
    // end is zeroed.
    ASSERT_EQ(block.Put("b", ""), ERROR_SUCCESS);  // 9 -> 3 bytes: back down by 6
    h = ReadHeader(bytes);
    EXPECT_EQ(h.dataUsed, 14u);
    EXPECT_EQ(U32(bytes, 56), 3u);
    EXPECT_EQ(U32(bytes, 64), 8u);
    EXPECT_TRUE(AllZero(bytes, h.dataOffset + h.dataUsed, h.dataOffset + 20));
    EXPECT_EQ(Get("a"), "22");
    EXPECT_EQ(Get("b"), "");
    EXPECT_EQ(Get("c"), "333");

    ASSERT_EQ(block.Put("a", "xy"), ERROR_SUCCESS);  // same size: in place
    EXPECT_EQ(U32(bytes, 56), 3u);
    EXPECT_EQ(Get("a"), "xy");
}

TEST_F(ShareBlockTest, IndexGrowsAtThe256thKeyAndShrinksAfterRemovals) {
    auto key = [](int i) {
        char k[16];
        std::snprintf(k, sizeof(k), "key%04d", i);
        return std::string(k);
    };
    // 255 keys fit without growing, since growth happens only when count + 1 reaches the capacity.
    for (int i = 0; i < 255; ++i) ASSERT_EQ(block.Put(key(i), "v" + std::to_string(i)), ERROR_SUCCESS);
    Header h = ReadHeader(bytes);
    EXPECT_EQ(h.capacity, 256u);
    EXPECT_EQ(h.dataOffset, 1084u);
    // The data bytes are saved to prove the coming growth moves them unchanged.
    const std::vector<uint8_t> data(bytes.begin() + 1084, bytes.begin() + 1084 + h.dataUsed);

    ASSERT_EQ(block.Put(key(255), "v255"), ERROR_SUCCESS);  // n + 1 >= c
    h = ReadHeader(bytes);
    EXPECT_EQ(h.count, 256u);
    EXPECT_EQ(h.capacity, 512u);
    // The new data offset is 60 + 4 × 512 = 2108, and the gap after the 256th slot is left zeroed.
    EXPECT_EQ(h.dataOffset, 2108u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes.begin() + 2108));
    EXPECT_TRUE(AllZero(bytes, 56 + 4 * 256, 2108));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Get(key(i).c_str()), "v" + std::to_string(i));

    ASSERT_EQ(block.Remove(key(10)), ERROR_SUCCESS);  // n = 255: 255 + 256 < 512
    h = ReadHeader(bytes);
    EXPECT_EQ(h.count, 255u);
    // After the removal the capacity shrinks to count plus step: 255 + 256 = 511, which gives a
    // data offset of 60 + 4 × 511 = 2104.
    EXPECT_EQ(h.capacity, 511u);
    EXPECT_EQ(h.dataOffset, 60u + 4 * 511);
    EXPECT_TRUE(AllZero(bytes, 56 + 4 * 255, h.dataOffset));
    EXPECT_TRUE(AllZero(bytes, h.dataOffset + h.dataUsed, kBlockSize));
    EXPECT_EQ(Get(key(10).c_str()), "<absent>");
    for (int i = 0; i < 256; ++i) {
        if (i == 10) continue;
        ASSERT_EQ(Get(key(i).c_str()), "v" + std::to_string(i));
    }
    for (int i = 0; i < 256; ++i) {
        if (i == 10) continue;
        ASSERT_EQ(block.Remove(key(i)), ERROR_SUCCESS);
    }
    h = ReadHeader(bytes);
    EXPECT_EQ(h.count, 0u);
    // With no keys left the capacity is 0 + 256. Everything from the slots on is zero, so removal
    // wipes both slots and data.
    EXPECT_EQ(h.capacity, 256u);
    EXPECT_EQ(h.dataOffset, 1084u);
    EXPECT_EQ(h.dataUsed, 0u);
    EXPECT_TRUE(AllZero(bytes, 56, kBlockSize));
}

TEST_F(ShareBlockTest, RemoveOfAnAbsentKeyFailsWith13AndChangesNothing) {
    ASSERT_EQ(block.Put("a", "1"), ERROR_SUCCESS);
    const std::vector<uint8_t> before = bytes;
    // Remove of an absent key returns kKeyAbsent and writes nothing.
    EXPECT_EQ(block.Remove("b"), imeshare::kKeyAbsent);
    EXPECT_EQ(bytes, before);
    EXPECT_EQ(block.Remove("A"), ERROR_SUCCESS);
    EXPECT_EQ(block.Remove("a"), imeshare::kKeyAbsent);
}

TEST_F(ShareBlockTest, PutsPastTheEndFailWith8AndChangeNothing) {
    // One big entry leaves `room` bytes free at the end of the block.
    const size_t room = 40;
    // The entry takes "big\0", the value and its "\0", so 5 bytes of overhead. That leaves its end
    // exactly room bytes short of the block end, after the 1084-byte start.
    const std::string big(kBlockSize - 1084 - room - 5, 'x');  // "big\0" + value + "\0"
    ASSERT_EQ(block.Put("big", big), ERROR_SUCCESS);
    ASSERT_EQ(ReadHeader(bytes).dataOffset + ReadHeader(bytes).dataUsed, kBlockSize - room);
    const std::vector<uint8_t> before = bytes;

    // "new\0", 36 bytes and a "\0" need 41 bytes where 40 are free. One key fits in the 256 slots,
    // so no index growth is involved.
    EXPECT_EQ(block.Put("new", std::string(room - 4, 'y')), imeshare::kBlockFull);  // one byte too many
    EXPECT_EQ(bytes, before);
    // Growing the existing entry by 41 bytes fails in the same way, with no byte written.
    EXPECT_EQ(block.Put("big", big + std::string(room + 1, 'z')), imeshare::kBlockFull);
    EXPECT_EQ(bytes, before);
    // 4 + 35 + 1 = 40 bytes fill the block to its last byte.
    ASSERT_EQ(block.Put("new", std::string(room - 5, 'y')), ERROR_SUCCESS);  // exactly fits
    EXPECT_EQ(ReadHeader(bytes).dataOffset + ReadHeader(bytes).dataUsed, kBlockSize);
}

TEST(ShareBlock, GrowingTheIndexNeedsRoomForTheStepAndTheEntry) {
    // With a growth step of 2 slots the first key makes D = 68; the second key needs 8 more index bytes
    // and then its own 4 bytes: 84 in all.
    for (const size_t size : {size_t{78}, size_t{82}, size_t{84}}) {
        std::vector<uint8_t> small(size, 0);
        ShareBlock b(small.data(), small.size());
        b.Initialize();
        // The step is set after Initialize and before the first key, so the first Put grows the
        // index to 2 slots.
        SetU32(small, 44, 2);
        ASSERT_EQ(b.Put("a", "1"), ERROR_SUCCESS);
        ASSERT_EQ(ReadHeader(small).dataOffset, 68u);
        const std::vector<uint8_t> before = small;
        const DWORD result = b.Put("b", "2");
        if (size < 84) {
            EXPECT_EQ(result, imeshare::kBlockFull) << size;
            EXPECT_EQ(small, before) << size;
        } else {
            EXPECT_EQ(result, ERROR_SUCCESS);
            EXPECT_EQ(ReadHeader(small).dataOffset, 76u);
            EXPECT_EQ(ReadHeader(small).capacity, 4u);
        }
    }
}

TEST_F(ShareBlockTest, DamagedSlotsAndEntriesFailWithoutReadingOutside) {
    ASSERT_EQ(block.Put("a", "1"), ERROR_SUCCESS);
    ASSERT_EQ(block.Put("b", "2"), ERROR_SUCCESS);
    const Header h = ReadHeader(bytes);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"slot past the data", [&](auto& b) { SetU32(b, 56, h.dataUsed); }},
        {"slot far away", [&](auto& b) { SetU32(b, 60, 0xFFFFFFF0u); }},
        {"value without its end", [&](auto& b) { b[h.dataOffset + h.dataUsed - 1] = 'q'; }},
        {"growth of zero",
         [&](auto& b) {
             SetU32(b, 44, 0x10000);  // low 16 bits are zero
             SetU32(b, 36, 255);
             SetU32(b, 40, 256);
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> copy = bytes;
        c.damage(copy);
        ShareBlock damaged(copy.data(), copy.size());
        const std::vector<uint8_t> before = copy;
        std::string v;
        // Only that Get returns without reading outside is checked, not its result.
        damaged.Get("b", &v);
        EXPECT_EQ(damaged.Put("c", "3"), imeshare::kBlockInvalid) << c.what;
        EXPECT_EQ(copy, before) << c.what;
    }
}

TEST(ShareBlock, ReadsBlocksLaidOutByAnotherWriter) {
    // Seeds of the fuzz corpus, written by fuzz/make_imeshare_corpus.py without this code.
    const std::string dir = std::string(ZUNO_SOURCE_DIR) + "/fuzz/corpus/imeshare/";
    // These seeds must behave like blocks written here: lookups ignore case, and Put and Remove
    // succeed.
    for (const char* name : {"defaults.bin", "upper_signature.bin", "small_growth.bin"}) {
        const std::string raw = testsupport::ReadFileBytes(dir + name);
        std::vector<uint8_t> bytes(raw.begin(), raw.end());
        ASSERT_FALSE(bytes.empty()) << name;
        ShareBlock b(bytes.data(), bytes.size());
        std::string v;
        EXPECT_TRUE(b.Get("ft.enable", &v)) << name;
        EXPECT_EQ(v, "true") << name;
        EXPECT_TRUE(b.Get("A", &v)) << name;
        EXPECT_EQ(v, "xyz") << name;
        EXPECT_EQ(b.Put("New", "1"), ERROR_SUCCESS) << name;
        EXPECT_EQ(b.Remove("version"), ERROR_SUCCESS) << name;
    }
    for (const char* name : {"slot_outside.bin", "total_too_large.bin", "unterminated.bin"}) {
        const std::string raw = testsupport::ReadFileBytes(dir + name);
        std::vector<uint8_t> bytes(raw.begin(), raw.end());
        ShareBlock b(bytes.data(), bytes.size());
        EXPECT_EQ(b.Put("a", "1"), imeshare::kBlockInvalid) << name;  // the search meets the damage
    }
}
