// Rewriting one entry of a ZIP package file in place, and the read-back every rewrite of a package passes
// before it replaces the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/types.h"

namespace zuno {

class ZipReader;

// Replaces the data of the package's one entry named `name` (ignoring ASCII case) where it stands: the
// entry keeps its place among the others, its name, comment, extra fields (a ZIP64 field is dropped as no
// longer needed; the modification times of the extended-timestamp and NTFS fields become the time of
// writing, like the entry's own time), attributes and version fields; its data is deflated at level 8
// (stored for already-compressed formats). Every other byte of the file is copied as it is, only the
// offsets that move with the new data are changed, so other entries keep even names libzip would alter
// (a NUL byte in a name). A package whose layout is refused, that has no such entry or more than one, or
// that does not read back as written is left as it was, with `why` (when given) saying which.
HRESULT ReplaceZipEntryInPlace(std::wstring_view path, std::string_view name, const BYTE* data, DWORD length,
                               std::wstring* why = nullptr);

// What a rewritten archive must hold, entry by entry: the names ZipReader gives, sizes and CRCs; the entry
// at `replaced` must also read back as exactly `data`.
struct ZipRewriteExpectation {
    struct Entry {
        std::string name;
        uint64_t size = 0;
        uint32_t crc = 0;
    };
    std::vector<Entry> entries;
    size_t replaced = 0;
    const BYTE* data = nullptr;
    DWORD length = 0;
    uint64_t replacedLocal = UINT64_MAX;  // when set, where the replaced entry's local header must be
};

// The entries of an open archive as a rewrite must keep them.
std::vector<ZipRewriteExpectation::Entry> DescribeEntries(const ZipReader& reader);

// Reads back the archive just written to `descriptor` (the whole file) as a package is read: the layout
// check, libzip and their comparison must accept it, and it must hold what `expected` says. 0 when it does;
// otherwise EIO with `why` saying what differs.
int VerifyRewrite(int descriptor, const ZipRewriteExpectation& expected, std::string* why);

}  // namespace zuno
