// Reading a fuzzer's bytes as a stream of numbers: four bytes at a time (fewer, zero-filled, at the end),
// and folding any number into a range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct FuzzReader {
    const uint8_t* data;
    size_t size;
    int32_t Next() {
        int32_t v = 0;
        const size_t n = size < 4 ? size : 4;
        std::memcpy(&v, data, n);
        data += n;
        size -= n;
        return v;
    }
};

// `v` folded into lo..hi (both included).
inline int32_t Bounded(int32_t v, int32_t lo, int32_t hi) {
    const int64_t span = int64_t{hi} - lo + 1;
    return static_cast<int32_t>(lo + ((int64_t{v} % span) + span) % span);
}
