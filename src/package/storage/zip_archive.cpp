#include "package/storage/zip_archive.h"

#include <bzlib.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "package/storage/entry_name.h"
#include "package/storage/libzip_api.h"
#include "package/storage/zip_layout.h"
#include "platform/win32/text.h"

namespace zuno {

ZipReader::~ZipReader() { Close(); }

void ZipReader::Close() {
    data_ = nullptr;
    length_ = 0;
    entries_.clear();
    names_.clear();
}

bool ZipReader::Open(const uint8_t* data, size_t length) {
    Close();
    refusal_.clear();
    if (data == nullptr || length == 0) return false;
    // Overlapping entries and archives that unpack beyond the package limit are refused before anything
    // is inflated; the entries read are the ones that check lists.
    ZipLayout layout;
    if (!CheckZipLayout(data, length, &layout, &refusal_)) return false;
    names_.reserve(layout.list.size());
    for (const ZipLayoutEntry& e : layout.list) {
        // The raw bytes, a zero byte read as a blank as libzip (which rewrites packages) reads it: names
        // flagged UTF-8 are UTF-8 already; the others are GBK when they are not valid UTF-8.
        const uint8_t* record = data + e.central;
        const size_t nameLength = static_cast<size_t>(record[28] | (record[29] << 8));
        std::string raw(reinterpret_cast<const char*>(record + 46), nameLength);
        std::replace(raw.begin(), raw.end(), '\0', ' ');
        names_.push_back(DecodeArchiveName(raw));
    }
    entries_ = std::move(layout.list);
    data_ = data;
    length_ = length;
    return true;
}

int64_t ZipReader::Find(std::string_view utf8Name) const {
    for (size_t i = 0; i < names_.size(); ++i) {
        if (win32::EqualsNoCaseAscii(std::string_view(names_[i]), utf8Name)) return static_cast<int64_t>(i);
    }
    return -1;
}

bool ZipReader::Size(size_t index, uint64_t* size) const {
    if (index >= entries_.size()) return false;
    *size = entries_[index].size;
    return true;
}

bool ZipReader::Crc(size_t index, uint32_t* crc) const {
    if (index >= entries_.size()) return false;
    *crc = entries_[index].crc;
    return true;
}

namespace {

// Inflates a raw deflate stream into exactly `size` bytes; false when it is damaged, ends early or would
// give more.
bool InflateExactly(const uint8_t* in, uint64_t packed, uint8_t* out, uint64_t size) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    constexpr uint64_t kStep = 1u << 30;
    uint64_t inLeft = packed, outLeft = size;
    z.next_in = const_cast<Bytef*>(in);
    z.next_out = out;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (z.avail_in == 0 && inLeft > 0) {
            z.avail_in = static_cast<uInt>(std::min(inLeft, kStep));
            inLeft -= z.avail_in;
        }
        if (z.avail_out == 0 && outLeft > 0) {
            z.avail_out = static_cast<uInt>(std::min(outLeft, kStep));
            outLeft -= z.avail_out;
        }
        const uint64_t before = uint64_t{z.avail_in} + z.avail_out;
        rc = inflate(&z, Z_NO_FLUSH);
        // Neither input left nor room for output, and no end of stream: the data does not fit the sizes.
        if (rc == Z_BUF_ERROR || (rc == Z_OK && uint64_t{z.avail_in} + z.avail_out == before)) break;
    }
    const bool whole = rc == Z_STREAM_END && z.total_out == size;
    inflateEnd(&z);
    return whole;
}

// Decompresses a bzip2 stream into exactly `size` bytes.
bool Bunzip2Exactly(const uint8_t* in, uint64_t packed, uint8_t* out, uint64_t size) {
    if (packed > UINT32_MAX || size > UINT32_MAX) return false;
    bz_stream z{};
    if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK) return false;
    z.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(in));
    z.avail_in = static_cast<unsigned>(packed);
    z.next_out = reinterpret_cast<char*>(out);
    z.avail_out = static_cast<unsigned>(size);
    int rc = BZ_OK;
    while (rc == BZ_OK) {
        const uint64_t before = uint64_t{z.avail_in} + z.avail_out;
        rc = BZ2_bzDecompress(&z);
        if (rc == BZ_OK && uint64_t{z.avail_in} + z.avail_out == before) break;
    }
    const bool whole = rc == BZ_STREAM_END && z.avail_out == 0;
    BZ2_bzDecompressEnd(&z);
    return whole;
}

constexpr uint16_t kStored = 0, kDeflated = 8, kBzip2 = 12;

}  // namespace

HRESULT ZipReader::Read(size_t index, std::vector<uint8_t>* buffer, uint64_t* size) const {
    *size = 0;
    if (data_ == nullptr || index >= entries_.size()) return E_FAIL;
    const ZipLayoutEntry& e = entries_[index];
    if (e.size > kMaxEntrySize || e.packed > length_) return E_FAIL;
    // No password is ever given: an enciphered entry cannot be read.
    if (e.flags & 1u) return E_FAIL;
    // A declared size that its compressed data cannot produce is a damaged (or hostile) entry: refuse it
    // before allocating for it.
    if (e.method == kStored && e.size != e.packed) return E_FAIL;
    if (e.method == kDeflated && e.size > e.packed * 1032 + 1024) return E_FAIL;
    if (e.method != kStored && e.method != kDeflated && e.method != kBzip2) return E_FAIL;
    if (e.size == 0) return S_OK;
    if (buffer->size() < e.size) buffer->resize(static_cast<size_t>(e.size));
    const uint8_t* in = data_ + e.dataStart;
    bool read = false;
    switch (e.method) {
        case kStored:
            std::memcpy(buffer->data(), in, static_cast<size_t>(e.size));
            read = true;
            break;
        case kDeflated:
            read = InflateExactly(in, e.packed, buffer->data(), e.size);
            break;
        default:
            read = Bunzip2Exactly(in, e.packed, buffer->data(), e.size);
            break;
    }
    // The stored checksum must hold: a wrong one is a damaged entry.
    if (!read || crc32_z(0, buffer->data(), static_cast<size_t>(e.size)) != e.crc) return E_FAIL;
    *size = e.size;
    return S_OK;
}

bool SameEntries(zip* archive, const uint8_t* data, const ZipLayout& layout, std::string* why) {
    auto differ = [&](const std::string& text) {
        *why = "the ZIP directory is read two ways: " + text;
        return false;
    };
    const LibzipApi* lz = Libzip();
    if (lz == nullptr) return differ("libzip cannot be loaded");
    const zip_int64_t count = lz->get_num_entries(archive, ZIP_FL_UNCHANGED);
    if (count < 0 || static_cast<uint64_t>(count) != layout.list.size())
        return differ("the number of entries differs");
    for (size_t i = 0; i < layout.list.size(); ++i) {
        const ZipLayoutEntry& e = layout.list[i];
        zip_stat_t st;
        lz->stat_init(&st);
        const std::string entry = "entry " + std::to_string(i + 1);
        if (lz->stat_index(archive, i, ZIP_FL_UNCHANGED, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_COMP_SIZE) || !(st.valid & ZIP_STAT_CRC) ||
            !(st.valid & ZIP_STAT_COMP_METHOD) || st.size != e.size || st.comp_size != e.packed ||
            st.crc != e.crc || st.comp_method != e.method) {
            return differ(entry + " differs");
        }
        if (e.packed == 0) continue;
        // The stored bytes (still compressed and encrypted) as libzip reads them begin where the layout
        // says the entry's data begins.
        zip_file_t* file = lz->fopen_index(archive, i, ZIP_FL_ENCRYPTED | ZIP_FL_UNCHANGED);
        if (file == nullptr) return differ(entry + " cannot be opened");
        uint8_t head[16];
        const uint64_t want = std::min<uint64_t>(sizeof(head), e.packed);
        const zip_int64_t n = lz->fread(file, head, want);
        lz->fclose(file);
        if (n != static_cast<zip_int64_t>(want) || std::memcmp(head, data + e.dataStart, want) != 0)
            return differ(entry + " lies elsewhere");
    }
    return true;
}

ZipMemoryWriter::ZipMemoryWriter() {
    // Without libzip the writer stays closed, and every call on it fails.
    const LibzipApi* lz = Libzip();
    if (lz == nullptr) return;
    zip_error_t error;
    lz->error_init(&error);
    source_ = lz->source_buffer_create(nullptr, 0, 0, &error);
    if (source_ != nullptr) {
        // The source outlives the archive: its bytes are the result.
        lz->source_keep(source_);
        archive_ = lz->open_from_source(source_, ZIP_TRUNCATE, &error);
        if (archive_ == nullptr) {
            lz->source_free(source_);
            lz->source_free(source_);
            source_ = nullptr;
        }
    }
    lz->error_fini(&error);
}

ZipMemoryWriter::~ZipMemoryWriter() {
    const LibzipApi* lz = Libzip();
    if (archive_) lz->discard(archive_);
    if (source_) lz->source_free(source_);
}

bool ZipMemoryWriter::AddFolder(std::string_view utf8Name) {
    if (!archive_ || utf8Name.empty()) return false;
    const LibzipApi* lz = Libzip();
    std::string name(utf8Name);
    if (name.back() != '/') name += '/';
    if (lz->dir_add(archive_, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) return false;
    ++entries_;
    return true;
}

bool ZipMemoryWriter::AddFile(std::string_view utf8Name, const void* data, size_t length, time_t mtime) {
    if (data == nullptr && length != 0) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    return AddFile(utf8Name, std::vector<uint8_t>(p, p + length), mtime);
}

bool ZipMemoryWriter::AddFile(std::string_view utf8Name, std::vector<uint8_t>&& data, time_t mtime) {
    if (!archive_ || utf8Name.empty()) return false;
    const LibzipApi* lz = Libzip();
    // libzip frees what it is given with free(): hand it a malloc'd block.
    void* copy = nullptr;
    if (!data.empty()) {
        copy = std::malloc(data.size());
        if (copy == nullptr) return false;
        std::memcpy(copy, data.data(), data.size());
    }
    const size_t length = data.size();
    std::vector<uint8_t>().swap(data);
    zip_source_t* source = lz->source_buffer(archive_, copy, length, 1);
    if (source == nullptr) {
        std::free(copy);
        return false;
    }
    const std::string name(utf8Name);
    const zip_int64_t index = lz->file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        lz->source_free(source);
        return false;
    }
    ++entries_;
    const auto at = static_cast<zip_uint64_t>(index);
    if (IsStoredExtension(name)) {
        lz->set_file_compression(archive_, at, ZIP_CM_STORE, 0);
    } else {
        lz->set_file_compression(archive_, at, ZIP_CM_DEFLATE, 8);
    }
    lz->file_set_mtime(archive_, at, mtime == -1 ? time(nullptr) : mtime, 0);
    return true;
}

bool ZipMemoryWriter::Finish(std::vector<uint8_t>* bytes) {
    bytes->clear();
    if (!archive_) return false;
    const LibzipApi* lz = Libzip();
    if (entries_ == 0) {
        lz->discard(archive_);
        archive_ = nullptr;
        // libzip writes nothing at all for an archive without entries; a ZIP reader expects the end record.
        static constexpr uint8_t kEmptyZip[22] = {0x50, 0x4B, 0x05, 0x06};
        bytes->assign(kEmptyZip, kEmptyZip + sizeof(kEmptyZip));
        return true;
    }
    const int rc = lz->close(archive_);
    if (rc != 0) {
        lz->discard(archive_);
        archive_ = nullptr;
        return false;
    }
    archive_ = nullptr;
    zip_stat_t st;
    lz->stat_init(&st);
    if (lz->source_stat(source_, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || lz->source_open(source_) != 0) {
        return false;
    }
    bytes->resize(static_cast<size_t>(st.size));
    uint64_t done = 0;
    while (done < st.size) {
        const zip_int64_t n = lz->source_read(source_, bytes->data() + done, st.size - done);
        if (n <= 0) break;
        done += static_cast<uint64_t>(n);
    }
    lz->source_close(source_);
    if (done != st.size) {
        bytes->clear();
        return false;
    }
    return true;
}

std::string ToArchiveName(std::wstring_view name) {
    std::string s = win32::WideToUtf8(name);
    for (char& c : s) {
        if (c == '\\') c = '/';
    }
    return s;
}

}  // namespace zuno
