#include "package/storage/writeable_zip_parser.h"

#include <memory>
#include <vector>

#include "package/storage/file_helpers.h"
#include "package/storage/zip_archive.h"
#include "package/storage/zip_parser.h"
#include "platform/log/log.h"
#include "platform/win32/text.h"

namespace zuno {

namespace {

// The package file's bytes and the archive opened on them.
struct LoadedArchive {
    EntryBuffer bytes;
    DWORD length = 0;
    ZipReader reader;

    bool Load(const std::wstring& path) {
        BYTE* data = nullptr;
        if (!LoadFile(path, &data, &length)) return false;
        bytes.reset(data);
        return reader.Open(bytes.get(), length);
    }
};

}  // namespace

CDBWriteableZipParser::CDBWriteableZipParser(std::wstring_view path) : path_(path) {
    InitializeCriticalSection(&cs_);
}

CDBWriteableZipParser::~CDBWriteableZipParser() { DeleteCriticalSection(&cs_); }

bool CDBWriteableZipParser::IsOpen() {
    CCritSecLock lock(cs_);
    return !path_.empty();
}

HRESULT CDBWriteableZipParser::ReadEntry(std::wstring_view name, BYTE** data, DWORD* length) {
    CCritSecLock lock(cs_);
    if (data == nullptr || length == nullptr) return E_INVALIDARG;
    *data = nullptr;
    *length = 0;
    LoadedArchive archive;
    if (!archive.Load(path_)) return E_FAIL;
    return ReadZipEntry(archive.reader, name, data, length);
}

HRESULT CDBWriteableZipParser::Extract2Dir(std::wstring_view name, std::wstring_view targetFolder) {
    CCritSecLock lock(cs_);
    LoadedArchive archive;
    archive.Load(path_);
    return ExtractZip(archive.reader, name, targetFolder);
}

HRESULT CDBWriteableZipParser::WriteEntry(std::wstring_view name, const BYTE* data, DWORD length) {
    CCritSecLock lock(cs_);
    if (data == nullptr || length == 0) return E_INVALIDARG;
    size_t begin = 0;
    while (begin < name.size() && (name[begin] == L' ' || name[begin] == L'\\')) ++begin;
    const std::string newName = ToArchiveName(name.substr(begin));
    if (newName.empty()) return E_INVALIDARG;

    LoadedArchive old;
    if (!old.Load(path_)) {
        Log(LOG_LEVEL_SYSTEM_ERROR, L"WriteEntry: cannot open the package [%s]", path_.c_str());
        return E_FAIL;
    }
    ZipMemoryWriter writer;
    if (!writer.IsOpen()) return E_FAIL;
    std::vector<uint8_t> buffer;
    for (size_t i = 0; i < old.reader.Count(); ++i) {
        const std::string& entry = old.reader.Name(i);
        if (win32::EqualsNoCaseAscii(std::string_view(entry), std::string_view(newName))) continue;
        if (old.reader.IsFolder(i)) {
            if (!writer.AddFolder(entry)) return E_FAIL;
            continue;
        }
        uint64_t size = 0;
        if (FAILED(old.reader.Read(i, &buffer, &size)) || !writer.AddFile(entry, buffer.data(), size)) {
            Log(LOG_LEVEL_SYSTEM_ERROR, L"WriteEntry: cannot copy the entry [%S]", entry.c_str());
            return E_FAIL;
        }
    }
    if (!writer.AddFile(newName, data, length)) return E_FAIL;
    std::vector<uint8_t> bytes;
    if (!writer.Finish(&bytes) || bytes.size() > 0xFFFFFFFFu) return E_FAIL;
    return WriteWholeFile(path_, bytes.data(), static_cast<DWORD>(bytes.size()));
}

}  // namespace zuno
