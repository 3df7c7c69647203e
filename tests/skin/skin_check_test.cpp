// The skin check on the built-in default skin and on one package per finding code, each the default skin
// with one fault (made by make_check_packages.py), and the stretch-band rule on its own.
#include "skin/skin_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "open_skin.h"
#include "platform/win32/text.h"
#include "preview/candidate_win.h"
#include "skin/stretch_band.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using skincheck::Finding;
using skincheck::Severity;

std::string Describe(const std::vector<Finding>& findings) {
    std::string out;
    for (const Finding& f : findings) {
        out += std::string(skincheck::SeverityName(f.severity)) + "[" + f.code + "] " +
               win32::WideToUtf8(f.file) + ":" + std::to_string(f.line) + " " + win32::WideToUtf8(f.element) +
               ": " + win32::WideToUtf8(f.message) + "\n";
    }
    return out;
}

TEST(SkinCheck, DefaultSkinHasNoErrorAndOnlyItsLetterCaseReference) {
    skintest::OpenSkin open;
    const std::vector<Finding> findings = skincheck::CheckSkin(open.skin);
    std::vector<Finding> serious;
    for (const Finding& f : findings) {
        if (f.severity != Severity::Note) serious.push_back(f);
    }
    // The default skin names "\Skinbox_hover.png" for the entry "skinbox_hover.png" on purpose: the
    // input method finds it ignoring case, and so the check warns about it and about nothing else.
    ASSERT_EQ(serious.size(), 1u) << Describe(findings);
    EXPECT_EQ(serious[0].code, skincheck::code::kPictureCase);
    EXPECT_EQ(serious[0].file, L"Status.xml");
    EXPECT_EQ(serious[0].element, L"BtnSkinBox/overImg");
    EXPECT_GT(serious[0].line, 0);
    EXPECT_EQ(serious[0].fix, L"引用改为 “\\skinbox_hover.png”");
}

std::vector<Finding> WithCode(const std::vector<Finding>& findings, const std::string& code) {
    std::vector<Finding> out;
    for (const Finding& f : findings) {
        if (f.code == code) out.push_back(f);
    }
    return out;
}

TEST(SkinCheck, TheEditorsCheckSeesEditsAndItsFixesAreUndoableEdits) {
    skintest::OpenSkin open;
    CSkin& skin = open.skin;
    using skincheck::CheckSource;

    // The letter-case reference: its fix names the entry as it is, and undoing it brings the finding back.
    std::vector<Finding> found = WithCode(skincheck::CheckSkin(skin, CheckSource::Models), "picture-case");
    ASSERT_EQ(found.size(), 1u);
    std::unique_ptr<skinedit::CSkinEdit> fix = skincheck::MakeFixEdit(skin, found[0]);
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->Label(), L"修复 引用改为 “\\skinbox_hover.png”");
    EXPECT_EQ(fix->Parts(), unsigned{skinedit::kPartStatusBar});
    ASSERT_EQ(fix->Apply(skin), S_OK);
    EXPECT_TRUE(WithCode(skincheck::CheckSkin(skin, CheckSource::Models), "picture-case").empty());
    // The files say it until the skin is saved.
    EXPECT_EQ(WithCode(skincheck::CheckSkin(skin, CheckSource::Files), "picture-case").size(), 1u);
    ASSERT_EQ(fix->Revert(skin), S_OK);
    EXPECT_EQ(WithCode(skincheck::CheckSkin(skin, CheckSource::Models), "picture-case").size(), 1u);

    // An edit lives in the model until saved: the editor's check sees it, the files do not say it yet.
    const std::unique_ptr<skinedit::CSkinEdit> fade = skinedit::MakeSetAttribute(
        skin.GetCandidateWin(), "clrCand", L"31,35,41,100", skinedit::kPartCandidate, L"修改颜色");
    ASSERT_EQ(fade->Apply(skin), S_OK);
    found = WithCode(skincheck::CheckSkin(skin, CheckSource::Models), "translucent-text");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].element, L"clrCand");
    fix = skincheck::MakeFixEdit(skin, found[0]);
    ASSERT_TRUE(fix);
    ASSERT_EQ(fix->Apply(skin), S_OK);
    EXPECT_TRUE(WithCode(skincheck::CheckSkin(skin, CheckSource::Models), "translucent-text").empty());

    // A broken identifier gets a new one. A check of the information record alone finds only it.
    skin.info.guid = L"not-a-guid";
    const std::vector<Finding> info = skincheck::CheckSkin(skin, CheckSource::Models, skinedit::kPartInfo);
    for (const Finding& f : info) EXPECT_EQ(f.parts, unsigned{skinedit::kPartInfo}) << Describe(info);
    found = WithCode(info, "guid-invalid");
    ASSERT_EQ(found.size(), 1u) << Describe(info);
    EXPECT_EQ(info.size(), 2u) << Describe(info);  // and the version Save replaces
    fix = skincheck::MakeFixEdit(skin, found[0]);
    ASSERT_TRUE(fix);
    ASSERT_EQ(fix->Apply(skin), S_OK);
    EXPECT_EQ(skin.info.guid.size(), 36u);
    EXPECT_TRUE(WithCode(skincheck::CheckSkin(skin, CheckSource::Models), "guid-invalid").empty());

    // Findings without a fix give no edit.
    EXPECT_FALSE(skincheck::MakeFixEdit(skin, Finding{}));
}

class SkinCheckPackages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new testsupport::TempDir();
        const std::string source = ZUNO_SOURCE_DIR;
        const testsupport::ShellResult made = testsupport::RunShell(
            "python3 " + testsupport::ShellQuote(source + "/tests/skin/make_check_packages.py") + " " +
                testsupport::ShellQuote(source + "/resources/default-skin") + " " +
                testsupport::ShellQuote((folder_->Path() / "packages").string()),
            folder_->Path());
        ASSERT_EQ(made.status, 0) << made.err;
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    std::vector<Finding> Check(const std::string& name) {
        return skincheck::CheckPackage((folder_->Path() / "packages" / (name + ".qsk")).wstring(),
                                       temp_.WPath());
    }

    static testsupport::TempDir* folder_;
    testsupport::TempDir temp_;
};

testsupport::TempDir* SkinCheckPackages::folder_ = nullptr;

TEST_F(SkinCheckPackages, TheSharedBaseHasNoFinding) {
    const std::vector<Finding> findings = Check("clean");
    EXPECT_TRUE(findings.empty()) << Describe(findings);
}

TEST_F(SkinCheckPackages, EachFaultGivesItsFindingOnceWithItsPlace) {
    struct Case {
        const char* code;
        Severity severity;
        const wchar_t* file;
        const wchar_t* element;
        bool line;                 // the finding names a line
        const wchar_t* inMessage;  // values the message must carry
        const char* alsoAllowed;   // a finding that follows from the fault (else only the one finding)
    };
    const Case cases[] = {
        {"package-unreadable", Severity::Error, L"", L"", false, L"皮肤包打不开", nullptr},
        {"file-missing", Severity::Error, L"status.xml", L"", false, L"status.xml", nullptr},
        {"file-unreadable", Severity::Error, L"Status.xml", L"", true, L"Error reading end tag", nullptr},
        {"picture-missing", Severity::Error, L"Status.xml", L"BtnHalf/normalImg", true,
         L"\\no_such_picture.png", "unreferenced-entry"},
        {"picture-undecodable", Severity::Error, L"Status.xml", L"BtnHalf/normalImg", true, L"20 字节",
         nullptr},
        {"button-outside", Severity::Error, L"Status.xml", L"BtnSetting", true,
         L"设置按钮超出背景边界：画在 160,3,180,23，状态栏只有 173×28", nullptr},
        {"split-line-outside", Severity::Error, L"Candidate.xml", L"V_BtnLine", true, L"-6,", nullptr},
        {"stretch-outside", Severity::Error, L"Status.xml", L"StatusWin/bkground", true,
         L"34,9,190,11 超出图片 173×28", nullptr},
        {"stretch-empty", Severity::Error, L"Status.xml", L"StatusWin/bkground", true, L"34,9,34,11",
         nullptr},
        {"picture-case", Severity::Warning, L"Status.xml", L"BtnSetting/downImg", true, L"setting_down.png",
         nullptr},
        {"low-contrast", Severity::Warning, L"Candidate.xml", L"clrCand", true, L"240,242,244,255", nullptr},
        {"translucent-text", Severity::Warning, L"Candidate.xml", L"clrHilightCand", true, L"不透明度是 120",
         nullptr},
        {"font-missing", Severity::Warning, L"Candidate.xml", L"fontComp", true, L"No Such Face 7Q", nullptr},
        {"bad-band", Severity::Warning, L"Candidate.xml", L"CandidateWin/bkgroundH", true,
         L"横向拉伸带 24,9,124,47", nullptr},
        {"picture-oversized", Severity::Warning, L"Status.xml", L"BtnCn/normalImg", true, L"64×64", nullptr},
        {"animation-budget", Severity::Warning, L"anim.png", L"BtnSCTC/normalImg", false,
         L"100 帧共 36000000 像素", nullptr},
        {"unreferenced-entry", Severity::Note, L"leftover.png", L"", false, L"609 字节", nullptr},
        {"guid-invalid", Severity::Note, L"skin.xml", L"guid", true, L"5B0F3E2A-9C4D-4A71-8E26", nullptr},
        {"version-overwritten", Severity::Note, L"skin.xml", L"version", true, L"3.0.0.1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::vector<Finding> findings = Check(c.code);
        const auto count = std::count_if(findings.begin(), findings.end(),
                                         [&](const Finding& f) { return f.code == c.code; });
        ASSERT_EQ(count, 1) << Describe(findings);
        for (const Finding& f : findings) {
            if (f.code != c.code) {
                EXPECT_TRUE(c.alsoAllowed && f.code == c.alsoAllowed) << Describe(findings);
                continue;
            }
            EXPECT_EQ(f.severity, c.severity);
            EXPECT_EQ(f.file, c.file);
            EXPECT_EQ(f.element, c.element);
            EXPECT_EQ(f.line > 0, c.line) << f.line;
            EXPECT_NE(f.message.find(c.inMessage), std::wstring::npos) << win32::WideToUtf8(f.message);
        }
    }
}

TEST_F(SkinCheckPackages, FixesSayWhatTheyChange) {
    const std::vector<Finding> outside = Check("stretch-outside");
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_EQ(outside[0].fix, L"拉伸区域改为 34,9,173,11");
    const std::vector<Finding> translucent = Check("translucent-text");
    ASSERT_EQ(translucent.size(), 1u);
    EXPECT_EQ(translucent[0].fix, L"不透明度改为 255");
    // Applied in an open skin, the stretch area fix clears the finding.
    CSkin skin;
    skin.SetTempFolder(temp_.WPath());
    ASSERT_EQ(skin.Open((folder_->Path() / "packages" / "stretch-outside.qsk").wstring()), S_OK);
    const std::unique_ptr<skinedit::CSkinEdit> fix = skincheck::MakeFixEdit(skin, outside[0]);
    ASSERT_TRUE(fix);
    ASSERT_EQ(fix->Apply(skin), S_OK);
    const std::vector<Finding> after = skincheck::CheckSkin(skin, skincheck::CheckSource::Models);
    EXPECT_TRUE(after.empty()) << Describe(after);
    // A button outside its window has no one right place: no fix is offered.
    const std::vector<Finding> button = Check("button-outside");
    ASSERT_EQ(button.size(), 1u);
    EXPECT_TRUE(button[0].fix.empty());
}

// Premultiplied BGRA pixels, top row first.
struct Picture {
    int width, height;
    std::vector<uint8_t> bytes;
    Picture(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 4, 0xFF) {}
    void Set(int x, int y, uint8_t blue) { bytes[(static_cast<size_t>(y) * width + x) * 4] = blue; }
};

TEST(StretchBand, FindsTheFirstChangeAlongTheStretchDirectionOnly) {
    Picture columns(10, 6);  // blue rises from left to right: changes across, constant down
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 10; ++x) columns.Set(x, y, static_cast<uint8_t>(100 + 10 * x));
    }
    const RECT span{2, 1, 8, 5};
    const auto across = skincheck::FindBandChange(columns.bytes.data(), 10, 6, 40, true, span, true, 12);
    ASSERT_TRUE(across.has_value());
    EXPECT_EQ(across->x, 4);  // 20 steps from column 2, the first above the tolerance of 12
    EXPECT_EQ(across->y, 0);
    EXPECT_EQ(across->difference, 20);
    EXPECT_FALSE(skincheck::FindBandChange(columns.bytes.data(), 10, 6, 40, true, span, false, 12));
    // Within the tolerance nothing shows.
    EXPECT_FALSE(
        skincheck::FindBandChange(columns.bytes.data(), 10, 6, 40, true, RECT{2, 0, 4, 6}, true, 12));
}

TEST(StretchBand, ReportsPictureRowsForBottomUpMemoryAndClipsTheSpan) {
    Picture rows(4, 8);
    rows.Set(1, 2, 0);  // memory row 2 of a bottom-up picture is picture row 5
    const auto found =
        skincheck::FindBandChange(rows.bytes.data(), 4, 8, 16, false, RECT{-5, 3, 9, 99}, false, 12);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->x, 1);
    EXPECT_EQ(found->y, 5);
    EXPECT_EQ(found->difference, 255);
    // A band of one pixel cannot change along itself.
    EXPECT_FALSE(skincheck::FindBandChange(rows.bytes.data(), 4, 8, 16, false, RECT{0, 5, 4, 6}, false, 12));
}

}  // namespace
