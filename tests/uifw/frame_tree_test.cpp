// CKXFrame as a tree: insertion by zOrder, sibling names, BringToTop, visibility and enabled state
// following the ancestors, propagated switches.
#include <gtest/gtest.h>

#include <vector>

#include "recording_frame.h"
#include "uifw/frame.h"

using namespace uifw;
using uifw_test::RecordingFrame;

namespace {

CKXFrame* Child(CKXFrame* parent, const wchar_t* name, int z = 0) {
    auto* f = new RecordingFrame(nullptr, name);
    f->SetZOrder(z);
    EXPECT_EQ(f->Create(parent), S_OK);
    return f;
}

std::vector<std::wstring> PaintOrder(CKXFrame* f) {
    std::vector<std::wstring> names;
    for (CKXFrame* c : f->ChildFrames()) names.push_back(c->Name());
    return names;
}

bool Visible(CKXFrame* f) { return f->IsVisible(); }

}  // namespace

TEST(FrameTree, ChildrenPaintInDescendingZOrderLaterOnTopAmongEquals) {
    ElementPtr holder(new CKXFrame());
    auto* root = static_cast<CKXFrame*>(holder.get());
    Child(root, L"first0", 0);
    Child(root, L"five", 5);
    Child(root, L"second0", 0);
    EXPECT_EQ(PaintOrder(root), (std::vector<std::wstring>{L"five", L"first0", L"second0"}));

    // A changed zOrder re-sorts the child (the parent hears 1103); equal zOrders go after their peers.
    CKXFrame* first0 = root->ChildFrames()[1];
    first0->SetZOrder(5);
    EXPECT_EQ(PaintOrder(root), (std::vector<std::wstring>{L"five", L"first0", L"second0"}));
    first0->SetZOrder(9);
    EXPECT_EQ(PaintOrder(root), (std::vector<std::wstring>{L"first0", L"five", L"second0"}));

    // BringToTop: zOrder 100, then moved to the end of the list.
    ASSERT_EQ(root->BringToTop(first0), S_OK);
    EXPECT_EQ(PaintOrder(root), (std::vector<std::wstring>{L"five", L"second0", L"first0"}));
    int z = 0;
    first0->GetZOrder(&z);
    EXPECT_EQ(z, 100);
    EXPECT_EQ(root->BringToTop(nullptr), E_FAIL);
    // The element list keeps insertion order, whatever the painting order.
    CKXElement* e = nullptr;
    root->GetChild(0, &e);
    EXPECT_EQ(e->Name(), L"first0");
}

TEST(FrameTree, SiblingNamesAreUniqueButEmptyNamesRepeat) {
    ElementPtr holder(new CKXFrame());
    auto* root = static_cast<CKXFrame*>(holder.get());
    Child(root, L"btn");
    auto* dup = new CKXFrame();
    dup->SetName(L"btn");
    EXPECT_EQ(dup->Create(root), E_FAIL);
    CKXElement* parent = nullptr;
    EXPECT_EQ(dup->GetParent(&parent), E_FAIL);  // a refused child keeps no parent link
    EXPECT_EQ(dup->ParentFrame(), nullptr);
    ElementPtr orphan(dup);
    Child(root, L"");
    Child(root, L"");
    EXPECT_EQ(root->GetChildFrameCount(), 3);
    // Refused outright: null, itself, a frame that already has a parent, an ancestor (a loop).
    EXPECT_EQ(root->AddChildFrame(nullptr), E_FAIL);
    EXPECT_EQ(root->AddChildFrame(root), E_FAIL);
    CKXFrame* grandchild = Child(root->ChildFrames()[0], L"g");
    ElementPtr other(new CKXFrame());
    EXPECT_EQ(static_cast<CKXFrame*>(other.get())->AddChildFrame(grandchild), E_FAIL);
    EXPECT_EQ(grandchild->AddChildFrame(root), E_FAIL);
}

TEST(FrameTree, HiddenParentHidesDescendantsAndShowingRestoresOnlyTheUnhidden) {
    ElementPtr holder(new CKXFrame());
    auto* root = static_cast<CKXFrame*>(holder.get());
    CKXFrame* a = Child(root, L"a");
    CKXFrame* a1 = Child(a, L"a1");
    CKXFrame* a2 = Child(a, L"a2");
    CKXFrame* a21 = Child(a2, L"a21");
    a2->SetUnseen(TRUE);
    EXPECT_FALSE(Visible(a21));

    a->SetUnseen(TRUE);
    for (CKXFrame* f : {a, a1, a2, a21}) EXPECT_FALSE(Visible(f)) << f->Name();
    EXPECT_TRUE(Visible(root));

    a->SetUnseen(FALSE);
    EXPECT_TRUE(Visible(a));
    EXPECT_TRUE(Visible(a1));
    EXPECT_FALSE(Visible(a2));  // its own unseen is still set
    EXPECT_FALSE(Visible(a21));
    BOOL pv = FALSE;
    a2->GetParentVisible(&pv);
    EXPECT_TRUE(pv);

    // Only the exact value 1 hides: 2 differs from the stored 0 but is stored as "not unseen".
    a1->SetUnseen(2);
    EXPECT_TRUE(Visible(a1));
    // A child attached under a hidden frame starts hidden; SetShown does not propagate.
    a->SetUnseen(TRUE);
    CKXFrame* late = Child(a, L"late");
    EXPECT_FALSE(Visible(late));
    a->SetUnseen(FALSE);
    a->SetShown(FALSE);
    EXPECT_FALSE(Visible(a));
    EXPECT_TRUE(Visible(late));
}

TEST(FrameTree, DisabledParentDisablesDescendantsAndEveryEnableRepaints) {
    ElementPtr holder(new RecordingFrame());
    auto* root = static_cast<RecordingFrame*>(holder.get());
    CKXFrame* a = Child(root, L"a");
    CKXFrame* b = Child(a, L"b");
    root->SetEnable(FALSE);
    EXPECT_FALSE(root->IsEnabled());
    EXPECT_FALSE(a->IsEnabled());
    EXPECT_FALSE(b->IsEnabled());
    EXPECT_FALSE(b->IsHitTestable());
    const int before = root->invalidations;
    root->SetEnable(FALSE);  // unchanged, still repaints
    EXPECT_EQ(root->invalidations, before + 1);
    root->SetEnable(TRUE);
    EXPECT_TRUE(b->IsEnabled());
    EXPECT_TRUE(b->IsHitTestable());
}

TEST(FrameTree, ArrangeAndMessageSwitchesPropagateAndDetachingResetsThem) {
    ElementPtr holder(new CKXFrame());
    auto* root = static_cast<CKXFrame*>(holder.get());
    CKXFrame* a = Child(root, L"a");
    CKXFrame* b = Child(a, L"b");
    root->SetEnableArrange(FALSE);
    root->SetEnableMsg(FALSE);
    BOOL v = TRUE;
    b->GetEnableArrange(&v);
    EXPECT_FALSE(v);
    b->GetEnableMsg(&v);
    EXPECT_FALSE(v);
    EXPECT_EQ(b->SetRect(RECT{1, 2, 3, 4}), E_FAIL);  // arranging refused

    // A child attached to such a frame takes its switches.
    CKXFrame* c = Child(root, L"c");
    c->GetEnableMsg(&v);
    EXPECT_FALSE(v);

    ASSERT_EQ(root->RemoveChildFrame(a), S_OK);
    a->GetEnableArrange(&v);
    EXPECT_TRUE(v);
    b->GetEnableMsg(&v);
    EXPECT_TRUE(v);
    EXPECT_EQ(a->ParentFrame(), nullptr);
    EXPECT_EQ(root->GetChildFrameCount(), 1);
    EXPECT_EQ(root->RemoveChildFrame(a), S_OK);  // not present: ignored
    ElementPtr detached(a);
}

TEST(FrameTree, RectChangesReachWindowRectsOfDescendants) {
    ElementPtr holder(new CKXFrame());
    auto* root = static_cast<CKXFrame*>(holder.get());
    root->SetRect(RECT{0, 0, 200, 100});
    CKXFrame* a = Child(root, L"a");
    a->SetRect(RECT{10, 20, 110, 70});
    CKXFrame* b = Child(a, L"b");
    b->SetRect(RECT{5, 5, 15, 15});
    EXPECT_EQ(b->GetWindowRectValue(), (RECT{15, 25, 25, 35}));
    a->SetPosition(30, 40);  // 1102 makes a recompute its subtree
    EXPECT_EQ(a->GetRectValue(), (RECT{30, 40, 130, 90}));
    EXPECT_EQ(b->GetWindowRectValue(), (RECT{35, 45, 45, 55}));
    a->SetSize(50, 20);
    EXPECT_EQ(a->GetRectValue(), (RECT{30, 40, 80, 60}));
    a->SetAutoCalcWidth(TRUE);
    a->SetSize(70, 30);  // the width belongs to the content now
    EXPECT_EQ(a->GetRectValue(), (RECT{30, 40, 80, 70}));
    EXPECT_EQ(a->GetClientRectValue(), (RECT{0, 0, 50, 30}));
    a->SetPaintMargin(RECT{1, 2, 3, 4});
    EXPECT_EQ(a->GetClientRectValue(), (RECT{1, 2, 47, 26}));
}

// Sibling names stay unique through every way a name comes and goes: a later child of a taken name is
// refused; a child that left, or was renamed, frees its name; a name given after attaching counts.
TEST(FrameTree, SiblingNamesStayUniqueThroughRenamesAndRemovals) {
    ElementPtr holder(new RecordingFrame(nullptr, L"root"));
    auto* root = static_cast<RecordingFrame*>(holder.get());
    auto attach = [&](const wchar_t* name) {
        auto* f = new RecordingFrame(nullptr, name);
        const HRESULT hr = f->Create(root);
        if (FAILED(hr)) ElementPtr refused(f);
        return SUCCEEDED(hr) ? f : nullptr;
    };
    RecordingFrame* a = attach(L"a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(attach(L"a"), nullptr);
    a->SetName(L"a2");
    RecordingFrame* a1 = attach(L"a");
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(attach(L"a2"), nullptr);
    RecordingFrame* unnamed = attach(L"");
    ASSERT_NE(unnamed, nullptr);
    ASSERT_NE(attach(L""), nullptr);  // empty names never clash
    unnamed->SetName(L"late");
    EXPECT_EQ(attach(L"late"), nullptr);
    ASSERT_EQ(root->RemoveChildFrame(a1), S_OK);
    ElementPtr gone(a1);
    EXPECT_NE(attach(L"a"), nullptr);
}
