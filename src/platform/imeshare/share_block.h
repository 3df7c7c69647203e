// The input method's settings block as bytes: a header, a sorted index of entry offsets and a packed data
// area of "key\0value\0" entries. Any process of the user can write the block, so every field, slot and
// entry is checked against the block before it is used; a damaged block makes the operation fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/types.h"

namespace imeshare {

// Header fields: 32-bit little-endian values at these offsets.
constexpr size_t kSignatureSize = 32;
constexpr size_t kTotalSizeOffset = 32;
constexpr size_t kCountOffset = 36;
constexpr size_t kCapacityOffset = 40;
constexpr size_t kGrowthOffset = 44;
constexpr size_t kDataOffsetOffset = 48;
constexpr size_t kDataUsedOffset = 52;
constexpr size_t kIndexOffset = 56;
// The header and the index's spare slot: the data offset of a block without index slots.
constexpr uint32_t kEmptyDataOffset = 60;
constexpr uint32_t kGrowthSlots = 256;
constexpr const char* kSignature = "Brimo";

// Results of Put and Remove.
constexpr DWORD kBlockInvalid = ERROR_INVALID_FUNCTION;  // 1: damaged block or missing argument
constexpr DWORD kBlockFull = ERROR_NOT_ENOUGH_MEMORY;    // 8: the entry does not fit
constexpr DWORD kKeyAbsent = ERROR_INVALID_DATA;         // 13: remove of a key the block lacks

// A view over the bytes of a block; it owns nothing.
class ShareBlock {
public:
    ShareBlock(uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Lays out an empty block in zeroed memory: signature, T = size, n = c = 0, g = 256, D = 60.
    void Initialize();
    bool IsValid() const;

    // Copies the value stored under `key` (ASCII case ignored); false when the key is absent or the block
    // or the entries on the way are damaged.
    bool Get(std::string_view key, std::string* value) const;
    // Adds or replaces an entry: ERROR_SUCCESS, kBlockInvalid or kBlockFull. A failure changes nothing.
    DWORD Put(std::string_view key, std::string_view value);
    // ERROR_SUCCESS, kBlockInvalid or kKeyAbsent. A failure changes nothing.
    DWORD Remove(std::string_view key);

private:
    struct Layout {
        uint32_t total, count, capacity, growth, dataOffset, dataUsed;
    };
    struct Entry {
        uint32_t offset;  // from the data offset
        uint32_t keyLength;
        uint32_t valueLength;
        uint32_t Size() const { return keyLength + 1 + valueLength + 1; }
    };
    enum class Lookup { Found, Absent, Damaged };

    bool ReadLayout(Layout* layout) const;
    void WriteLayout(const Layout& layout);
    bool ReadEntry(const Layout& layout, uint32_t slot, Entry* entry) const;
    // Binary search; on a miss `slot` is the first slot whose key is larger.
    Lookup Find(const Layout& layout, std::string_view key, uint32_t* slot, Entry* entry) const;
    uint32_t Slot(uint32_t i) const;
    void SetSlot(uint32_t i, uint32_t value);
    void AdjustSlotsAfter(const Layout& layout, uint32_t offset, int64_t delta);
    void WriteEntry(size_t at, std::string_view key, std::string_view value);

    uint8_t* data_;
    size_t size_;
};

}  // namespace imeshare
