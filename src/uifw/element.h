// CKXElement: the base node of the skin UI framework's element tree. It owns its children, carries a
// name used by searches, and tells destroy listeners when it goes.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/types.h"
#include "uifw/property_map.h"

// The skin package an element reads its pictures from (package storage layer).
#include "uifw/resource_file.h"

namespace uifw {

class CKXElement;

class IElementDestroyListener {
public:
    virtual ~IElementDestroyListener() = default;
    virtual void OnElementDestroyed(CKXElement* element) = 0;
};

class CKXElement {
public:
    CKXElement();
    CKXElement(const CKXElement&) = delete;
    CKXElement& operator=(const CKXElement&) = delete;

    virtual ~CKXElement();
    virtual HRESULT Create(CKXElement* parent);
    virtual HRESULT Destroy();
    virtual HRESULT DestroyChildren();
    virtual HRESULT ClearChildren();
    virtual HRESULT SetProperties(const PropertyMap& map);
    virtual HRESULT GetProperties(PropertyMap& map);
    // Takes the attribute `name` back to "not given", as an element read from XML without it (undoing an
    // edit that set an attribute the element did not have). S_OK when the element has such an optional
    // attribute, S_FALSE when it has none of that name.
    virtual HRESULT ClearProperty(const char* name);
    virtual HRESULT GetName(std::wstring* out);
    virtual HRESULT SetName(const std::wstring& name);
    virtual bool IsCreated() const;
    virtual HRESULT GetUserData(std::wstring* out);
    virtual HRESULT SetUserData(const std::wstring& data);
    virtual HRESULT GetParent(CKXElement** out);
    virtual HRESULT AddChild(CKXElement* child);
    virtual HRESULT RemoveChild(CKXElement* child);
    virtual HRESULT GetChildCount(int* out);
    virtual HRESULT GetChild(int index, CKXElement** out);
    virtual HRESULT FindElement(const std::wstring& name, CKXElement** out);
    virtual HRESULT AddDestroyListener(IElementDestroyListener* listener);
    virtual HRESULT RemoveDestroyListener(IElementDestroyListener* listener);
    virtual const char* GetTypeName() const;
    virtual CKXElement* GetElement();
    virtual HRESULT SetResourceFile(zuno::RefPtr<IDBFile> file);
    virtual bool Contains(const CKXElement* element) const;

    // Gives up the reference its creator (a parent or a loader) holds: plain elements are destroyed and
    // deleted, shared ones (pictures) only lose one count.
    virtual void DropOwnerReference();

    const std::wstring& Name() const { return name_; }
    const zuno::RefPtr<IDBFile>& ResourceFile() const { return resourceFile_; }

protected:
    // Element-level parent link; frames keep it equal to their parent frame.
    void SetElementParent(CKXElement* parent) { parent_ = parent; }
    CKXElement* ElementParent() const { return parent_; }
    const std::vector<CKXElement*>& Children() const { return children_; }
    // The child list changes only through these, which keep the count of the children's names.
    void AppendChild(CKXElement* child);
    // False when the element is not a child.
    bool EraseChild(CKXElement* child);
    // True when a child is named `name` (not empty): one look-up, however many children there are.
    bool HasChildNamed(const std::wstring& name) const;

private:
    void ForgetChildren();
    void CountChildName(const std::wstring& name, bool add);

    CKXElement* parent_ = nullptr;
    std::wstring name_;
    std::vector<CKXElement*> children_;
    // How many children bear each (non-empty) name; the element whose child list holds this one, whose
    // count a change of this one's name updates.
    std::unordered_map<std::wstring, size_t> childNames_;
    CKXElement* listedIn_ = nullptr;
    std::vector<IElementDestroyListener*> destroyListeners_;
    std::wstring userData_;
    bool alive_ = true;
    zuno::RefPtr<IDBFile> resourceFile_;
};

// Deletes a tree's root the way an owner should: Destroy, then give up the creator's reference.
struct ElementDeleter {
    void operator()(CKXElement* e) const {
        if (e) e->DropOwnerReference();
    }
};
using ElementPtr = std::unique_ptr<CKXElement, ElementDeleter>;

}  // namespace uifw
