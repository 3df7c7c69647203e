// An archive read from memory with its entry names decoded once (the program's own reader over the
// directory CheckZipLayout read: stored, deflated and bzip2 entries, each checked against its CRC), and an
// archive built in memory through libzip with the system's archive settings (deflate level 8 except
// stored formats, "/" in names, UTF-8 names, folder entries ending in "/").
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "package/storage/zip_layout.h"
#include "platform/win32/types.h"

struct zip;
struct zip_source;

namespace zuno {

// Entries larger than this are refused.
constexpr uint64_t kMaxEntrySize = 0x50000000u;

class ZipReader {
public:
    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Opens the archive over bytes the caller keeps alive while the reader is open. An archive that
    // CheckZipLayout refuses is not opened; Refusal() then says why.
    bool Open(const uint8_t* data, size_t length);
    const std::string& Refusal() const { return refusal_; }
    void Close();
    bool IsOpen() const { return data_ != nullptr; }

    size_t Count() const { return names_.size(); }
    // The entry's name as UTF-8, as stored ("/" between folders).
    const std::string& Name(size_t index) const { return names_[index]; }
    bool IsFolder(size_t index) const { return !names_[index].empty() && names_[index].back() == '/'; }
    // The first entry whose name equals `utf8Name` ignoring ASCII case; -1 when none does.
    int64_t Find(std::string_view utf8Name) const;
    // The entry's uncompressed size as the archive declares it; false when it cannot be told.
    bool Size(size_t index, uint64_t* size) const;
    // The entry's CRC-32 as the archive declares it; false when it cannot be told.
    bool Crc(size_t index, uint32_t* crc) const;
    // Inflates the entry into `buffer` (grown when too small, never shrunk); `size` receives its length.
    // E_FAIL when the entry is larger than kMaxEntrySize, its data is damaged, enciphered or compressed
    // another way, its checksum is wrong or its sizes are impossible.
    HRESULT Read(size_t index, std::vector<uint8_t>* buffer, uint64_t* size) const;

private:
    const uint8_t* data_ = nullptr;
    size_t length_ = 0;
    std::vector<ZipLayoutEntry> entries_;
    std::vector<std::string> names_;
    std::string refusal_;
};

class ZipMemoryWriter {
public:
    ZipMemoryWriter();
    ~ZipMemoryWriter();
    ZipMemoryWriter(const ZipMemoryWriter&) = delete;
    ZipMemoryWriter& operator=(const ZipMemoryWriter&) = delete;

    bool IsOpen() const { return archive_ != nullptr; }
    // A folder entry; "/" is appended when missing.
    bool AddFolder(std::string_view utf8Name);
    // A file entry made of a copy of `data`; `mtime` (when not -1) is the entry's time, else the time of
    // writing.
    bool AddFile(std::string_view utf8Name, const void* data, size_t length, time_t mtime = -1);
    // The same, taking the bytes over instead of copying them.
    bool AddFile(std::string_view utf8Name, std::vector<uint8_t>&& data, time_t mtime = -1);
    // Compresses everything and hands out the archive's bytes; an archive with no entries is the 22-byte
    // empty ZIP. False when the archive could not be completed.
    bool Finish(std::vector<uint8_t>* bytes);

private:
    zip* archive_ = nullptr;
    zip_source* source_ = nullptr;
    size_t entries_ = 0;
};

// True when libzip's view of `archive`, opened over `data`, is the directory `layout` lists: as many entries,
// and entry by entry the same sizes, CRC and method, and the same first stored bytes as those at the data
// offset the layout found. Otherwise false with `why` saying which entry differs.
bool SameEntries(zip* archive, const uint8_t* data, const ZipLayout& layout, std::string* why);

// Backslashes become "/" and the name is UTF-8, as stored in archives.
std::string ToArchiveName(std::wstring_view name);

}  // namespace zuno
