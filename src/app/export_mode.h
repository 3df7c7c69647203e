// The last step of the headless run: the skin-info export with the options D, S and T.
#pragma once

#include <string>

#include "app/command_line.h"
#include "package/storage/file_helpers.h"

// Reads D, S ("%d,%d", 0,0 when absent or unreadable) and T ("%d", 0 when absent), each value cut to 63
// characters, and exports the package at `path`. False, with one line in `why`, when the export did not
// write what was asked; a preview that could not be drawn in full is only a warning on standard error.
// With `outputs`, the files join that set and stay temporary until its owner commits it.
bool RunExportMode(const CommandLineOptions& options, const std::wstring& path, std::wstring* why,
                   zuno::OutputFileSet* outputs = nullptr);

// Reads leading decimal integers the way "%d" does (blanks skipped, an optional sign, digits; values
// beyond the int range held at its ends), separated by `separator` characters: how many were read, at
// most `count`. Values not read are left alone.
int ScanIntegers(std::wstring_view text, wchar_t separator, int* values, int count);
