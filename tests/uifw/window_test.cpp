// The window frame: its shape cut from the background picture, its own attributes, the minimum size and
// its geometry kept in step with a real window of the window stand-in.
#include "uifw/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "imaging/png_decode.h"
#include "platform/win32/gdi.h"
#include "platform/win32/user32.h"
#include "recording_frame.h"
#include "support/fake_resources.h"
#include "support/pixels.h"
#include "support/temp_dir.h"
#include "uifw/element_xml.h"
#include "uifw/image.h"
#include "uifw/message_route.h"

using namespace uifw;
using namespace testsupport;
using namespace uifw_test;

namespace {

// ---- shape ----

// The opacity of every pixel of the rounded-corner fixture, read through the PNG decoder.
struct Opacity {
    int W = 0, H = 0;
    std::vector<BYTE> alpha;
    bool Present(int x, int y) const {
        return x >= 0 && y >= 0 && x < W && y < H && alpha[static_cast<size_t>(y * W + x)] != 0;
    }
};

const std::string& FixtureBytes() {
    static const std::string bytes =
        testsupport::ReadFileBytes(std::string(ZUNO_FIXTURE_DIR) + "/uifw/rounded_corners.png");
    return bytes;
}

Opacity FixtureOpacity() {
    Opacity o;
    HBITMAP b = nullptr;
    PNGError error;
    const std::string& bytes = FixtureBytes();
    EXPECT_EQ(DecodePngStream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &b, &error),
              S_OK);
    if (!b) return o;
    BITMAP view{};
    GetObjectW(b, sizeof(view), &view);
    o.W = view.bmWidth;
    o.H = view.bmHeight;
    for (int y = 0; y < o.H; ++y) {
        for (int x = 0; x < o.W; ++x) o.alpha.push_back(static_cast<BYTE>(PixelOf(b, x, y) >> 24));
    }
    DeleteObject(b);
    return o;
}

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Whether the window pixel (x, y) shows a present pixel of the picture rectangle `piece` laid with its
// top-left corner at (atX, atY).
bool Shows(const Opacity& pic, const RECT& piece, int atX, int atY, int x, int y) {
    const int px = piece.left + (x - atX);
    const int py = piece.top + (y - atY);
    return Inside(piece, px, py) && pic.Present(px, py);
}

// Whether one of the copies of `piece` shows (x, y): the copies lie at 0, step, 2 * step, ... along x
// (or y) while a counter that starts at `extent` and loses `step` per copy stays positive, each moved by
// `offset` on the other axis. Only the few copies that can reach the pixel are looked at.
bool CopiesShow(const Opacity& pic, const RECT& piece, int step, int extent, int offset, bool horizontal,
                int x, int y) {
    const int count = extent > 0 ? (extent + step - 1) / step : 0;
    const int along = horizontal ? x : y;
    const int span = horizontal ? piece.right - piece.left : piece.bottom - piece.top;
    if (along < 0 || span <= 0) return false;
    for (int k = std::max(0, (along - span) / step); k < count && k * step <= along; ++k) {
        const bool shows = horizontal ? Shows(pic, piece, k * step, offset, x, y)
                                      : Shows(pic, piece, offset, k * step, x, y);
        if (shows) return true;
    }
    return false;
}

// The nine-piece window shape, pixel by pixel: the four corners at the window's corners, the edge pieces
// repeated from the window's left (top edge, bottom edge) or top (side edges) and kept inside their bands,
// and the whole centre rectangle. A rectangle whose right or bottom lies before its left or top covers
// nothing; a pair of edges whose repeat step is 0 or less is left out.
bool ExpectedShapePixel(const Opacity& pic, const RECT& s, int w, int h, int x, int y) {
    const int W = pic.W, H = pic.H;
    const RECT tl{0, 0, s.left, s.top};
    const RECT tr{std::min<LONG>(s.right + 1, W), 0, W, s.top};
    const RECT bl{0, s.bottom + 1, s.left, H};
    const RECT br{s.right + 1, s.bottom + 1, W, H};
    const int tw = tr.right - tr.left, bh = bl.bottom - bl.top;
    const int rw = br.right - br.left, rh = br.bottom - br.top;
    if (Shows(pic, tl, 0, 0, x, y) || Shows(pic, tr, w - tw, 0, x, y) || Shows(pic, bl, 0, h - bh, x, y) ||
        Shows(pic, br, w - tw, h - bh, x, y)) {
        return true;
    }
    if (Inside(RECT{s.left, s.top, w - rw, h - rh}, x, y)) return true;
    const int p = tr.left - s.left;
    if (p > 0) {
        const RECT topPiece{s.left, 0, tr.left, s.top};
        const RECT bottomPiece{s.left, s.bottom + 1, s.right + 1, H};
        const bool inTop = Inside(RECT{s.left, 0, w - tw, s.top}, x, y);
        const bool inBottom = Inside(RECT{s.left, h - bh, w - rw, h}, x, y);
        if (inTop && CopiesShow(pic, topPiece, p, w, 0, true, x, y)) return true;
        if (inBottom && CopiesShow(pic, bottomPiece, p, w, h - (H - s.bottom - 1), true, x, y)) return true;
    }
    const int q = s.bottom + 1 - s.top;
    if (q > 0) {
        const RECT leftPiece{0, s.top, s.left, s.bottom + 1};
        const RECT rightPiece{tr.left, s.top, W, s.bottom + 1};
        const bool inLeft = Inside(RECT{0, s.top, s.left, h - bh}, x, y);
        const bool inRight = Inside(RECT{w - tw, s.top, w, h - rh}, x, y);
        if (inLeft && CopiesShow(pic, leftPiece, q, h, 0, false, x, y)) return true;
        if (inRight && CopiesShow(pic, rightPiece, q, h, w - (W - tr.left), false, x, y)) return true;
    }
    return false;
}

// Pixels where the region and the expectation disagree, over `area`; a region reaching outside `area`
// counts as one more mismatch.
template <class Expected>
int Mismatches(HRGN region, const RECT& area, Expected expected, std::string* first) {
    int bad = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const bool want = expected(x, y);
            if ((PtInRegion(region, x, y) != FALSE) != want) {
                if (bad++ == 0)
                    *first = std::to_string(x) + "," + std::to_string(y) + (want ? " missing" : " extra");
            }
        }
    }
    RECT box{};
    if (GetRgnBox(region, &box) != NULLREGION &&
        (box.left < area.left || box.top < area.top || box.right > area.right || box.bottom > area.bottom)) {
        ++bad;
        *first += " (region reaches outside the compared area)";
    }
    return bad;
}

// A window of w x h whose background is the fixture.
struct ShapedWindow {
    FakeResources res;
    ElementPtr holder{new CKXWindow()};
    CKXWindow* window = static_cast<CKXWindow*>(holder.get());
    zuno::RefPtr<CKXImage> image = zuno::MakeRef<CKXImage>();

    ShapedWindow(int w, int h, int drawStyle, const RECT* stretch) {
        res.entries[L"\\bk.png"] = FixtureBytes();
        window->Create(nullptr);
        window->SetRect(RECT{0, 0, w, h});
        image->SetResourceFile(res.File());
        image->SetFile(L"\\bk.png");
        image->SetDrawStyle(drawStyle);
        if (stretch) image->SetStretchArea(stretch->left, stretch->top, stretch->right, stretch->bottom);
        window->SetBkground(image.Get());
    }
};

struct ShapeCase {
    const char* what;
    int w, h;
    bool explicitStretch;
    RECT stretch;
};

class WindowShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(WindowShape, NinePieceShapeMatchesThePictureLaidOutPixelByPixel) {
    const ShapeCase& c = GetParam();
    const Opacity pic = FixtureOpacity();
    ASSERT_EQ(pic.W, 40);
    ASSERT_EQ(pic.H, 32);
    ShapedWindow sw(c.w, c.h, 2, c.explicitStretch ? &c.stretch : nullptr);
    // The default stretch area is the middle half of the picture.
    const RECT s = c.explicitStretch ? c.stretch : RECT{10, 8, 30, 24};
    HRGN region = nullptr;
    ASSERT_EQ(sw.window->GetWindowShape(&region), S_OK);
    ASSERT_NE(region, nullptr);
    const RECT area{-pic.W - 2, -pic.H - 2, c.w + pic.W + 2, c.h + pic.H + 2};
    std::string first;
    EXPECT_EQ(
        Mismatches(
            region, area, [&](int x, int y) { return ExpectedShapePixel(pic, s, c.w, c.h, x, y); }, &first),
        0)
        << c.what << ": first at " << first;
    DeleteObject(region);
}

// Stretch areas on the 40 x 32 fixture: inner corners 10,6 and 29,25 (steps 20 x 20), the default
// 10,8-30,24 (steps 21 x 17), one reaching past the picture, steps of one pixel through the notches, and
// areas turned inside out horizontally, vertically and both.
INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowShape,
    ::testing::Values(ShapeCase{"tiny, corners overlap", 12, 10, true, {10, 6, 29, 25}},
                      ShapeCase{"smaller", 30, 26, true, {10, 6, 29, 25}},
                      ShapeCase{"equal", 40, 32, true, {10, 6, 29, 25}},
                      ShapeCase{"larger, not a multiple", 97, 71, true, {10, 6, 29, 25}},
                      ShapeCase{"default area, smaller", 33, 27, false, {}},
                      ShapeCase{"default area, equal", 40, 32, false, {}},
                      ShapeCase{"default area, larger", 101, 66, false, {}},
                      ShapeCase{"past the right and bottom edges", 97, 71, true, {10, 6, 45, 40}},
                      ShapeCase{"one-pixel steps", 61, 45, true, {13, 19, 13, 19}},
                      ShapeCase{"right before left", 97, 71, true, {30, 6, 9, 25}},
                      ShapeCase{"bottom above top", 97, 71, true, {10, 25, 29, 6}},
                      ShapeCase{"inside out both ways", 55, 45, true, {30, 25, 9, 6}}));

TEST(WindowShapeSpots, LargerWindowKeepsRoundedCornersAndRepeatsTheEdgeNotch) {
    // Worked by hand for 97 x 71 with the stretch area 10,6-29,25: the top edge piece is picture columns
    // 10..29 repeated from window x = 0, so the notch of picture columns 13-14 (rows 0-2) lands at
    // x = 23-24, 43-44, 63-64 and 83-84; the right edge piece repeats from y = 0 in steps of 20, so its
    // notch (picture rows 12-13) lands at y = 6-7, 26-27, 46-47; the bottom-right corner starts at 87,65.
    const RECT stretch{10, 6, 29, 25};
    ShapedWindow sw(97, 71, 2, &stretch);
    HRGN region = nullptr;
    ASSERT_EQ(sw.window->GetWindowShape(&region), S_OK);
    struct Spot {
        int x, y;
        bool in;
    } spots[] = {{0, 0, false},  {2, 1, true},   {3, 0, false},   {4, 0, true},    {23, 1, false},
                 {24, 2, false}, {22, 1, true},  {25, 1, true},   {43, 0, false},  {83, 2, false},
                 {13, 0, true},  {48, 35, true}, {96, 70, false}, {95, 69, false}, {94, 69, true},
                 {96, 0, false}, {0, 70, false}, {96, 37, true},  {96, 26, false}, {96, 28, true}};
    for (const Spot& s : spots) EXPECT_EQ(PtInRegion(region, s.x, s.y) != FALSE, s.in) << s.x << "," << s.y;
    DeleteObject(region);
}

TEST(WindowShapeSpots, VeryWideWindowWithARaggedTwoPixelEdge) {
    // The top edge piece is picture columns 12-13, and column 13 is clear in rows 0-2: the top band
    // alternates for 12000 copies. The far end must still follow the layout.
    const Opacity pic = FixtureOpacity();
    const RECT stretch{12, 6, 13, 25};
    const int w = 24000, h = 40;
    ShapedWindow sw(w, h, 2, &stretch);
    HRGN region = nullptr;
    ASSERT_EQ(sw.window->GetWindowShape(&region), S_OK);
    int bad = 0;
    // A point test scans its row of the region, so only the far end of the top rows is compared.
    for (int y = -1; y < 8; ++y) {
        for (int x = w - 40; x < w + 2; ++x) {
            bad += (PtInRegion(region, x, y) != FALSE) != ExpectedShapePixel(pic, stretch, w, h, x, y);
        }
    }
    EXPECT_EQ(bad, 0);
    EXPECT_FALSE(PtInRegion(region, w - 27, 1));
    EXPECT_TRUE(PtInRegion(region, w - 28, 1));
    DeleteObject(region);
}

TEST(WindowShapeSpots, ExtremeStretchAreasAndSizesGiveAShapeWithoutOverflow) {
    // Skin files can carry any value; the arithmetic wraps as coordinates do elsewhere in the layout.
    constexpr LONG kMax = 2147483647, kMin = -kMax - 1;
    const RECT areas[] = {
        {0, 0, kMax, kMax}, {kMin, kMin, kMax, kMax}, {kMax, kMax, kMin, kMin}, {5, 5, kMin, 9}};
    const SIZE sizes[] = {{50, 40}, {kMax, 3}, {-1, -1}};
    for (const RECT& area : areas) {
        for (const SIZE& size : sizes) {
            ShapedWindow sw(0, 0, 2, &area);
            sw.window->SetRect(RECT{0, 0, size.cx, size.cy});
            HRGN region = nullptr;
            EXPECT_EQ(sw.window->GetWindowShape(&region), S_OK);
            DeleteObject(region);
        }
    }
}

TEST(WindowShapeStyles, StretchedPictureGivesItsOwnShapeAndOtherStylesNone) {
    const Opacity pic = FixtureOpacity();
    {
        // The window's size does not matter: the picture's present pixels at their own place.
        ShapedWindow sw(97, 71, 0, nullptr);
        HRGN region = nullptr;
        ASSERT_EQ(sw.window->GetWindowShape(&region), S_OK);
        std::string first;
        EXPECT_EQ(Mismatches(
                      region, RECT{-3, -3, 100, 74}, [&](int x, int y) { return pic.Present(x, y); }, &first),
                  0)
            << first;
        DeleteObject(region);
    }
    for (int style : {1, 3, 4, 5}) {
        ShapedWindow sw(60, 40, style, nullptr);
        HRGN region = reinterpret_cast<HRGN>(1);
        EXPECT_EQ(sw.window->GetWindowShape(&region), E_FAIL) << style;
        EXPECT_EQ(region, nullptr) << style;
    }
    {
        ShapedWindow sw(60, 40, 2, nullptr);
        sw.window->SetRegionFromPicture(false);
        HRGN region = nullptr;
        EXPECT_EQ(sw.window->GetWindowShape(&region), E_FAIL);
        EXPECT_EQ(region, nullptr);
    }
    {
        ElementPtr holder(new CKXWindow());
        HRGN region = nullptr;
        EXPECT_EQ(static_cast<CKXWindow*>(holder.get())->GetWindowShape(&region), E_FAIL);
        EXPECT_EQ(region, nullptr);
    }
}

TEST(WindowShapeStyles, RegionMessageAnswersWithTheShape) {
    for (int style : {2, 3}) {
        ShapedWindow sw(70, 50, style, nullptr);
        tagKXMsgArg arg = MakeMsgArg(KXM_WINDOWREGION);
        BOOL handled = FALSE;
        intptr_t result = 0;
        SendFrameMessage(sw.window, &arg, &handled, &result, KXROUTE_SELF);
        // The region comes back in the message's first parameter.
        auto* answered = reinterpret_cast<HRGN>(arg.param[0]);
        if (style == 3) {
            EXPECT_FALSE(handled);
            EXPECT_EQ(answered, nullptr);
            continue;
        }
        ASSERT_TRUE(handled);
        ASSERT_NE(answered, nullptr);
        HRGN direct = nullptr;
        ASSERT_EQ(sw.window->GetWindowShape(&direct), S_OK);
        EXPECT_TRUE(EqualRgn(answered, direct));
        DeleteObject(direct);
        DeleteObject(answered);
    }
}

// ---- attributes and minimum size ----

std::map<std::string, std::wstring> OwnAttributes(CKXWindow* w) {
    PropertyMap map;
    w->GetProperties(map);
    std::map<std::string, std::wstring> out;
    for (const char* name :
         {"ownerDraw", "border", "minSize", "unvariedSize", "immovable", "foregroundAnchorPoints", "size"}) {
        out[name] = map.count(name) ? map[name].text : L"<absent>";
    }
    return out;
}

TEST(WindowAttributes, ReadIntoAnExistingWindowAndWrittenBack) {
    ElementPtr holder(new CKXWindow());
    auto* window = static_cast<CKXWindow*>(holder.get());
    window->Create(nullptr);
    EXPECT_EQ(OwnAttributes(window), (std::map<std::string, std::wstring>{{"ownerDraw", L"true"},
                                                                          {"border", L"5,5,5,5"},
                                                                          {"minSize", L"-1,-1"},
                                                                          {"unvariedSize", L"false"},
                                                                          {"immovable", L"false"},
                                                                          {"foregroundAnchorPoints", L"1"},
                                                                          {"size", L"-1,-1"}}));

    // The minimum size is read before the frame's own attributes, so "size" still sets a smaller height.
    TiXmlDocument doc;
    ASSERT_EQ(ParseElementXml("<UI><CKXWindow name=\"other\" ownerDraw=\"false\"/>"
                              "<CKXWindow name=\"status\" ownerDraw=\"false\" border=\"1,2,3,4\" "
                              "minSize=\"50,40\" unvariedSize=\"true\" immovable=\"true\" "
                              "foregroundAnchorPoints=\"6\" size=\"60,30\"/></UI>",
                              &doc),
              S_OK);
    ASSERT_EQ(LoadNamedElementInto(doc.RootElement(), L"status", window, nullptr), S_OK);
    BOOL flag = TRUE;
    window->GetOwnerDraw(&flag);
    EXPECT_FALSE(flag);
    window->GetImmovable(&flag);
    EXPECT_TRUE(flag);
    window->GetUnvariedSize(&flag);
    EXPECT_FALSE(flag);
    UINT bits = 0;
    window->GetForegroundAnchorPoints(&bits);
    EXPECT_EQ(bits, 1u);
    RECT border{};
    window->GetBorder(&border);
    EXPECT_EQ(border, (RECT{1, 2, 3, 4}));
    EXPECT_EQ(OwnAttributes(window), (std::map<std::string, std::wstring>{{"ownerDraw", L"false"},
                                                                          {"border", L"1,2,3,4"},
                                                                          {"minSize", L"50,40"},
                                                                          {"unvariedSize", L"false"},
                                                                          {"immovable", L"true"},
                                                                          {"foregroundAnchorPoints", L"1"},
                                                                          {"size", L"60,30"}}));
    std::string saved;
    ASSERT_EQ(SaveElementTreeToString(window, &saved), S_OK);
    for (const char* kept :
         {"ownerDraw=\"false\"", "border=\"1,2,3,4\"", "minSize=\"50,40\"", "unvariedSize=\"false\"",
          "immovable=\"true\"", "foregroundAnchorPoints=\"1\""}) {
        EXPECT_NE(saved.find(kept), std::string::npos) << kept;
    }
    // A window emptied of its children also forgets its real window.
    window->SetHostWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(0x5000)));
    window->ClearChildren();
    HWND h = nullptr;
    EXPECT_EQ(window->GetHostWindow(&h), E_FAIL);
}

TEST(WindowAttributes, MinimumSizeOnlyEnlarges) {
    struct Case {
        SIZE before;
        SIZE minimum;
        SIZE after;
    } cases[] = {{{80, 30}, {100, 20}, {100, 30}},
                 {{80, 30}, {50, 60}, {80, 60}},
                 {{80, 30}, {-1, -1}, {80, 30}},
                 {{80, 30}, {80, 30}, {80, 30}}};
    for (const Case& c : cases) {
        ElementPtr holder(new CKXWindow());
        auto* window = static_cast<CKXWindow*>(holder.get());
        window->Create(nullptr);
        window->SetRect(RECT{3, 4, 3 + c.before.cx, 4 + c.before.cy});
        ASSERT_EQ(window->SetMinSize(c.minimum.cx, c.minimum.cy), S_OK);
        SIZE size{}, minimum{};
        window->GetSize(&size);
        window->GetMinSize(&minimum);
        EXPECT_EQ(size.cx, c.after.cx);
        EXPECT_EQ(size.cy, c.after.cy);
        EXPECT_EQ(minimum.cx, c.minimum.cx);
        EXPECT_EQ(minimum.cy, c.minimum.cy);
        RECT r{};
        window->GetRect(&r);
        EXPECT_EQ(r.left, 3);
        EXPECT_EQ(r.top, 4);
    }
}

// ---- geometry with a real window ----

std::vector<UINT>* g_moves = nullptr;

LRESULT TraceProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
    if (g_moves && (m == WM_MOVE || m == WM_SIZE)) g_moves->push_back(m);
    return DefWindowProcW(hwnd, m, w, l);
}

constexpr const wchar_t* kClass = L"ZunoWindowFrameTest";

// A window frame that records the size and position reports it sends about itself.
class ReportingWindow : public CKXWindow {
public:
    HRESULT OnMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                      bool& continueFlag) override {
        if (SameElement(source, this) && (arg->id == KXM_SIZECHANGED || arg->id == KXM_POSITIONCHANGED)) {
            reports.push_back({arg->id, arg->param[0], arg->param[1], arg->param[2], arg->param[3]});
        }
        return CKXWindow::OnMessage(source, arg, handled, result, continueFlag);
    }
    std::vector<std::vector<intptr_t>> reports;
};

class WindowGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXW wc;
        wc.lpfnWndProc = TraceProc;
        wc.lpszClassName = kClass;
        RegisterClassExW(&wc);
        g_moves = &moves;
    }
    void TearDown() override {
        for (HWND h : windows) DestroyWindow(h);
        g_moves = nullptr;
    }
    HWND Make(int x, int y, int w, int h, HWND parent = nullptr) {
        HWND hwnd = CreateWindowExW(0, kClass, L"w", parent ? WS_CHILD : WS_POPUP, x, y, w, h, parent,
                                    nullptr, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        windows.insert(windows.begin(), hwnd);
        return hwnd;
    }
    static RECT RealRect(HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        return r;
    }
    std::vector<HWND> windows;
    std::vector<UINT> moves;
};

TEST_F(WindowGeometry, SetRectMovesTheRealWindowAndReportsOnce) {
    ElementPtr holder(new ReportingWindow());
    auto* window = static_cast<ReportingWindow*>(holder.get());
    window->Create(nullptr);
    window->SetRect(RECT{10, 20, 110, 70});
    const HWND hwnd = Make(0, 0, 1, 1);
    window->SetHostWindow(hwnd);
    window->reports.clear();

    ASSERT_EQ(window->SetRect(RECT{15, 25, 135, 65}), S_OK);
    EXPECT_EQ(RealRect(hwnd), (RECT{15, 25, 135, 65}));
    EXPECT_EQ(window->reports, (std::vector<std::vector<intptr_t>>{{KXM_SIZECHANGED, 100, 50, 120, 40},
                                                                   {KXM_POSITIONCHANGED, 10, 20, 15, 25}}));
    // A window is the origin of its own tree.
    RECT wr{};
    window->GetWindowRect(&wr);
    EXPECT_EQ(wr, (RECT{0, 0, 120, 40}));

    // The same rectangle again: no report and no move, even though the real window went elsewhere.
    SetWindowPos(hwnd, nullptr, 1, 2, 3, 4, SWP_NOZORDER);
    window->reports.clear();
    moves.clear();
    ASSERT_EQ(window->SetRect(RECT{15, 25, 135, 65}), S_OK);
    EXPECT_TRUE(window->reports.empty());
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(RealRect(hwnd), (RECT{1, 2, 4, 6}));

    // Arranging switched off does not hold a window back.
    window->SetEnableArrange(FALSE);
    ASSERT_EQ(window->SetRect(RECT{0, 0, 10, 10}), S_OK);
    EXPECT_EQ(RealRect(hwnd), (RECT{0, 0, 10, 10}));
}

TEST_F(WindowGeometry, WindowInsideAFrameAddsTheParentsOrigin) {
    std::vector<Seen> log;
    ElementPtr holder(new RecordingFrame(&log, L"root"));
    auto* root = static_cast<RecordingFrame*>(holder.get());
    root->Create(nullptr);
    root->SetRect(RECT{0, 0, 300, 200});
    auto* panel = new RecordingFrame(&log, L"panel");
    panel->Create(root);
    panel->SetRect(RECT{30, 40, 230, 190});
    auto* window = new ReportingWindow();
    window->SetName(L"inner");
    window->Create(panel);
    window->SetRect(RECT{5, 6, 55, 36});
    RECT pw{};
    panel->GetWindowRect(&pw);
    ASSERT_EQ(pw, (RECT{30, 40, 230, 190}));

    const HWND host = Make(100, 100, 300, 200);
    const HWND hwnd = Make(0, 0, 1, 1, host);
    window->SetHostWindow(hwnd);

    // Only what differs is changed; once in place nothing is sent to the real window.
    ASSERT_EQ(window->UpdateWindowRect(), S_OK);
    EXPECT_EQ(RealRect(hwnd), (RECT{35, 46, 85, 76}));
    moves.clear();
    ASSERT_EQ(window->UpdateWindowRect(), S_OK);
    EXPECT_TRUE(moves.empty());
    SetWindowPos(hwnd, nullptr, 35, 46, 10, 10, SWP_NOZORDER);
    moves.clear();
    window->UpdateWindowRect();
    EXPECT_EQ(moves, (std::vector<UINT>{WM_SIZE}));
    EXPECT_EQ(RealRect(hwnd), (RECT{35, 46, 85, 76}));

    window->reports.clear();
    log.clear();
    ASSERT_EQ(window->SetRect(RECT{7, 8, 67, 38}), S_OK);
    EXPECT_EQ(RealRect(hwnd), (RECT{37, 48, 97, 78}));
    EXPECT_EQ(window->reports, (std::vector<std::vector<intptr_t>>{{KXM_SIZECHANGED, 50, 30, 60, 30},
                                                                   {KXM_POSITIONCHANGED, 5, 6, 7, 8}}));
    // The reports travel up to the ancestors too.
    int seenByRoot = 0;
    for (const Seen& s : log) seenByRoot += s.frame == L"root" && s.phase == "main" && s.source == L"inner";
    EXPECT_EQ(seenByRoot, 2);

    // Moving the panel carries the inner real window along.
    panel->SetRect(RECT{20, 10, 220, 160});
    EXPECT_EQ(RealRect(hwnd), (RECT{27, 18, 87, 48}));
}

TEST_F(WindowGeometry, SyncFromTheRealWindowStoresAndReportsWithoutMoving) {
    ElementPtr holder(new ReportingWindow());
    auto* window = static_cast<ReportingWindow*>(holder.get());
    window->Create(nullptr);
    window->SetRect(RECT{10, 20, 110, 70});
    const HWND hwnd = Make(10, 20, 100, 50);
    window->SetHostWindow(hwnd);
    window->reports.clear();
    moves.clear();

    ASSERT_EQ(window->SyncRectFromWindow(40, 20, 180, 70), S_OK);
    RECT r{}, wr{};
    window->GetRect(&r);
    window->GetWindowRect(&wr);
    EXPECT_EQ(r, (RECT{40, 20, 180, 70}));
    EXPECT_EQ(wr, (RECT{0, 0, 140, 50}));
    EXPECT_EQ(window->reports, (std::vector<std::vector<intptr_t>>{{KXM_SIZECHANGED, 100, 50, 140, 50},
                                                                   {KXM_POSITIONCHANGED, 10, 20, 40, 20}}));
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(RealRect(hwnd), (RECT{10, 20, 110, 70}));

    window->reports.clear();
    window->SyncRectFromWindow(40, 20, 180, 70);
    EXPECT_TRUE(window->reports.empty());
}

TEST_F(WindowGeometry, FramesFindTheRealWindowThroughTheWindowAboveThem) {
    ElementPtr holder(new CKXWindow());
    auto* window = static_cast<CKXWindow*>(holder.get());
    window->Create(nullptr);
    auto* inner = new CKXFrame();
    inner->Create(window);
    auto* leaf = new CKXFrame();
    leaf->Create(inner);
    HWND h = nullptr;
    EXPECT_EQ(leaf->GetHostWindow(&h), E_FAIL);
    EXPECT_EQ(window->GetHostWindow(&h), E_FAIL);

    const HWND hwnd = Make(50, 60, 100, 40);
    window->SetHostWindow(hwnd);
    ASSERT_EQ(leaf->GetHostWindow(&h), S_OK);
    EXPECT_EQ(h, hwnd);
    ASSERT_EQ(window->GetHostWindow(&h), S_OK);
    EXPECT_EQ(h, hwnd);
    // The screen rectangle of a frame goes through the real window found that way.
    leaf->SetRect(RECT{1, 2, 11, 12});
    RECT screen{};
    leaf->GetScreenRect(&screen);
    EXPECT_EQ(screen, (RECT{51, 62, 61, 72}));
    // A new real window reaches frames that found the old one.
    const HWND replacement = Make(200, 100, 100, 40);
    window->SetHostWindow(replacement);
    ASSERT_EQ(leaf->GetHostWindow(&h), S_OK);
    EXPECT_EQ(h, replacement);
    window->SetHostWindow(hwnd);

    // A frame that only looks like a window frame is not asked.
    class Lookalike : public CKXFrame {
    public:
        const char* GetTypeName() const override { return "CKXWindowX"; }
    };
    ElementPtr other(new Lookalike());
    static_cast<CKXFrame*>(other.get())->Create(nullptr);
    static_cast<CKXFrame*>(other.get())->SetHostWindow(hwnd);
    auto* orphan = new CKXFrame();
    orphan->Create(static_cast<CKXFrame*>(other.get()));
    EXPECT_EQ(orphan->GetHostWindow(&h), E_FAIL);
}

}  // namespace
