// File and folder helpers of the package layer: whole-file reads and safe whole-file writes, folder
// creation, and the ASCII-case-insensitive path look-up that stands in for the Windows file system.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/types.h"

namespace zuno {

// Reads the whole file into a new buffer (free it with delete[]). On failure returns false with *data null
// and *length 0; failures to open or size the file are logged with the path and the system error code.
bool LoadFile(std::wstring_view path, BYTE** data, DWORD* length);

// Reads the first `count` bytes (fewer when the file is shorter) into `buffer`, which is zeroed first, and
// returns how many were read; 0 on any failure. With no buffer and `count` 0 it returns the file size.
DWORD LoadFileHead(DWORD count, std::wstring_view path, BYTE* buffer);

// Writes `data` as the whole content of `path`: E_INVALIDARG for an empty path, S_OK when every byte was
// written, else E_FAIL. The bytes go to a temporary file in the same folder that is flushed and renamed over
// the target, so a failure leaves any old file as it was. An existing file whose name differs only in ASCII
// case is the one replaced.
HRESULT WriteWholeFile(std::wstring_view path, const void* data, DWORD length);

// Creates every folder named by `path` up to its last backslash (what follows is taken as a file name; a
// path ending in a backslash creates all of it). Existing folders are fine. False on the first other
// failure, which is logged.
bool CreateDirs(std::wstring_view path);

// True when `path` exists and is a folder.
bool IsDirectoryExist(std::wstring_view path);

// The file-system path for a wide path: each component that does not exist under its exact name is
// matched against its folder's entries ignoring ASCII case; components not found at all stay as given.
std::string ResolvePathNoCase(std::wstring_view path);

}  // namespace zuno
