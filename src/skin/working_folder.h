// The folders an open skin lives in. Every user gets one private folder below the temporary folder
// (mode 0700, owned by the user, never a symbolic link); inside it every open skin gets a folder of its
// own, named by the time and the opening process and created exclusively, so two editors or two exports
// never share or delete each other's files. Folders left by processes that have ended are removed.
#pragma once

#include <string>

#include "platform/win32/types.h"

namespace zuno {

// The user's private folder below `tempFolder` (a path with or without a final separator), with a
// final backslash: "<temp>\ZUNOSkinEditor-<uid>\" when that is a folder of the user's own that nobody
// else can enter, else a freshly made one with a unique suffix. Empty when none can be made.
std::wstring PrivateSkinFolder(const std::wstring& tempFolder);

// A new, empty folder for one open skin inside the private folder below `tempFolder`:
// "<yyyymmddHHMMSS>-<pid>-<n>", made with mode 0700 and never an existing one. Empty on failure.
std::wstring CreateWorkingFolder(const std::wstring& tempFolder);

// A folder for the temporary package behind New, unique to this process: "new-<pid>" inside the
// private folder, made when missing. Empty on failure.
std::wstring ProcessTempFolder(const std::wstring& tempFolder);

// Removes, inside the private folder below `tempFolder`, the working folders and New folders no process
// uses any more: each folder made here is locked (a "<folder>.lock" file beside it) until it is deleted or
// its process ends, so a folder in use is never removed, even when the process id in its name has been
// reused. Returns how many were removed.
int RemoveStaleWorkingFolders(const std::wstring& tempFolder);

// Deletes the folder with everything in it; symbolic links are removed, never followed. Failures leave
// the rest in place. True when nothing is left; the folder's lock, when this process holds it, goes too.
bool DeleteFolderTree(const std::wstring& folder);

}  // namespace zuno
