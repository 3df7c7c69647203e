#include "package/storage/package_extract.h"

#include "package/storage/package_format.h"
#include "package/storage/zip_archive.h"
#include "package/storage/zip_parser.h"
#include "platform/win32/file.h"

namespace zuno {

HRESULT ExtractWholePackage(std::wstring_view packagePath, std::wstring_view folder) {
    win32::MappedFile view;
    if (packagePath.empty() || !view.Map(packagePath) || view.Data() == nullptr) return E_FAIL;
    const size_t length = static_cast<size_t>(view.Size());
    switch (DetectPackageFormat(view.Data(), length)) {
        case PackageFormat::Zip: {
            ZipReader reader;
            if (!reader.Open(view.Data(), length)) return E_FAIL;
            return ExtractZip(reader, L"", folder, /*strict=*/true);
        }
        case PackageFormat::CompoundDocument: {
            RefPtr<IDBParser> parser = OpenParser(view.Data(), length);
            if (!parser) return E_FAIL;
            return parser->Extract2Dir(L"", folder);
        }
        default:
            return E_FAIL;
    }
}

}  // namespace zuno
