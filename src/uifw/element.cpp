/*
 * Implements the element tree, in which each element keeps a raw list of children and a count of
 * how many children bear each name. A child's listedIn_ records which element's count includes its
 * name, so a rename updates exactly that count. Create links the element to its parent and asks
 * the parent to AddChild it. Destroy tells the listeners, destroys every child and gives up its
 * owner reference, then detaches from its own parent. FindElement searches the descendants
 * breadth-first by name, and destroy listeners are accepted only while the element is alive.
 */
#include "uifw/element.h"

#include <algorithm>
#include <deque>

namespace uifw {

CKXElement::CKXElement() = default;

CKXElement::~CKXElement() = default;

HRESULT CKXElement::Create(CKXElement* parent) {
    parent_ = parent;
    // This is set again here, so an element that was destroyed earlier becomes alive when it is
    // created anew, and a later Destroy runs in full.
    alive_ = true;
    if (!parent) return S_OK;
    const HRESULT hr = parent->AddChild(this);
    // A refused child (a duplicate sibling name) must not keep a link to a parent that does not hold it.
    if (FAILED(hr)) parent_ = nullptr;
    return hr;
}

HRESULT CKXElement::Destroy() {
    // A second call does nothing. This is what makes DropOwnerReference's own Destroy harmless
    // after DestroyChildren has already destroyed the child.
    if (!alive_) return S_FALSE;
    alive_ = false;
    // The listeners may remove themselves while being told, so walk a copy.
    const std::vector<IElementDestroyListener*> listeners = destroyListeners_;
    for (IElementDestroyListener* l : listeners) l->OnElementDestroyed(this);
    destroyListeners_.clear();
    // Children go before the parent link is cut, and each child's Destroy calls RemoveChild on
    // this element while it is still its parent.
    DestroyChildren();
    if (CKXElement* parent = parent_) {
        parent->RemoveChild(this);
        parent_ = nullptr;
    }
    ClearChildren();
    return S_OK;
}

HRESULT CKXElement::DestroyChildren() {
    // A copy is walked, because each child's Destroy removes itself from children_ during the
    // loop.
    const std::vector<CKXElement*> copy = children_;
    for (CKXElement* child : copy) {
        child->Destroy();
        child->DropOwnerReference();
    }
    ForgetChildren();
    return S_OK;
}

HRESULT CKXElement::ClearChildren() {
    ForgetChildren();
    return S_OK;
}

void CKXElement::ForgetChildren() {
    for (CKXElement* child : children_) {
        // A child appended to two elements is counted only by the first, since AppendChild sets
        // listedIn_ only when it is null. So only that element may release the link.
        if (child->listedIn_ == this) child->listedIn_ = nullptr;
    }
    children_.clear();
    childNames_.clear();
}

void CKXElement::CountChildName(const std::wstring& name, bool add) {
    if (name.empty()) return;
    if (add) {
        ++childNames_[name];
        return;
    }
    auto named = childNames_.find(name);
    // The key is erased at zero, so childNames_ holds only names in use, and a decrement for an
    // absent name is ignored. Two children named "ok" give 2. Renaming one leaves 1, and renaming
    // the other erases the key.
    if (named != childNames_.end() && --named->second == 0) childNames_.erase(named);
}

void CKXElement::AppendChild(CKXElement* child) {
    children_.push_back(child);
    if (child->listedIn_ == nullptr) {
        child->listedIn_ = this;
        CountChildName(child->name_, true);
    }
}

bool CKXElement::EraseChild(CKXElement* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return false;
    children_.erase(it);
    if (child->listedIn_ == this) {
        CountChildName(child->name_, false);
        child->listedIn_ = nullptr;
    }
    return true;
}

bool CKXElement::HasChildNamed(const std::wstring& name) const {
    return !name.empty() && childNames_.count(name) != 0;
}

HRESULT CKXElement::SetProperties(const PropertyMap& map) {
    if (const std::wstring* name = FindPropertyText(map, "name")) SetName(*name);
    return S_OK;
}

HRESULT CKXElement::GetProperties(PropertyMap& map) {
    map["name"] = PropertyValue{name_, nullptr};
    return S_OK;
}

HRESULT CKXElement::ClearProperty(const char*) { return S_FALSE; }

HRESULT CKXElement::GetName(std::wstring* out) {
    if (!out) return E_FAIL;
    *out = name_;
    return S_OK;
}

HRESULT CKXElement::SetName(const std::wstring& name) {
    // The old name is released and then the new one counted at the listing element. Renaming "ok"
    // to "ok" with a count of 1 erases the key and recreates it at 1.
    if (listedIn_) {
        listedIn_->CountChildName(name_, false);
        listedIn_->CountChildName(name, true);
    }
    name_ = name;
    return S_OK;
}

bool CKXElement::IsCreated() const { return alive_; }

HRESULT CKXElement::GetUserData(std::wstring* out) {
    if (!out) return E_FAIL;
    *out = userData_;
    return S_OK;
}

HRESULT CKXElement::SetUserData(const std::wstring& data) {
    userData_ = data;
    return S_OK;
}

HRESULT CKXElement::GetParent(CKXElement** out) {
    if (!out) return E_FAIL;
    *out = parent_;
    // A parentless element still writes null to *out, but answers E_FAIL.
    return parent_ ? S_OK : E_FAIL;
}

HRESULT CKXElement::AddChild(CKXElement* child) {
    if (!child) return E_FAIL;
    // This base accepts any non-null child, including one whose name a sibling already has.
    AppendChild(child);
    return S_OK;
}

HRESULT CKXElement::RemoveChild(CKXElement* child) {
    if (!child) return S_FALSE;
    return EraseChild(child) ? S_OK : S_FALSE;
}

HRESULT CKXElement::GetChildCount(int* out) {
    if (!out) return E_FAIL;
    *out = static_cast<int>(children_.size());
    return S_OK;
}

HRESULT CKXElement::GetChild(int index, CKXElement** out) {
    if (!out) return E_FAIL;
    if (index < 0 || static_cast<size_t>(index) >= children_.size()) return E_FAIL;
    *out = children_[static_cast<size_t>(index)];
    return S_OK;
}

HRESULT CKXElement::FindElement(const std::wstring& name, CKXElement** out) {
    if (!out) return E_FAIL;
    // The search is breadth-first over descendants only: this element itself never matches, and
    // the shallowest, earliest-listed match wins.
    std::deque<CKXElement*> queue(children_.begin(), children_.end());
    while (!queue.empty()) {
        CKXElement* e = queue.front();
        queue.pop_front();
        if (e->name_ == name) {
            *out = e;
            return S_OK;
        }
        queue.insert(queue.end(), e->children_.begin(), e->children_.end());
    }
    return E_FAIL;
}

HRESULT CKXElement::AddDestroyListener(IElementDestroyListener* listener) {
    // A listener added twice is stored once, so it is told once.
    if (!alive_ || !listener) return E_FAIL;
    if (std::find(destroyListeners_.begin(), destroyListeners_.end(), listener) == destroyListeners_.end()) {
        destroyListeners_.push_back(listener);
    }
    return S_OK;
}

HRESULT CKXElement::RemoveDestroyListener(IElementDestroyListener* listener) {
    // Destroy has already emptied the list, so after it removal answers E_FAIL rather than
    // S_FALSE.
    if (!alive_) return E_FAIL;
    auto it = std::find(destroyListeners_.begin(), destroyListeners_.end(), listener);
    if (it == destroyListeners_.end()) return S_FALSE;
    destroyListeners_.erase(it);
    return S_OK;
}

const char* CKXElement::GetTypeName() const { return "CKXElement"; }

CKXElement* CKXElement::GetElement() { return this; }

HRESULT CKXElement::SetResourceFile(zuno::RefPtr<IDBFile> file) {
    resourceFile_ = std::move(file);
    return S_OK;
}

bool CKXElement::Contains(const CKXElement* element) const {
    if (!element) return false;
    if (element == this) return true;
    for (const CKXElement* c : children_) {
        if (c->Contains(element)) return true;
    }
    return false;
}

void CKXElement::DropOwnerReference() {
    // Destroy does nothing if it already ran. After delete, the caller must not touch the object.
    Destroy();
    delete this;
}

}  // namespace uifw
