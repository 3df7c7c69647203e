/*
 * Checks that win32::FormatWide follows the Windows wide printf rules: %s and %c take wide
 * arguments, while %S and %hs take narrow ones. It also checks that a null string prints as
 * "(null)", that a trailing lone % is kept, and that output length is not capped.
 */
#include "platform/win32/format.h"

#include <gtest/gtest.h>

using win32::FormatWide;

TEST(FormatWide, FollowsTheWindowsWideConventions) {
    EXPECT_EQ(FormatWide(L"[%s][%S]", L"宽", "窄"), L"[宽][窄]");
    EXPECT_EQ(FormatWide(L"[%ls][%hs]", L"w", "n"), L"[w][n]");
    EXPECT_EQ(FormatWide(L"%08X|%04x|%02X", 0x7Eu, 0xABu, 5u), L"0000007E|00ab|05");
    EXPECT_EQ(FormatWide(L"%d,%d,%d,%d", -1, 0, 255, 2147483647), L"-1,0,255,2147483647");
    EXPECT_EQ(FormatWide(L"%u %I64d %lld", 4294967295u, -5LL, 6LL), L"4294967295 -5 6");
    EXPECT_EQ(FormatWide(L"%5s|%-4s|%.2s", L"ab", L"c", L"xyz"), L"   ab|c   |xy");
    // 2.25 is exact in binary, so the tie at one decimal rounds to the even digit, giving 2.2.
    EXPECT_EQ(FormatWide(L"%.1f %c %%", 2.25, L'字'), L"2.2 字 %");
    EXPECT_EQ(FormatWide(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)");
    EXPECT_EQ(FormatWide(L"tail %"), L"tail %");
}

TEST(FormatWide, LongTextIsNotCut) {
    const std::wstring big(10000, L'x');
    // The output is 10000 characters plus the two brackets, which is 10002.
    EXPECT_EQ(FormatWide(L"<%s>", big.c_str()).size(), 10002u);
}
