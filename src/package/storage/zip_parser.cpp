#include "package/storage/zip_parser.h"

#include <dirent.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "package/storage/entry_name.h"
#include "package/storage/file_helpers.h"
#include "platform/log/log.h"
#include "platform/win32/file.h"
#include "platform/win32/text.h"

namespace zuno {

namespace {

// `path` relative to the folder `base` (both backslash-separated, compared ignoring ASCII case); false when
// `path` is not inside it. A path equal to `base` gives an empty relative path.
bool RelativeTo(const std::wstring& path, const std::wstring& base, std::wstring* relative) {
    if (path.size() < base.size() ||
        !win32::EqualsNoCaseAscii(std::wstring_view(path).substr(0, base.size()), base)) {
        return false;
    }
    if (path.size() == base.size()) {
        relative->clear();
        return true;
    }
    if (path[base.size()] != L'\\') return false;
    *relative = path.substr(base.size() + 1);
    return true;
}

std::wstring JoinTarget(std::wstring_view folder, const std::wstring& relative) {
    std::wstring out(folder);
    if (out.empty() || (out.back() != L'\\' && out.back() != L'/')) out += L'\\';
    out += relative;
    return out;
}

std::string LowerAscii(std::string text) {
    for (char& c : text) c = win32::AsciiToLower(c);
    return text;
}

// Where the files of one extraction go: the names ResolvePathNoCase gives, with each folder's entries read
// once per extraction instead of once per file. While the extraction runs only it adds files to these
// folders, and it notes every file it makes; making a folder drops all that is known.
class CTargetNames {
public:
    struct Place {
        std::string path;    // the file-system path to write
        std::string folder;  // its folder, as a key for Made
        std::string name;    // its name in the folder
    };

    Place Resolve(const std::wstring& target) {
        const size_t cut = target.find_last_of(L"\\/");
        if (cut == std::wstring::npos || cut + 1 == target.size()) return {ResolvePathNoCase(target), {}, {}};
        const std::wstring folderPath = target.substr(0, cut);
        auto folder = folders_.find(folderPath);
        if (folder == folders_.end())
            folder = folders_.emplace(folderPath, ResolvePathNoCase(folderPath)).first;
        const std::string& native = folder->second;
        const std::string name = win32::ToNativePath(std::wstring_view(target).substr(cut + 1));
        const Names& names = Listing(native);
        // The name as spelled when it exists, else the first entry equal to it ignoring case, else as given.
        if (!names.exact.count(name)) {
            const auto match = names.folded.find(LowerAscii(name));
            if (match != names.folded.end())
                return {JoinNativePath(native, match->second), native, match->second};
        }
        return {JoinNativePath(native, name), native, name};
    }

    // A file now exists under `place`.
    void Made(const Place& place) {
        const auto listing = listings_.find(place.folder);
        if (listing == listings_.end()) return;
        listing->second.exact.insert(place.name);
        listing->second.folded.emplace(LowerAscii(place.name), place.name);
    }

    // A folder was made somewhere below the target.
    void FolderMade() {
        folders_.clear();
        listings_.clear();
    }

private:
    struct Names {
        std::set<std::string> exact;
        std::map<std::string, std::string> folded;  // lower-case name -> first entry in directory order
    };

    const Names& Listing(const std::string& folder) {
        auto it = listings_.find(folder);
        if (it != listings_.end()) return it->second;
        Names names;
        if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
            while (const dirent* e = ::readdir(dir)) {
                names.exact.insert(e->d_name);
                names.folded.emplace(LowerAscii(e->d_name), e->d_name);
            }
            ::closedir(dir);
        }
        return listings_.emplace(folder, std::move(names)).first->second;
    }

    std::map<std::wstring, std::string> folders_;
    std::map<std::string, Names> listings_;
};

}  // namespace

CDBZipParser::CDBZipParser(const BYTE* data, size_t length) : data_(data), length_(length) {
    InitializeCriticalSection(&cs_);
    reader_.Open(data_, length_);
}

CDBZipParser::~CDBZipParser() {
    reader_.Close();
    DeleteCriticalSection(&cs_);
}

HRESULT CDBZipParser::ReadEntry(std::wstring_view name, BYTE** data, DWORD* length) {
    CCritSecLock lock(cs_);
    return ReadZipEntry(reader_, name, data, length);
}

HRESULT CDBZipParser::Extract2Dir(std::wstring_view name, std::wstring_view targetFolder) {
    CCritSecLock lock(cs_);
    return ExtractZip(reader_, name, targetFolder);
}

bool CDBZipParser::IsOpen() {
    CCritSecLock lock(cs_);
    return reader_.IsOpen();
}

HRESULT ReadZipEntry(const ZipReader& reader, std::wstring_view name, BYTE** data, DWORD* length) {
    if (data == nullptr || length == nullptr) return E_INVALIDARG;
    *data = nullptr;
    *length = 0;
    // The same names as a folder package reads: the editor reads the extracted folder, the exports the
    // archive, and both must find the same pictures.
    if (!reader.IsOpen() || !IsSafeEntryName(name)) return E_FAIL;
    const int64_t index = reader.Find(win32::WideToUtf8(TrimEntryName(name)));
    if (index < 0 || reader.IsFolder(static_cast<size_t>(index))) return E_FAIL;
    std::vector<uint8_t> buffer;
    uint64_t size = 0;
    const HRESULT hr = reader.Read(static_cast<size_t>(index), &buffer, &size);
    if (FAILED(hr)) return hr;
    auto out = std::make_unique<BYTE[]>(size == 0 ? 1 : static_cast<size_t>(size));
    if (size > 0) std::memcpy(out.get(), buffer.data(), static_cast<size_t>(size));
    *data = out.release();
    *length = static_cast<DWORD>(size);
    return S_OK;
}

namespace {

// A name that stays below the folder it is written to as it stands: relative, no drive, no "..".
bool IsPlainEntryName(std::wstring_view name) {
    if (name.empty() || name.front() == L'/' || name.front() == L'\\') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of(L"/\\", start);
        if (end == std::wstring_view::npos) end = name.size();
        const std::wstring_view part = name.substr(start, end - start);
        if (part == L".." || part.find(L':') != std::wstring_view::npos) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

bool CanExtractWhole(const ZipReader& reader) {
    if (!reader.IsOpen()) return false;
    for (size_t i = 0; i < reader.Count(); ++i) {
        const std::wstring stored = win32::Utf8ToWide(reader.Name(i));
        if (SafeRelativePath(stored).empty()) {
            if (!stored.empty() && stored != L"/") return false;
            continue;
        }
        if (!IsPlainEntryName(stored)) return false;
        uint64_t size = 0;
        if (!reader.IsFolder(i) && (!reader.Size(i, &size) || size > kMaxEntrySize)) return false;
    }
    return true;
}

HRESULT ExtractZip(const ZipReader& reader, std::wstring_view name, std::wstring_view targetFolder,
                   bool strict, const std::atomic<bool>* cancel) {
    if (!reader.IsOpen()) {
        Log(LOG_LEVEL_TRACE, L"GetZipItem Failed");
        return E_FAIL;
    }
    const std::wstring base = SafeRelativePath(TrimEntryName(name));
    std::vector<uint8_t> buffer;
    std::set<std::wstring> madeFolders;
    CTargetNames names;
    for (size_t i = 0; i < reader.Count(); ++i) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return E_ABORT;
        const std::wstring stored = win32::Utf8ToWide(reader.Name(i));
        const std::wstring path = SafeRelativePath(stored);
        if (path.empty()) {
            // Nothing of the name is left to write below the target ("../", "/", "C:\"): never escape it.
            if (!stored.empty() && stored != L"/") {
                Log(LOG_LEVEL_TRACE, L"Skip unsafe entry name [%s]", stored.c_str());
                if (strict) return E_FAIL;
            }
            continue;
        }
        if (strict && !IsPlainEntryName(stored)) {
            Log(LOG_LEVEL_TRACE, L"Unsafe entry name [%s]", stored.c_str());
            return E_FAIL;
        }
        const bool folder = reader.IsFolder(i);
        std::wstring relative = path;
        if (!base.empty()) {
            if (!RelativeTo(path, base, &relative)) continue;
            // The name of a single file entry: that file alone, under its own name.
            if (relative.empty() && !folder) relative = path.substr(path.find_last_of(L'\\') + 1);
        }
        const std::wstring target = JoinTarget(targetFolder, relative);
        if (folder) {
            const std::wstring dirs = win32::NativeToWide(ResolvePathNoCase(target)) + L"\\";
            names.FolderMade();
            if (!CreateDirs(dirs)) {
                Log(LOG_LEVEL_TRACE, L"CreateDirs [%s] Failed", dirs.c_str());
                return E_FAIL;
            }
            continue;
        }
        uint64_t size = 0;
        if (!reader.Size(i, &size) || size > kMaxEntrySize) return E_FAIL;
        // Entries mostly share their folders; each folder is made once per extraction.
        const std::wstring parent = target.substr(0, target.find_last_of(L"\\/") + 1);
        if (madeFolders.insert(parent).second) {
            names.FolderMade();
            CreateDirs(target);
        }
        const CTargetNames::Place place = names.Resolve(target);
        const std::wstring file = win32::NativeToWide(place.path);
        win32::File out;
        // Truncated: a longer file left from before must not keep a stale tail after the entry's bytes.
        if (!out.Open(file, win32::File::Mode::CreateAlways)) {
            Log(LOG_LEVEL_TRACE, L"CreateFile[%s] Failed", file.c_str());
            if (strict) return E_FAIL;
            continue;
        }
        names.Made(place);
        if (size == 0) continue;
        if (FAILED(reader.Read(i, &buffer, &size))) {
            Log(LOG_LEVEL_TRACE, L"GetZipItem[%s] Failed", stored.c_str());
            if (strict) return E_FAIL;
            continue;
        }
        if (!out.Write(buffer.data(), static_cast<size_t>(size))) {
            Log(LOG_LEVEL_TRACE, L"WriteFile Failed");
            if (strict) return E_FAIL;
        }
    }
    return S_OK;
}

}  // namespace zuno
