// Composing a frame tree: opacity through the ancestors, offscreen painting of translucent frames,
// depth-first order, which frames take part, and the paint passes each frame receives.
#include "uifw/frame_compose.h"

#include <gtest/gtest.h>

#include <vector>

#include "recording_frame.h"
#include "support/fake_resources.h"
#include "support/pixels.h"
#include "uifw/image.h"
#include "uifw/win32_paint_context.h"
#include "uifw/window.h"

using namespace uifw;
using namespace testsupport;
using namespace uifw_test;

namespace {

struct Tree {
    FakeResources res;
    std::vector<Seen> log;
    ElementPtr holder;
    RecordingFrame* root;
    Tree() {
        res.entries[L"\\white.png"] = PngOf(MakeBitmap(2, 2, [](int, int) { return Rgba(255, 255, 255); }));
        res.entries[L"\\red.png"] = PngOf(MakeBitmap(2, 2, [](int, int) { return Rgba(255, 0, 0); }));
        root = new RecordingFrame(&log, L"root");
        holder.reset(root);
        root->Create(nullptr);
        root->SetRect(RECT{0, 0, 20, 20});
        // A root frame's window rect is its host's business; here the root stands at the origin.
        root->SetWindowRect(RECT{0, 0, 20, 20});
    }
    RecordingFrame* Add(CKXFrame* parent, const wchar_t* name, RECT rect, BYTE alpha,
                        const wchar_t* picture) {
        auto* f = new RecordingFrame(&log, name);
        EXPECT_EQ(f->Create(parent), S_OK);
        f->SetRect(rect);
        f->SetAlphaValue(alpha);
        if (picture) {
            const auto image = zuno::MakeRef<CKXImage>();
            image->SetResourceFile(res.File());
            image->SetFile(picture);
            f->SetBkground(image.Get());
        }
        return f;
    }
    std::vector<std::wstring> Painted(int id) const {
        std::vector<std::wstring> names;
        for (const Seen& s : log) {
            if (s.id == id && s.phase == "main" && s.frame == s.source) names.push_back(s.frame);
        }
        return names;
    }
};

DWORD At(CWin32PaintContext& ctx, int x, int y) {
    DWORD c = 0;
    ctx.ReadPixel(x, y, &c);
    return c;
}

}  // namespace

TEST(FrameCompose, AncestorsDimAFrameButTheRootDoesNot) {
    Tree t;
    t.root->SetAlphaValue(10);
    auto* parent = t.Add(t.root, L"parent", RECT{0, 0, 10, 10}, 128, nullptr);
    t.Add(parent, L"child", RECT{2, 2, 6, 6}, 128, L"\\white.png");
    t.Add(t.root, L"solo", RECT{12, 12, 16, 16}, 200, L"\\white.png");
    CWin32PaintContext target(20, 20);
    ASSERT_EQ(ComposeFrameTree(t.root, &target, nullptr, RECT{0, 0, 20, 20}, false), S_OK);
    // 128 x 128 / 255 = 64.25, truncated.
    EXPECT_EQ(At(target, 3, 3), Rgba(64, 64, 64, 64));
    // A child of the root: its own value whatever the root's.
    EXPECT_EQ(At(target, 13, 13), Rgba(200, 200, 200, 200));
    EXPECT_EQ(At(target, 1, 1), 0u);

    // 85 x 147 / 255 is exactly 49: the product is not one step low.
    Tree exact;
    auto* dimmer = exact.Add(exact.root, L"dimmer", RECT{0, 0, 10, 10}, 147, nullptr);
    exact.Add(dimmer, L"child", RECT{2, 2, 6, 6}, 85, L"\\white.png");
    CWin32PaintContext second(20, 20);
    ASSERT_EQ(ComposeFrameTree(exact.root, &second, nullptr, RECT{0, 0, 20, 20}, false), S_OK);
    EXPECT_EQ(At(second, 3, 3), Rgba(49, 49, 49, 49));
}

// Every (parent, child) pair below the root, and a third generation, against integer arithmetic.
TEST(FrameCompose, OpacityIsTheExactProductTruncated) {
    int wrong = 0;
    for (int p = 0; p < 256; ++p) {
        const OpacityFactor parent = OpacityFactor{}.Then(static_cast<BYTE>(p));
        for (int c = 0; c < 256; ++c) {
            if (parent.Apply(static_cast<BYTE>(c)) != c * p / 255) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    for (int p : {1, 85, 147, 200, 254, 255}) {
        for (int q : {3, 51, 128, 255}) {
            const OpacityFactor f = OpacityFactor{}.Then(static_cast<BYTE>(p)).Then(static_cast<BYTE>(q));
            for (int c = 0; c < 256; ++c) {
                ASSERT_EQ(f.Apply(static_cast<BYTE>(c)), c * p * q / (255 * 255))
                    << p << " " << q << " " << c;
            }
        }
    }
    // Forty generations of 254 (the fraction no longer fits and is halved) still give the exact byte,
    // 254^40 / 255^39 = 217.9..., and a fully opaque chain stays exact.
    OpacityFactor deep, opaque;
    for (int i = 0; i < 40; ++i) {
        deep = deep.Then(254);
        opaque = opaque.Then(255);
    }
    EXPECT_EQ(deep.Apply(255), 217);
    EXPECT_EQ(opaque.Apply(200), 200);
}

TEST(FrameCompose, LaterSiblingsAndDescendantsPaintOnTop) {
    Tree t;
    auto* a = t.Add(t.root, L"a", RECT{0, 0, 10, 10}, 255, L"\\red.png");
    t.Add(a, L"a1", RECT{0, 0, 4, 4}, 255, L"\\white.png");
    t.Add(t.root, L"b", RECT{2, 2, 8, 8}, 255, L"\\red.png");
    CWin32PaintContext target(20, 20);
    t.log.clear();
    ComposeFrameTree(t.root, &target, nullptr, RECT{0, 0, 20, 20}, false);
    EXPECT_EQ(t.Painted(KXM_PREPAINT), (std::vector<std::wstring>{L"root", L"a", L"a1", L"b"}));
    EXPECT_EQ(At(target, 1, 1), Rgba(255, 255, 255));  // a1 over a
    EXPECT_EQ(At(target, 3, 3), Rgba(255, 0, 0));      // b over a1
    // Every frame gets the three passes in order.
    std::vector<int> ofA1;
    for (const Seen& s : t.log) {
        if (s.frame == L"a1" && s.phase == "main") ofA1.push_back(s.id);
    }
    EXPECT_EQ(ofA1, (std::vector<int>{KXM_PREPAINT, KXM_PAINT, KXM_POSTPAINT}));
    // The second pass of an opaque frame reaches its ancestors' pre-handlers first.
    size_t prePaint = 0;
    for (const Seen& s : t.log) prePaint += s.phase == "pre" && s.id == KXM_PAINT && s.source == L"a1";
    EXPECT_EQ(prePaint, 2u);  // root and a
}

TEST(FrameCompose, OnlyVisibleFramesInsideTheClipTakePart) {
    Tree t;
    auto* hidden = t.Add(t.root, L"hidden", RECT{0, 0, 5, 5}, 255, L"\\red.png");
    t.Add(hidden, L"underHidden", RECT{0, 0, 2, 2}, 255, L"\\red.png");
    hidden->SetUnseen(TRUE);
    auto* far = t.Add(t.root, L"far", RECT{15, 15, 20, 20}, 255, L"\\red.png");
    t.Add(far, L"underFar", RECT{0, 0, 2, 2}, 255, L"\\red.png");
    t.Add(t.root, L"near", RECT{0, 0, 5, 5}, 255, L"\\white.png");
    CWin32PaintContext target(20, 20);
    ComposeFrameTree(t.root, &target, nullptr, RECT{0, 0, 10, 10}, false);
    EXPECT_EQ(t.Painted(KXM_PREPAINT), (std::vector<std::wstring>{L"root", L"near"}));
    // Forced: the clip test is skipped, hidden frames still stay out.
    t.log.clear();
    ComposeFrameTree(t.root, &target, nullptr, RECT{0, 0, 10, 10}, true);
    EXPECT_EQ(t.Painted(KXM_PREPAINT), (std::vector<std::wstring>{L"root", L"far", L"underFar", L"near"}));
}

TEST(FrameCompose, TranslucentFramesSeeTheirOwnOffscreenView) {
    Tree t;
    t.Add(t.root, L"glass", RECT{4, 4, 8, 8}, 100, nullptr);
    t.Add(t.root, L"solid", RECT{10, 10, 14, 14}, 255, nullptr);
    CWin32PaintContext target(20, 20);
    // Record the view each frame's first pass carries.
    struct Probe : RecordingFrame {
        using RecordingFrame::RecordingFrame;
        RECT origin{-1, -1, -1, -1};
        IPaintContext* context = nullptr;
        HRESULT PaintBackground(intptr_t v) override {
            auto* view = reinterpret_cast<CKXPaintView*>(v);
            origin = view->origin;
            context = view->context;
            return RecordingFrame::PaintBackground(v);
        }
    };
    auto* glass = new Probe(nullptr, L"glass2");
    glass->Create(t.root);
    glass->SetRect(RECT{4, 4, 8, 8});
    glass->SetAlphaValue(100);
    auto* solid = new Probe(nullptr, L"solid2");
    solid->Create(t.root);
    solid->SetRect(RECT{10, 10, 14, 14});
    ComposeFrameTree(t.root, &target, nullptr, RECT{0, 0, 20, 20}, false);
    EXPECT_EQ(solid->context, &target);
    EXPECT_EQ(solid->origin.left, 10);
    EXPECT_EQ(solid->origin.top, 10);
    EXPECT_NE(glass->context, &target);
    EXPECT_EQ(glass->origin.left, 0);
    EXPECT_EQ(glass->origin.right, 4);
}

TEST(FrameCompose, WindowsPaintOpaqueAndOnlyWhenOwnerDrawn) {
    FakeResources res;
    res.entries[L"\\white.png"] = PngOf(MakeBitmap(2, 2, [](int, int) { return Rgba(255, 255, 255); }));
    ElementPtr holder(new CKXWindow());
    auto* window = static_cast<CKXWindow*>(holder.get());
    window->Create(nullptr);
    window->SetRect(RECT{0, 0, 4, 4});
    window->SetWindowRect(RECT{0, 0, 4, 4});
    window->SetAlphaValue(50);
    const auto image = zuno::MakeRef<CKXImage>();
    image->SetResourceFile(res.File());
    image->SetFile(L"\\white.png");
    window->SetBkground(image.Get());
    CWin32PaintContext target(4, 4);
    ComposeFrameTree(window, &target, nullptr, RECT{0, 0, 4, 4}, false);
    // A window is painted straight into the target, so its own value does not dim it.
    EXPECT_EQ(At(target, 1, 1), Rgba(255, 255, 255));
    PropertyMap map;
    map["ownerDraw"] = PropertyValue{L"false", nullptr};
    window->SetProperties(map);
    CWin32PaintContext second(4, 4);
    ComposeFrameTree(window, &second, nullptr, RECT{0, 0, 4, 4}, false);
    EXPECT_EQ(At(second, 1, 1), 0u);
}
