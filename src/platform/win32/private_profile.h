// The private-profile (INI file) writer: one key of one section changed in place, the rest of the file
// kept. Files are written as UTF-8 without a byte-order mark and with CR LF line ends, so Linux readers
// (Python's configparser, shell tools) read them directly; a byte-order mark in an existing file is
// accepted and dropped.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32/types.h"

// Sets `key` = `value` in `[section]` of the file at `path`. An existing key (names compared without
// regard to ASCII case) gets the new value on its own line; a new key goes after the section's last
// entry; a new section is appended at the end. A null `value` removes the key, a null `key` removes
// the whole section. Line breaks inside the texts become blanks, so a value can never start a line of
// its own. The file is written to a temporary file in the same folder and renamed over the target:
// a failure leaves the old file as it was. FALSE with the last error set on failure.
BOOL WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                const wchar_t* path);

// One key and its value (null: remove the key; a null key removes the section).
struct ProfileEntry {
    const wchar_t* key;
    const wchar_t* value;
};

// The changes of WritePrivateProfileStringW for each entry in order, written to the file at once: the
// file is the one the calls one after another would leave, and a failure leaves the old file whole.
BOOL WritePrivateProfileEntries(const wchar_t* section, const ProfileEntry* entries, size_t count,
                                const wchar_t* path);

// The text WritePrivateProfileEntries would write to `path` (the existing file, when there is one, with the
// changes applied), for a caller that writes the file itself. FALSE with the last error set when an
// existing file cannot be read or is not a regular file of at most 16 MiB.
BOOL MakePrivateProfileContent(const wchar_t* section, const ProfileEntry* entries, size_t count,
                               const wchar_t* path, std::string* content);
