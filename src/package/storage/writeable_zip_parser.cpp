/*
 * Serves a ZIP package file on disk for reading and for replacing one entry. Each read loads the
 * whole file afresh and opens it with ZipReader. A write checks the package's layout and makes
 * sure libzip reads the same entries. libzip then rewrites the archive through RewriteCallback
 * into the temporary file that ReplaceFileContents renames over the package, and VerifyRewrite
 * reads the result back before it takes effect. Every public method holds the parser's critical
 * section for its whole run.
 */
#include "package/storage/writeable_zip_parser.h"

#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <vector>

#include "package/storage/entry_name.h"
#include "package/storage/file_helpers.h"
#include "package/storage/libzip_api.h"
#include "package/storage/zip_archive.h"
#include "package/storage/zip_layout.h"
#include "package/storage/zip_parser.h"
#include "package/storage/zip_rewrite.h"
#include "platform/log/log.h"
#include "platform/win32/file.h"
#include "platform/win32/text.h"

namespace zuno {

namespace {

// The package file's bytes and the archive opened on them.
struct LoadedArchive {
    // Owns the buffer LoadFile allocated. It is declared before the reader, so the reader, which
    // reads it in place, is destroyed first.
    EntryBuffer bytes;
    DWORD length = 0;
    ZipReader reader;

    bool Load(const std::wstring& path) {
        BYTE* data = nullptr;
        if (!LoadFile(path, &data, &length)) return false;
        bytes.reset(data);
        // The buffer is put under ownership before opening, so it is freed even when the archive
        // does not open.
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
    // The parser counts as open whenever it has a path; the file itself is read only by each call.
    return !path_.empty();
}

HRESULT CDBWriteableZipParser::ReadEntry(std::wstring_view name, BYTE** data, DWORD* length) {
    CCritSecLock lock(cs_);
    if (data == nullptr || length == nullptr) return E_INVALIDARG;
    *data = nullptr;
    *length = 0;
    // The file is loaded on each call, so a read sees what the last WriteEntry put in place.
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
    // Leading spaces and backslashes are skipped: a name made of a backslash and a space before
    // a.png keeps only a.png for the conversion to an archive name.
    size_t begin = 0;
    while (begin < name.size() && (name[begin] == L' ' || name[begin] == L'\\')) ++begin;
    const std::string newName = ToArchiveName(name.substr(begin));
    // A name made only of spaces and backslashes, or one that the conversion empties, is refused.
    if (newName.empty()) return E_INVALIDARG;
    return ReplaceZipEntry(path_, newName, data, length);
}

namespace {

// A libzip source that reads the package as it is and writes the new archive into the temporary file that
// ReplaceFileContents renames over it. libzip copies every unchanged entry's compressed bytes through it
// in pieces, so nothing is inflated and the archive is never held in memory.
struct RewriteSource {
    int in = -1;
    uint64_t inSize = 0;
    time_t mtime = 0;
    uint64_t readAt = 0;
    // Descriptor of the temporary file. It stays -1 until the writer lambda sets it, and
    // BEGIN_WRITE is refused before then.
    int out = -1;
    uint64_t writeAt = 0;
    uint64_t written = 0;  // the end of what was written
    int writeError = 0;    // errno of a failed write, for the message
    zip_error_t error;
};

zip_int64_t RewriteCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<RewriteSource*>(state);
    // libzip calls this, so it is loaded.
    const LibzipApi* lz = Libzip();
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            s->readAt = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // The request is clamped to what is left of the package: inSize 100, readAt 90 and len
            // 64 asks for 10, and a cursor at or past the end asks for 0.
            const uint64_t want = std::min<uint64_t>(len, s->inSize - std::min(s->readAt, s->inSize));
            uint64_t done = 0;
            while (done < want) {
                const ssize_t n = ::pread(s->in, static_cast<uint8_t*>(data) + done, want - done,
                                          static_cast<off_t>(s->readAt + done));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    lz->error_set(&s->error, ZIP_ER_READ, errno);
                    return -1;
                }
                // An early end of file returns the bytes read so far instead of looping forever.
                if (n == 0) break;
                done += static_cast<uint64_t>(n);
            }
            s->readAt += done;
            return static_cast<zip_int64_t>(done);
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
        case ZIP_SOURCE_COMMIT_WRITE:    // the caller flushes and renames
        case ZIP_SOURCE_ROLLBACK_WRITE:  // the caller removes the temporary file
        case ZIP_SOURCE_REMOVE:
            return 0;
        case ZIP_SOURCE_STAT: {
            // libzip must pass room for a whole zip_stat_t; less is refused as invalid.
            if (len < sizeof(zip_stat_t)) {
                lz->error_set(&s->error, ZIP_ER_INVAL, 0);
                return -1;
            }
            auto* st = static_cast<zip_stat_t*>(data);
            lz->stat_init(st);
            st->size = s->inSize;
            st->mtime = s->mtime;
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return lz->error_to_data(&s->error, data, len);
        case ZIP_SOURCE_SEEK: {
            // The libzip helper applies the seek request to the read cursor against the package's
            // size, and it fills the error when the request is refused.
            const zip_int64_t at = lz->source_seek_compute_offset(s->readAt, s->inSize, data, len, &s->error);
            if (at < 0) return -1;
            s->readAt = static_cast<uint64_t>(at);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(s->readAt);
        case ZIP_SOURCE_BEGIN_WRITE:
            if (s->out < 0) {
                lz->error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
            }
            // A new write starts at offset 0 of the temporary file, with nothing written yet.
            s->writeAt = s->written = 0;
            return 0;
        case ZIP_SOURCE_WRITE: {
            uint64_t done = 0;
            while (done < len) {
                const ssize_t n = ::pwrite(s->out, static_cast<const uint8_t*>(data) + done, len - done,
                                           static_cast<off_t>(s->writeAt + done));
                if (n < 0 && errno == EINTR) continue;
                // A write of 0 bytes is taken as EIO, so the loop cannot spin. writeError keeps
                // the errno for the caller's message.
                if (n <= 0) {
                    s->writeError = n < 0 ? errno : EIO;
                    lz->error_set(&s->error, ZIP_ER_WRITE, s->writeError);
                    return -1;
                }
                done += static_cast<uint64_t>(n);
            }
            s->writeAt += done;
            // written keeps the furthest byte reached, so seeking back and rewriting does not
            // shrink it; SEEK_WRITE measures from this end.
            s->written = std::max(s->written, s->writeAt);
            return static_cast<zip_int64_t>(done);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            const zip_int64_t at =
                lz->source_seek_compute_offset(s->writeAt, s->written, data, len, &s->error);
            if (at < 0) return -1;
            s->writeAt = static_cast<uint64_t>(at);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return static_cast<zip_int64_t>(s->writeAt);
        case ZIP_SOURCE_SUPPORTS:
            // ZIP_SOURCE_SUPPORTS_WRITABLE is libzip's mask of the commands that a writable source
            // answers.
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        default:
            lz->error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

}  // namespace

namespace {

// Whether libzip, opened over the package's bytes, lists the entries `layout` lists (SameEntries).
bool LibzipReadsTheLayout(const uint8_t* data, size_t length, const ZipLayout& layout, std::string* why) {
    // When libzip cannot be loaded, the package is refused.
    const LibzipApi* lz = Libzip();
    if (lz == nullptr) {
        *why = "libzip cannot be loaded";
        return false;
    }
    zip_error_t error;
    lz->error_init(&error);
    // freep 0 leaves the package's bytes to the caller.
    zip_source_t* source = lz->source_buffer_create(data, length, 0, &error);
    zip_t* archive = source ? lz->open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    lz->error_fini(&error);
    if (archive == nullptr) {
        // The open failed, so freeing the source is still up to this function.
        if (source) lz->source_free(source);
        *why = "not a ZIP archive libzip can read";
        return false;
    }
    const bool same = SameEntries(archive, data, layout, why);
    lz->discard(archive);
    return same;
}

}  // namespace

HRESULT ReplaceZipEntry(std::wstring_view path, std::string_view name, const BYTE* data, DWORD length,
                        std::wstring* why) {
    // Every failure below goes through here: it is logged, copied to why when given, and returned
    // as E_FAIL.
    auto fail = [&](const std::wstring& text) {
        Log(LOG_LEVEL_SYSTEM_ERROR, L"WriteEntry: %s", text.c_str());
        if (why) *why = text;
        return E_FAIL;
    };
    if (data == nullptr || length == 0 || name.empty()) return E_INVALIDARG;
    const std::wstring shown(path);
    // The package is opened for reading and also mapped. The mapping serves the checks and is
    // unmapped before the rewrite, which reads through this descriptor.
    win32::File in;
    if (!in.Open(path, win32::File::Mode::Read)) return fail(L"cannot open the package " + shown);
    win32::MappedFile view;
    if (!view.Map(path) || view.Data() == nullptr) return fail(L"cannot read the package " + shown);
    std::string refusal;
    ZipLayout layout;
    // The rewrite is attempted only on a package whose layout CheckZipLayout accepts, and its
    // refusal text becomes part of the message.
    if (!CheckZipLayout(view.Data(), static_cast<size_t>(view.Size()), &layout, &refusal)) {
        return fail(shown + L" is refused: " + win32::Utf8ToWide(refusal));
    }
    const LibzipApi* lz = Libzip();
    if (lz == nullptr) return fail(L"cannot rewrite " + shown + L": libzip cannot be loaded");
    // The rewrite reads the package through libzip: only one whose directory libzip reads as the check did.
    if (!LibzipReadsTheLayout(view.Data(), static_cast<size_t>(view.Size()), layout, &refusal)) {
        return fail(shown + L" is refused: " + win32::Utf8ToWide(refusal));
    }
    // What the rewrite must read back as: the entries kept, in their order, then the new one.
    ZipRewriteExpectation expected;
    {
        ZipReader reader;
        if (!reader.Open(view.Data(), static_cast<size_t>(view.Size()))) {
            return fail(shown + L" is refused: " +
                        win32::Utf8ToWide(reader.Refusal().empty() ? "not a ZIP archive" : reader.Refusal()));
        }
        // Example: entries a.png, B.txt and c.ini replaced by b.TXT expect a.png, c.ini, b.TXT,
        // with replaced 2 and the new entry's CRC-32 computed by zlib.
        for (auto& e : DescribeEntries(reader)) {
            if (!win32::EqualsNoCaseAscii(std::string_view(e.name), name))
                expected.entries.push_back(std::move(e));
        }
        expected.entries.push_back(
            {std::string(name), length, static_cast<uint32_t>(crc32(0, data, length))});
        expected.replaced = expected.entries.size() - 1;
        expected.data = data;
        expected.length = length;
    }
    RewriteSource state;
    state.in = in.Descriptor();
    state.inSize = view.Size();
    // One timestamp serves both the source's STAT answer and the new entry's mtime.
    state.mtime = time(nullptr);
    view.Unmap();
    lz->error_init(&state.error);
    // Finishes state.error on every return. It is declared before archiveEnd, so it runs after the
    // archive is discarded, while the callback may still use the error.
    struct ErrorEnd {
        const LibzipApi* lz;
        zip_error_t* e;
        ~ErrorEnd() { lz->error_fini(e); }
    } errorEnd{lz, &state.error};

    zip_error_t openError;
    lz->error_init(&openError);
    zip_source_t* source = lz->source_function_create(RewriteCallback, &state, &openError);
    // Flags 0 open the existing archive for change, without creating or truncating it.
    zip_t* archive = source ? lz->open_from_source(source, 0, &openError) : nullptr;
    lz->error_fini(&openError);
    if (archive == nullptr) {
        if (source) lz->source_free(source);
        return fail(shown + L" is not a readable ZIP archive");
    }
    // Discards the archive on any early return; it is cleared once close has taken the archive.
    struct ArchiveEnd {
        const LibzipApi* lz;
        zip_t* z;
        ~ArchiveEnd() {
            if (z) lz->discard(z);
        }
    } archiveEnd{lz, archive};

    // Every entry of the same name ignoring case goes; the new one is added last.
    const zip_int64_t count = lz->get_num_entries(archive, 0);
    // count is read once before any delete. Every entry whose decoded name matches ignoring ASCII
    // case is deleted, duplicates included.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = lz->get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (raw && win32::EqualsNoCaseAscii(std::string_view(DecodeArchiveName(raw)), name)) {
            if (lz->delete_(archive, static_cast<zip_uint64_t>(i)) != 0)
                return fail(L"cannot replace an entry");
        }
    }
    // With freep 0, libzip reads `data` in place when the archive is closed. That happens in the
    // lambda below, while `data` still belongs to the caller.
    zip_source_t* entry = lz->source_buffer(archive, data, length, 0);
    if (entry == nullptr) return fail(L"cannot add an entry");
    const std::string entryName(name);
    const zip_int64_t index = lz->file_add(archive, entryName.c_str(), entry, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        lz->source_free(entry);
        return fail(L"cannot add an entry");
    }
    // Entries with a stored extension are stored at level 0; all others are deflated at level 8.
    lz->set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             IsStoredExtension(entryName) ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             IsStoredExtension(entryName) ? 0 : 8);
    lz->file_set_mtime(archive, static_cast<zip_uint64_t>(index), state.mtime, 0);

    std::string verifyFailure;
    const HRESULT hr = ReplaceFileContents(
        path,
        [&](int descriptor) {
            // Only now does BEGIN_WRITE have a file to write into: close writes the whole new
            // archive through RewriteCallback.
            state.out = descriptor;
            // A failed write reports its own errno; any other close failure becomes EIO.
            if (lz->close(archive) != 0) return state.writeError != 0 ? state.writeError : EIO;
            // A successful close frees the archive, so the guard must not discard it.
            archiveEnd.z = nullptr;
            // libzip copies what it was given (the archive comment too): the result is read back as a
            // package before it replaces the old one.
            return VerifyRewrite(descriptor, expected, &verifyFailure);
        },
        why);
    // A failed read-back replaces ReplaceFileContents's text with one that says what the result
    // lacked. The old package stays in place.
    if (FAILED(hr) && !verifyFailure.empty())
        return fail(shown + L" was not changed: " + win32::Utf8ToWide(verifyFailure));
    return hr;
}

}  // namespace zuno
