// Converting a compound-document package into a ZIP package in place.
#include <string>
#include <vector>

#include "app/command_modes.h"
#include "package/storage/file_helpers.h"
#include "package/storage/mem_lock_bytes.h"
#include "package/storage/package_format.h"
#include "package/storage/zip_archive.h"
#include "platform/log/log.h"
#include "platform/win32/com_storage.h"
#include "platform/win32/kernel.h"

namespace {

std::wstring TrimPrefix(const std::wstring& prefix) {
    const size_t first = prefix.find_first_not_of(L" \\");
    if (first == std::wstring::npos) return {};
    const size_t last = prefix.find_last_not_of(L" \\");
    return prefix.substr(first, last - first + 1);
}

// Frees the name of an enumerated element.
struct StatNameHolder {
    STATSTG& stat;
    ~StatNameHolder() { CoTaskMemFree(stat.pwcsName); }
};

// Copies a storage's elements into the archive in enumeration order: sub-storages as folder entries
// followed by their contents, streams with data as file entries. Every element must arrive: a stream that
// cannot be read fails the whole copy, so the package is never replaced by an archive that lacks it.
HRESULT CopyStorage(IStorage* storage, const std::wstring& rawPrefix, zuno::ZipMemoryWriter& zip) {
    const std::wstring prefix = TrimPrefix(rawPrefix);
    zuno::RefPtr<IEnumSTATSTG> elements;
    HRESULT hr = storage->EnumElements(0, nullptr, 0, elements.AdoptOut());
    if (FAILED(hr)) return hr;
    for (;;) {
        STATSTG stat{};
        ULONG fetched = 0;
        hr = elements->Next(1, &stat, &fetched);
        if (FAILED(hr)) return hr;
        if (fetched == 0) break;
        StatNameHolder holder{stat};
        if (stat.pwcsName == nullptr) return STG_E_DOCFILECORRUPT;
        const std::wstring element = stat.pwcsName;
        const std::wstring name = prefix.empty() ? element : prefix + L"\\" + element;
        if (stat.type == STGTY_STORAGE) {
            if (!zip.AddFolder(zuno::ToArchiveName(name))) return E_FAIL;
            zuno::RefPtr<IStorage> child;
            hr = storage->OpenStorage(element.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                      child.AdoptOut());
            if (FAILED(hr)) return hr;
            hr = CopyStorage(child.Get(), name, zip);
            if (FAILED(hr)) return hr;
        } else if (stat.type == STGTY_STREAM && stat.cbSize.QuadPart > 0) {
            if (stat.cbSize.QuadPart > zuno::kMaxEntrySize) return E_FAIL;
            zuno::RefPtr<IStream> stream;
            hr = storage->OpenStream(element.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                     stream.AdoptOut());
            if (FAILED(hr)) return hr;
            std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
            ULONG read = 0;
            hr = stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
            if (FAILED(hr) || read != bytes.size()) return FAILED(hr) ? hr : STG_E_READFAULT;
            if (!zip.AddFile(zuno::ToArchiveName(name), bytes.data(), bytes.size())) return E_FAIL;
        }
    }
    return S_OK;
}

}  // namespace

HRESULT DocToZip(const std::wstring& path) {
    if (path.empty()) return E_INVALIDARG;
    BYTE* raw = nullptr;
    DWORD length = 0;
    if (!zuno::LoadFile(path, &raw, &length) || raw == nullptr || length == 0) {
        delete[] raw;
        return E_FAIL;
    }
    const zuno::EntryBuffer bytes(raw);

    switch (zuno::DetectPackageFormat(bytes.get(), length)) {
        case zuno::PackageFormat::Zip:
            return S_OK;
        case zuno::PackageFormat::Unrecognised:
            return E_FAIL;
        case zuno::PackageFormat::CompoundDocument:
            break;
    }

    zuno::RefPtr<IStorage> root;
    {
        const auto lockBytes = zuno::MakeRef<zuno::CMemLockBytes>(bytes.get(), length);
        const HRESULT hr = StgOpenStorageOnILockBytes(lockBytes.Get(), nullptr, STGM_SHARE_DENY_WRITE,
                                                      nullptr, 0, root.AdoptOut());
        if (FAILED(hr)) {
            Log(LOG_LEVEL_TRACE, L"StgOpenStorageOnILockBytes Failed: %08X-%08X", hr, GetLastError());
            return hr;
        }
    }

    zuno::ZipMemoryWriter zip;
    if (!zip.IsOpen()) return E_FAIL;
    const HRESULT hr = CopyStorage(root.Get(), L"", zip);
    if (FAILED(hr)) return hr;
    std::vector<uint8_t> archive;
    if (!zip.Finish(&archive)) return E_FAIL;
    return zuno::WriteWholeFile(path, archive.data(), static_cast<DWORD>(archive.size())) == S_OK ? S_OK
                                                                                                  : E_FAIL;
}
