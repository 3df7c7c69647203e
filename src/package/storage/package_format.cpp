/*
 * Tells a compound document from a ZIP archive by comparing the opening bytes with each signature,
 * and builds the parser that matches. The read-only parsers work over bytes in memory, and the
 * writeable one is made only for a ZIP file on disk.
 */
#include "package/storage/package_format.h"

#include <cstring>

#include "package/storage/doc_parser.h"
#include "package/storage/file_helpers.h"
#include "package/storage/writeable_zip_parser.h"
#include "package/storage/zip_parser.h"

namespace zuno {

namespace {

constexpr BYTE kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr BYTE kZipSignature[4] = {0x50, 0x4B, 0x03, 0x04};
// Fewer bytes than this are never classified, though the signatures themselves are only 8 and 4
// bytes long.
constexpr size_t kHeadLength = 16;

}  // namespace

PackageFormat DetectPackageFormat(const BYTE* bytes, size_t length) {
    if (bytes == nullptr || length < kHeadLength) return PackageFormat::Unrecognised;
    if (std::memcmp(bytes, kCompoundSignature, sizeof(kCompoundSignature)) == 0) {
        return PackageFormat::CompoundDocument;
    }
    if (std::memcmp(bytes, kZipSignature, sizeof(kZipSignature)) == 0) return PackageFormat::Zip;
    return PackageFormat::Unrecognised;
}

RefPtr<IDBParser> OpenParser(const BYTE* bytes, size_t length) {
    if (bytes == nullptr || length < kHeadLength) return {};
    RefPtr<IDBParser> parser;
    switch (DetectPackageFormat(bytes, length)) {
        case PackageFormat::CompoundDocument:
            parser = MakeRef<CDBDocParser>(bytes, length);
            break;
        case PackageFormat::Zip:
            parser = MakeRef<CDBZipParser>(bytes, length);
            break;
        case PackageFormat::Unrecognised:
            return {};
    }
    // A recognised signature is not enough: a parser whose container fails to open is dropped,
    // which releases it.
    if (!parser->IsOpen()) return {};
    return parser;
}

RefPtr<IDBWriteableParser> OpenWriteableParser(std::wstring_view path) {
    BYTE head[kHeadLength];
    // LoadFileHead returns fewer bytes for a short file and 0 when the file cannot be read, so
    // both are refused here. The parser is given only the path.
    if (LoadFileHead(kHeadLength, path, head) != kHeadLength) return {};
    if (DetectPackageFormat(head, kHeadLength) != PackageFormat::Zip) return {};
    return MakeRef<CDBWriteableZipParser>(path);
}

}  // namespace zuno
