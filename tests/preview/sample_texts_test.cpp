/*
 * Checks the preview's sample texts. Candidate lists are split at blanks, reading at most the
 * first 259 characters. The standard sample keeps its candidate count between 1 and 10 around a
 * fixed composition. A scene is built from a composition, a candidate list and a count.
 */
#include "preview/sample_texts.h"

#include <gtest/gtest.h>

using namespace preview;

namespace {

// Runs of blanks yield no empty entries, and an empty list yields none.
TEST(SampleTexts, CandidateListsSplitAtSingleBlanks) {
    EXPECT_EQ(SplitCandidates(kStandardCandidates).size(), 10u);
    EXPECT_EQ(SplitCandidates(kLongCandidates).size(), 9u);
    EXPECT_EQ(SplitCandidates(L"  a  b "), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_TRUE(SplitCandidates(L"").empty());
    // Only the first 259 characters are read.
    const std::wstring longList = std::wstring(258, L'x') + L" yz";
    EXPECT_EQ(SplitCandidates(longList), (std::vector<std::wstring>{std::wstring(258, L'x')}));
}

TEST(SampleTexts, StandardSampleAndSceneContent) {
    struct Case {
        int count;
        size_t shown;
    } cases[] = {{0, 1}, {1, 1}, {5, 5}, {10, 10}, {25, 10}};
    for (const auto& c : cases) {
        const CandidateData d = MakeStandardSample(c.count);
        EXPECT_EQ(d.candidates.size(), c.shown);
        EXPECT_EQ(d.candidates[0].text, L"拼音");
        EXPECT_EQ(d.converted, L"Brimo");
        EXPECT_EQ(d.composition, L"Brimopin yin");
        // 12 is the length of "Brimopin yin": 5 + 3 + 1 + 3.
        EXPECT_EQ(d.caret, 12);
        EXPECT_EQ(d.highlight, 0);
        EXPECT_EQ(d.canPageUp, 0);
        EXPECT_EQ(d.isLastPage, 0);
    }
    const CandidateData scene = MakeSampleContent(L"", kShortComposition, kShortCandidates, 3);
    ASSERT_EQ(scene.candidates.size(), 3u);
    EXPECT_EQ(scene.candidates[2].text, L"谁");
    // Scene candidates carry source -1, and the scene reports canPageUp -1 and isLastPage 1.
    EXPECT_EQ(scene.candidates[2].source, -1);
    EXPECT_EQ(scene.caret, 1);
    EXPECT_EQ(scene.canPageUp, -1);
    EXPECT_EQ(scene.isLastPage, 1);
}

}  // namespace
