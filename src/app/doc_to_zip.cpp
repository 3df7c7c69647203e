// Converting a compound-document package into a ZIP package in place.
#include <memory>
#include <string>
#include <vector>

#include "app/command_modes.h"
#include "package/format/skin_header.h"
#include "package/storage/file_helpers.h"
#include "package/storage/mem_lock_bytes.h"
#include "package/storage/package_format.h"
#include "package/storage/package_limits.h"
#include "package/storage/zip_archive.h"
#include "platform/log/log.h"
#include "platform/win32/com_storage.h"
#include "platform/win32/format.h"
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

// A storage being copied: its enumeration and the name its elements are put under.
struct Level {
    zuno::RefPtr<IStorage> storage;
    zuno::RefPtr<IEnumSTATSTG> elements;
    std::wstring prefix;
};

// Copies the storage tree into the archive in enumeration order: sub-storages as folder entries followed by
// their contents, streams with data as file entries. The walk keeps its own stack (bounded by
// kMaxStorageDepth), so a deep file cannot exhaust the call stack. Every element must arrive: a stream that
// cannot be read fails the whole copy, so the package is never replaced by an archive that lacks it.
HRESULT CopyStorageTree(IStorage* root, zuno::ZipMemoryWriter& zip, size_t* files, std::wstring* why) {
    std::vector<std::unique_ptr<Level>> stack;  // Level objects stay put while the vector grows
    auto push = [&](const std::wstring& name) -> Level& {
        stack.push_back(std::make_unique<Level>());
        stack.back()->prefix = TrimPrefix(name);
        return *stack.back();
    };
    Level& top = push(L"");
    top.storage = zuno::RefPtr<IStorage>::Retain(root);
    HRESULT hr = top.storage->EnumElements(0, nullptr, 0, top.elements.AdoptOut());
    if (FAILED(hr)) return hr;
    uint64_t total = 0;
    while (!stack.empty()) {
        Level& level = *stack.back();
        STATSTG stat{};
        ULONG fetched = 0;
        hr = level.elements->Next(1, &stat, &fetched);
        if (FAILED(hr)) return hr;
        if (fetched == 0) {
            stack.pop_back();
            continue;
        }
        StatNameHolder holder{stat};
        if (stat.pwcsName == nullptr) return STG_E_DOCFILECORRUPT;
        const std::wstring element = stat.pwcsName;
        const std::wstring name = level.prefix.empty() ? element : level.prefix + L"\\" + element;
        if (stat.type == STGTY_STORAGE) {
            if (stack.size() >= static_cast<size_t>(zuno::kMaxStorageDepth)) {
                *why = win32::FormatWide(L"storages nest deeper than %d levels", zuno::kMaxStorageDepth);
                return STG_E_DOCFILECORRUPT;
            }
            if (!zip.AddFolder(zuno::ToArchiveName(name))) return E_FAIL;
            Level& child = push(name);
            hr = level.storage->OpenStorage(element.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                            nullptr, 0, child.storage.AdoptOut());
            if (FAILED(hr)) return hr;
            hr = child.storage->EnumElements(0, nullptr, 0, child.elements.AdoptOut());
            if (FAILED(hr)) return hr;
        } else if (stat.type == STGTY_STREAM && stat.cbSize.QuadPart > 0) {
            total += stat.cbSize.QuadPart;
            if (stat.cbSize.QuadPart > zuno::kMaxPackageBytes || total > zuno::kMaxPackageBytes) {
                *why =
                    win32::FormatWide(L"its contents exceed %u MiB", unsigned(zuno::kMaxPackageBytes >> 20));
                return E_FAIL;
            }
            zuno::RefPtr<IStream> stream;
            hr = level.storage->OpenStream(element.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                           stream.AdoptOut());
            if (FAILED(hr)) return hr;
            std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
            ULONG read = 0;
            hr = stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
            if (FAILED(hr) || read != bytes.size()) return FAILED(hr) ? hr : STG_E_READFAULT;
            if (!zip.AddFile(zuno::ToArchiveName(name), std::move(bytes))) return E_FAIL;
            ++*files;
        }
    }
    return S_OK;
}

// Whether the archive made from a compound document holds a skin.xml the run can read: a package without
// one would be converted and then refused, changed for nothing.
bool HasReadableSkinXml(const std::vector<uint8_t>& archive) {
    zuno::ZipReader reader;
    if (!reader.Open(archive.data(), archive.size())) return false;
    const int64_t found = reader.Find("skin.xml");
    if (found < 0) return false;
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    SkinUtility::CSkinHeaderReader header;
    return SUCCEEDED(reader.Read(static_cast<size_t>(found), &bytes, &size)) && size > 0 &&
           header.Parse(bytes.data(), static_cast<size_t>(size));
}

}  // namespace

HRESULT DocToZip(const std::wstring& path, std::wstring* why) {
    std::wstring reason;
    auto fail = [&](HRESULT hr, const std::wstring& text) {
        if (why) *why = text;
        return hr;
    };
    if (path.empty()) return E_INVALIDARG;
    // Only the first bytes tell the format: a ZIP package is left alone without being read whole.
    BYTE head[16] = {};
    if (zuno::LoadFileHead(sizeof(head), path, head) < sizeof(head)) {
        return fail(E_FAIL, path + L" is not a skin package (it cannot be read or is too short)");
    }
    switch (zuno::DetectPackageFormat(head, sizeof(head))) {
        case zuno::PackageFormat::Zip:
            return S_OK;
        case zuno::PackageFormat::Unrecognised:
            return fail(E_FAIL,
                        path + L" is not a skin package (neither a ZIP archive nor a compound document)");
        case zuno::PackageFormat::CompoundDocument:
            break;
    }
    // A compound document is a little larger than what it holds; one far beyond the contents' limit is
    // refused before it is read into memory.
    if (zuno::LoadFileHead(0, path, nullptr) > zuno::kMaxPackageBytes + (zuno::kMaxPackageBytes >> 3)) {
        return fail(E_FAIL, win32::FormatWide(L"%s is larger than a skin package may be (%u MiB unpacked)",
                                              path.c_str(), unsigned(zuno::kMaxPackageBytes >> 20)));
    }
    BYTE* raw = nullptr;
    DWORD length = 0;
    if (!zuno::LoadFile(path, &raw, &length) || raw == nullptr || length == 0) {
        delete[] raw;
        return fail(E_FAIL, path + L" cannot be read");
    }
    const zuno::EntryBuffer bytes(raw);

    zuno::RefPtr<IStorage> root;
    {
        const auto lockBytes = zuno::MakeRef<zuno::CMemLockBytes>(bytes.get(), length);
        const HRESULT hr = StgOpenStorageOnILockBytes(lockBytes.Get(), nullptr, STGM_SHARE_DENY_WRITE,
                                                      nullptr, 0, root.AdoptOut());
        if (FAILED(hr)) {
            Log(LOG_LEVEL_TRACE, L"StgOpenStorageOnILockBytes Failed: %08X-%08X", hr, GetLastError());
            return fail(
                hr, win32::FormatWide(L"%s is a damaged compound document (error %08X)", path.c_str(), hr));
        }
    }

    zuno::ZipMemoryWriter zip;
    if (!zip.IsOpen()) return fail(E_FAIL, L"cannot make a ZIP archive in memory");
    size_t files = 0;
    const HRESULT hr = CopyStorageTree(root.Get(), zip, &files, &reason);
    if (FAILED(hr)) {
        if (reason.empty()) reason = win32::FormatWide(L"it cannot be read (error %08X)", hr);
        return fail(hr, path + L" was not converted: " + reason);
    }
    // An archive without entries is no package: the run fails and the file stays as it was.
    if (files == 0) return fail(E_FAIL, path + L" was not converted: the compound document holds no data");
    std::vector<uint8_t> archive;
    if (!zip.Finish(&archive) || archive.size() > 0xFFFFFFFFu) {
        return fail(E_FAIL, path + L" was not converted: the ZIP archive could not be completed");
    }
    if (!HasReadableSkinXml(archive)) {
        return fail(E_FAIL, path + L" has no readable skin.xml; it was left as it was");
    }
    const HRESULT written =
        zuno::WriteWholeFile(path, archive.data(), static_cast<DWORD>(archive.size()), &reason);
    return SUCCEEDED(written) ? S_OK : fail(E_FAIL, reason);
}
