/*
 * Reads and edits a settings block in place. ReadLayout checks the header and loads it into a
 * Layout. Find binary-searches the sorted index, parsing each entry it visits through ReadEntry,
 * and Get, Put and Remove are built on Find. Put and Remove run their checks first, then shift
 * index slots and data bytes, rebase stored offsets with AdjustSlotsAfter and write the header
 * back last. Nothing here locks and no state is kept between calls: each public call rereads and
 * rechecks the header.
 */
#include "platform/imeshare/share_block.h"

#include <algorithm>
#include <cstring>

namespace imeshare {

namespace {

// Byte by byte, so the result does not depend on the host's byte order or the pointer's alignment;
// bytes 3C 00 00 00 read as 60.
uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Store32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Only A–Z are folded; bytes from 0x80 up compare as they are, so the order does not depend on the
// locale.
unsigned char Lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// Negative, zero or positive as `a` sorts before, with or after `b`, ASCII case ignored.
int CompareNoCase(std::string_view a, std::string_view b) {
    // "Abc" against "abd" gives 'c' - 'd' = -1; when one text is a prefix of the other, the
    // shorter sorts first, so "ab" comes before "abc".
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int d = Lower(static_cast<unsigned char>(a[i])) - Lower(static_cast<unsigned char>(b[i]));
        if (d != 0) return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Keys and values are stored ending in a zero byte, so a text with an embedded zero could not be
// read back whole; Get, Put and Remove refuse it.
bool HasZero(std::string_view s) { return s.find('\0') != std::string_view::npos; }

}  // namespace

void ShareBlock::Initialize() {
    // A buffer smaller than the header and the spare slot is left untouched, and ReadLayout
    // rejects it as well.
    if (size_ < kEmptyDataOffset) return;
    // The whole 32-byte field is cleared, and the signature is copied with its terminator, so
    // ReadLayout finds a zero right after it.
    std::memset(data_, 0, kSignatureSize);
    std::memcpy(data_, kSignature, std::strlen(kSignature) + 1);
    Layout layout{};
    // total is capped because the field is 32 bits. count, capacity and dataUsed stay zero from
    // the value-initialised Layout, which agrees with dataOffset 60 for capacity 0.
    layout.total = static_cast<uint32_t>(std::min<size_t>(size_, UINT32_MAX));
    layout.growth = kGrowthSlots;
    layout.dataOffset = kEmptyDataOffset;
    WriteLayout(layout);
}

bool ShareBlock::ReadLayout(Layout* l) const {
    if (data_ == nullptr || size_ < kEmptyDataOffset) return false;
    const size_t sigLength = std::strlen(kSignature);
    // The signature is compared without regard to ASCII case and must be followed by a zero byte.
    for (size_t i = 0; i < sigLength; ++i) {
        if (Lower(data_[i]) != Lower(static_cast<unsigned char>(kSignature[i]))) return false;
    }
    if (data_[sigLength] != 0) return false;
    l->total = Load32(data_ + kTotalSizeOffset);
    l->count = Load32(data_ + kCountOffset);
    l->capacity = Load32(data_ + kCapacityOffset);
    l->growth = Load32(data_ + kGrowthOffset) & 0xFFFF;
    l->dataOffset = Load32(data_ + kDataOffsetOffset);
    l->dataUsed = Load32(data_ + kDataUsedOffset);
    // T may not claim more than this process has mapped, and the index must end where the data begins.
    if (l->total < kEmptyDataOffset || l->total > size_) return false;
    // The index holds capacity + 1 slots from offset 56, so with capacity 256 the data must start
    // at exactly 60 + 1024 = 1084. The 64-bit sum keeps a huge capacity from wrapping into a
    // match.
    if (static_cast<uint64_t>(l->dataOffset) != kEmptyDataOffset + 4ull * l->capacity) return false;
    // These checks keep the index and the used data inside total, and total inside the mapped
    // size, before any slot or entry is read.
    if (static_cast<uint64_t>(l->dataOffset) + l->dataUsed > l->total) return false;
    if (l->count > l->capacity) return false;
    return true;
}

void ShareBlock::WriteLayout(const Layout& l) {
    Store32(data_ + kTotalSizeOffset, l.total);
    Store32(data_ + kCountOffset, l.count);
    Store32(data_ + kCapacityOffset, l.capacity);
    // Only the low 16 bits of g are read; the high ones stay as they were.
    Store32(data_ + kGrowthOffset, (Load32(data_ + kGrowthOffset) & 0xFFFF0000u) | (l.growth & 0xFFFFu));
    Store32(data_ + kDataOffsetOffset, l.dataOffset);
    Store32(data_ + kDataUsedOffset, l.dataUsed);
}

bool ShareBlock::IsValid() const {
    Layout l;
    return ReadLayout(&l);
}

// There is no range check here: callers pass an index below count, or the slot just past it when
// inserting.
uint32_t ShareBlock::Slot(uint32_t i) const { return Load32(data_ + kIndexOffset + 4ull * i); }
void ShareBlock::SetSlot(uint32_t i, uint32_t value) { Store32(data_ + kIndexOffset + 4ull * i, value); }

bool ShareBlock::ReadEntry(const Layout& l, uint32_t slot, Entry* e) const {
    // An entry counts only if its offset lies inside the used data and both its key and value end
    // in a zero before dataUsed. For example, the used area "a\0bc\0" (dataUsed 5) at offset 0:
    // the key ends at 1 (keyLength 1), and the value is searched in the 3 bytes from 2 and ends at
    // 4 (valueLength 2).
    if (slot >= l.count) return false;
    const uint32_t offset = Slot(slot);
    if (offset >= l.dataUsed) return false;
    const uint8_t* key = data_ + l.dataOffset + offset;
    const size_t room = l.dataUsed - offset;
    const void* keyEnd = std::memchr(key, 0, room);
    if (keyEnd == nullptr) return false;
    const size_t keyLength = static_cast<size_t>(static_cast<const uint8_t*>(keyEnd) - key);
    // When the key's zero is the last used byte, this searches 0 bytes and finds nothing, so the
    // entry counts as damaged.
    const void* valueEnd = std::memchr(key + keyLength + 1, 0, room - keyLength - 1);
    if (valueEnd == nullptr) return false;
    e->offset = offset;
    e->keyLength = static_cast<uint32_t>(keyLength);
    e->valueLength = static_cast<uint32_t>(static_cast<const uint8_t*>(valueEnd) - (key + keyLength + 1));
    return true;
}

ShareBlock::Lookup ShareBlock::Find(const Layout& l, std::string_view key, uint32_t* slot,
                                    Entry* entry) const {
    // The bounds are signed so that hi is -1 for an empty index instead of wrapping.
    int64_t lo = 0;
    int64_t hi = static_cast<int64_t>(l.count) - 1;
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        Entry e;
        // Only the entries the search visits are checked; the first one that fails to parse ends
        // it as Damaged.
        if (!ReadEntry(l, static_cast<uint32_t>(mid), &e)) return Lookup::Damaged;
        const std::string_view entryKey(reinterpret_cast<const char*>(data_ + l.dataOffset + e.offset),
                                        e.keyLength);
        const int cmp = CompareNoCase(key, entryKey);
        if (cmp == 0) {
            *slot = static_cast<uint32_t>(mid);
            *entry = e;
            return Lookup::Found;
        }
        if (cmp < 0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    *slot = static_cast<uint32_t>(lo);
    // The slot reported on a miss is lo, the insertion point: with keys "a" and "c", a search for
    // "b" ends at lo = 1.
    return Lookup::Absent;
}

bool ShareBlock::Get(std::string_view key, std::string* value) const {
    Layout l;
    // Damage is reported the same way as a missing key.
    if (value == nullptr || HasZero(key) || !ReadLayout(&l)) return false;
    uint32_t slot = 0;
    Entry e;
    if (Find(l, key, &slot, &e) != Lookup::Found) return false;
    value->assign(reinterpret_cast<const char*>(data_ + l.dataOffset + e.offset + e.keyLength + 1),
                  e.valueLength);
    return true;
}

void ShareBlock::AdjustSlotsAfter(const Layout& l, uint32_t offset, int64_t delta) {
    for (uint32_t i = 0; i < l.count; ++i) {
        const uint32_t s = Slot(i);
        if (s > offset) SetSlot(i, static_cast<uint32_t>(static_cast<int64_t>(s) + delta));
    }
}

void ShareBlock::WriteEntry(size_t at, std::string_view key, std::string_view value) {
    uint8_t* p = data_ + at;
    std::memcpy(p, key.data(), key.size());
    p[key.size()] = 0;
    std::memcpy(p + key.size() + 1, value.data(), value.size());
    p[key.size() + 1 + value.size()] = 0;
}

DWORD ShareBlock::Put(std::string_view key, std::string_view value) {
    Layout l;
    if (HasZero(key) || HasZero(value) || !ReadLayout(&l)) return kBlockInvalid;
    // The entry's bytes with both terminators, computed in 64 bits; key "a" with value "bc" takes
    // 5.
    const uint64_t size = key.size() + 1ull + value.size() + 1ull;
    uint32_t slot = 0;
    Entry e;
    const Lookup found = Find(l, key, &slot, &e);
    if (found == Lookup::Damaged) return kBlockInvalid;

    // For a new key, the index grows while count + 1 >= capacity, so a fresh block of capacity 0
    // grows to 256 slots before its first entry.
    if (found == Lookup::Absent) {
        // Every check comes before the first byte moves, so a refused put leaves the block as it was.
        if (l.count + 1ull >= l.capacity) {
            if (l.growth == 0) return kBlockInvalid;  // the index could never grow
            // Growing moves the whole data area up by 4 * growth bytes and zeroes the gap, which
            // becomes new slots. Stored offsets are relative to dataOffset, so none of them
            // changes.
            const uint64_t step = 4ull * l.growth;
            // The sums are taken in 64 bits against total, so a layout near the 32-bit limit
            // cannot wrap into passing.
            if (l.total < l.dataOffset + l.dataUsed + step) return kBlockFull;
            if (l.total < l.dataOffset + step + l.dataUsed + size) return kBlockFull;
            std::memmove(data_ + l.dataOffset + step, data_ + l.dataOffset, l.dataUsed);
            std::memset(data_ + l.dataOffset, 0, step);
            l.dataOffset += static_cast<uint32_t>(step);
            l.capacity += l.growth;
        } else if (l.total < l.dataOffset + l.dataUsed + size) {
            return kBlockFull;
        }
        // The new entry is appended at the end of the data, and only the index keeps the order.
        // Slots from the insertion point move up by one, and the freed slot takes the entry's
        // offset, the old dataUsed.
        WriteEntry(l.dataOffset + l.dataUsed, key, value);
        std::memmove(data_ + kIndexOffset + 4ull * (slot + 1), data_ + kIndexOffset + 4ull * slot,
                     4ull * (l.count - slot));
        SetSlot(slot, l.dataUsed);
        l.dataUsed += static_cast<uint32_t>(size);
        l.count += 1;
        WriteLayout(l);
        return ERROR_SUCCESS;
    }

    // The existing key compares equal byte for byte apart from A–Z case, so it has the same
    // length. Only the value changes the size, and the key is rewritten in the caller's case.
    const uint64_t old = e.Size();
    uint8_t* area = data_ + l.dataOffset;
    const uint64_t tail = l.dataUsed - (e.offset + old);
    if (size > old) {
        const uint64_t grow = size - old;
        if (l.total < l.dataOffset + l.dataUsed + grow) return kBlockFull;
        // The tail moves up before the entry is written; otherwise the longer entry would
        // overwrite the start of the next one.
        std::memmove(area + e.offset + size, area + e.offset + old, tail);
        l.dataUsed += static_cast<uint32_t>(grow);
        WriteEntry(l.dataOffset + e.offset, key, value);
        // Only offsets strictly after the entry move, so the entry's own slot keeps e.offset.
        AdjustSlotsAfter(l, e.offset, static_cast<int64_t>(grow));
    } else if (size < old) {
        const uint64_t shrink = old - size;
        std::memmove(area + e.offset + size, area + e.offset + old, tail);
        // Freed bytes are cleared so that no old value lingers past the data in use.
        std::memset(area + l.dataUsed - shrink, 0, shrink);
        l.dataUsed -= static_cast<uint32_t>(shrink);
        WriteEntry(l.dataOffset + e.offset, key, value);
        AdjustSlotsAfter(l, e.offset, -static_cast<int64_t>(shrink));
    } else {
        WriteEntry(l.dataOffset + e.offset, key, value);
    }
    WriteLayout(l);
    return ERROR_SUCCESS;
}

DWORD ShareBlock::Remove(std::string_view key) {
    Layout l;
    if (HasZero(key) || !ReadLayout(&l)) return kBlockInvalid;
    uint32_t slot = 0;
    Entry e;
    const Lookup found = Find(l, key, &slot, &e);
    if (found == Lookup::Damaged) return kBlockInvalid;
    if (found == Lookup::Absent) return kKeyAbsent;

    // The gap in the index is closed first, and the last slot, now unused, is cleared while count
    // still names it.
    std::memmove(data_ + kIndexOffset + 4ull * slot, data_ + kIndexOffset + 4ull * (slot + 1),
                 4ull * (l.count - slot - 1));
    SetSlot(l.count - 1, 0);
    l.count -= 1;
    const uint32_t old = e.Size();
    uint8_t* area = data_ + l.dataOffset;
    // The tail moves down over the removed bytes, and the freed end is zeroed. Offsets after the
    // removed entry then drop by its size.
    std::memmove(area + e.offset, area + e.offset + old, l.dataUsed - (e.offset + old));
    l.dataUsed -= old;
    std::memset(area + l.dataUsed, 0, old);
    AdjustSlotsAfter(l, e.offset, -static_cast<int64_t>(old));

    // The index shrinks once more than growth slots are spare. With capacity 512, growth 256 and
    // count falling to 255, 511 < 512, so capacity becomes 511, the data moves down 4 bytes and
    // the 4 bytes after it are cleared.
    if (static_cast<uint64_t>(l.count) + l.growth < l.capacity) {
        const uint32_t capacity = l.count + l.growth;
        const uint32_t shift = 4 * (l.capacity - capacity);
        std::memmove(data_ + l.dataOffset - shift, data_ + l.dataOffset, l.dataUsed);
        l.dataOffset -= shift;
        std::memset(data_ + l.dataOffset + l.dataUsed, 0, shift);
        l.capacity = capacity;
    }
    WriteLayout(l);
    return ERROR_SUCCESS;
}

}  // namespace imeshare
