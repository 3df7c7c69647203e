// Telling the two package containers apart by their first bytes, and the factories of their parsers.
#pragma once

#include <cstddef>
#include <string_view>

#include "package/storage/db_interfaces.h"

namespace zuno {

enum class PackageFormat { Unrecognised = -1, CompoundDocument = 0, Zip = 1 };

// CompoundDocument for D0 CF 11 E0 A1 B1 1A E1 (tested first), Zip for 50 4B 03 04, Unrecognised otherwise
// and for a null pointer or fewer than 16 bytes.
PackageFormat DetectPackageFormat(const BYTE* bytes, size_t length);

// The parser of the bytes (a CDBDocParser or CDBZipParser, which reads them in place: they must outlive
// it); none for fewer than 16 bytes, an unknown format, or a container that does not open.
RefPtr<IDBParser> OpenParser(const BYTE* bytes, size_t length);

// A CDBWriteableZipParser for a ZIP package file; none when the file is missing, shorter than 16 bytes or
// not a ZIP (a compound document must be converted first).
RefPtr<IDBWriteableParser> OpenWriteableParser(std::wstring_view path);

}  // namespace zuno
