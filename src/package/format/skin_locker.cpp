/*
 * Opens a package file when constructed, then builds and caches its CSkinHeaderReader from the
 * entry \skin.xml on the first request.
 */
#include "package/format/skin_header.h"
#include "package/storage/db_file.h"
#include "platform/log/log.h"

namespace SkinUtility {

// The stored path is cut to kPathChars, but the file is opened with the full path.
CSkinLocker::CSkinLocker(const std::wstring& path) : path_(path.substr(0, CSkinHeaderReader::kPathChars)) {
    const auto file = zuno::MakeRef<zuno::CDBFile>(path);
    if (file->IsOpen()) file_ = file;
}

CSkinLocker::~CSkinLocker() = default;

zuno::RefPtr<zuno::IDBFile> CSkinLocker::GetFile() const { return file_; }

CSkinHeaderReader* CSkinLocker::GetHeader() {
    if (header_) return header_.get();
    if (!file_) return nullptr;
    auto reader = std::make_unique<CSkinHeaderReader>();
    reader->SetPackagePath(path_);
    BYTE* raw = nullptr;
    DWORD length = 0;
    const HRESULT hr = file_->ReadEntry(L"\\skin.xml", &raw, &length);
    // The buffer is owned before any check, so each return below frees it.
    const zuno::EntryBuffer bytes(raw);
    if (FAILED(hr) || raw == nullptr || length == 0) {
        Log(LOG_LEVEL_ERROR, L"OpenDBFile skin.xml Error");
        return nullptr;
    }
    // A parse failure leaves header_ empty, so the next GetHeader reads and parses again.
    if (!reader->Parse(bytes.get(), length)) return nullptr;
    header_ = std::move(reader);
    return header_.get();
}

}  // namespace SkinUtility
