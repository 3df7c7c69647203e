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

// Central records read over all end records of one file, and different directories named by them: past
// either the file is refused, so a tail full of end records costs a bounded amount of work and memory.
constexpr uint64_t kMaxRecordsRead = uint64_t{1} << 18;
constexpr size_t kMaxDirectories = 16;

constexpr const char* kDamaged = "the ZIP directory is damaged";
constexpr const char* kSeveral = "the ZIP archive has several end records naming different directories";

// One end record found near the end of the file.
struct Candidate {
    uint64_t at = 0;
    bool commentFits = false;  // its comment ends at or before the end of the file
    bool endRead = false;      // the record itself could be read
    bool duplicate = false;    // it names the directory an earlier record names
    bool readable = false;     // its directory and every entry's local header could be read
    bool dropped = false;      // it lies inside an entry's data of another readable directory
    ZipLayout layout;
    std::string why;
};

// Reads the end record at `end` (and the ZIP64 end record it points to) into `out`.
bool ReadEndRecord(const uint8_t* data, size_t length, uint64_t end, ZipLayout* out, std::string* why) {
    const uint8_t* e = data + end;
    // One disk only, and the entries of this disk are all entries: what libzip requires as well.
    if (Le16(e + 4) != 0 || Le16(e + 6) != 0 || Le16(e + 8) != Le16(e + 10)) {
        *why = kDamaged;
        return false;
    }
    uint64_t count = Le16(e + 10);
    uint64_t directorySize = Le32(e + 12);
    uint64_t directory = Le32(e + 16);
    out->end = end;
    if ((count == 0xFFFF || directorySize == 0xFFFFFFFFu || directory == 0xFFFFFFFFu) && end >= 20 &&
        Signature(data, length, end - 20, kEnd64Locator)) {
        const uint64_t at = Le64(data + end - 20 + 8);
        if (!Signature(data, length, at, kEnd64) || length - at < 56 || at > end - 20) {
            *why = "the ZIP64 directory is damaged";
            return false;
        }
        count = Le64(data + at + 32);
        directorySize = Le64(data + at + 40);
        directory = Le64(data + at + 48);
        out->end64 = at;
        out->end64Locator = end - 20;
    }
    // The directory lies before the record that names it; every central record takes 46 bytes at least,
    // so a count beyond that is a lie.
    if (directory > end || directorySize > end - directory || count > directorySize / 46) {
        *why = kDamaged;
        return false;
    }
    out->entries = count;
    out->directory = directory;
    out->directorySize = directorySize;
    return true;
}

// Reads the central records of the directory `out` names, and finds each entry's local header and data.
bool ReadDirectory(const uint8_t* data, size_t length, ZipLayout* out, std::string* why) {
    auto refuse = [&](const char* text) {
        *why = text;
        out->list.clear();
        return false;
    };
    out->list.reserve(static_cast<size_t>(out->entries));
    uint64_t unpacked = 0;
    uint64_t at = out->directory;
    const uint64_t directoryEnd = out->directory + out->directorySize;
    for (uint64_t i = 0; i < out->entries; ++i) {
        if (!Signature(data, length, at, kCentralHeader) || directoryEnd - at < 46) return refuse(kDamaged);
        const uint8_t* p = data + at;
        ZipLayoutEntry entry;
        entry.central = at;
        entry.flags = Le16(p + 8);
        entry.method = Le16(p + 10);
        entry.crc = Le32(p + 16);
        entry.packed = Le32(p + 20);
        entry.size = Le32(p + 24);
        const uint16_t nameLength = Le16(p + 28);
        const uint16_t extraLength = Le16(p + 30);
        const uint16_t commentLength = Le16(p + 32);
        entry.local = Le32(p + 42);
        const uint64_t recordLength = 46ull + nameLength + extraLength + commentLength;
        if (recordLength > directoryEnd - at) return refuse(kDamaged);
        entry.recordLength = static_cast<uint32_t>(recordLength);
        // ZIP64 sizes and offset, in this order, for the fields that hold all ones.
        const uint8_t* extra = p + 46 + nameLength;
        for (size_t k = 0; k + 4 <= extraLength;) {
            const uint16_t id = Le16(extra + k);
            const uint16_t len = Le16(extra + k + 2);
            if (k + 4 + len > extraLength) break;
            if (id == 0x0001) {
                const uint8_t* f = extra + k + 4;
                size_t left = len;
                auto take = [&](uint64_t* field) {
                    if (*field != 0xFFFFFFFFu || left < 8) return false;
                    *field = Le64(f);
                    f += 8;
                    left -= 8;
                    return true;
                };
                take(&entry.size);
                take(&entry.packed);
                const auto offsetAt = static_cast<uint32_t>(f - p);
                if (take(&entry.local)) {
                    entry.zip64Local = true;
                    entry.zip64LocalAt = offsetAt;
                }
                break;
            }
            k += 4 + len;
        }
        if (!Signature(data, length, entry.local, kLocalHeader) || length - entry.local < 30) {
            return refuse("an entry's local header is missing");
        }
        entry.dataStart = entry.local + 30 + Le16(data + entry.local + 26) + Le16(data + entry.local + 28);
        if (entry.dataStart > length || entry.packed > length - entry.dataStart)
            return refuse("an entry's data reaches past the end of the file");
        unpacked += std::min<uint64_t>(entry.size, kMaxPackageBytes + 1);
        out->list.push_back(entry);
        at += recordLength;
    }
    out->unpackedBytes = unpacked;
    return true;
}

// [local header, end of data) of every entry, sorted.
std::vector<std::pair<uint64_t, uint64_t>> Extents(const ZipLayout& layout) {
    std::vector<std::pair<uint64_t, uint64_t>> extents;
    extents.reserve(layout.list.size());
    for (const auto& e : layout.list) extents.emplace_back(e.local, e.dataStart + e.packed);
    std::sort(extents.begin(), extents.end());
    return extents;
}

// True when `at` lies inside one of the sorted extents (which may overlap one another).
bool InsideEntryData(const std::vector<std::pair<uint64_t, uint64_t>>& extents, uint64_t at) {
    uint64_t reach = 0;
    for (const auto& [start, end] : extents) {
        if (start > at) break;
        reach = std::max(reach, end);
    }
    return reach > at;
}

// The refusals that do not depend on how the directory was found: shared data and the package limit.
bool CheckEntries(const ZipLayout& layout, std::string* why) {
    const auto extents = Extents(layout);
    for (size_t i = 1; i < extents.size(); ++i) {
        if (extents[i].first < extents[i - 1].second) {
            *why = "entries share their data (overlapping ZIP entries)";
            return false;
        }
    }
    if (!extents.empty() && extents.back().second > layout.directory) {
        *why = "an entry's data overlaps the ZIP directory";
        return false;
    }
    if (layout.unpackedBytes > kMaxPackageBytes) {
        char text[128];
        std::snprintf(text, sizeof(text), "its entries unpack to more than %" PRIu64 " MiB",
                      kMaxPackageBytes >> 20);
        *why = text;
        return false;
    }
    return true;
}

}  // namespace

bool CheckZipLayout(const uint8_t* data, size_t length, ZipLayout* layout, std::string* why) {
    auto refuse = [&](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    if (data == nullptr || length < 22) return refuse("the ZIP directory cannot be found");
    // Every end record whose 22 bytes lie within the last 64 KiB + 22 bytes, the reach of its comment.
    std::vector<Candidate> candidates;
    const size_t lowest = length > 22 + 0xFFFF ? length - 22 - 0xFFFF : 0;
    for (size_t at = lowest; at + 22 <= length; ++at) {
        if (Le32(data + at) != kEnd) continue;
        Candidate c;
        c.at = at;
        c.commentFits = at + 22 + Le16(data + at + 20) <= length;
        candidates.push_back(std::move(c));
    }
    if (candidates.empty()) return refuse("the ZIP directory cannot be found");

    uint64_t recordsRead = 0;
    size_t directories = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        Candidate& c = candidates[i];
        c.endRead = ReadEndRecord(data, length, c.at, &c.layout, &c.why);
        if (!c.endRead) continue;
        for (size_t j = 0; j < i && !c.duplicate; ++j) {
            const ZipLayout& o = candidates[j].layout;
            c.duplicate = candidates[j].endRead && o.directory == c.layout.directory &&
                          o.directorySize == c.layout.directorySize && o.entries == c.layout.entries;
            if (c.duplicate) c.why = candidates[j].why;
        }
        if (c.duplicate) continue;
        if (++directories > kMaxDirectories) return refuse(kSeveral);
        recordsRead += c.layout.entries;
        if (recordsRead > kMaxRecordsRead) return refuse("the ZIP directory holds too many entries");
        c.readable = ReadDirectory(data, length, &c.layout, &c.why);
    }

    // An end record inside an entry's data is that entry's content (a ZIP stored in the package), not an
    // end record of this archive.
    std::vector<Candidate*> readable;
    for (auto& c : candidates) {
        if (c.readable) readable.push_back(&c);
    }
    for (Candidate* a : readable) {
        const auto extents = Extents(a->layout);
        for (Candidate* b : readable) {
            if (b != a && InsideEntryData(extents, b->at)) b->dropped = true;
        }
    }
    std::vector<Candidate*> chosen;
    for (Candidate* c : readable) {
        if (!c->dropped) chosen.push_back(c);
    }
    if (chosen.empty()) {
        if (!readable.empty()) return refuse(kSeveral);
        // Nothing readable: say why the last record that fits the file failed, as a reader taking that
        // record would.
        for (size_t i = candidates.size(); i-- > 0;) {
            if (candidates[i].commentFits)
                return refuse(candidates[i].why.empty() ? kDamaged : candidates[i].why);
        }
        return refuse("the ZIP directory cannot be found");
    }
    // Whichever directory a reader takes must pass; a file naming several is refused even when all do.
    std::string reason;
    for (const Candidate* c : chosen) {
        if (!CheckEntries(c->layout, &reason)) return refuse(reason);
    }
    if (chosen.size() > 1) return refuse(kSeveral);
    if (layout) *layout = std::move(chosen.front()->layout);
    return true;
}

}  // namespace zuno
