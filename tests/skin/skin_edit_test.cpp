// The edits of the open skin: each kind applies and reverts to exactly what was there (absent attributes
// stay absent, replaced picture files come back byte for byte), typing merges into one step, and the
// information record's fields are one table.
#include "skin/skin_edit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "open_skin.h"
#include "platform/win32/file.h"
#include "platform/win32/text.h"
#include "preview/candidate_win.h"
#include "preview/status_win.h"
#include "skin/info_check.h"
#include "skin/skin.h"
#include "support/temp_dir.h"
#include "uifw/button.h"
#include "uifw/element_xml.h"
#include "uifw/image.h"

namespace fs = std::filesystem;
using skinedit::CSkinEdit;

namespace {

using skintest::Attribute;

// Folder of source pictures used as replacements; gray.png from it must differ from the skin's own
// background file, or the overwrite could not be seen.
const fs::path kPictures = fs::path(ZUNO_FIXTURE_DIR) / "imaging";

using skintest::OpenSkin;

// What Save would write for the two windows, drawn in one fixed orientation.
std::string Descriptions(CSkin& skin) {
    std::string candidate, status;
    // Leaves the candidate window in layout mode 1 after every call, so each snapshot in a test is
    // taken in the same mode and earlier snapshots stay comparable.
    skin.GetCandidateWin()->SetLayoutMode(1);
    uifw::SaveElementTreeToString(skin.GetCandidateWin(), &candidate);
    uifw::SaveElementTreeToString(skin.GetStatusWin(), &status);
    // The two window texts are joined, so a change in either window makes the whole string differ,
    // but a mismatch does not say which window changed.
    return candidate + status;
}

}  // namespace

TEST(SkinEditTest, InfoFieldsAreOneTableInSkinXmlOrder) {
    std::vector<std::string> elements;
    // Collects the element names of the table's rows in order, so a reordered, missing or extra
    // row fails the comparison below.
    for (const SkinInfoFieldRow& f : SkinInfoFields()) elements.emplace_back(f.element);
    EXPECT_EQ(elements, (std::vector<std::string>{"name", "author", "time", "email", "version", "discrip",
                                                  "account", "guid"}));
    // Each row also carries a typing limit: 128 for Description and 0 for Time.
    EXPECT_EQ(SkinInfoFieldOf(SkinInfoField::Description).typingLimit, 128);
    EXPECT_EQ(SkinInfoFieldOf(SkinInfoField::Time).typingLimit, 0);
}

TEST(SkinEditTest, InfoFieldAppliesRevertsAndMergesTyping) {
    OpenSkin t;
    const std::wstring original = t.skin.info.name;
    // Three typed characters are one step: reverting the merged edit gives the name before the first.
    auto step = skinedit::MakeSetInfoField(SkinInfoField::Name, L"a");
    ASSERT_EQ(step->Apply(t.skin), S_OK);
    for (const wchar_t* typed : {L"ab", L"abc"}) {
        auto next = skinedit::MakeSetInfoField(SkinInfoField::Name, typed);
        ASSERT_EQ(next->Apply(t.skin), S_OK);
        // Both edits set the same field, so they merge and the step keeps its own before-value.
        EXPECT_TRUE(step->MergeWith(*next));
    }
    EXPECT_EQ(t.skin.info.name, L"abc");
    // The label and the parts flag come from the field, not from the typed text.
    EXPECT_EQ(step->Label(), L"修改名称");
    EXPECT_EQ(step->Parts(), unsigned(skinedit::kPartInfo));
    // Another field starts a new step.
    auto author = skinedit::MakeSetInfoField(SkinInfoField::Author, L"x");
    // The author edit is never applied; the refused merge leaves the step's values unchanged.
    EXPECT_FALSE(step->MergeWith(*author));
    // Reverting goes straight back to the name before "a", not to "a" or "ab", which shows the
    // merge kept the first before-value.
    ASSERT_EQ(step->Revert(t.skin), S_OK);
    EXPECT_EQ(t.skin.info.name, original);
    // Applying again gives the last merged value "abc".
    ASSERT_EQ(step->Apply(t.skin), S_OK);
    EXPECT_EQ(t.skin.info.name, L"abc");
}

// Every kind of attribute, present and absent: after apply the element carries the new text; after
// revert what Save would write is what it was, byte for byte (an absent attribute is not written).
TEST(SkinEditTest, AttributeEditsRevertToExactlyWhatWasThere) {
    struct Case {
        const char* what;
        // A function rather than a pointer, because each case opens its own skin and the element
        // has to be looked up in that skin.
        std::function<uifw::CKXElement*(CSkin&)> element;
        const char* attribute;
        const wchar_t* value;
        bool presentBefore;
    };
    const auto candidate = [](CSkin& s) -> uifw::CKXElement* { return s.GetCandidateWin(); };
    // Looks in the candidate window first and falls back to the status window only when that
    // search fails. If neither search finds the element, the result stays null and the ASSERT_NE
    // below stops the case.
    const auto named = [](const wchar_t* name) {
        return [name](CSkin& s) -> uifw::CKXElement* {
            uifw::CKXElement* found = nullptr;
            if (FAILED(s.GetCandidateWin()->FindElement(name, &found))) {
                s.GetStatusWin()->FindElement(name, &found);
            }
            return found;
        };
    };
    // Returns the candidate window's background element chosen by passing false to
    // GetOrientationBackground.
    const auto background = [](CSkin& s) -> uifw::CKXElement* {
        return s.GetCandidateWin()->GetOrientationBackground(false);
    };
    const Case cases[] = {
        {"integer", candidate, "interval", L"7", true},
        {"colour setting another", candidate, "clrComp", L"1,2,3,255", true},
        {"rectangle", candidate, "marginH", L"9,8,7,6", true},
        {"boolean", candidate, "keepCandSpace", L"false", true},
        {"point present", candidate, "LeftRightSpace", L"4,4", true},
        {"point absent", candidate, "hotSpotH", L"3,4", false},
        {"gap absent", candidate, "CandSpace", L"2,2", false},
        {"frame position", named(L"BtnCn"), "position", L"5,6", true},
        {"frame offset absent", named(L"BtnCn"), "autoAlignOffset", L"1,1", false},
        {"picture rectangle absent", background, "veinsRect", L"1,1,5,5", false},
        {"picture colour absent", background, "backgroundColor", L"10,20,30,255", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh skin for each case, so one case's edit can never be the before-state of the
        // next.
        OpenSkin t;
        uifw::CKXElement* element = c.element(t.skin);
        ASSERT_NE(element, nullptr);
        // Attribute returns the text "<absent>" when the element lacks the attribute, so this
        // checks that the fixture matches presentBefore before anything is changed.
        EXPECT_EQ(Attribute(element, c.attribute) != L"<absent>", c.presentBefore);
        const std::string before = Descriptions(t.skin);
        auto edit =
            skinedit::MakeSetAttribute(element, c.attribute, c.value, skinedit::kPartCandidate, L"修改");
        ASSERT_EQ(edit->Apply(t.skin), S_OK);
        EXPECT_EQ(Attribute(element, c.attribute), c.value);
        // Fails when the new text reaches the element but not what Save would write.
        EXPECT_TRUE(Descriptions(t.skin) != before) << "nothing changed";
        // Any success code is accepted here, not only S_OK.
        ASSERT_TRUE(SUCCEEDED(edit->Revert(t.skin)));
        EXPECT_EQ(Attribute(element, c.attribute) != L"<absent>", c.presentBefore);
        // Byte equality means an attribute that was absent is removed again, not left empty or set
        // to a default.
        EXPECT_TRUE(Descriptions(t.skin) == before) << "not what was there";
        // Redo gives the edited state again.
        ASSERT_EQ(edit->Apply(t.skin), S_OK);
        EXPECT_EQ(Attribute(element, c.attribute), c.value);
    }
}

TEST(SkinEditTest, AttributeEditsOfOneAttributeMerge) {
    OpenSkin t;
    uifw::CKXElement* window = t.skin.GetCandidateWin();
    const std::wstring original = Attribute(window, "interval");
    // Both edits name the same element and attribute. The second one is applied before the merge,
    // as typing would do.
    auto step = skinedit::MakeSetAttribute(window, "interval", L"1", skinedit::kPartCandidate, L"修改间距");
    ASSERT_EQ(step->Apply(t.skin), S_OK);
    auto next = skinedit::MakeSetAttribute(window, "interval", L"12", skinedit::kPartCandidate, L"修改间距");
    ASSERT_EQ(next->Apply(t.skin), S_OK);
    EXPECT_TRUE(step->MergeWith(*next));
    // A different attribute on the same window: it is never applied, and it must not merge.
    auto other = skinedit::MakeSetAttribute(window, "marginH", L"1,1,1,1", skinedit::kPartCandidate, L"");
    EXPECT_FALSE(step->MergeWith(*other));
    ASSERT_TRUE(SUCCEEDED(step->Revert(t.skin)));
    // The value comes back to what it was before "1", not "1".
    EXPECT_EQ(Attribute(window, "interval"), original);
}

TEST(SkinEditTest, ReplacedBackgroundComesBackByteForByte) {
    const std::string gray = testsupport::ReadFileBytes(kPictures / "gray.png");
    {
        // A background with a picture: its file is overwritten and restored.
        OpenSkin t;
        // t.Working gives the path of a file in the skin's working folder.
        const fs::path file = t.Working("main_backgroundH.png");
        const std::string original = testsupport::ReadFileBytes(file);
        // Guards the test itself: if the file were already gray, overwriting it could not be seen.
        ASSERT_NE(original, gray);
        const std::string before = Descriptions(t.skin);
        auto edit =
            skinedit::MakeReplaceBackground(SkinBackground::CandidateH, (kPictures / "gray.png").wstring());
        ASSERT_EQ(edit->Apply(t.skin), S_OK);
        EXPECT_EQ(testsupport::ReadFileBytes(file), gray);
        ASSERT_EQ(edit->Revert(t.skin), S_OK);
        EXPECT_EQ(testsupport::ReadFileBytes(file), original);
        // The picture element keeps its file name, so only the file's bytes change and the
        // descriptions come back equal.
        EXPECT_TRUE(Descriptions(t.skin) == before) << "not what was there";
        ASSERT_EQ(edit->Apply(t.skin), S_OK);
        EXPECT_EQ(testsupport::ReadFileBytes(file), gray);
    }
    {
        // A window without a background picture: the new picture and its file go again on revert.
        OpenSkin t(false);
        ASSERT_EQ(t.skin.GetBackgroundPicture(SkinBackground::CandidateH), nullptr);
        const std::string before = Descriptions(t.skin);
        auto edit =
            skinedit::MakeReplaceBackground(SkinBackground::CandidateH, (kPictures / "gray.png").wstring());
        ASSERT_EQ(edit->Apply(t.skin), S_OK);
        uifw::CKXImage* added = t.skin.GetBackgroundPicture(SkinBackground::CandidateH);
        ASSERT_NE(added, nullptr);
        // The file name Apply makes for the new picture; revert must delete it, not only empty it.
        const fs::path file = t.Working("candidateH_1.png");
        EXPECT_EQ(testsupport::ReadFileBytes(file), gray);
        ASSERT_EQ(edit->Revert(t.skin), S_OK);
        EXPECT_EQ(t.skin.GetBackgroundPicture(SkinBackground::CandidateH), nullptr);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(Descriptions(t.skin) == before) << "not what was there";
        ASSERT_EQ(edit->Apply(t.skin), S_OK);
        // A redo puts back the same image object the first apply made, so pointers held by later
        // edits stay valid.
        EXPECT_EQ(t.skin.GetBackgroundPicture(SkinBackground::CandidateH), added);
        EXPECT_EQ(testsupport::ReadFileBytes(file), gray);
    }
    {
        // A copy that fails changes nothing and leaves nothing to revert.
        OpenSkin t;
        const std::string before = Descriptions(t.skin);
        // A source that does not exist: Apply fails and Revert is never called.
        auto edit = skinedit::MakeReplaceBackground(SkinBackground::CandidateH, L"/no/such/picture.png");
        EXPECT_TRUE(FAILED(edit->Apply(t.skin)));
        EXPECT_TRUE(Descriptions(t.skin) == before) << "not what was there";
    }
}

TEST(SkinEditTest, RequiredFieldsAndTheirTip) {
    struct Case {
        const wchar_t* name;
        const wchar_t* author;
        const wchar_t* description;
        int mask;
        const wchar_t* tip;
    };
    // Mask bits read from the cases: 1 for name, 2 for author, 4 for description. An empty text
    // counts as missing, as does the default text. The tip joins two names with "、" and puts "和"
    // before the last of three.
    const Case cases[] = {
        {L"晨光", L"设计师", L"说明", 0, L""},
        {L"默认皮肤", L"设计师", L"说明", 1, L"【提示】 皮肤名称为必填项（需要修改初始值）"},
        {L"晨光", L"Brimo", L"说明", 2, L"【提示】 皮肤作者为必填项（需要修改初始值）"},
        {L"", L"", L"说明", 3, L"【提示】 皮肤名称、作者为必填项（需要修改初始值）"},
        {L"晨光", L"设计师", L"Brimo输入法默认皮肤", 4, L"【提示】 皮肤说明为必填项（需要修改初始值）"},
        {L"", L"设计师", L"", 5, L"【提示】 皮肤名称、说明为必填项（需要修改初始值）"},
        {L"晨光", L"", L"", 6, L"【提示】 皮肤作者、说明为必填项（需要修改初始值）"},
        {L"默认皮肤", L"Brimo", L"Brimo输入法默认皮肤", 7,
         L"【提示】 皮肤名称、作者和说明为必填项（需要修改初始值）"},
        // Only the exact default texts count: a longer name is the designer's own.
        {L"默认皮肤2", L"Brimo ", L"x", 0, L""},
    };
    for (const Case& c : cases) {
        // Failures are labelled by the expected mask; the value 0 is used by two cases.
        SCOPED_TRACE(c.mask);
        const int mask = skinedit::MissingRequiredFields(c.name, c.author, c.description);
        EXPECT_EQ(mask, c.mask);
        EXPECT_EQ(skinedit::RequiredFieldsTip(mask), c.tip);
    }
}

TEST(SkinEditTest, CustomButtonsComeAndGoAsTheSameElement) {
    OpenSkin t;
    preview::CStatusWin* bar = t.skin.GetStatusWin();
    const std::string before = Descriptions(t.skin);
    // With no host given, the button goes to the status bar, as the lookups in the status window
    // show.
    auto add = skinedit::MakeAddCustomButton();
    ASSERT_EQ(add->Apply(t.skin), S_OK);
    // Gets the button that this add edit created; the button is first available after Apply.
    uifw::CKXButton* added = skinedit::AddedCustomButton(*add);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(bar->FindChildButton(L"BtnUser"), added);
    // A new button is created with autoAlign set to "true".
    EXPECT_EQ(Attribute(added, "autoAlign"), L"true");
    // A later edit of the new button, undone and redone with it.
    auto move = skinedit::MakeSetAttribute(added, "position", L"5,6", skinedit::kPartStatusBar, L"移动");
    ASSERT_EQ(move->Apply(t.skin), S_OK);
    const std::string withButton = Descriptions(t.skin);
    // Undo runs in reverse order: the move is reverted before the add, because the move edits the
    // added button.
    ASSERT_EQ(move->Revert(t.skin), S_OK);
    ASSERT_EQ(add->Revert(t.skin), S_OK);
    EXPECT_EQ(bar->FindChildButton(L"BtnUser"), nullptr);
    EXPECT_TRUE(Descriptions(t.skin) == before) << "not what was there";
    // Redo runs in forward order, and the same pointer comes back under the name BtnUser.
    ASSERT_EQ(add->Apply(t.skin), S_OK);
    ASSERT_EQ(move->Apply(t.skin), S_OK);
    EXPECT_EQ(bar->FindChildButton(L"BtnUser"), added);
    EXPECT_TRUE(Descriptions(t.skin) == withButton);

    // Deleting keeps the button for the undo; a fixed button is never deleted.
    auto remove = skinedit::MakeDeleteCustomButton(added);
    // Delete takes the button out of the bar, while the edit keeps the object so Revert can put
    // the same pointer back.
    ASSERT_EQ(remove->Apply(t.skin), S_OK);
    EXPECT_EQ(bar->FindChildButton(L"BtnUser"), nullptr);
    ASSERT_EQ(remove->Revert(t.skin), S_OK);
    EXPECT_EQ(bar->FindChildButton(L"BtnUser"), added);
    EXPECT_TRUE(Descriptions(t.skin) == withButton);
    ASSERT_EQ(remove->Apply(t.skin), S_OK);  // held by the edit when it goes (the sanitizers watch it)

    const std::string fixed = Descriptions(t.skin);
    // BtnSearch is a fixed button, so Apply returns E_INVALIDARG and leaves the bar as it was.
    auto refused = skinedit::MakeDeleteCustomButton(bar->FindChildButton(L"BtnSearch"));
    EXPECT_EQ(refused->Apply(t.skin), E_INVALIDARG);
    EXPECT_NE(bar->FindChildButton(L"BtnSearch"), nullptr);
    EXPECT_TRUE(Descriptions(t.skin) == fixed);
}

TEST(SkinEditTest, CandidateCustomButtonsBelongToTheirOrientation) {
    OpenSkin t;
    preview::CCandidateWin* window = t.skin.GetCandidateWin();
    ASSERT_NE(window, nullptr);
    // For the vertical candidate host, the button is named with the V_ prefix, and the edit
    // reports the candidate part rather than the status bar part.
    auto add = skinedit::MakeAddCustomButton(skinedit::CustomButtonHost::CandidateV);
    ASSERT_EQ(add->Apply(t.skin), S_OK);
    EXPECT_EQ(add->Parts(), unsigned(skinedit::kPartCandidate));
    uifw::CKXButton* added = skinedit::AddedCustomButton(*add);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(window->FindChildButton(L"V_BtnUser"), added);
    EXPECT_EQ(window->FindChildButton(L"H_BtnUser"), nullptr);
    EXPECT_EQ(t.skin.GetStatusWin()->FindChildButton(L"BtnUser"), nullptr);
    // Confirms that the fixed V_BtnSearch exists, so the third refused case really passes a button
    // and not null.
    ASSERT_NE(window->FindChildButton(L"V_BtnSearch"), nullptr);
    // Only a custom button of the orientation named is deleted: not the other orientation's, not a fixed one.
    const std::string withButton = Descriptions(t.skin);
    struct Refused {
        uifw::CKXButton* button;
        skinedit::CustomButtonHost host;
    };
    // Wrong orientation, wrong window, and a fixed button of the right orientation: each Apply
    // must return something other than S_OK.
    const Refused refused[] = {
        {added, skinedit::CustomButtonHost::CandidateH},
        {added, skinedit::CustomButtonHost::StatusBar},
        {window->FindChildButton(L"V_BtnSearch"), skinedit::CustomButtonHost::CandidateV}};
    for (const Refused& r : refused) {
        auto remove = skinedit::MakeDeleteCustomButton(r.button, r.host);
        EXPECT_NE(remove->Apply(t.skin), S_OK);
    }
    // None of the refused deletes changed what Save would write.
    EXPECT_TRUE(Descriptions(t.skin) == withButton);
    auto remove = skinedit::MakeDeleteCustomButton(added, skinedit::CustomButtonHost::CandidateV);
    ASSERT_EQ(remove->Apply(t.skin), S_OK);
    EXPECT_EQ(window->FindChildButton(L"V_BtnUser"), nullptr);
    ASSERT_EQ(remove->Revert(t.skin), S_OK);
    EXPECT_EQ(window->FindChildButton(L"V_BtnUser"), added);
    EXPECT_TRUE(Descriptions(t.skin) == withButton);
}

TEST(SkinEditTest, ReplacedButtonPictureComesBackByteForByte) {
    const fs::path source = fs::path(ZUNO_FIXTURE_DIR) / "status" / "button_30x20.png";
    const std::string bytes = testsupport::ReadFileBytes(source);
    {
        // A picture with a file: that file is overwritten and restored.
        OpenSkin t;
        // BtnCn is looked up in the status window. Its picture for set 1, state 0 is the file
        // en_normal.png in this fixture.
        uifw::CKXButton* cn = t.skin.GetStatusWin()->FindChildButton(L"BtnCn");
        const fs::path file = t.Working("en_normal.png");
        const std::string original = testsupport::ReadFileBytes(file);
        const std::string before = Descriptions(t.skin);
        auto edit = skinedit::MakeReplaceButtonPicture(cn, 1, 0, source.wstring());
        ASSERT_EQ(edit->Apply(t.skin), S_OK);
        EXPECT_EQ(testsupport::ReadFileBytes(file), bytes);
        ASSERT_EQ(edit->Revert(t.skin), S_OK);
        EXPECT_EQ(testsupport::ReadFileBytes(file), original);
        EXPECT_TRUE(Descriptions(t.skin) == before) << "not what was there";
    }
    {
        // A state without a picture: a new picture and a new file, both gone again on revert.
        OpenSkin t;
        uifw::CKXButton* cn = t.skin.GetStatusWin()->FindChildButton(L"BtnCn");
        // State 4 of set 1 has no picture before the edit.
        ASSERT_EQ(CSkin::GetButtonPicture(cn, 1, 4), nullptr);
        const std::string before = Descriptions(t.skin);
        auto edit = skinedit::MakeReplaceButtonPicture(cn, 1, 4, source.wstring());
        ASSERT_EQ(edit->Apply(t.skin), S_OK);
        uifw::CKXImage* added = CSkin::GetButtonPicture(cn, 1, 4);
        ASSERT_NE(added, nullptr);
        std::wstring name;
        added->GetFile(&name);
        // The first character of the stored file name is dropped before the name is joined to the
        // working folder.
        const fs::path file = t.Working(win32::WideToUtf8(name.substr(1)));
        EXPECT_EQ(testsupport::ReadFileBytes(file), bytes);
        ASSERT_EQ(edit->Revert(t.skin), S_OK);
        EXPECT_EQ(CSkin::GetButtonPicture(cn, 1, 4), nullptr);
        // Revert deletes the file it created, not only the picture element.
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(Descriptions(t.skin) == before) << "not what was there";
        ASSERT_EQ(edit->Apply(t.skin), S_OK);
        EXPECT_EQ(CSkin::GetButtonPicture(cn, 1, 4), added);
        EXPECT_EQ(testsupport::ReadFileBytes(file), bytes);
    }
    {
        // Sets and states outside the table change nothing and make no step.
        OpenSkin t;
        uifw::CKXButton* cn = t.skin.GetStatusWin()->FindChildButton(L"BtnCn");
        const std::string before = Descriptions(t.skin);
        // Set 0 and state 6 are outside the table, so each Apply fails and leaves the descriptions
        // unchanged.
        EXPECT_TRUE(FAILED(skinedit::MakeReplaceButtonPicture(cn, 0, 0, source.wstring())->Apply(t.skin)));
        EXPECT_TRUE(FAILED(skinedit::MakeReplaceButtonPicture(cn, 1, 6, source.wstring())->Apply(t.skin)));
        EXPECT_TRUE(Descriptions(t.skin) == before);
    }
}

TEST(SkinEditTest, SequencesAndMergeKeysMakeOneStep) {
    OpenSkin t;
    uifw::CKXButton* cn = t.skin.GetStatusWin()->FindChildButton(L"BtnCn");
    const std::string before = Descriptions(t.skin);
    // A picture, then the size it gives: one step, reverted whole.
    const fs::path source = fs::path(ZUNO_FIXTURE_DIR) / "status" / "button_30x20.png";
    // The second part is a factory called with the skin during Apply. The size edit is therefore
    // made after the picture edit has run, and both are undone as one step.
    auto step = skinedit::MakeSequence(
        skinedit::MakeReplaceButtonPicture(cn, 1, 0, source.wstring()),
        [cn](CSkin&) {
            return skinedit::MakeSetAttribute(cn, "size", L"30,20", skinedit::kPartStatusBar, L"");
        },
        L"更换按钮图片");
    ASSERT_EQ(step->Apply(t.skin), S_OK);
    // The size 30,20 keeps the corner 26,3: 26+30 gives 56 and 3+20 gives 23.
    EXPECT_EQ(Attribute(cn, "rect"), L"26,3,56,23");
    ASSERT_EQ(step->Revert(t.skin), S_OK);
    EXPECT_TRUE(Descriptions(t.skin) == before) << "not what was there";
    ASSERT_EQ(step->Apply(t.skin), S_OK);
    EXPECT_EQ(Attribute(cn, "rect"), L"26,3,56,23");
    // Reverted again, so the drag below starts from the skin as it was before the sequence.
    ASSERT_EQ(step->Revert(t.skin), S_OK);

    // The moves of one drag merge; another drag is another step.
    const uint64_t drag = skinedit::NewMergeKey();
    auto first = skinedit::MakeSetAttributes(cn, {{"autoAlign", L"true"}, {"autoAlignOffset", L"1,3"}},
                                             skinedit::kPartStatusBar, L"移动按钮", drag);
    ASSERT_EQ(first->Apply(t.skin), S_OK);
    auto second = skinedit::MakeSetAttributes(cn, {{"autoAlignOffset", L"2,3"}}, skinedit::kPartStatusBar,
                                              L"移动按钮", drag);
    ASSERT_EQ(second->Apply(t.skin), S_OK);
    // The second drag edit sets only the offset; merging keeps the first edit's before-values for
    // both attributes, which include the offset being absent.
    EXPECT_TRUE(first->MergeWith(*second));
    auto other = skinedit::MakeSetAttributes(cn, {{"autoAlignOffset", L"9,3"}}, skinedit::kPartStatusBar,
                                             L"移动按钮", skinedit::NewMergeKey());
    // Same element, attribute and label, but a different key, so the merge is refused.
    EXPECT_FALSE(first->MergeWith(*other));
    // Reverting the merged step gives back the rectangle, the switch and the absent offset.
    ASSERT_EQ(first->Revert(t.skin), S_OK);
    EXPECT_TRUE(Descriptions(t.skin) == before) << "not what was there";
    // The offset 1,3 recorded as the second edit's before-value is discarded by the merge; what
    // comes back is the absent attribute.
    EXPECT_EQ(Attribute(cn, "autoAlignOffset"), L"<absent>");
    // Applied again, the merged step gives the last value.
    ASSERT_EQ(first->Apply(t.skin), S_OK);
    EXPECT_EQ(Attribute(cn, "autoAlignOffset"), L"2,3");
    // With autoAlign on, the rectangle's corner follows the offset 2,3 and keeps the button's 20
    // by 20 size: 2+20 gives 22 and 3+20 gives 23.
    EXPECT_EQ(Attribute(cn, "rect"), L"2,3,22,23");
}
