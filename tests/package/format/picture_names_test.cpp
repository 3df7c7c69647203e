/*
 * Checks how picture file names are picked for skin backgrounds and buttons: a usable current name
 * is kept, and otherwise a name is built from a format or from the button's menu coordinates,
 * taking its extension from the chosen picture file.
 */
#include "package/format/picture_names.h"

#include <gtest/gtest.h>

TEST(PictureNames, Backgrounds) {
    // These cases show that a name of four characters or more is kept as given, even without a
    // leading backslash, while a shorter or empty name falls back to index 1 of the format.
    EXPECT_EQ(BackgroundPictureName(L"\\bg.png", kStatusBackgroundFormat), L"\\bg.png");
    EXPECT_EQ(BackgroundPictureName(L"\\a", kStatusBackgroundFormat), L"\\status_1.png");
    EXPECT_EQ(BackgroundPictureName(L"", kCandidateHBackgroundFormat), L"\\candidateH_1.png");
    EXPECT_EQ(BackgroundPictureName(L"abc", kCandidateVBackgroundFormat), L"\\candidateV_1.png");
    EXPECT_EQ(BackgroundPictureName(L"abcd", kCandidateVBackgroundFormat), L"abcd");
}

TEST(PictureNames, Buttons) {
    struct Case {
        const wchar_t* current;
        const wchar_t* chosen;
        const wchar_t* expected;
    } cases[] = {
        {L"\\btn_normal.png", L"/home/u/pic.jpg", L"\\btn_normal.jpg"},
        {L"\\btn_normal.png", L"/home/u/pic.png", L"\\btn_normal.png"},
        {L"\\noext", L"/x/a.gif", L"\\noext.gif"},
        {L"", L"/x/a.png", L"\\menu_2_3_0000ABCD.png"},
        {L"\\x", L"/x/a.jpeg", L"\\menu_2_3_0000ABCD.jpeg"},
        {L"", L"/x.dir/noext", L"\\menu_2_3_0000ABCD"},
    };
    for (const auto& c : cases) {
        // The arguments 2, 3 and 0xABCD give menu_2_3_0000ABCD, with the id as eight uppercase hex
        // digits. A current name of four or more characters keeps its stem and takes the chosen
        // file's extension. A chosen file with no extension adds none, even when its folder name
        // has a dot.
        EXPECT_EQ(ButtonPictureName(c.current, L"menu", 2, 3, 0xABCD, c.chosen), c.expected) << c.current;
    }
}
