// File and folder helpers of the package layer: whole-file reads and safe whole-file writes, folder
// creation, and the ASCII-case-insensitive path look-up that stands in for the Windows file system.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/types.h"

namespace zuno {

// Reads the whole file into a new buffer (free it with delete[]). On failure returns false with *data null
// and *length 0; failures to open or size the file are logged with the path and the system error code.
bool LoadFile(std::wstring_view path, BYTE** data, DWORD* length);

// Reads the first `count` bytes (fewer when the file is shorter) into `buffer`, which is zeroed first, and
// returns how many were read; 0 on any failure. With no buffer and `count` 0 it returns the file size.
DWORD LoadFileHead(DWORD count, std::wstring_view path, BYTE* buffer);

// Replaces the content of `path` (or creates the file): `write` fills a temporary file in the target's
// folder and returns 0 or an errno value; the file is then flushed and renamed over the target, so a failure
// leaves any old file as it was. A symbolic link is written through to its target; an existing target must
// be a regular file the user may write, and keeps its permission bits and, where the process may, its
// owner and group. An existing file whose name differs only in ASCII case is the one replaced. E_FAIL on
// failure, with `why` (when given) saying what failed in words ("cannot write x.qsk: No space left on
// device").
HRESULT ReplaceFileContents(std::wstring_view path, const std::function<int(int descriptor)>& write,
                            std::wstring* why = nullptr);

// Why a new file may not take the place of `path`, in one line ("cannot write x.png: it is a folder"), or
// empty when it may: the path must be missing or a regular file the user may write (links followed), and
// must not be the file `keep` (the package being read: the same device and inode, or the same path). The
// check never opens the file, so a FIFO or a device cannot block it.
std::wstring CheckOutputPath(std::wstring_view path, std::wstring_view keep = {});

// Files that are written together: each is checked when added (CheckOutputPath, and no two of the set
// may be the same file), written to a temporary file in its folder, and put in place by Commit only when
// every one was written. A set destroyed before its commit removes its temporary files, so a run that
// fails half-way leaves every old file as it was and no new one. Replaced files keep their permission
// bits and, where the process may, their owner and group.
class OutputFileSet {
public:
    OutputFileSet();
    ~OutputFileSet();
    OutputFileSet(const OutputFileSet&) = delete;
    OutputFileSet& operator=(const OutputFileSet&) = delete;

    // The index of the added file, or -1 with `why` saying why the path is refused.
    int Add(std::wstring_view path, std::wstring_view keep, std::wstring* why);
    // `write` fills the temporary file of output `index` and returns 0 or an errno value; the file is
    // flushed to the disk at the commit. False with `why` on failure. The output's folder must exist.
    bool Write(int index, const std::function<int(int descriptor)>& write, std::wstring* why);
    // Flushes every written temporary file to the disk, then renames each over its output, in the order
    // added. False when an output was not written or could not be flushed (nothing is renamed then) or a
    // rename fails.
    bool Commit(std::wstring* why);

private:
    struct Pending;
    std::vector<Pending> files_;
};

// Writes `data` as the whole content of `path` through ReplaceFileContents: E_INVALIDARG for an empty path,
// S_OK when every byte was written, else E_FAIL.
HRESULT WriteWholeFile(std::wstring_view path, const void* data, DWORD length, std::wstring* why = nullptr);

// Writes every byte to the descriptor; 0 or the errno value of the failure.
int WriteAll(int descriptor, const void* data, size_t length);

// "cannot write <path>: <the system's text for err>".
std::wstring DescribeWriteFailure(std::wstring_view path, int err);

// Creates every folder named by `path` up to its last backslash (what follows is taken as a file name; a
// path ending in a backslash creates all of it). Existing folders are fine. False on the first other
// failure, which is logged.
bool CreateDirs(std::wstring_view path);

// True when `path` exists and is a folder.
bool IsDirectoryExist(std::wstring_view path);

// The file-system path for a wide path: each component that does not exist under its exact name is
// matched against its folder's entries ignoring ASCII case; components not found at all stay as given.
std::string ResolvePathNoCase(std::wstring_view path);

// Takes the names the file-system folder `folder` holds now as its listing for ResolvePathNoCase in this
// process (and the processes it forks later), so that a name looked up there ignoring case needs no new
// reading of the folder. For a run that alone writes into the folder and never writes two names that
// differ only in case (the batch export's output folder). False when the folder cannot be read.
bool TrustFolderListing(const std::string& folder);

// `name` inside the file-system folder `folder` (no separator doubled; an empty folder gives the name).
std::string JoinNativePath(const std::string& folder, const std::string& name);

}  // namespace zuno
