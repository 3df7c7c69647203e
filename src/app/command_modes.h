// The headless modes: conversion of a compound-document package into a ZIP package in place, renewal
// of the skin's identifier, and (later) the skin-info export.
#pragma once

#include <string>

#include "app/command_line.h"
#include "package/format/guid_text.h"
#include "platform/win32/types.h"

// Runs the modes the options ask for. 1 when the run reached its end, 0 when it stopped early; then
// `failure` (if given) receives one line saying why.
int RunCommandLineModes(const CommandLineOptions& options, std::wstring* failure = nullptr);

// Rewrites a compound-document package as a ZIP package in place; a ZIP package is left untouched. One whose
// skin.xml cannot be read is not converted (the run could not go on with it). On failure the file stays as
// it was and `why` (when given) receives one line saying what went wrong.
HRESULT DocToZip(const std::wstring& path, std::wstring* why = nullptr);

// Writes `id` as the "value" of Skin/guid in the package's skin.xml. On failure the file stays as it was and
// `why` (when given) receives one line saying what went wrong.
HRESULT UpdateID(const std::wstring& path, const std::wstring& id, std::wstring* why = nullptr);
