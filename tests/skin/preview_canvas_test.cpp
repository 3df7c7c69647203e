// The canvas of the editor's preview export, composed on an open skin: the three pictures at their places,
// drawn with the caret hidden and the page buttons forced, and the skin's state given back afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/pixel_routines.h"
#include "imaging/png_writer.h"
#include "preview/candidate_win.h"
#include "skin/preview_export.h"
#include "skin/skin.h"
#include "support/temp_dir.h"
#include "uifw/button.h"

namespace fs = std::filesystem;

namespace {

const wchar_t* const kPageButtons[4] = {L"H_BtnLeft", L"H_BtnRight", L"V_BtnLeft", L"V_BtnRight"};

struct Look {
    int set = -1, state = -1;
    bool operator==(const Look&) const = default;
};

Look LookOf(preview::CCandidateWin* win, const wchar_t* name) {
    Look look;
    win->GetButtonLook(win->FindChildButton(name), &look.set, &look.state);
    return look;
}

// Whether the part of `canvas` at (x, y) holds exactly the pixels of `picture`.
bool SameAt(HBITMAP canvas, HBITMAP picture, int x, int y) {
    BITMAP c{}, p{};
    if (!GetObjectW(canvas, sizeof c, &c) || !GetObjectW(picture, sizeof p, &p)) return false;
    for (int py = 0; py < p.bmHeight; ++py) {
        for (int px = 0; px < p.bmWidth; ++px) {
            DWORD a = 0, b = 0;
            if (FAILED(Bmp32_GetPixel(&c, x + px, y + py, &a)) || FAILED(Bmp32_GetPixel(&p, px, py, &b)) ||
                a != b) {
                return false;
            }
        }
    }
    return true;
}

// Pixels of the canvas outside the rectangles that are not fully transparent.
int VisibleOutside(HBITMAP canvas, const std::vector<RECT>& rects) {
    BITMAP c{};
    GetObjectW(canvas, sizeof c, &c);
    int visible = 0;
    for (int y = 0; y < c.bmHeight; ++y) {
        for (int x = 0; x < c.bmWidth; ++x) {
            bool inside = false;
            for (const RECT& r : rects)
                inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            DWORD colour = 0;
            Bmp32_GetPixel(&c, x, y, &colour);
            if (!inside && (colour >> 24) != 0) ++visible;
        }
    }
    return visible;
}

class PreviewCanvas : public ::testing::Test {
protected:
    void SetUp() override { skin_.SetTempFolder(temp_.WPath()); }

    // The built-in skin's sources zipped without the files named in `without`.
    fs::path Package(const std::string& without) {
        const fs::path out = temp_.Path() / "skin.qsk";
        const std::string command =
            "/usr/bin/python3 -c 'import os, sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[2], \"w\")\n"
            "for n in sorted(os.listdir(sys.argv[1])):\n"
            "    if n != sys.argv[3]: z.write(os.path.join(sys.argv[1], n), n)\n' '" +
            std::string(ZUNO_SOURCE_DIR) + "/resources/default-skin' '" + out.string() + "' '" + without +
            "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return out;
    }

    testsupport::TempDir temp_;
    CSkin skin_;
};

TEST_F(PreviewCanvas, StacksStatusBarAndBothOrientationsWithForcedPageButtons) {
    for (const char* without : {"", "Status.xml"}) {
        SCOPED_TRACE(without);
        ASSERT_EQ(skin_.Open(Package(without).wstring()), S_OK);
        preview::CCandidateWin* win = skin_.GetCandidateWin();
        ASSERT_NE(win, nullptr);
        // Looks of their own, to see them given back.
        win->SetButtonLook(win->FindChildButton(L"H_BtnLeft"), 2, 1);
        win->SetButtonLook(win->FindChildButton(L"V_BtnRight"), 1, 2);
        // Both orientations shown once, so that each one's page buttons follow the content.
        win->SetLayoutMode(2);
        win->SetLayoutMode(1);
        Look before[4];
        for (int i = 0; i < 4; ++i) before[i] = LookOf(win, kPageButtons[i]);
        // An empty status bar reports -1 x -1; it takes no room.
        const auto clamp = [](SIZE z) { return SIZE{std::max<LONG>(z.cx, 0), std::max<LONG>(z.cy, 0)}; };
        const SIZE s = clamp(skin_.GetStatusPreviewSize()), h = skin_.GetCandidatePreviewSizeH(),
                   v = skin_.GetCandidatePreviewSizeV();
        ASSERT_GT(h.cx, 0);
        ASSERT_GT(v.cy, 0);
        EXPECT_EQ(s.cy > 0, std::string(without).empty()) << s.cx << "x" << s.cy;

        HBITMAP canvas = ComposePreviewCanvas(skin_);
        ASSERT_NE(canvas, nullptr);
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(LookOf(win, kPageButtons[i]) == before[i]) << i;
        EXPECT_EQ(win->GetLayoutMode(), 2);
        EXPECT_TRUE(win->GetCaretVisible());

        // 20 pixels around and between the pictures; an empty status bar still takes its gap.
        const RECT rs{20, 20, 20 + s.cx, 20 + s.cy};
        const RECT rh{20, rs.bottom + 20, 20 + h.cx, rs.bottom + 20 + h.cy};
        const RECT rv{20, rh.bottom + 20, 20 + v.cx, rh.bottom + 20 + v.cy};
        const SIZE size = Bmp32_GetSize(canvas);
        EXPECT_EQ(size.cx, std::max({rs.right, rh.right, rv.right}) + 20);
        EXPECT_EQ(size.cy, rv.bottom + 20);
        EXPECT_EQ(VisibleOutside(canvas, {rs, rh, rv}), 0);
        if (std::string(without).empty()) {
            // Written next to the build for a person to look at.
            fs::create_directories(fs::path(ZUNO_BINARY_DIR) / "previews");
            EXPECT_EQ(
                SavePng((fs::path(ZUNO_BINARY_DIR) / "previews" / "default_export_canvas.png").wstring(),
                        canvas),
                1);
        }

        // The same pictures drawn by hand with the caret hidden and the page buttons forced.
        HBITMAP shownH = skin_.RenderCandidateH();
        win->SetCaretVisible(false);
        for (int i = 0; i < 4; ++i)
            win->SetButtonLook(win->FindChildButton(kPageButtons[i]), 1, i % 2 ? 0 : 3);
        HBITMAP pictures[3] = {skin_.RenderStatusBar(), skin_.RenderCandidateH(), skin_.RenderCandidateV()};
        EXPECT_EQ(pictures[0] != nullptr, s.cy > 0);
        const RECT* rects[3] = {&rs, &rh, &rv};
        for (int i = 0; i < 3; ++i) {
            if (pictures[i]) {
                EXPECT_TRUE(SameAt(canvas, pictures[i], rects[i]->left, rects[i]->top)) << i;
            }
        }
        // The skin's own looks and the caret would have shown: the forcing is visible.
        EXPECT_FALSE(SameAt(canvas, shownH, rh.left, rh.top));
        for (HBITMAP b : {shownH, pictures[0], pictures[1], pictures[2], canvas}) {
            if (b) DeleteObject(b);
        }
        skin_.Close();
    }
    // A closed skin has no candidate window: nothing to compose.
    EXPECT_EQ(ComposePreviewCanvas(skin_), nullptr);
}

}  // namespace
