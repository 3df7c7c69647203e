// The input method's settings file: an INI text read in UTF-8 (with or without its mark), UTF-16 with its
// mark, or the 8-bit code page; written as UTF-8 with the mark, sections and keys in name order, CR LF.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace imeshare {

// Sections and their keys in name order, as they are written.
using IniSections = std::map<std::wstring, std::map<std::wstring, std::wstring>>;

class IniFile {
public:
    // False when the file cannot be read (missing, unreadable, unreasonably large).
    bool Load(const std::wstring& path);
    void Parse(std::wstring_view text);
    // The first value of `key` in `section`, names compared without regard to ASCII case. Blanks around
    // "=" are dropped; lines starting with ';' are comments.
    bool Get(std::wstring_view section, std::wstring_view key, std::wstring* value) const;

    // The text of a file's bytes after its byte-order mark.
    static std::wstring DecodeText(std::string_view bytes);

private:
    struct Line {
        std::wstring section, key, value;
    };
    std::vector<Line> lines_;
};

// The bytes of a settings file: the UTF-8 mark, then each section that has keys: "[name]\r\n" and
// "key=value\r\n" lines.
std::string FormatIniFile(const IniSections& sections);

// Replaces the file whole: writes a temporary file in the same folder, flushes it and renames it over the
// target, holding the named mutex that every writer of this file takes (the path with tabs, spaces and
// backslashes turned into '-'). False, with the last error set, when the file could not be written.
bool WriteIniFile(const std::wstring& path, const IniSections& sections);

}  // namespace imeshare
