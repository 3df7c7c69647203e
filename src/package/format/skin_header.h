// The descriptive part of a package's skin.xml, read without opening the package for editing, and the
// package descriptor that hands it out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "package/format/skin_info.h"
#include "package/storage/db_interfaces.h"

class TiXmlDocument;

namespace SkinUtility {

// The information record of skin.xml, read field by field as the record's table lists them; longer texts
// are cut, absent elements leave fields empty.
class CSkinHeaderReader : public SkinInfo {
public:
    static constexpr size_t kFieldChars = 63;
    static constexpr size_t kDescriptionChars = 127;
    static constexpr size_t kPathChars = 259;

    CSkinHeaderReader();
    ~CSkinHeaderReader();
    CSkinHeaderReader(const CSkinHeaderReader&) = delete;
    CSkinHeaderReader& operator=(const CSkinHeaderReader&) = delete;

    // Parses skin.xml (UTF-8, a byte-order mark allowed). The first element is the root whatever its name.
    // False when the text has no root element.
    bool Parse(const uint8_t* bytes, size_t length);
    void SetPackagePath(const std::wstring& path);

    bool IsValid() const { return document_ != nullptr; }
    // Major number in the high 16 bits, minor in the low 16 bits; 0 when the root has no "version".
    uint32_t formatVersion = 0;
    std::wstring packagePath;

private:
    std::unique_ptr<TiXmlDocument> document_;
};

// A package descriptor: opens the package at once and creates its header reader on the first request.
class CSkinLocker {
public:
    explicit CSkinLocker(const std::wstring& path);
    ~CSkinLocker();
    CSkinLocker(const CSkinLocker&) = delete;
    CSkinLocker& operator=(const CSkinLocker&) = delete;

    // The cached header reader; none when the package did not open or has no readable skin.xml
    // (a failed attempt is tried again on the next call).
    CSkinHeaderReader* GetHeader();
    // The opened package; none when it did not open.
    zuno::RefPtr<zuno::IDBFile> GetFile() const;

private:
    std::wstring path_;
    zuno::RefPtr<zuno::IDBFile> file_;
    std::unique_ptr<CSkinHeaderReader> header_;
};

}  // namespace SkinUtility
