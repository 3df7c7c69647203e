// The built-in default skin through CSkin: every picture it names is found, and its previews render.
#include <gtest/gtest.h>

#include <filesystem>

#include "imaging/png_writer.h"
#include "package_listing.h"
#include "platform/win32/file.h"
#include "platform/win32/gdi.h"
#include "preview/candidate_win.h"
#include "preview/status_win.h"
#include "skin/skin.h"
#include "support/temp_dir.h"
#include "uifw/button.h"
#include "uifw/image.h"

namespace fs = std::filesystem;

namespace {

// Every picture element of the window's own backgrounds and of its buttons, with where it sits.
void CollectPictures(uifw::CKXWindow* window, std::vector<std::pair<std::string, uifw::CKXImage*>>* out) {
    // The window's own background is recorded first under the label "window background"; a failing
    // getter or a null picture adds nothing, which lowers the count that ExpectAllFound compares.
    uifw::CKXImage* image = nullptr;
    if (SUCCEEDED(window->GetBkground(&image)) && image) out->push_back({"window background", image});
    LONG count = 0;
    window->GetChildCount(&count);
    for (LONG i = 0; i < count; ++i) {
        uifw::CKXElement* child = nullptr;
        window->GetChild(i, &child);
        // Children that are not CKXButton are skipped by the cast, so only buttons add pictures
        // beyond the background.
        auto* button = dynamic_cast<uifw::CKXButton*>(child);
        if (button == nullptr) continue;
        std::wstring name;
        button->GetName(&name);
        using Get = HRESULT (uifw::CKXButton::*)(uifw::CKXImage**);
        // Each button is asked for twelve slots, the normal, over, down and disabled states in
        // three sets. Only slots that succeed and return a non-null picture are recorded, each
        // under the button's name.
        const Get getters[] = {
            &uifw::CKXButton::GetNormalImg,  &uifw::CKXButton::GetOverImg,
            &uifw::CKXButton::GetDownImg,    &uifw::CKXButton::GetDisableImg,
            &uifw::CKXButton::GetNormalImg2, &uifw::CKXButton::GetOverImg2,
            &uifw::CKXButton::GetDownImg2,   &uifw::CKXButton::GetDisableImg2,
            &uifw::CKXButton::GetNormalImg3, &uifw::CKXButton::GetOverImg3,
            &uifw::CKXButton::GetDownImg3,   &uifw::CKXButton::GetDisableImg3,
        };
        for (Get get : getters) {
            uifw::CKXImage* picture = nullptr;
            if (SUCCEEDED((button->*get)(&picture)) && picture) {
                // Each wide character of the name is narrowed to a char here, and the result
                // serves only as the label in failure messages.
                out->push_back({std::string(name.begin(), name.end()), picture});
            }
        }
    }
}

// The expected value counts filled picture slots, not buttons. Each collected slot must also have
// loaded its image, and a failure names the owner and the picture's file.
void ExpectAllFound(uifw::CKXWindow* window, size_t expected) {
    std::vector<std::pair<std::string, uifw::CKXImage*>> pictures;
    CollectPictures(window, &pictures);
    EXPECT_EQ(pictures.size(), expected);
    for (const auto& [where, picture] : pictures) {
        std::wstring file;
        picture->GetFile(&file);
        EXPECT_NE(picture->GetPicture(), nullptr) << where << " " << std::string(file.begin(), file.end());
    }
}

SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    // A top-down bitmap reports a negative bmHeight, so its absolute value is taken to compare
    // with the expected preview height.
    return {info.bmWidth, std::abs(info.bmHeight)};
}

}  // namespace

TEST(DefaultSkinTest, EveryPictureIsFoundAndThePreviewsRender) {
    testsupport::TempDir temp;
    CSkin skin;
    skin.SetTempFolder(temp.WPath());
    std::wstring path;
    // The temp folder is set before the skin is built from the built-in package, and the build is
    // given the same folder.
    ASSERT_EQ(skin.NewFromDefault(temp.WPath(), &path), S_OK);
    preview::CCandidateWin* candidate = skin.GetCandidateWin();
    ASSERT_NE(candidate, nullptr);
    // Two orientation backgrounds plus the page, search and hidden old buttons' four states each.
    ExpectAllFound(candidate, 1 + 9 * 4);
    // The background must exist for both values of the orientation flag, not only the one
    // collected as the window background.
    EXPECT_NE(candidate->GetOrientationBackground(false), nullptr);
    EXPECT_NE(candidate->GetOrientationBackground(true), nullptr);
    // The background and 64 button pictures; "\Skinbox_hover.png" names the entry "skinbox_hover.png".
    ASSERT_NE(skin.GetStatusWin(), nullptr);
    ExpectAllFound(skin.GetStatusWin(), 1 + 64);

    // The previews are written next to the build for a person to look at.
    const fs::path shots = fs::path(ZUNO_BINARY_DIR) / "previews";
    // create_directories also succeeds when the folder already exists, so a later run overwrites
    // the same three files.
    fs::create_directories(shots);
    // Each preview pairs a render member with the size member that should predict it. The rendered
    // bitmap must match that size exactly and save as a PNG.
    const struct {
        const char* name;
        HBITMAP (CSkin::*render)();
        SIZE (CSkin::*size)();
    } previews[] = {
        {"default_status.png", &CSkin::RenderStatusBar, &CSkin::GetStatusPreviewSize},
        {"default_candidate_h.png", &CSkin::RenderCandidateH, &CSkin::GetCandidatePreviewSizeH},
        {"default_candidate_v.png", &CSkin::RenderCandidateV, &CSkin::GetCandidatePreviewSizeV},
    };
    for (const auto& p : previews) {
        SCOPED_TRACE(p.name);
        const SIZE expected = (skin.*p.size)();
        HBITMAP bitmap = (skin.*p.render)();
        ASSERT_NE(bitmap, nullptr);
        const SIZE size = BitmapSize(bitmap);
        EXPECT_EQ(size.cx, expected.cx);
        EXPECT_EQ(size.cy, expected.cy);
        EXPECT_EQ(SavePng((shots / p.name).wstring(), bitmap), 1);
        // The rendered bitmap belongs to the test, so it is freed on each round.
        DeleteObject(bitmap);
    }
}

TEST(DefaultSkinTest, PreviewCountShowsOneToTenStandardCandidates) {
    testsupport::TempDir temp;
    CSkin skin;
    skin.SetTempFolder(temp.WPath());
    std::wstring path;
    ASSERT_EQ(skin.NewFromDefault(temp.WPath(), &path), S_OK);
    preview::CCandidateWin* candidate = skin.GetCandidateWin();
    ASSERT_NE(candidate, nullptr);
    // A freshly built skin previews five candidates.
    EXPECT_EQ(skin.PreviewCandidateCount(), 5);
    const struct {
        int count;
        size_t shown;
    } cases[] = {{0, 1}, {1, 1}, {3, 3}, {10, 10}, {11, 10}, {-4, 1}};
    for (const auto& c : cases) {
        skin.SetPreviewCandidateCount(c.count, false);
        const preview::CandidateData& data = candidate->Data();
        EXPECT_EQ(data.candidates.size(), c.shown) << c.count;
        // Whatever the count, the same sample is filled in: the first candidate's text, the
        // composition, its converted prefix, caret 12, and neither highlight nor paging.
        EXPECT_EQ(data.candidates.front().text, L"拼音");
        EXPECT_EQ(data.composition, L"Brimopin yin");
        EXPECT_EQ(data.converted, L"Brimo");
        EXPECT_EQ(data.caret, 12);
        EXPECT_EQ(data.highlight, 0);
        EXPECT_EQ(data.canPageUp, 0);
        EXPECT_EQ(data.isLastPage, 0);
    }
    // The same count again is left alone unless forced.
    preview::CandidateData other;
    // After the last case the count is -4, which was clamped to 1. Putting a single "x" candidate
    // in place shows that an unforced repeat of -4 keeps "x", while a forced one restores the
    // sample.
    other.candidates.push_back({L"x", L"", -1, 0, 0});
    candidate->SetCandidateData(other);
    skin.SetPreviewCandidateCount(-4, false);
    EXPECT_EQ(candidate->Data().candidates.size(), 1u);
    EXPECT_EQ(candidate->Data().candidates.front().text, L"x");
    skin.SetPreviewCandidateCount(-4, true);
    EXPECT_EQ(candidate->Data().candidates.front().text, L"拼音");
}

// Saved and opened again, the built-in skin keeps its entries (letter case included) and saves the same.
TEST(DefaultSkinTest, SavingTheBuiltInSkinIsStable) {
    testsupport::TempDir temp;
    std::wstring path;
    CSkin first;
    first.SetTempFolder(temp.WPath());
    ASSERT_EQ(first.NewFromDefault(temp.WPath(), &path), S_OK);
    const fs::path a = temp.Path() / "a.qsk";
    const fs::path b = temp.Path() / "b.qsk";
    // The first save is reopened by a separate skin, which must find every picture again before it
    // writes the second save.
    ASSERT_EQ(first.Save(a.wstring()), S_OK);
    CSkin second;
    second.SetTempFolder(temp.WPath());
    ASSERT_EQ(second.Open(a.wstring()), S_OK);
    ExpectAllFound(second.GetCandidateWin(), 1 + 9 * 4);
    ExpectAllFound(second.GetStatusWin(), 1 + 64);
    ASSERT_EQ(second.Save(b.wstring()), S_OK);

    // The built-in package as the program carries it.
    const BYTE* bytes = nullptr;
    size_t size = 0;
    ASSERT_TRUE(DefaultSkinBytes(&bytes, &size));
    const fs::path original = temp.Path() / "builtin.qsk";
    // The embedded package bytes are written out, so ListPackages reads all three packages the
    // same way. Its listings come back in the given order: built-in, a, b.
    testsupport::WriteFileBytes(original, std::string(reinterpret_cast<const char*>(bytes), size));
    const std::vector<Listing> listings = ListPackages({original, a, b});
    const Listing& builtIn = listings[0];
    EXPECT_TRUE(builtIn.count("Candidate.xml") && builtIn.count("Status.xml") &&
                builtIn.count("skinbox_hover.png"));
    // Every built-in entry must appear in the first save. skin.xml is not compared by CRC at all.
    // Candidate.xml and Status.xml may differ from the built-in package, but every compared entry
    // must be identical in both saves.
    for (const auto& [name, entry] : builtIn) {
        EXPECT_TRUE(listings[1].count(name)) << name;
        if (name == "skin.xml") continue;
        if (name != "Candidate.xml" && name != "Status.xml") {
            EXPECT_EQ(listings[1].at(name).crc, entry.crc) << name;
        }
        EXPECT_EQ(listings[2].at(name).crc, listings[1].at(name).crc) << name;
    }
    EXPECT_EQ(listings[1].size(), builtIn.size() + 1);  // and an empty ui.lua
    // ui.lua is the one added entry, and it is empty.
    EXPECT_EQ(listings[1].at("ui.lua").size, 0u);
}
