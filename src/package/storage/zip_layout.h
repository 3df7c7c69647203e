// A check of a ZIP archive's layout made before any entry is inflated: the central directory is read on its
// own, and an archive whose entries' data overlap (several entries sharing one deflate stream, or a local
// header hidden inside another entry's data) or whose entries unpack to more than the package limit is
// refused. Such archives are how a small file stands for gigabytes; Info-ZIP refuses overlaps as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zuno {

struct ZipLayout {
    uint64_t entries = 0;
    uint64_t unpackedBytes = 0;  // the sum of the sizes the central directory declares
};

// True when the archive's directory can be read, no two entries' data overlap and everything unpacks to at
// most kMaxPackageBytes; otherwise false with `why` (when given) saying which of these failed.
bool CheckZipLayout(const uint8_t* data, size_t length, ZipLayout* layout = nullptr,
                    std::string* why = nullptr);

}  // namespace zuno
