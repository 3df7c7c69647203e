/*
 * Builds sample content for the candidate window from fixed texts: a standard, a short and a long
 * composition, each with its own candidate list. SplitCandidates breaks a space-separated list
 * into words. MakeSampleContent fills a CandidateData from them, with the caret at the end and the
 * first candidate highlighted. MakeStandardSample adds the page state on top.
 */
#include "preview/sample_texts.h"

#include <algorithm>

namespace preview {

const wchar_t kStandardConverted[] = L"Brimo";
const wchar_t kStandardComposition[] = L"Brimopin yin";
const wchar_t kStandardCandidates[] = L"拼音 拼 品 频 聘 嫔 姘 贫 颦 牝";
const wchar_t kShortComposition[] = L"s";
const wchar_t kShortCandidates[] = L"是 时 谁 说 书 啥 算 少 送";
const wchar_t kLongComposition[] =
    L"ma ma shuo jiu suan ni shu ru de zai duo brimo shu ru fa dou neng gou hen jing que";
const wchar_t kLongCandidates[] = L"妈妈 麻麻 麻木 麻麻 吗吗 马 码 妈 玛";

namespace {

constexpr size_t kCandidateBufferChars = 260;

}  // namespace

std::vector<std::wstring> SplitCandidates(std::wstring_view text) {
    // At most 259 characters are split, which is the 260-character buffer less its terminator.
    text = text.substr(0, kCandidateBufferChars - 1);
    std::vector<std::wstring> words;
    size_t start = 0;
    // The loop runs up to and including the end, so the word after the last space is kept; empty
    // pieces are dropped, so "a  b" gives "a" and "b".
    while (start <= text.size()) {
        size_t end = text.find(L' ', start);
        if (end == std::wstring_view::npos) end = text.size();
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

CandidateData MakeSampleContent(std::wstring_view converted, std::wstring_view composition,
                                std::wstring_view candidates, int count) {
    CandidateData data;
    data.converted.assign(converted);
    data.composition.assign(composition);
    // The caret sits after the last composition character.
    data.caret = static_cast<int>(data.composition.size());
    const std::vector<std::wstring> words = SplitCandidates(candidates);
    // A negative count gives no candidates; a count above the number of words gives all of them.
    const size_t n = std::min(words.size(), static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < n; ++i) data.candidates.push_back(CandidateItem{words[i], L"", -1, 0, 0});
    data.highlight = 0;
    return data;
}

CandidateData MakeStandardSample(int count) {
    CandidateData data =
        MakeSampleContent(kStandardConverted, kStandardComposition, kStandardCandidates, std::max(count, 1));
    data.canPageUp = 0;
    // With canPageUp 0 and isLastPage 0, the window disables its previous-page button and enables
    // its next-page button.
    data.isLastPage = 0;
    return data;
}

}  // namespace preview
