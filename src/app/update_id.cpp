// Writing a new identifier into a package's skin.xml.
#include <string>
#include <vector>

#include "app/command_modes.h"
#include "package/format/skin_xml.h"
#include "package/format/xml_text.h"
#include "package/storage/zip_archive.h"
#include "package/storage/zip_rewrite.h"
#include "platform/win32/file.h"
#include "platform/win32/format.h"
#include "platform/win32/text.h"

HRESULT UpdateID(const std::wstring& path, const std::wstring& id, std::wstring* why) {
    auto fail = [&](const std::wstring& text) {
        if (why) *why = text;
        return E_FAIL;
    };
    std::string printed;
    std::string entryName;
    {
        win32::MappedFile view;
        if (!view.Map(path) || view.Data() == nullptr) return fail(L"cannot read " + path);
        zuno::ZipReader reader;
        if (!reader.Open(view.Data(), static_cast<size_t>(view.Size()))) {
            const std::string& refusal = reader.Refusal();
            return fail(
                path + L" is not a readable skin package (" +
                (refusal.empty() ? std::wstring(L"damaged ZIP archive") : win32::Utf8ToWide(refusal)) + L")");
        }
        // Readers take the first of several entries that differ only in case, a rewrite would keep one:
        // either way one of them would be lost without a word, so such a package is refused.
        int64_t found = -1;
        for (size_t i = 0; i < reader.Count(); ++i) {
            if (!win32::EqualsNoCaseAscii(std::string_view(reader.Name(i)), std::string_view("skin.xml")))
                continue;
            if (found >= 0) {
                return fail(path + L" holds both \"" + win32::Utf8ToWide(reader.Name(found)) + L"\" and \"" +
                            win32::Utf8ToWide(reader.Name(i)) + L"\"; remove one of them first");
            }
            found = static_cast<int64_t>(i);
        }
        if (found < 0) return fail(path + L" has no skin.xml");
        entryName = reader.Name(static_cast<size_t>(found));
        // The XML limit is checked on the declared size, before anything is inflated.
        uint64_t size = 0;
        const size_t maxBytes = zuno::XmlLimits().maxBytes;
        if (!reader.Size(static_cast<size_t>(found), &size) || size > maxBytes) {
            return fail(win32::FormatWide(L"%s: skin.xml is larger than %u MiB", path.c_str(),
                                          unsigned(maxBytes >> 20)));
        }
        std::vector<uint8_t> bytes;
        if (FAILED(reader.Read(static_cast<size_t>(found), &bytes, &size)) || size == 0) {
            return fail(path + L": skin.xml is empty or damaged");
        }
        std::string reason;
        const std::string xml(reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(size));
        if (FAILED(ReplaceSkinGuid(xml, id, &printed, &reason))) {
            return fail(path + L": skin.xml: " + win32::Utf8ToWide(reason));
        }
    }  // the read-only mapping ends before the package is rewritten

    // The entry keeps its place, its spelling ("Skin.xml" stays "Skin.xml"), comment, extra fields and
    // attributes; every other byte of the package stays as it was.
    return zuno::ReplaceZipEntryInPlace(path, entryName, reinterpret_cast<const BYTE*>(printed.data()),
                                        static_cast<DWORD>(printed.size()), why);
}
