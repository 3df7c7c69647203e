// How named kernel objects (mutexes, events, file mappings) are found on this system: each name becomes a
// file-system-safe component, per user, either a lock file in the user's runtime folder or a POSIX
// shared-memory object.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace win32 {

// A file-name component for an object name: letters, digits and "_-.{}" stay, every other byte of the
// UTF-8 form becomes "%XX"; very long names are shortened and made unique by a hash.
std::string NamedObjectComponent(std::wstring_view name);

// The user's private folder for lock files: $XDG_RUNTIME_DIR/zuno, else /tmp/zuno-<uid>. Created with mode
// 0700 when missing and refused (false, last error set) unless it is a folder of this user that nobody else
// may enter.
bool NamedObjectFolder(std::string* folder);

// Takes (F_RDLCK, F_WRLCK) or drops (F_UNLCK) an open-file-description lock on `length` bytes from
// `start` (0: to the end of the file). Such a lock belongs to the open file, so threads with their own
// descriptors exclude each other and a dying process releases it. Retries when interrupted; 0 or errno.
int LockFileRange(int fd, short type, off_t start, off_t length, bool wait);

// The POSIX shared-memory name of an object: "/" + component + "." + user id, so users never share one.
std::string SharedObjectName(std::wstring_view name);

}  // namespace win32
