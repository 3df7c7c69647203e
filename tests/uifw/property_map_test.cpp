// The attribute value encodings: booleans, wtol-style integers, rectangles, points, sizes and colours.
#include "uifw/property_map.h"

#include <gtest/gtest.h>

#include <climits>

using namespace uifw;

// ParseBool gives true only for the exact lowercase text "true"; another letter case, a digit,
// empty text or white space on either side gives false.
TEST(PropertyValues, BooleanIsExactlyTrue) {
    struct Case {
        const wchar_t* text;
        bool value;
    } cases[] = {{L"true", true}, {L"True", false},  {L"TRUE", false}, {L"1", false},
                 {L"", false},    {L" true", false}, {L"true ", false}};
    for (const Case& c : cases) EXPECT_EQ(ParseBool(c.text), c.value);
    EXPECT_EQ(FormatBool(true), L"true");
    EXPECT_EQ(FormatBool(false), L"false");
}

// ParseInt skips leading white space, takes one optional sign and reads digits up to the first
// non-digit, clamping to the int32_t range; text with no digits gives 0.
TEST(PropertyValues, IntegersReadLikeWtol) {
    struct Case {
        const wchar_t* text;
        int32_t value;
    } cases[] = {{L"42", 42},
                 {L"  -17xyz", -17},
                 {L"+8", 8},
                 {L"abc", 0},
                 {L"", 0},
                 {L"-", 0},
                 {L"\t\n 9", 9},
                 {L"2147483647", INT_MAX},
                 {L"99999999999999999999", INT_MAX},
                 {L"-2147483648", INT_MIN},
                 {L"-99999999999999999", INT_MIN},
                 {L"12 34", 12}};
    // The streamed length only labels a failing case.
    for (const Case& c : cases) EXPECT_EQ(ParseInt(c.text), c.value) << std::wstring(c.text).size();
}

TEST(PropertyValues, RectanglesScanLikePercentD) {
    const RECT keep{7, 8, 9, 10};
    struct Case {
        const wchar_t* text;
        RECT value;
    } cases[] = {
        {L"1,2,3,4", {1, 2, 3, 4}},
        {L" 1, -2, 3,4", {1, -2, 3, 4}},  // white space before a number is skipped
        {L"1 ,2,3,4", {1, 8, 9, 10}},     // but not before a comma: the scan stops
        {L"1,2", {1, 2, 9, 10}},          // fields the text does not give keep their value
        {L"", {7, 8, 9, 10}},
        {L"x,1,2,3", {7, 8, 9, 10}},
    };
    // Every case starts from `keep`, so a field keeps 7, 8, 9 or 10 unless the text reads a number
    // for it.
    for (const Case& c : cases) {
        const RECT r = ParseRect(c.text, keep);
        EXPECT_EQ(r, c.value) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // ParsePoint and ParseSize follow the same rule: "5" sets only x, so y stays 2.
    EXPECT_EQ(ParsePoint(L"5", POINT{1, 2}), (POINT{5, 2}));
    EXPECT_EQ(ParseSize(L"30,40", SIZE{}), (SIZE{30, 40}));
    EXPECT_EQ(FormatRect(RECT{0, 0, -1, -1}), L"0,0,-1,-1");
    EXPECT_EQ(FormatPoint(POINT{-3, 4}), L"-3,4");
    EXPECT_EQ(FormatSize(SIZE{21, 11}), L"21,11");
}

// Red goes in byte 0 and opacity in byte 3, each field taken modulo 256: 256 gives 0x00, 257 gives
// 0x01, -1 gives 0xFF and 300 gives 0x2C, so the result is 0x2CFF0100.
TEST(PropertyValues, ColoursTakeEachFieldModulo256) {
    EXPECT_EQ(ParseColor(L"10,20,30,40"), 0x281E140Au);
    EXPECT_EQ(ParseColor(L"10,20,30"), 0x001E140Au);  // three numbers: alpha 0
    EXPECT_EQ(ParseColor(L"256,257,-1,300"), 0x2CFF0100u);
    EXPECT_EQ(ParseColor(L""), 0u);
    // FormatColor writes the bytes from the low byte up, so it gives back the reduced fields
    // rather than the original text.
    EXPECT_EQ(FormatColor(0x2CFF0100u), L"0,1,255,44");
    EXPECT_EQ(FormatUInt(4294967295u), L"4294967295");
}
