#include "package/storage/zip_layout.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>
#include <vector>

#include "package/storage/package_limits.h"

namespace zuno {

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Le64(const uint8_t* p) { return Le32(p) | (static_cast<uint64_t>(Le32(p + 4)) << 32); }

bool Signature(const uint8_t* data, size_t length, uint64_t at, uint32_t sig) {
    return at <= length && length - at >= 4 && Le32(data + at) == sig;
}

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEnd = 0x06054b50;
constexpr uint32_t kEnd64Locator = 0x07064b50;
constexpr uint32_t kEnd64 = 0x06064b50;

}  // namespace

bool CheckZipLayout(const uint8_t* data, size_t length, ZipLayout* layout, std::string* why) {
    auto refuse = [&](const char* text) {
        if (why) *why = text;
        return false;
    };
    if (data == nullptr || length < 22) return refuse("the ZIP directory cannot be found");
    // The end record: the last one whose comment reaches no further than the file.
    uint64_t end = UINT64_MAX;
    const size_t lowest = length > 22 + 0xFFFF ? length - 22 - 0xFFFF : 0;
    for (size_t at = length - 22 + 1; at-- > lowest;) {
        if (Le32(data + at) == kEnd && at + 22 + Le16(data + at + 20) <= length) {
            end = at;
            break;
        }
    }
    if (end == UINT64_MAX) return refuse("the ZIP directory cannot be found");
    uint64_t count = Le16(data + end + 10);
    uint64_t directorySize = Le32(data + end + 12);
    uint64_t directory = Le32(data + end + 16);
    if ((count == 0xFFFF || directorySize == 0xFFFFFFFFu || directory == 0xFFFFFFFFu) && end >= 20 &&
        Signature(data, length, end - 20, kEnd64Locator)) {
        const uint64_t at = Le64(data + end - 20 + 8);
        if (!Signature(data, length, at, kEnd64) || length - at < 56)
            return refuse("the ZIP64 directory is damaged");
        count = Le64(data + at + 32);
        directorySize = Le64(data + at + 40);
        directory = Le64(data + at + 48);
    }
    if (directory > length || directorySize > length - directory)
        return refuse("the ZIP directory is damaged");
    // Every central record takes 46 bytes at least: a count beyond that is a lie.
    if (count > directorySize / 46) return refuse("the ZIP directory is damaged");

    std::vector<std::pair<uint64_t, uint64_t>> extents;  // [local header, end of data)
    extents.reserve(static_cast<size_t>(count));
    uint64_t unpacked = 0;
    uint64_t at = directory;
    const uint64_t directoryEnd = directory + directorySize;
    for (uint64_t i = 0; i < count; ++i) {
        if (!Signature(data, length, at, kCentralHeader) || directoryEnd - at < 46) {
            return refuse("the ZIP directory is damaged");
        }
        const uint8_t* p = data + at;
        uint64_t packed = Le32(p + 20);
        uint64_t size = Le32(p + 24);
        const uint16_t nameLength = Le16(p + 28);
        const uint16_t extraLength = Le16(p + 30);
        const uint16_t commentLength = Le16(p + 32);
        uint64_t local = Le32(p + 42);
        const uint64_t recordLength = 46ull + nameLength + extraLength + commentLength;
        if (recordLength > directoryEnd - at) return refuse("the ZIP directory is damaged");
        // ZIP64 sizes and offset, in this order, for the fields that hold all ones.
        const uint8_t* extra = p + 46 + nameLength;
        for (size_t k = 0; k + 4 <= extraLength;) {
            const uint16_t id = Le16(extra + k);
            const uint16_t len = Le16(extra + k + 2);
            if (k + 4 + len > extraLength) break;
            if (id == 0x0001) {
                const uint8_t* f = extra + k + 4;
                size_t left = len;
                auto take = [&](uint64_t* field, uint64_t allOnes) {
                    if (*field != allOnes || left < 8) return;
                    *field = Le64(f);
                    f += 8;
                    left -= 8;
                };
                take(&size, 0xFFFFFFFFu);
                take(&packed, 0xFFFFFFFFu);
                take(&local, 0xFFFFFFFFu);
                break;
            }
            k += 4 + len;
        }
        if (!Signature(data, length, local, kLocalHeader) || length - local < 30) {
            return refuse("an entry's local header is missing");
        }
        const uint64_t start = local + 30 + Le16(data + local + 26) + Le16(data + local + 28);
        if (start > length || packed > length - start)
            return refuse("an entry's data reaches past the end of the file");
        extents.emplace_back(local, start + packed);
        unpacked += std::min<uint64_t>(size, kMaxPackageBytes + 1);
        at += recordLength;
    }
    std::sort(extents.begin(), extents.end());
    for (size_t i = 1; i < extents.size(); ++i) {
        if (extents[i].first < extents[i - 1].second)
            return refuse("entries share their data (overlapping ZIP entries)");
    }
    if (!extents.empty() && extents.back().second > directory)
        return refuse("an entry's data overlaps the ZIP directory");
    if (unpacked > kMaxPackageBytes) {
        if (why) {
            char text[128];
            std::snprintf(text, sizeof(text), "its entries unpack to more than %" PRIu64 " MiB",
                          kMaxPackageBytes >> 20);
            *why = text;
        }
        return false;
    }
    if (layout) {
        layout->entries = count;
        layout->unpackedBytes = unpacked;
    }
    return true;
}

}  // namespace zuno
