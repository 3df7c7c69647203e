/*
 * Checks ScanIntegers, which reads up to two comma-separated integers: the count it returns and
 * the values it stores, with out-of-range numbers clamped to INT_MAX or INT_MIN.
 */
#include "app/export_mode.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(ExportMode, SizesAndTypesReadLikePercentD) {
    struct Case {
        const wchar_t* text;
        int read, a, b;
    } cases[] = {
        {L"300,200", 2, 300, 200},
        {L" 300, 200", 2, 300, 200},
        {L"300 ,200", 1, 300, -1},
        {L"300", 1, 300, -1},
        {L"+3,4x", 2, 3, 4},
        {L"-5,-7", 2, -5, -7},
        {L"99999999999,5", 2, INT_MAX, 5},
        {L"-99999999999999999999999,1", 2, INT_MIN, 1},
        {L"abc", 0, -1, -1},
        {L",5", 0, -1, -1},
        {L"", 0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text);
        // Both slots start at -1 so an unread slot shows: "300" reads one value and leaves v[1] at
        // -1.
        int v[2] = {-1, -1};
        EXPECT_EQ(ScanIntegers(c.text, L',', v, 2), c.read);
        EXPECT_EQ(v[0], c.a);
        EXPECT_EQ(v[1], c.b);
    }
}

}  // namespace
