// Bounds-checked reading of big-endian numbers from raw font table bytes: every read outside the bytes
// fails instead of touching memory, so hostile tables cannot make the readers stray.
#pragma once

#include <cstddef>
#include <cstdint>

class FontTableReader {
public:
    FontTableReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t size() const { return size_; }
    const uint8_t* data() const { return data_; }
    bool Has(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }
    bool U16(size_t offset, uint16_t* v) const {
        if (!Has(offset, 2)) return false;
        *v = static_cast<uint16_t>((data_[offset] << 8) | data_[offset + 1]);
        return true;
    }
    bool U32(size_t offset, uint32_t* v) const {
        if (!Has(offset, 4)) return false;
        *v = (uint32_t{data_[offset]} << 24) | (uint32_t{data_[offset + 1]} << 16) |
             (uint32_t{data_[offset + 2]} << 8) | data_[offset + 3];
        return true;
    }
    bool Tag(size_t offset, const char* tag) const {
        if (!Has(offset, 4)) return false;
        for (int i = 0; i < 4; ++i) {
            if (data_[offset + i] != static_cast<uint8_t>(tag[i])) return false;
        }
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};
