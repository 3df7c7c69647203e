/*
 * Fills the SkinInfo fields and formatVersion from skin.xml's root after ParseXmlText has checked
 * the text; the parsed document is kept only when a root element exists, which is what IsValid
 * reports.
 */
#include <tinyxml.h>

#include <cstdio>
#include <string>

#include "package/format/skin_header.h"
#include "package/format/xml_text.h"
#include "platform/win32/text.h"

namespace SkinUtility {

namespace {
std::wstring Cut(std::wstring text, size_t chars) {
    // Counts wide characters, i.e. after the UTF-8 text has been converted.
    if (text.size() > chars) text.resize(chars);
    return text;
}
}  // namespace

CSkinHeaderReader::CSkinHeaderReader() = default;
CSkinHeaderReader::~CSkinHeaderReader() = default;

void CSkinHeaderReader::SetPackagePath(const std::wstring& path) { packagePath = Cut(path, kPathChars); }

bool CSkinHeaderReader::Parse(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr || length == 0) return false;
    auto doc = std::make_unique<TiXmlDocument>();
    // A text refused for its size or depth leaves no element; a malformed tail after the root is tolerated,
    // as the header only needs the root's first children.
    zuno::ParseXmlText(std::string_view(reinterpret_cast<const char*>(bytes), length), doc.get());
    const TiXmlElement* root = doc->FirstChildElement();
    if (root == nullptr) return false;

    // Reset so that a second Parse on the same reader drops the previous version.
    formatVersion = 0;
    if (const char* v = root->Attribute("version")) {
        int major = 0;
        int minor = 0;
        // One number is enough: "2" gives 0x00020000 and "1.3" gives 0x00010003; only the low 16
        // bits of each part are kept.
        if (std::sscanf(v, "%d.%d", &major, &minor) >= 1) {
            formatVersion =
                (static_cast<uint32_t>(major & 0xFFFF) << 16) | static_cast<uint32_t>(minor & 0xFFFF);
        }
    }
    for (const SkinInfoFieldRow& row : SkinInfoFields()) {
        // The row's member pointer picks the SkinInfo string this row fills; it is cleared first,
        // so an absent element or a missing "value" leaves it empty.
        std::wstring& field = this->*row.member;
        field.clear();
        const TiXmlElement* e = root->FirstChildElement(row.element);
        if (e == nullptr) continue;
        const size_t chars = row.id == SkinInfoField::Description ? kDescriptionChars : kFieldChars;
        if (const char* value = e->Attribute("value")) field = Cut(win32::Utf8ToWide(value), chars);
    }
    // Stored only on success; an input with no root returns earlier and keeps any earlier document
    // and fields.
    document_ = std::move(doc);
    return true;
}

}  // namespace SkinUtility
