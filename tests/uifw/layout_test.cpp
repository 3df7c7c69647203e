// CKXFrame layout: arranging by anchors and margin, alignment inside the parent, the lazy auto size, the
// derived rectangles, the change reports and how a tree follows a change, and the update lock.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win32/user32.h"
#include "uifw/frame.h"
#include "uifw/msg_arg.h"

using namespace uifw;

// Readable failure output for rectangles and points.
static void PrintTo(const RECT& r, std::ostream* os) {
    *os << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom;
}

namespace {

struct Msg {
    std::string phase;  // "main" or "pre"
    int32_t id;
    std::vector<intptr_t> params;
    CKXFrame* source;
};

// A frame that records the messages its handlers see, counts its repaint requests and can report a
// content size.
class ProbeFrame : public CKXFrame {
public:
    explicit ProbeFrame(const std::wstring& name = L"", const char* type = "CKXFrame") : type_(type) {
        if (!name.empty()) SetName(name);
    }
    const char* GetTypeName() const override { return type_; }
    HRESULT OnMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                      bool& continueFlag) override {
        Record("main", source, arg);
        return CKXFrame::OnMessage(source, arg, handled, result, continueFlag);
    }
    HRESULT OnPreMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                         bool& continueFlag) override {
        Record("pre", source, arg);
        return CKXFrame::OnPreMessage(source, arg, handled, result, continueFlag);
    }
    HRESULT Invalidate(CKXFrame* frame, const RECT* rect) override {
        if (frame == this) ++invalidates;
        return CKXFrame::Invalidate(frame, rect);
    }
    HRESULT InvalidFrame(CKXFrame*) override {
        ++invalidFrames;
        return S_OK;
    }
    HRESULT GetContentSize(SIZE* out) override {
        ++contentQueries;
        if (!content) return E_NOTIMPL;
        *out = *content;
        return S_OK;
    }

    // Messages of one id seen by the main handler, whatever their source.
    std::vector<Msg> Seen(int32_t id, const std::string& phase = "main") const {
        std::vector<Msg> out;
        for (const Msg& m : log)
            if (m.id == id && m.phase == phase) out.push_back(m);
        return out;
    }
    using CKXFrame::IsRelayoutPending;
    using CKXFrame::IsRepaintPending;

    std::vector<Msg> log;
    int invalidates = 0;
    int invalidFrames = 0;
    int contentQueries = 0;
    std::optional<SIZE> content;

private:
    void Record(const char* phase, CKXFrame* source, tagKXMsgArg* arg) {
        const int n = arg->size == KXMSG_SIZE_FULL ? 8 : 4;
        log.push_back({phase, arg->id, std::vector<intptr_t>(arg->param, arg->param + n), source});
    }
    const char* type_;
};

ProbeFrame* Attach(CKXFrame* parent, const std::wstring& name, const char* type = "CKXFrame") {
    auto* f = new ProbeFrame(name, type);
    EXPECT_EQ(f->Create(parent), S_OK);
    return f;
}

RECT OffsetRect(const RECT& r, LONG dx, LONG dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

std::vector<intptr_t> P(std::initializer_list<intptr_t> v, size_t n = 4) {
    std::vector<intptr_t> out(v);
    out.resize(n, 0);
    return out;
}

}  // namespace

// The layout's rules on one child of a 100 x 50 parent, each case checked for its rect and for the
// reports: 1101 exactly when the size changed, 1102 exactly when the position changed, one repaint request
// exactly when the rect changed.
TEST(Layout, RulesOnOneChild) {
    struct Case {
        const char* what;
        RECT parent;
        RECT childRect;
        std::function<void(ProbeFrame*)> act;
        RECT expected;
    } cases[] = {
        {"anchors 9 with a margin fill the parent less the margin",
         {0, 0, 100, 50},
         {0, 0, 30, 10},
         [](ProbeFrame* c) {
             c->SetMargin(RECT{10, 5, 10, 5});
             c->SetSizeAsParent(TRUE);
         },
         {10, 5, 90, 45}},
        {"anchors 256 centre a 21 x 11 frame",
         {0, 0, 100, 50},
         {0, 0, 21, 11},
         [](ProbeFrame* c) {
             c->SetMargin(RECT{10, 5, 10, 5});
             c->SetAnchorPoints(256);
             c->SetSizeAsParent(TRUE);
         },
         {40, 20, 61, 31}},
        {"anchors 1|128: right from the right-middle, bottom mirrored around the middle",
         {0, 0, 100, 50},
         {0, 0, 30, 10},
         [](ProbeFrame* c) {
             c->SetAnchorPoints(1 | 128);
             c->SetSizeAsParent(TRUE);
         },
         {0, 0, 100, 50}},
        {"anchors 32|128: the right-middle is pinned before the bottom-centre",
         {0, 0, 100, 50},
         {0, 0, 30, 10},
         [](ProbeFrame* c) {
             c->SetAnchorPoints(32 | 128);
             c->SetSizeAsParent(TRUE);
         },
         {0, 20, 100, 50}},
        {"anchors 1|8|256: the centre comes after four known edges and is ignored",
         {0, 0, 100, 50},
         {0, 0, 30, 10},
         [](ProbeFrame* c) {
             c->SetAnchorPoints(1 | 8 | 256);
             c->SetSizeAsParent(TRUE);
         },
         {0, 0, 100, 50}},
        {"anchors 1 keep the size at the top-left corner of P",
         {0, 0, 100, 50},
         {40, 40, 70, 50},
         [](ProbeFrame* c) {
             c->SetMargin(RECT{3, 4, 0, 0});
             c->SetAnchorPoints(1);
             c->SetSizeAsParent(TRUE);
         },
         {3, 4, 33, 14}},
        {"anchors 0 keep the current rect",
         {0, 0, 100, 50},
         {5, 5, 26, 16},
         [](ProbeFrame* c) {
             c->SetAnchorPoints(0);
             c->SetSizeAsParent(TRUE);
         },
         {5, 5, 26, 16}},
        {"the parent's paint margin narrows its client rect",
         {0, 0, 100, 50},
         {0, 0, 30, 10},
         [](ProbeFrame* c) {
             c->ParentFrame()->SetPaintMargin(RECT{2, 3, 4, 5});
             c->SetSizeAsParent(TRUE);
         },
         {2, 3, 96, 45}},
        {"auto-align 8 on an odd parent loses a pixel per centred dimension",
         {0, 0, 101, 51},
         {0, 0, 21, 11},
         [](ProbeFrame* c) {
             c->SetAutoAlignType(8);
             c->SetAutoAlignOffset(0, 0);
             c->SetAutoAlign(TRUE);
         },
         {40, 20, 60, 30}},
        {"auto-align 4 then the offset",
         {0, 0, 100, 50},
         {0, 0, 20, 10},
         [](ProbeFrame* c) {
             c->SetAutoAlign(TRUE);
             c->SetAutoAlignType(4);
             c->SetAutoAlignOffset(-3, 2);
         },
         {77, 42, 97, 52}},
        {"auto-align 5 centres horizontally at the bottom",
         {0, 0, 100, 50},
         {0, 0, 20, 10},
         [](ProbeFrame* c) {
             c->SetAutoAlignOffset(0, 0);
             c->SetAutoAlignType(5);
             c->SetAutoAlign(TRUE);
         },
         {40, 40, 60, 50}},
        {"auto-align without an offset ever set moves nothing",
         {0, 0, 100, 50},
         {5, 5, 26, 16},
         [](ProbeFrame* c) {
             c->SetAutoAlignType(8);
             c->SetAutoAlign(TRUE);
         },
         {5, 5, 26, 16}},
        {"an unknown auto-align type leaves the rect, offset included",
         {0, 0, 100, 50},
         {5, 5, 26, 16},
         [](ProbeFrame* c) {
             c->SetAutoAlignOffset(7, 7);
             c->SetAutoAlignType(9);
             c->SetAutoAlign(TRUE);
         },
         {5, 5, 26, 16}},
        {"SetSize with autoCalcWidth changes only the height",
         {0, 0, 100, 50},
         {0, 0, 30, 10},
         [](ProbeFrame* c) {
             c->SetAutoCalcWidth(TRUE);
             EXPECT_EQ(c->SetSize(50, 20), S_OK);
         },
         {0, 0, 30, 20}},
        {"SetPosition keeps the size",
         {0, 0, 100, 50},
         {1, 2, 31, 12},
         [](ProbeFrame* c) { EXPECT_EQ(c->SetPosition(-4, 6), S_OK); },
         {-4, 6, 26, 16}},
        {"SetRect with the rect it has does nothing",
         {0, 0, 100, 50},
         {5, 5, 26, 16},
         [](ProbeFrame* c) {
             EXPECT_EQ(c->SetRect(RECT{5, 5, 26, 16}), S_OK);
         },
         {5, 5, 26, 16}},
        {"a frame that may not be arranged keeps its rect",
         {0, 0, 100, 50},
         {5, 5, 26, 16},
         [](ProbeFrame* c) {
             c->SetEnableArrange(FALSE);
             c->SetSizeAsParent(TRUE);
             EXPECT_EQ(c->ArrangeByAnchors(RECT{0, 0, 100, 50}), E_FAIL);
             EXPECT_EQ(c->SetPosition(0, 0), E_FAIL);
             EXPECT_EQ(c->SetSize(1, 1), E_FAIL);
             c->SetAutoAlignOffset(0, 0);
             c->SetAutoAlign(TRUE);
         },
         {5, 5, 26, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ElementPtr holder(new ProbeFrame(L"parent"));
        auto* parent = static_cast<ProbeFrame*>(holder.get());
        parent->SetRect(c.parent);
        ProbeFrame* child = Attach(parent, L"child");
        child->SetRect(c.childRect);
        child->log.clear();
        child->invalidates = 0;

        c.act(child);

        const RECT r = child->GetRectValue();
        EXPECT_EQ(r, c.expected);
        const RECT& o = c.childRect;
        const bool sized = r.right - r.left != o.right - o.left || r.bottom - r.top != o.bottom - o.top;
        const bool moved = r.left != o.left || r.top != o.top;
        const auto sizeMsgs = child->Seen(KXM_SIZECHANGED);
        const auto moveMsgs = child->Seen(KXM_POSITIONCHANGED);
        ASSERT_EQ(sizeMsgs.size(), sized ? 1u : 0u);
        ASSERT_EQ(moveMsgs.size(), moved ? 1u : 0u);
        if (sized) {
            EXPECT_EQ(sizeMsgs[0].params,
                      P({o.right - o.left, o.bottom - o.top, r.right - r.left, r.bottom - r.top}));
        }
        if (moved) {
            EXPECT_EQ(moveMsgs[0].params, P({o.left, o.top, r.left, r.top}));
        }
        EXPECT_EQ(child->invalidates, r == o ? 0 : 1);
        // The window rect follows the rect (the parent has no parent, so its window rect stays 0,0,-1,-1).
        EXPECT_EQ(child->GetWindowRectValue(), r);
    }
}

TEST(Layout, AutoSizeIsComputedLazilyFromTheContentAndThePaintMargin) {
    ElementPtr holder(new ProbeFrame());
    auto* f = static_cast<ProbeFrame*>(holder.get());
    f->SetRect(RECT{10, 10, 20, 20});
    f->content = SIZE{30, 12};
    f->SetPaintMarginRaw(RECT{2, 3, 4, 5});
    f->SetAutoCalcWidth(TRUE);
    f->SetAutoCalcHeight(TRUE);
    EXPECT_EQ(f->contentQueries, 0);  // nothing until somebody reads the rect

    EXPECT_EQ(f->GetRectValue(), (RECT{10, 10, 46, 30}));
    EXPECT_EQ(f->GetClientRectValue(), (RECT{2, 3, 32, 15}));
    EXPECT_EQ(f->GetLocalRectValue(), (RECT{0, 0, 36, 20}));
    SIZE s{};
    f->GetSize(&s);
    EXPECT_EQ(s, (SIZE{36, 20}));
    // Applying the auto size is itself a size change that marks it dirty once more; after that re-check the
    // content is not asked again until something changes.
    EXPECT_LE(f->contentQueries, 2);
    EXPECT_EQ(f->UpdateAutoSize(), S_FALSE);
    const int asked = f->contentQueries;
    f->GetRectValue();
    f->GetWindowRectValue();
    EXPECT_EQ(f->contentQueries, asked);

    // A width forced from outside marks the auto size dirty again; the next read restores it.
    f->content = SIZE{40, 12};
    f->SetRect(RECT{10, 10, 15, 30});
    EXPECT_EQ(f->GetRectValue(), (RECT{10, 10, 56, 30}));
    EXPECT_GT(f->contentQueries, asked);

    // A content dimension of -1 gives -1 for that dimension.
    f->content = SIZE{-1, 0};
    f->MarkAutoSizeDirty();
    EXPECT_EQ(f->GetRectValue(), (RECT{10, 10, 9, 18}));

    // Without content size the rect stays as it is.
    f->content.reset();
    f->MarkAutoSizeDirty();
    EXPECT_EQ(f->GetRectValue(), (RECT{10, 10, 9, 18}));

    f->SetEnableArrange(FALSE);
    EXPECT_EQ(f->UpdateAutoSize(), E_FAIL);

    // A frame without auto flags never asks for content.
    ElementPtr plainHolder(new ProbeFrame());
    auto* plain = static_cast<ProbeFrame*>(plainHolder.get());
    plain->GetRectValue();
    plain->MarkAutoSizeDirty();
    EXPECT_EQ(plain->UpdateAutoSize(), S_FALSE);
    EXPECT_EQ(plain->contentQueries, 0);
    // A new frame's rect: width and height -1.
    EXPECT_EQ(plain->GetRectValue(), (RECT{0, 0, -1, -1}));
}

TEST(Layout, ReportsTakeRoute7OrRoute6AndWindowRectReports1109) {
    ElementPtr holder(new ProbeFrame(L"root"));
    auto* root = static_cast<ProbeFrame*>(holder.get());
    root->SetRect(RECT{0, 0, 100, 100});
    ProbeFrame* child = Attach(root, L"child");
    root->log.clear();

    child->SetRect(RECT{1, 2, 11, 12});
    ASSERT_EQ(root->Seen(KXM_SIZECHANGED).size(), 1u);  // route 7: the parent's handler sees it
    EXPECT_EQ(root->Seen(KXM_SIZECHANGED)[0].source, child);
    EXPECT_EQ(root->Seen(KXM_POSITIONCHANGED, "pre").size(), 1u);

    root->log.clear();
    child->SetNoBubbleGeometry(TRUE);
    child->SetRect(RECT{3, 4, 23, 24});
    EXPECT_TRUE(root->Seen(KXM_SIZECHANGED).empty());  // route 6: pre-handlers and the frame only
    EXPECT_TRUE(root->Seen(KXM_POSITIONCHANGED).empty());
    EXPECT_EQ(root->Seen(KXM_SIZECHANGED, "pre").size(), 1u);
    EXPECT_EQ(child->Seen(KXM_SIZECHANGED).size(), 2u);

    // 1109 only with notifyWindowRect, with the old and the new window rect, route 7.
    EXPECT_TRUE(child->Seen(KXM_WINDOWRECTCHANGED).empty());
    child->SetNotifyWindowRect(TRUE);
    child->SetPosition(5, 6);
    const auto w = child->Seen(KXM_WINDOWRECTCHANGED);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].params, P({3, 4, 23, 24, 5, 6, 25, 26}, 8));
    EXPECT_EQ(root->Seen(KXM_WINDOWRECTCHANGED).size(), 1u);
    // A frame without parent keeps the window rect it was given.
    root->SetWindowRect(RECT{50, 60, 150, 160});
    root->SetRect(RECT{7, 7, 107, 107});
    EXPECT_EQ(root->GetWindowRectValue(), (RECT{50, 60, 150, 160}));
    EXPECT_EQ(child->GetWindowRectValue(), (RECT{55, 66, 75, 86}));
}

TEST(Layout, AutoAlignTypesPlaceTheFrameInTheParentClientRect) {
    ElementPtr holder(new ProbeFrame());
    auto* parent = static_cast<ProbeFrame*>(holder.get());
    parent->SetRect(RECT{0, 0, 110, 60});
    parent->SetPaintMargin(RECT{5, 5, 5, 5});  // client rect 5,5,105,55
    ProbeFrame* f = Attach(parent, L"f");
    f->SetRect(RECT{0, 0, 20, 10});
    f->SetAutoAlign(TRUE);
    const RECT expected[9] = {{5, 5, 25, 15},    {45, 5, 65, 15},   {85, 5, 105, 15},
                              {85, 25, 105, 35}, {85, 45, 105, 55}, {45, 45, 65, 55},
                              {5, 45, 25, 55},   {5, 25, 25, 35},   {45, 25, 65, 35}};
    for (int type = 0; type < 9; ++type) {
        f->SetAutoAlignType(type);
        f->SetAutoAlignOffset(1, -1);
        EXPECT_EQ(f->GetRectValue(), OffsetRect(expected[type], 1, -1)) << "type " << type;
    }
}

TEST(Layout, AlignmentAndAutoAlignOffsetFailures) {
    ElementPtr holder(new ProbeFrame());
    auto* lone = static_cast<ProbeFrame*>(holder.get());
    lone->SetRect(RECT{1, 1, 5, 5});
    EXPECT_EQ(lone->UpdateAutoAlign(), E_INVALIDARG);
    POINT p{};
    EXPECT_EQ(lone->GetAutoAlignOffset(&p), E_ACCESSDENIED);
    EXPECT_EQ(lone->GetAutoAlignOffset(nullptr), E_INVALIDARG);
    lone->SetAutoAlignOffset(0, 0);
    lone->SetAutoAlign(TRUE);
    EXPECT_EQ(lone->GetRectValue(), (RECT{1, 1, 5, 5}));
    EXPECT_EQ(lone->GetAutoAlignOffset(&p), S_OK);
}

TEST(Layout, ScreenRectGoesThroughTheHostWindow) {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"LayoutTestHost";
    RegisterClassExW(&wc);
    HWND host = CreateWindowExW(0, L"LayoutTestHost", L"", WS_POPUP, 300, 200, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    ElementPtr holder(new ProbeFrame());
    auto* root = static_cast<ProbeFrame*>(holder.get());
    root->SetRect(RECT{0, 0, 400, 300});
    ProbeFrame* child = Attach(root, L"c");
    child->SetRect(RECT{10, 20, 30, 40});
    RECT r{};
    child->GetScreenRect(&r);
    EXPECT_EQ(r, (RECT{10, 20, 30, 40}));  // no host: the window rect as it is
    child->SetHostWindow(host);
    child->GetScreenRect(&r);
    EXPECT_EQ(r, (RECT{310, 220, 330, 240}));
    DestroyWindow(host);
}

// A tree follows a resize: anchored and aligned children are placed again, and window rects move with
// their ancestors except inside an inner window.
TEST(Layout, TreeFollowsAParentResize) {
    ElementPtr holder(new ProbeFrame(L"root"));
    auto* root = static_cast<ProbeFrame*>(holder.get());
    root->SetRect(RECT{0, 0, 100, 50});
    ProbeFrame* mid = Attach(root, L"mid");
    mid->SetMargin(RECT{10, 5, 10, 5});
    mid->SetSizeAsParent(TRUE);
    ASSERT_EQ(mid->GetRectValue(), (RECT{10, 5, 90, 45}));
    ProbeFrame* corner = Attach(mid, L"corner");
    corner->SetRect(RECT{0, 0, 20, 10});
    corner->SetAutoAlignOffset(0, 0);
    corner->SetAutoAlignType(4);
    corner->SetAutoAlign(TRUE);
    ProbeFrame* leaf = Attach(corner, L"leaf");
    leaf->SetRect(RECT{1, 1, 5, 5});
    ProbeFrame* window = Attach(mid, L"window", "CKXWindow");
    window->SetRect(RECT{0, 0, 10, 10});
    ProbeFrame* inner = Attach(window, L"inner");
    inner->SetRect(RECT{2, 2, 4, 4});
    ASSERT_EQ(corner->GetRectValue(), (RECT{60, 30, 80, 40}));
    ASSERT_EQ(leaf->GetWindowRectValue(), (RECT{71, 36, 75, 40}));
    ASSERT_EQ(inner->GetWindowRectValue(), (RECT{12, 7, 14, 9}));

    // Resizing the root: mid grows (1101 from its parent), corner follows mid's new size.
    root->SetSize(200, 100);
    EXPECT_EQ(mid->GetRectValue(), (RECT{10, 5, 190, 95}));
    EXPECT_EQ(corner->GetRectValue(), (RECT{160, 80, 180, 90}));
    EXPECT_EQ(corner->GetWindowRectValue(), (RECT{170, 85, 190, 95}));
    EXPECT_EQ(leaf->GetWindowRectValue(), (RECT{171, 86, 175, 90}));
    EXPECT_EQ(window->GetWindowRectValue(), (RECT{10, 5, 20, 15}));

    // Moving mid (a new margin) moves the window rects below it, but not those inside the inner window.
    mid->SetMargin(RECT{30, 25, 10, 5});
    EXPECT_EQ(mid->GetRectValue(), (RECT{30, 25, 190, 95}));
    EXPECT_EQ(corner->GetRectValue(), (RECT{140, 60, 160, 70}));
    EXPECT_EQ(leaf->GetWindowRectValue(), (RECT{171, 86, 175, 90}));
    EXPECT_EQ(window->GetWindowRectValue(), (RECT{30, 25, 40, 35}));
    EXPECT_EQ(inner->GetWindowRectValue(), (RECT{12, 7, 14, 9}));

    // A sibling's size change is not the parent's: an aligned frame ignores it.
    ProbeFrame* sibling = Attach(mid, L"sibling");
    sibling->SetRect(RECT{0, 0, 1, 1});
    corner->SetAutoAlignOffset(0, 0);  // re-aligns, nothing to change
    corner->SetRect(RECT{0, 0, 20, 10});
    sibling->SetSize(5, 5);
    EXPECT_EQ(corner->GetRectValue(), (RECT{0, 0, 20, 10}));

    // Detaching and re-attaching (924) arranges a sizeAsParent frame and recomputes window rects below.
    ASSERT_EQ(root->RemoveChildFrame(mid), S_OK);
    root->SetSize(120, 60);
    ASSERT_EQ(mid->Create(root), S_OK);
    EXPECT_EQ(mid->GetRectValue(), (RECT{30, 25, 110, 55}));
    EXPECT_EQ(mid->GetWindowRectValue(), (RECT{30, 25, 110, 55}));
}

TEST(Layout, LockedFrameDefersRepaintAndLeavesArrangingToTheCaller) {
    ElementPtr holder(new ProbeFrame(L"root"));
    auto* root = static_cast<ProbeFrame*>(holder.get());
    root->SetRect(RECT{0, 0, 100, 50});
    ProbeFrame* f = Attach(root, L"f");
    f->SetRect(RECT{0, 0, 30, 10});
    f->SetSizeAsParent(FALSE);
    root->log.clear();

    EXPECT_EQ(f->LockUpdate(TRUE), S_OK);
    ASSERT_EQ(f->Seen(KXM_LOCKCHANGED).size(), 1u);
    EXPECT_EQ(f->Seen(KXM_LOCKCHANGED)[0].params[0], 1);
    EXPECT_TRUE(root->log.empty());  // route 4: the frame only
    EXPECT_EQ(f->LockUpdate(TRUE), S_OK);
    EXPECT_EQ(f->Seen(KXM_LOCKCHANGED).size(), 1u);  // same state: nothing
    BOOL locked = FALSE;
    f->IsUpdateLocked(&locked);
    EXPECT_TRUE(locked);

    // Under the lock: margin and anchors only mark a relayout, paint margin and redraw only a repaint.
    f->SetAnchorPoints(256);
    EXPECT_TRUE(f->IsRelayoutPending());
    f->SetMargin(RECT{10, 5, 10, 5});
    f->SetPaintMargin(RECT{1, 1, 1, 1});
    f->RedrawOrDefer();
    EXPECT_TRUE(f->IsRepaintPending());
    EXPECT_EQ(f->GetRectValue(), (RECT{0, 0, 30, 10}));
    EXPECT_EQ(f->invalidFrames, 0);

    // Attaching a locked sizeAsParent frame does not arrange it either.
    ASSERT_EQ(root->RemoveChildFrame(f), S_OK);
    f->SetSizeAsParent(TRUE);  // no parent now: nothing to arrange against
    ASSERT_EQ(f->Create(root), S_OK);
    EXPECT_EQ(f->GetRectValue(), (RECT{0, 0, 30, 10}));

    // Releasing repaints once and drops the relayout mark without arranging.
    EXPECT_EQ(f->LockUpdate(FALSE), S_OK);
    EXPECT_EQ(f->Seen(KXM_LOCKCHANGED).back().params[0], 0);
    EXPECT_EQ(f->invalidFrames, 1);
    EXPECT_FALSE(f->IsRepaintPending());
    EXPECT_FALSE(f->IsRelayoutPending());
    EXPECT_EQ(f->GetRectValue(), (RECT{0, 0, 30, 10}));
    f->LockUpdate(FALSE);
    EXPECT_EQ(f->invalidFrames, 1);

    // The caller arranges: centred 30 x 10 in 10,5,90,45.
    f->SetSizeAsParent(TRUE);
    EXPECT_EQ(f->GetRectValue(), (RECT{35, 20, 65, 30}));
    // Unlocked, a margin change arranges at once.
    f->SetMargin(RECT{0, 0, 0, 0});
    EXPECT_EQ(f->GetRectValue(), (RECT{35, 20, 65, 30}));
    f->SetMargin(RECT{0, 0, 20, 0});
    EXPECT_EQ(f->GetRectValue(), (RECT{25, 20, 55, 30}));
}
