/*
 * Picks the container by its first bytes and unpacks it with the matching reader: ZIP through
 * ZipReader and ExtractZip in strict mode, a compound document through its parser's Extract2Dir.
 */
#include "package/storage/package_extract.h"

#include "package/storage/package_format.h"
#include "package/storage/zip_archive.h"
#include "package/storage/zip_parser.h"
#include "platform/win32/file.h"

namespace zuno {

HRESULT ExtractWholePackage(std::wstring_view packagePath, std::wstring_view folder) {
    win32::MappedFile view;
    // The mapping lives until this function returns, so the bytes stay valid for the whole
    // extraction.
    if (packagePath.empty() || !view.Map(packagePath) || view.Data() == nullptr) return E_FAIL;
    return ExtractWholePackageBytes(view.Data(), static_cast<size_t>(view.Size()), folder);
}

HRESULT ExtractWholePackageBytes(const BYTE* data, size_t length, std::wstring_view folder) {
    if (data == nullptr) return E_FAIL;
    switch (DetectPackageFormat(data, length)) {
        case PackageFormat::Zip: {
            ZipReader reader;
            if (!reader.Open(data, length)) return E_FAIL;
            return ExtractZip(reader, L"", folder, /*strict=*/true);
        }
        case PackageFormat::CompoundDocument: {
            RefPtr<IDBParser> parser = OpenParser(data, length);
            if (!parser) return E_FAIL;
            return parser->Extract2Dir(L"", folder);
        }
        // Unrecognised formats land here, and so do inputs shorter than 16 bytes.
        default:
            return E_FAIL;
    }
}

}  // namespace zuno
