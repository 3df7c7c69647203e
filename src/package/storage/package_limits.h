// How much a package may hold. Skins are a few megabytes; the limits leave room for far larger ones and
// still keep a hostile package (a small file that unpacks to gigabytes, nesting without end) from taking the
// machine's memory or time.
#pragma once

#include <cstdint>

namespace zuno {

// All entries of one package together, unpacked.
constexpr uint64_t kMaxPackageBytes = uint64_t{256} << 20;

// Storages of a compound document nest no deeper than this.
constexpr int kMaxStorageDepth = 64;

}  // namespace zuno
