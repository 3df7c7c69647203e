// A check of a ZIP archive's layout made before any entry is inflated: the central directory is read on its
// own, and an archive whose entries' data overlap (several entries sharing one deflate stream, or a local
// header hidden inside another entry's data) or whose entries unpack to more than the package limit is
// refused. Such archives are how a small file stands for gigabytes; Info-ZIP refuses overlaps as well.
//
// Every end-of-central-directory record near the end of the file is read, not only the last one: a ZIP
// reader may pick any of them (libzip keeps the one whose directory looks best), so an archive whose end
// records lead to different directories is refused, unless the other records are plainly entry data (an
// archive stored inside the package). ZipReader reads the entries listed here; the rewrite through libzip
// first compares the entries libzip lists with them (SameEntries).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zuno {

// One entry as its central record describes it, with the positions a rewrite needs.
struct ZipLayoutEntry {
    uint64_t central = 0;    // the central record
    uint64_t local = 0;      // the local header
    uint64_t dataStart = 0;  // the entry's stored bytes: dataStart .. dataStart + packed
    uint64_t packed = 0;
    uint64_t size = 0;  // unpacked, as declared
    uint32_t crc = 0;
    uint16_t method = 0;
    uint16_t flags = 0;         // general-purpose bits of the central record
    uint32_t recordLength = 0;  // of the central record: 46 + name + extra + comment
    bool zip64Local = false;    // the local header offset is held in the ZIP64 extra field
    uint32_t zip64LocalAt = 0;  // ... at this position inside the central record
};

struct ZipLayout {
    uint64_t entries = 0;
    uint64_t unpackedBytes = 0;  // the sum of the sizes the central directory declares
    uint64_t directory = 0;      // the central directory: directory .. directory + directorySize
    uint64_t directorySize = 0;
    uint64_t end = 0;             // the end-of-central-directory record
    uint64_t end64 = UINT64_MAX;  // the ZIP64 end record, when the archive has one
    uint64_t end64Locator = UINT64_MAX;
    std::vector<ZipLayoutEntry> list;  // in directory order
};

// True when the archive's directory can be read, only one directory is named by its end records, no two
// entries' data overlap and everything unpacks to at most kMaxPackageBytes; otherwise false with `why` (when
// given) saying which of these failed.
bool CheckZipLayout(const uint8_t* data, size_t length, ZipLayout* layout = nullptr,
                    std::string* why = nullptr);

}  // namespace zuno
