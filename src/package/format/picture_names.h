// The names under which the editor stores pictures the user chooses inside a skin package.
#pragma once

#include <cstdint>
#include <string>

// A background keeps its current "file" value when that has more than 3 characters; otherwise it gets
// `fallbackFormat` (e.g. "\status_%d.png") with 1. The chosen file's format does not change the name.
std::wstring BackgroundPictureName(const std::wstring& currentFile, const wchar_t* fallbackFormat);

// A button picture keeps the base of its current "file" value (all before the last ".") when that has
// more than 3 characters, otherwise "\<button>_<set>_<state>_<ID>.png" with the picture element's
// identifier as eight upper-case hex digits; either way the chosen file's extension (from its last ".")
// replaces the extension.
std::wstring ButtonPictureName(const std::wstring& currentFile, const std::wstring& buttonName,
                               int pictureSet, int state, uint32_t elementId, const std::wstring& chosenFile);

// Fallback formats of the three backgrounds.
inline constexpr const wchar_t* kStatusBackgroundFormat = L"\\status_%d.png";
inline constexpr const wchar_t* kCandidateHBackgroundFormat = L"\\candidateH_%d.png";
inline constexpr const wchar_t* kCandidateVBackgroundFormat = L"\\candidateV_%d.png";
