// Replacing background and button pictures: file names, copies into the working folder, and nothing
// changed when the copy cannot be made.
#include <gtest/gtest.h>

#include <filesystem>

#include "open_skin.h"
#include "platform/win32/file.h"
#include "preview/candidate_win.h"
#include "preview/status_win.h"
#include "skin/skin.h"
#include "support/temp_dir.h"
#include "uifw/button.h"
#include "uifw/image.h"

namespace fs = std::filesystem;

namespace {

// gray.png and opaque.jpg are the replacement sources; no-such-file.png is expected not to exist.
const fs::path kPictures = fs::path(ZUNO_FIXTURE_DIR) / "imaging";

using skintest::OpenSkin;

// Gives an empty name for a null image, so a missing background compares as a plain mismatch
// instead of crashing.
std::wstring FileOf(uifw::CKXImage* picture) {
    std::wstring file;
    if (picture) picture->GetFile(&file);
    return file;
}

}  // namespace

TEST(ReplacePictureTest, BackgroundKeepsItsNameOrGetsTheStandardOne) {
    const std::string gray = testsupport::ReadFileBytes(kPictures / "gray.png");
    {
        OpenSkin t(true);
        uifw::CKXImage* before = t.skin.GetCandidateWin()->GetOrientationBackground(false);
        ASSERT_EQ(t.skin.ReplaceBackgroundPicture(SkinBackground::CandidateH, 1,
                                                  (kPictures / "gray.png").wstring()),
                  S_OK);
        uifw::CKXImage* after = t.skin.GetCandidateWin()->GetOrientationBackground(false);
        // The replacement updates the existing image object in place rather than swapping in a new
        // one.
        EXPECT_EQ(after, before);
        EXPECT_EQ(FileOf(after), L"\\main_backgroundH.png");
        EXPECT_EQ(testsupport::ReadFileBytes(t.Working("main_backgroundH.png")), gray);
        EXPECT_NE(after->GetPicture(), nullptr);
    }
    {
        // The fixture package has no vertical background, so replacing it creates one, named from
        // the orientation and the set ("candidateV_1.png").
        OpenSkin t(false);
        ASSERT_EQ(t.skin.GetCandidateWin()->GetOrientationBackground(true), nullptr);
        ASSERT_EQ(t.skin.ReplaceBackgroundPicture(SkinBackground::CandidateV, 1,
                                                  (kPictures / "gray.png").wstring()),
                  S_OK);
        EXPECT_EQ(FileOf(t.skin.GetCandidateWin()->GetOrientationBackground(true)), L"\\candidateV_1.png");
        EXPECT_EQ(testsupport::ReadFileBytes(t.Working("candidateV_1.png")), gray);
    }
}

// A source that does not exist gives E_FAIL; sets 0 and 2 give S_FALSE, so set 1 is the only one
// accepted here. None of these calls leaves a background or a working file behind.
TEST(ReplacePictureTest, NothingChangesWhenTheCopyFailsOrTheSetIsNotOne) {
    OpenSkin t(false);
    const std::wstring gray = (kPictures / "gray.png").wstring();
    const std::wstring missing = (kPictures / "no-such-file.png").wstring();
    EXPECT_EQ(t.skin.ReplaceBackgroundPicture(SkinBackground::CandidateH, 1, missing), E_FAIL);
    EXPECT_EQ(t.skin.ReplaceBackgroundPicture(SkinBackground::CandidateH, 0, gray), S_FALSE);
    EXPECT_EQ(t.skin.ReplaceBackgroundPicture(SkinBackground::CandidateH, 2, gray), S_FALSE);
    EXPECT_EQ(t.skin.GetCandidateWin()->GetOrientationBackground(false), nullptr);
    EXPECT_FALSE(fs::exists(t.Working("candidateH_1.png")));

    // A failed copy over an existing picture keeps both the old file's bytes and the old name.
    OpenSkin builtIn(true);
    const std::string original = testsupport::ReadFileBytes(builtIn.Working("main_backgroundH.png"));
    EXPECT_EQ(builtIn.skin.ReplaceBackgroundPicture(SkinBackground::CandidateH, 1, missing), E_FAIL);
    EXPECT_EQ(testsupport::ReadFileBytes(builtIn.Working("main_backgroundH.png")), original);
    EXPECT_EQ(FileOf(builtIn.skin.GetCandidateWin()->GetOrientationBackground(false)),
              L"\\main_backgroundH.png");
}

TEST(ReplacePictureTest, ButtonPicturesTakeTheChosenFilesExtension) {
    OpenSkin t(true);
    uifw::CKXButton* left = t.skin.GetCandidateWin()->FindChildButton(L"H_BtnLeft");
    ASSERT_NE(left, nullptr);
    const std::wstring jpg = (kPictures / "opaque.jpg").wstring();
    const std::wstring png = (kPictures / "gray.png").wstring();

    // An existing picture keeps its base name.
    uifw::CKXImage* picture = nullptr;
    // The picture keeps its base name, page_left_normal, but takes the extension of the chosen
    // source file, here .jpg.
    ASSERT_EQ(t.skin.ReplaceButtonPicture(left, 1, 0, jpg, &picture), S_OK);
    EXPECT_EQ(FileOf(picture), L"\\page_left_normal.jpg");
    uifw::CKXImage* normal = nullptr;
    left->GetNormalImg(&normal);
    EXPECT_EQ(normal, picture);
    EXPECT_EQ(testsupport::ReadFileBytes(t.Working("page_left_normal.jpg")),
              testsupport::ReadFileBytes(kPictures / "opaque.jpg"));
    EXPECT_NE(picture->GetPicture(), nullptr);

    // A missing one gets "<button>_<set>_<state>_<number>".
    ASSERT_EQ(t.skin.ReplaceButtonPicture(left, 3, 4, png, &picture), S_OK);
    const std::wstring made = FileOf(picture);
    EXPECT_TRUE(made.rfind(L"\\H_BtnLeft_3_4_", 0) == 0 && made.size() == 27)
        << std::string(made.begin(), made.end());
    uifw::CKXImage* mouseIn3 = nullptr;
    left->GetMouseInImg3(&mouseIn3);
    EXPECT_EQ(mouseIn3, picture);
    // Drops the leading backslash to turn the stored name into a path inside the working folder.
    EXPECT_TRUE(fs::exists(t.Working(std::string(made.begin() + 1, made.end()))));

    // Out of range, or a button that belongs to no window of the skin: nothing happens.
    const struct { int set, state; } outside[] = {{0, 0}, {4, 0}, {1, -1}, {1, 6}};
    for (const auto& o : outside) {
        EXPECT_EQ(t.skin.ReplaceButtonPicture(left, o.set, o.state, png), S_FALSE);
    }
    // A default-constructed button belongs to no window of the skin, so it is refused.
    uifw::CKXButton stray;
    EXPECT_EQ(t.skin.ReplaceButtonPicture(&stray, 1, 0, png), S_FALSE);
    // None of the refused calls touched the normal picture, so it still has the .jpg name from the
    // first replacement.
    left->GetNormalImg(&normal);
    EXPECT_EQ(FileOf(normal), L"\\page_left_normal.jpg");
}

TEST(ReplacePictureTest, NamesThatLeaveTheWorkingFolderAreRefused) {
    OpenSkin t(true);
    uifw::CKXButton* right = t.skin.GetCandidateWin()->FindChildButton(L"H_BtnRight");
    ASSERT_NE(right, nullptr);
    uifw::CKXImage* normal = nullptr;
    right->GetNormalImg(&normal);
    ASSERT_NE(normal, nullptr);
    // A stored name with ".." would point above the working folder. The replacement returns
    // E_FAIL, writes nothing there and keeps the name as it was.
    normal->SetFile(L"\\..\\escaped.png");
    EXPECT_EQ(t.skin.ReplaceButtonPicture(right, 1, 0, (kPictures / "gray.png").wstring()), E_FAIL);
    EXPECT_FALSE(fs::exists(t.Working("..") / "escaped.png"));
    EXPECT_EQ(FileOf(normal), L"\\..\\escaped.png");
}

// In the built-in skin, existing names are kept: toolbar_background.png, and cn_hover.png for set
// 2, state 1 of BtnCn.
TEST(ReplacePictureTest, StatusBarBackgroundAndButtons) {
    const std::string gray = testsupport::ReadFileBytes(kPictures / "gray.png");
    {
        OpenSkin t(true);
        ASSERT_EQ(
            t.skin.ReplaceBackgroundPicture(SkinBackground::StatusBar, 1, (kPictures / "gray.png").wstring()),
            S_OK);
        uifw::CKXImage* background = nullptr;
        t.skin.GetStatusWin()->GetBkground(&background);
        EXPECT_EQ(FileOf(background), L"\\toolbar_background.png");
        EXPECT_EQ(testsupport::ReadFileBytes(t.Working("toolbar_background.png")), gray);

        uifw::CKXButton* cn = t.skin.GetStatusWin()->FindChildButton(L"BtnCn");
        ASSERT_NE(cn, nullptr);
        uifw::CKXImage* picture = nullptr;
        ASSERT_EQ(t.skin.ReplaceButtonPicture(cn, 2, 1, (kPictures / "gray.png").wstring(), &picture), S_OK);
        EXPECT_EQ(FileOf(picture), L"\\cn_hover.png");
        EXPECT_EQ(testsupport::ReadFileBytes(t.Working("cn_hover.png")), gray);
    }
    {
        // The fixture's status window has no background, so replacing it creates status_1.png.
        OpenSkin t(false);
        ASSERT_NE(t.skin.GetStatusWin(), nullptr);
        uifw::CKXImage* background = nullptr;
        t.skin.GetStatusWin()->GetBkground(&background);
        ASSERT_EQ(background, nullptr);
        ASSERT_EQ(
            t.skin.ReplaceBackgroundPicture(SkinBackground::StatusBar, 1, (kPictures / "gray.png").wstring()),
            S_OK);
        t.skin.GetStatusWin()->GetBkground(&background);
        EXPECT_EQ(FileOf(background), L"\\status_1.png");
        EXPECT_EQ(testsupport::ReadFileBytes(t.Working("status_1.png")), gray);
    }
}
