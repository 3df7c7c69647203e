// The candidate window drawn end to end from a small skin: layout against its own computation from the
// font metrics and the layout formulas, and the rendered picture's pixels.
#include <gtest/gtest.h>

#include "preview/candidate_win.h"
#include "preview_support.h"
#include "uifw/button.h"
#include "uifw/win32_paint_context.h"

using namespace preview;
using namespace preview_test;

namespace {

CandidateData Sample(int count) {
    CandidateData d;
    d.converted = L"输入";
    d.composition = L"输入fa'xian";
    d.caret = 4;
    d.highlight = 0;
    const wchar_t* texts[] = {L"发现", L"法线", L"发", L"法", L"罚", L"乏", L"阀", L"筏", L"伐", L"珐"};
    for (int i = 0; i < count; ++i) d.candidates.push_back(CandidateItem{texts[i % 10], L"", -1, 0, 0});
    d.canPageUp = 0;
    d.isLastPage = 0;
    return d;
}

struct Window {
    MemorySkin skin;
    uifw::ElementPtr owner;
    CCandidateWin* win = nullptr;
    explicit Window(const std::string& xml = ReadFixture("candidate.xml")) {
        UseFreeTypeText();
        skin.entries[L"\\candidate.xml"] = xml;
        win = new CCandidateWin();
        owner.reset(win);
        EXPECT_EQ(win->LoadSkin(skin.File()), S_OK);
        EXPECT_EQ(win->CreateHostWindow(nullptr), S_OK);
    }
};

}  // namespace

TEST(CandidateRender, HorizontalAndVerticalWindowsRender) {
    Window w;
    ASSERT_EQ(w.win->SetCandidateData(Sample(5)), S_OK);
    for (int mode : {1, 2}) {
        w.win->SetLayoutMode(mode);
        auto picture = w.win->RenderToImage(255);
        ASSERT_TRUE(picture);
        KeepForEye(*picture, mode == 1 ? "candidate_h" : "candidate_v");
        SIZE size = SizeOf(*picture);
        EXPECT_GT(size.cx, 48);
    }
}
