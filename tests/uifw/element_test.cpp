// CKXElement: children, searching, destroy listeners and the tree's ownership.
#include "uifw/element.h"

#include <gtest/gtest.h>

#include <vector>

using namespace uifw;

namespace {

// Creates a named element on the heap and attaches it to `parent` through Create, which must
// return S_OK. The test never deletes the returned pointer; the parent's tree is relied on to
// release it.
CKXElement* Named(CKXElement* parent, const wchar_t* name) {
    auto* e = new CKXElement();
    e->SetName(name);
    EXPECT_EQ(e->Create(parent), S_OK);
    return e;
}

// Appends the name of each element it is told about, in the order the notifications arrive. One
// recorder can listen to several elements because the vector it writes to is shared.
struct DestroyRecorder : IElementDestroyListener {
    std::vector<std::wstring>* order;
    explicit DestroyRecorder(std::vector<std::wstring>* o) : order(o) {}
    void OnElementDestroyed(CKXElement* e) override { order->push_back(e->Name()); }
};

}  // namespace

// Tree: root "x" has children a and b; a has "x" (deep, depth 2); b has "y" (depth 2); deep has
// "y" (depth 3). A depth-first search would reach the depth-3 "y" under a first, so finding the
// "y" under b shows the search is breadth-first.
TEST(Element, FindElementSearchesDescendantsBreadthFirstAndSkipsItself) {
    ElementPtr root(new CKXElement());
    root->SetName(L"x");
    CKXElement* a = Named(root.get(), L"a");
    CKXElement* b = Named(root.get(), L"b");
    CKXElement* deep = Named(a, L"x");  // depth 2, under the first child
    CKXElement* shallowLater = Named(b, L"y");
    Named(deep, L"y");  // depth 3

    CKXElement* found = nullptr;
    ASSERT_EQ(root->FindElement(L"x", &found), S_OK);
    EXPECT_EQ(found, deep);  // not the root itself
    ASSERT_EQ(root->FindElement(L"y", &found), S_OK);
    EXPECT_EQ(found, shallowLater);                      // the shallower match wins over the earlier branch
    EXPECT_EQ(root->FindElement(L"X", &found), E_FAIL);  // names compare case-sensitively
    // Even with a matching name, a null out pointer makes the call fail.
    EXPECT_EQ(root->FindElement(L"a", nullptr), E_FAIL);
}

TEST(Element, ChildAccessAndRemoval) {
    ElementPtr root(new CKXElement());
    CKXElement* a = Named(root.get(), L"a");
    int count = 0;
    ASSERT_EQ(root->GetChildCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    CKXElement* out = nullptr;
    EXPECT_EQ(root->GetChild(0, &out), S_OK);
    EXPECT_EQ(out, a);
    EXPECT_EQ(root->GetChild(1, &out), E_FAIL);
    EXPECT_EQ(root->GetChild(-1, &out), E_FAIL);
    // Adding null is an error (E_FAIL). Removing null or an element that is not a child returns
    // S_FALSE: nothing is removed, but the call does not fail.
    EXPECT_EQ(root->AddChild(nullptr), E_FAIL);
    EXPECT_EQ(root->RemoveChild(nullptr), S_FALSE);
    CKXElement stranger;
    EXPECT_EQ(root->RemoveChild(&stranger), S_FALSE);
    EXPECT_TRUE(root->Contains(a));
    // Contains is true for the element itself as well as for its descendants.
    EXPECT_TRUE(root->Contains(root.get()));
    EXPECT_FALSE(a->Contains(root.get()));
    CKXElement* parent = nullptr;
    // A root has no parent, so GetParent fails instead of returning null.
    EXPECT_EQ(root->GetParent(&parent), E_FAIL);
    EXPECT_EQ(a->GetParent(&parent), S_OK);
    EXPECT_EQ(parent, root.get());
    EXPECT_EQ(std::string(root->GetTypeName()), "CKXElement");
}

TEST(Element, DestroyTellsListenersThenDetachesAndIsIdempotent) {
    std::vector<std::wstring> order;
    DestroyRecorder recorder(&order);
    ElementPtr root(new CKXElement());
    root->SetName(L"root");
    CKXElement* a = Named(root.get(), L"a");
    CKXElement* b = Named(a, L"b");
    ASSERT_EQ(a->AddDestroyListener(&recorder), S_OK);
    ASSERT_EQ(b->AddDestroyListener(&recorder), S_OK);

    // The listener hears a before b, so the element is reported before its child.
    ASSERT_EQ(a->Destroy(), S_OK);  // destroys and deletes b; a stays allocated, detached
    EXPECT_EQ(order, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_FALSE(a->IsCreated());
    int count = -1;
    root->GetChildCount(&count);
    EXPECT_EQ(count, 0);
    a->GetChildCount(&count);
    EXPECT_EQ(count, 0);
    // A second Destroy returns S_FALSE and sends no further notifications.
    EXPECT_EQ(a->Destroy(), S_FALSE);
    EXPECT_EQ(a->AddDestroyListener(&recorder), E_FAIL);  // only while alive
    EXPECT_EQ(order.size(), 2u);
    // After Destroy, a is detached from root, so root's ElementPtr no longer frees it and the test
    // must delete it.
    delete a;
}
