/*
 * Replaces one entry of a ZIP package on disk while keeping every other entry's bytes. The file is
 * mapped, checked by CheckZipLayout and listed by ZipReader. The entry's old region (local header,
 * data and any descriptor, up to the next local header) is swapped for a new header with freshly
 * deflated or stored data. The offsets of the entries behind it, and the directory's place and
 * size in the end records, shift by the change in length. ReplaceFileContents gets a writer that
 * writes the pieces in file order and then runs VerifyRewrite on the written file against an
 * expectation built with DescribeEntries.
 */
#include "package/storage/zip_rewrite.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "package/storage/entry_name.h"
#include "package/storage/file_helpers.h"
#include "package/storage/zip_archive.h"
#include "package/storage/zip_layout.h"
#include "platform/log/log.h"
#include "platform/win32/file.h"
#include "platform/win32/text.h"

namespace zuno {

namespace {

// Little-endian reads; callers pass offsets that CheckZipLayout has already placed inside the
// file. For example, the bytes 0x34 0x12 read as 0x1234.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Le64(const uint8_t* p) { return Le32(p) | (static_cast<uint64_t>(Le32(p + 4)) << 32); }
// The Put helpers overwrite bytes that already exist at `at`; the string must already be long
// enough, because they never grow it.
void Put16(std::string* s, size_t at, uint16_t v) {
    (*s)[at] = static_cast<char>(v & 0xFF);
    (*s)[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string* s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put64(std::string* s, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) (*s)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Also the limit for offsets: a value of 0xFFFFFFFF or more cannot be written into a plain 32-bit
// field.
constexpr uint64_t kNo32 = 0xFFFFFFFFu;  // a 32-bit field holding this defers to the ZIP64 field

// The extra fields of a header with the ZIP64 field left out, and the modification times of the
// extended-timestamp (0x5455) and NTFS (0x000a) fields set to `now`. Bytes that do not form a field are kept.
std::string EditExtra(const uint8_t* p, size_t n, time_t now) {
    std::string out;
    size_t k = 0;
    // Each field is a 4-byte head (id, length) followed by `len` bytes. For example, with n = 12
    // and one 5-byte field, k reaches 9; then 9 + 4 > 12, so the walk stops and the last 3 bytes
    // are copied by the append below.
    while (k + 4 <= n) {
        const uint16_t id = Le16(p + k);
        const uint16_t len = Le16(p + k + 2);
        // A field that claims more bytes than remain ends the walk, and the rest is copied
        // unchanged below.
        if (k + 4 + len > n) break;
        // The rebuilt headers carry the sizes and the local offset in their 32-bit fields, so the
        // ZIP64 field is not copied.
        if (id != 0x0001) {
            const size_t at = out.size();
            out.append(reinterpret_cast<const char*>(p + k), 4 + len);
            // Bit 0 of the flags byte marks a modification time, which follows at data offset 1,
            // that is 4 + 1 bytes into the field.
            if (id == 0x5455 && len >= 5 && (p[k + 4] & 1)) {
                Put32(&out, at + 5, static_cast<uint32_t>(static_cast<int32_t>(now)));
            } else if (id == 0x000a && len >= 32 && Le16(p + k + 8) == 1 && Le16(p + k + 10) >= 24) {
                // FILETIME counts 100 ns units from 1601, which is 11644473600 seconds before
                // 1970. For example, now = 0 gives 116444736000000000.
                const uint64_t filetime = (static_cast<uint64_t>(now) + 11644473600ull) * 10000000ull;
                Put64(&out, at + 12, filetime);
            }
        }
        // Fields that were skipped or edited advance k the same way.
        k += 4 + len;
    }
    out.append(reinterpret_cast<const char*>(p + k), n - k);
    return out;
}

// Produces raw deflate (window bits -15, no zlib wrapper), the form ZIP method 8 stores. The
// output is sized to deflateBound, so one Z_FINISH call must finish the stream, and anything short
// of Z_STREAM_END counts as failure.
bool Deflate(const BYTE* data, DWORD length, std::string* out) {
    z_stream z{};
    if (deflateInit2(&z, 8, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out->resize(deflateBound(&z, length));
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = length;
    z.next_out = reinterpret_cast<Bytef*>(out->data());
    z.avail_out = static_cast<uInt>(out->size());
    const int rc = deflate(&z, Z_FINISH);
    // Trims the buffer to the bytes actually produced.
    out->resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

std::wstring Wide(const std::string& text) { return win32::Utf8ToWide(text); }

}  // namespace

// Lists each entry's name, declared size and CRC in the reader's order; VerifyRewrite compares two
// such lists index by index.
std::vector<ZipRewriteExpectation::Entry> DescribeEntries(const ZipReader& reader) {
    std::vector<ZipRewriteExpectation::Entry> out;
    for (size_t i = 0; i < reader.Count(); ++i) {
        ZipRewriteExpectation::Entry e;
        e.name = reader.Name(i);
        reader.Size(i, &e.size);
        reader.Crc(i, &e.crc);
        out.push_back(std::move(e));
    }
    return out;
}

// Returns an errno-style code: 0 when the written file matches, errno when fstat or mmap fails,
// and EIO with `why` set when the contents differ.
int VerifyRewrite(int descriptor, const ZipRewriteExpectation& expected, std::string* why) {
    auto fail = [&](const std::string& text) {
        *why = "the rewritten package does not read back as written (" + text + ")";
        return EIO;
    };
    struct stat st {};
    if (::fstat(descriptor, &st) != 0) return errno;
    const size_t length = static_cast<size_t>(st.st_size);
    if (length == 0) return fail("it is empty");
    void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, descriptor, 0);
    if (mapped == MAP_FAILED) return errno;
    // Releases the mapping on every return after this point.
    struct Unmap {
        void* p;
        size_t n;
        ~Unmap() { ::munmap(p, n); }
    } unmap{mapped, length};
    const auto* bytes = static_cast<const uint8_t*>(mapped);
    ZipLayout layout;
    std::string refusal;
    // The written file must pass the same two checks the input passed: CheckZipLayout first, then
    // ZipReader.
    if (!CheckZipLayout(bytes, length, &layout, &refusal)) return fail(refusal);
    ZipReader reader;
    if (!reader.Open(bytes, length))
        return fail(reader.Refusal().empty() ? "not a ZIP archive" : reader.Refusal());
    const auto found = DescribeEntries(reader);
    if (found.size() != expected.entries.size()) return fail("the number of entries differs");
    for (size_t i = 0; i < found.size(); ++i) {
        const auto& want = expected.entries[i];
        if (found[i].name != want.name || found[i].size != want.size || found[i].crc != want.crc)
            return fail("entry " + std::to_string(i + 1) + " differs");
    }
    // Only entries behind the replaced one move, so its local header must still sit at the old
    // offset.
    if (expected.replacedLocal != UINT64_MAX &&
        layout.list[expected.replaced].local != expected.replacedLocal)
        return fail("the entry moved");
    std::vector<uint8_t> content;
    uint64_t size = 0;
    // The memcmp is skipped for an empty entry, because `data` may then be null.
    if (FAILED(reader.Read(expected.replaced, &content, &size)) || size != expected.length ||
        (size != 0 && std::memcmp(content.data(), expected.data, expected.length) != 0)) {
        return fail("the new entry reads back differently");
    }
    return 0;
}

HRESULT ReplaceZipEntryInPlace(std::wstring_view path, std::string_view name, const BYTE* data, DWORD length,
                               std::wstring* why) {
    const std::wstring shown(path);
    auto fail = [&](const std::wstring& text) {
        Log(LOG_LEVEL_SYSTEM_ERROR, L"WriteEntry: %s", text.c_str());
        if (why) *why = text;
        return E_FAIL;
    };
    // Null data is accepted only with length 0, which writes an empty entry.
    if ((data == nullptr && length != 0) || name.empty()) return E_INVALIDARG;
    win32::MappedFile view;
    if (!view.Map(path) || view.Data() == nullptr) return fail(L"cannot read the package " + shown);
    const uint8_t* in = view.Data();
    const auto inLength = static_cast<size_t>(view.Size());
    ZipLayout layout;
    std::string refusal;
    if (!CheckZipLayout(in, inLength, &layout, &refusal))
        return fail(shown + L" is refused: " + Wide(refusal));
    ZipReader reader;
    if (!reader.Open(in, inLength)) {
        return fail(shown + L" is refused: " +
                    Wide(reader.Refusal().empty() ? "not a ZIP archive" : reader.Refusal()));
    }
    size_t index = SIZE_MAX;
    // Names are compared ignoring ASCII case. A second match is refused because the name would not
    // say which entry to replace.
    for (size_t i = 0; i < reader.Count(); ++i) {
        if (!win32::EqualsNoCaseAscii(std::string_view(reader.Name(i)), name)) continue;
        if (index != SIZE_MAX) return fail(shown + L" holds " + Wide(std::string(name)) + L" more than once");
        index = i;
    }
    if (index == SIZE_MAX) return fail(shown + L" has no " + Wide(std::string(name)));
    const ZipLayoutEntry& entry = layout.list[index];
    // Bit 0 of the general-purpose flags marks an encrypted entry.
    if (entry.flags & 0x0001) return fail(shown + L": " + Wide(std::string(name)) + L" is encrypted");

    // The directory, the ZIP64 end records and the end record follow one another with nothing between, as
    // every archiver writes them; anything else is not rewritten.
    const uint64_t directoryEnd = layout.directory + layout.directorySize;
    const bool zip64 = layout.end64 != UINT64_MAX;
    // The ZIP64 end record's size field at offset 4 counts the bytes after its first 12, so the
    // locator must start at end64 + 12 + size. The locator is 20 bytes, and the end record follows
    // it directly.
    if ((zip64 && (directoryEnd != layout.end64 ||
                   layout.end64 + 12 + Le64(in + layout.end64 + 4) != layout.end64Locator ||
                   layout.end64Locator + 20 != layout.end)) ||
        (!zip64 && directoryEnd != layout.end)) {
        return fail(shown + L" has unknown bytes around its ZIP directory; it is not rewritten");
    }
    // The old entry's bytes: local header, data and any data descriptor, up to the next entry.
    uint64_t regionEnd = layout.directory;
    // The region ends at the nearest local header after this entry, or at the directory. For
    // example, with local headers at 0, 500 and 120, replacing the one at 0 gives regionEnd 120.
    for (const auto& e : layout.list) {
        if (e.local > entry.local && e.local < regionEnd) regionEnd = e.local;
    }

    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // DOS time packs the hour into bits 11–15, the minute into bits 5–10 and the seconds halved
    // into bits 0–4. For example, 14:30:41 gives 28672 + 960 + 20 = 29652.
    const auto dosTime =
        static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    // The DOS year counts from 1980, so earlier years are clamped to 0.
    const auto dosDate = static_cast<uint16_t>(((std::max(local.tm_year, 80) - 80) << 9) |
                                               ((local.tm_mon + 1) << 5) | local.tm_mday);
    // The name alone decides between stored (method 0) and deflated (method 8).
    const bool store = IsStoredExtension(std::string(name));
    std::string packed;
    if (store) {
        packed.assign(reinterpret_cast<const char*>(data), length);
    } else if (!Deflate(data, length, &packed)) {
        return fail(L"cannot compress " + Wide(std::string(name)));
    }
    const uint32_t crc = static_cast<uint32_t>(crc32(0, data, length));
    // The CRC and the sizes now go into the headers themselves.
    const uint16_t flags = static_cast<uint16_t>(entry.flags & ~0x0008);  // no data descriptor follows

    // The new local header: the old one with the new method, time, CRC and sizes.
    const uint8_t* oldLocal = in + entry.local;
    // The local header has 30 fixed bytes, with the name length at offset 26 and the extra length
    // at offset 28; the copy keeps the name.
    const uint16_t localNameLength = Le16(oldLocal + 26);
    std::string header(reinterpret_cast<const char*>(oldLocal), 30 + localNameLength);
    const std::string localExtra = EditExtra(oldLocal + 30 + localNameLength, Le16(oldLocal + 28), now);
    if (localExtra.size() > 0xFFFF) return fail(shown + L": extra fields too long");
    Put16(&header, 6, flags);
    Put16(&header, 8, store ? 0 : 8);
    Put16(&header, 10, dosTime);
    Put16(&header, 12, dosDate);
    // CRC at offset 14, packed size at 18, unpacked size at 22.
    Put32(&header, 14, crc);
    Put32(&header, 18, static_cast<uint32_t>(packed.size()));
    Put32(&header, 22, length);
    Put16(&header, 28, static_cast<uint16_t>(localExtra.size()));
    header += localExtra;
    const uint64_t newRegion = header.size() + packed.size();
    // For example, an old region of 1000 bytes and a new one of 900 give delta -100, so every
    // later local header and the directory move 100 bytes earlier.
    const int64_t delta = static_cast<int64_t>(newRegion) - static_cast<int64_t>(regionEnd - entry.local);

    // The central directory: every record as it was, the replaced entry's with the new values and the
    // offsets of the entries behind it moved by the change in length.
    std::string directory;
    directory.reserve(static_cast<size_t>(layout.directorySize) + 64);
    for (size_t i = 0; i < layout.list.size(); ++i) {
        const ZipLayoutEntry& e = layout.list[i];
        const uint8_t* p = in + e.central;
        const size_t at = directory.size();
        if (i != index) {
            directory.append(reinterpret_cast<const char*>(p), e.recordLength);
            // Only entries behind the replaced one shift. An offset held in the ZIP64 field is
            // rewritten there in 64 bits; otherwise it goes into the 32-bit field at offset 42,
            // which must be able to hold it.
            if (e.local > entry.local) {
                const uint64_t moved = e.local + delta;
                if (e.zip64Local) {
                    Put64(&directory, at + e.zip64LocalAt, moved);
                } else if (moved >= kNo32) {
                    return fail(shown + L" would grow past the size of a ZIP archive without ZIP64 records");
                } else {
                    Put32(&directory, at + 42, static_cast<uint32_t>(moved));
                }
            }
            continue;
        }
        // This record loses its ZIP64 field, and its offset is written at offset 42 in 32 bits, so
        // the offset must fit.
        if (entry.local >= kNo32) return fail(shown + L" is too large to rewrite");
        // The central record has 46 fixed bytes, with the name, extra and comment lengths at
        // offsets 28, 30 and 32.
        const uint16_t nameLength = Le16(p + 28);
        const uint16_t extraLength = Le16(p + 30);
        const uint16_t commentLength = Le16(p + 32);
        const std::string extra = EditExtra(p + 46 + nameLength, extraLength, now);
        if (extra.size() > 0xFFFF) return fail(shown + L": extra fields too long");
        directory.append(reinterpret_cast<const char*>(p), 46 + nameLength);
        directory += extra;
        directory.append(reinterpret_cast<const char*>(p + 46 + nameLength + extraLength), commentLength);
        // The central record's fields sit 2 bytes further on than the local header's, because it
        // starts with an extra version field.
        Put16(&directory, at + 8, flags);
        Put16(&directory, at + 10, store ? 0 : 8);
        Put16(&directory, at + 12, dosTime);
        Put16(&directory, at + 14, dosDate);
        Put32(&directory, at + 16, crc);
        Put32(&directory, at + 20, static_cast<uint32_t>(packed.size()));
        Put32(&directory, at + 24, length);
        Put16(&directory, at + 30, static_cast<uint16_t>(extra.size()));
        Put32(&directory, at + 42, static_cast<uint32_t>(entry.local));
    }
    // The end records with the directory's new place and size; the archive comment stays.
    const uint64_t newDirectory = layout.directory + delta;
    const uint64_t newDirectorySize = directory.size();
    const size_t tailAt = directory.size();
    // Copies everything after the directory unchanged: the ZIP64 end record and locator when
    // present, the end record and the archive comment.
    directory.append(reinterpret_cast<const char*>(in + directoryEnd), inLength - directoryEnd);
    if (zip64) {
        // The ZIP64 end record holds the directory size at offset 40 and its offset at 48. The
        // locator's offset of that record, at +8, now falls right after the new directory.
        Put64(&directory, tailAt + 40, newDirectorySize);
        Put64(&directory, tailAt + 48, newDirectory);
        Put64(&directory, tailAt + (layout.end64Locator - directoryEnd) + 8, newDirectory + newDirectorySize);
    }
    const size_t endAt = tailAt + static_cast<size_t>(layout.end - directoryEnd);
    for (const auto& [field, value] :
         {std::pair<size_t, uint64_t>{12, newDirectorySize}, {16, newDirectory}}) {
        // In the end record, the size sits at offset 12 and the offset at 16. A field holding
        // 0xFFFFFFFF in a ZIP64 archive defers to the ZIP64 record and is left as it is; any other
        // value must fit in 32 bits.
        if (Le32(in + layout.end + field) == kNo32 && zip64) continue;
        if (value >= kNo32)
            return fail(shown + L" would grow past the size of a ZIP archive without ZIP64 records");
        Put32(&directory, endAt + field, static_cast<uint32_t>(value));
    }

    // The expected list is the entries as they were, except that the replaced one gets its new
    // size and CRC.
    ZipRewriteExpectation expected;
    expected.entries = DescribeEntries(reader);
    expected.entries[index].size = length;
    expected.entries[index].crc = crc;
    expected.replaced = index;
    expected.data = data;
    expected.length = length;
    expected.replacedLocal = entry.local;
    std::string verifyFailure;
    const HRESULT hr = ReplaceFileContents(
        path,
        [&](int descriptor) {
            // Writes in file order: the bytes before the entry, the new header, the new data, the
            // unchanged entries from regionEnd to the directory, then the directory and the end
            // records.
            int err = WriteAll(descriptor, in, static_cast<size_t>(entry.local));
            if (err == 0) err = WriteAll(descriptor, header.data(), header.size());
            if (err == 0) err = WriteAll(descriptor, packed.data(), packed.size());
            if (err == 0)
                err = WriteAll(descriptor, in + regionEnd, static_cast<size_t>(layout.directory - regionEnd));
            if (err == 0) err = WriteAll(descriptor, directory.data(), directory.size());
            // Verification reads the file just written through this same descriptor, and any
            // nonzero code from it becomes the writer's result.
            if (err == 0) err = VerifyRewrite(descriptor, expected, &verifyFailure);
            return err;
        },
        why);
    // A read-back mismatch is reported with what differed; any other failure returns
    // ReplaceFileContents's own result.
    if (FAILED(hr) && !verifyFailure.empty())
        return fail(shown + L" was not changed: " + Wide(verifyFailure));
    return hr;
}

}  // namespace zuno
