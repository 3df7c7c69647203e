/*
 * Builds a ZIP package in memory from a folder tree and writes it to a file. AddFolderContents
 * walks the tree recursively, adding each sub-folder's entry before its contents, and hands files
 * to a ZipMemoryWriter. ZipFolder opens that writer, starts the walk at the case-resolved folder
 * with an empty prefix, finishes the archive and writes its bytes in one call.
 */
#include "package/storage/zip_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "package/storage/db_interfaces.h"
#include "package/storage/file_helpers.h"
#include "package/storage/zip_archive.h"
#include "platform/log/log.h"
#include "platform/win32/file.h"
#include "platform/win32/text.h"

namespace zuno {

namespace {

// Folders nest no deeper than this (a guard against symbolic-link loops).
constexpr int kMaxDepth = 64;

void AddFolderContents(ZipMemoryWriter* writer, const std::string& folder, const std::string& prefix,
                       int depth) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    // The names are gathered and the handle is closed before any recursion, so deep trees never
    // hold several DIR handles open at once.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        // Top-level entries carry no prefix: file "b.png" in sub-folder "a" becomes "a/b.png".
        const std::string entry = prefix.empty() ? name : prefix + "/" + name;
        struct stat st {};
        // stat follows symbolic links, so a linked folder is walked like a real one; kMaxDepth
        // bounds any loop. Entries that cannot be stat'ed are skipped without a log.
        if (::stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // At the limit the sub-folder is left out entirely, with no folder entry.
            if (depth >= kMaxDepth) continue;
            writer->AddFolder(entry);
            AddFolderContents(writer, path, entry, depth + 1);
        } else if (S_ISREG(st.st_mode)) {
            BYTE* data = nullptr;
            DWORD length = 0;
            const std::wstring wide = win32::Utf8ToWide(path);
            if (!LoadFile(wide, &data, &length)) continue;
            EntryBuffer owned(data);
            // The pointer overload of AddFile copies the bytes, so the loaded buffer only has to
            // live through this call.
            if (!writer->AddFile(entry, data, length, st.st_mtime)) {
                Log(LOG_LEVEL_TRACE, L"ZipFolder: cannot add [%s]", wide.c_str());
            }
        }
    }
}

}  // namespace

HRESULT ZipFolder(std::wstring_view zipPath, std::wstring_view folder) {
    if (zipPath.empty() || folder.empty()) return E_INVALIDARG;
    ZipMemoryWriter writer;
    if (!writer.IsOpen()) return E_FAIL;
    // A folder that cannot be opened adds nothing, so the result is the 22-byte empty ZIP rather
    // than an error.
    AddFolderContents(&writer, ResolvePathNoCase(folder), std::string(), 0);
    std::vector<uint8_t> bytes;
    // The size is capped because WriteWholeFile takes a DWORD length.
    if (!writer.Finish(&bytes) || bytes.size() > 0xFFFFFFFFu) {
        Log(LOG_LEVEL_SYSTEM_ERROR, L"ZipFolder: cannot build the package [%s]",
            std::wstring(zipPath).c_str());
        return E_FAIL;
    }
    return WriteWholeFile(zipPath, bytes.data(), static_cast<DWORD>(bytes.size()));
}

}  // namespace zuno
