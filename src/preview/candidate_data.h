// The content a candidate window shows: the composition line (converted part and the syllables still
// typed), the caret, the candidates and the paging state. The editor fills it with sample text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace preview {

struct CandidateItem {
    std::wstring text;
    std::wstring comment;  // not drawn by the preview
    int source = -1;
    int isCloud = 0;  // 1 marks a cloud candidate
    int flags = 0;
};

struct CandidateData {
    std::wstring lead;  // not drawn by the preview
    // The whole composition line: the converted characters followed by the syllables still typed.
    std::wstring composition;
    int caret = -1;  // in characters of the composition
    // The already converted leading part of the composition.
    std::wstring converted;
    std::vector<CandidateItem> candidates;
    int highlight = -1;
    std::wstring furtherText;  // not used by the preview
    int reserved1 = -1;
    int reserved2 = 0;
    int canPageUp = -1;  // non-zero enables the previous-page button
    int isLastPage = 1;  // zero enables the next-page button
    // State of the input method that the preview carries along without reading.
    char styleName[16] = "normal";
    int styleValue = 0;
    int16_t styleShort = 49;
    uint8_t styleBytes[2] = {0, 0};
    int styleTail = 0;
};

}  // namespace preview
