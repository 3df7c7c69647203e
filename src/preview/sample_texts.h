// The sample content the editor shows in the candidate window: the standard, short and long
// compositions and candidate lists, and the content built from them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "preview/candidate_data.h"

namespace preview {

// Standard sample: the converted part, the whole composition (converted part followed by "pin yin") and
// the candidates.
extern const wchar_t kStandardConverted[];
extern const wchar_t kStandardComposition[];
extern const wchar_t kStandardCandidates[];
extern const wchar_t kShortComposition[];
extern const wchar_t kShortCandidates[];
extern const wchar_t kLongComposition[];
extern const wchar_t kLongCandidates[];

// The words of a candidate list: split at single blanks, empty words skipped. The list is read from a
// buffer of 260 characters, so text beyond its 259th character is not seen.
std::vector<std::wstring> SplitCandidates(std::wstring_view text);

// Content with the caret at the end of the composition, the first candidate highlighted and the first
// `count` words of `candidates` (second text empty, the numbers -1 and 0). The paging state keeps the
// defaults (previous page enabled, next page disabled).
CandidateData MakeSampleContent(std::wstring_view converted, std::wstring_view composition,
                                std::wstring_view candidates, int count);

// The standard sample with `count` candidates (at least 1), the previous-page button disabled and the
// next-page button enabled.
CandidateData MakeStandardSample(int count);

}  // namespace preview
