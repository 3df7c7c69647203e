/*
 * Checks conversion between UTF-8, wide strings and UTF-16: round trips, U+FFFD for malformed
 * input, and case folding that touches only ASCII letters.
 */
#include "platform/win32/text.h"

#include <gtest/gtest.h>

using namespace win32;

TEST(Text, Utf8RoundTripsThroughWideAndUtf16) {
    const std::string samples[] = {"", "skin.xml", "输入法皮肤", "emoji \xF0\x9F\x98\x80 end", "\xC3\xA9"};
    for (const auto& s : samples) {
        SCOPED_TRACE(s);
        const std::wstring w = Utf8ToWide(s);
        EXPECT_EQ(WideToUtf8(w), s);
        EXPECT_EQ(Utf16ToWide(WideToUtf16(w)), w);
    }
    // A character above U+FFFF needs a surrogate pair in UTF-16, so the size is 2, while the two
    // three-byte CJK characters below become two wide units.
    EXPECT_EQ(WideToUtf16(L"\U0001F600").size(), 2u);
    EXPECT_EQ(Utf8ToWide("输入").size(), 2u);
}

TEST(Text, InvalidSequencesBecomeReplacementCharacters) {
    struct Case {
        std::string in;
        std::wstring out;
    } cases[] = {
        {"a\xFF"
         "b",
         L"a\uFFFDb"},
        {"\xE4\xB8", L"\uFFFD"},      // truncated three-byte sequence
        {"\xC0\xAF", L"\uFFFD"},      // overlong '/'
        {"\xED\xA0\x80", L"\uFFFD"},  // encoded surrogate
        {"x\xE4(", L"x\uFFFD("},      // bad continuation keeps the next character
    };
    // Each malformed sequence becomes one U+FFFD, and decoding resumes at the next byte that can
    // start a character, so "x\xE4(" keeps its "(".
    for (const auto& c : cases) EXPECT_EQ(Utf8ToWide(c.in), c.out);
    // A lone high surrogate has no partner and becomes U+FFFD as well.
    EXPECT_EQ(Utf16ToWide(std::u16string(1, u'\xD800')), L"\uFFFD");
}

TEST(Text, AsciiCaseFoldingLeavesOtherLettersAlone) {
    EXPECT_TRUE(EqualsNoCaseAscii(L"\\Skin.XML", L"\\skin.xml"));
    EXPECT_FALSE(EqualsNoCaseAscii(L"É", L"é"));
    EXPECT_FALSE(EqualsNoCaseAscii(L"ab", L"abc"));
    // Only a to z are raised; é stays as it is.
    EXPECT_EQ(ToUpperAscii(L"resetid é"), L"RESETID é");
}
