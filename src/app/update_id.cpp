// Writing a new identifier into a package's skin.xml.
#include "app/command_modes.h"
#include "package/format/skin_xml.h"
#include "package/storage/db_file.h"
#include "package/storage/package_format.h"

HRESULT UpdateID(const std::wstring& path, const std::wstring& id) {
    std::string printed;
    {
        const auto package = zuno::MakeRef<zuno::CDBFile>(path);
        BYTE* raw = nullptr;
        DWORD length = 0;
        if (!package->IsOpen() || FAILED(package->ReadEntry(L"\\Skin.xml", &raw, &length)) ||
            raw == nullptr) {
            return E_FAIL;
        }
        const zuno::EntryBuffer bytes(raw);
        if (length == 0) return E_FAIL;
        const std::string xml(reinterpret_cast<const char*>(bytes.get()), length);
        if (FAILED(ReplaceSkinGuid(xml, id, &printed))) return E_FAIL;
    }  // the read-only mapping ends before the package is rewritten

    zuno::RefPtr<zuno::IDBWriteableParser> writer = zuno::OpenWriteableParser(path);
    if (!writer) return E_FAIL;
    const HRESULT hr = writer->WriteEntry(L"Skin.xml", reinterpret_cast<const BYTE*>(printed.data()),
                                          static_cast<DWORD>(printed.size()));
    return SUCCEEDED(hr) ? S_OK : E_FAIL;
}
