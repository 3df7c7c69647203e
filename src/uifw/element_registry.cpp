/*
 * Keeps a map from XML type names to creator functions, seeded with five built-in types, and
 * builds elements from it. Create copies the creator under the mutex and calls it after unlocking,
 * so a creator may itself use the registry without deadlocking. CreateElementByType attaches the
 * new element to its parent, and gives it the resource file only once attaching has succeeded.
 */
#include "uifw/element_registry.h"

#include "uifw/button.h"
#include "uifw/element.h"
#include "uifw/frame.h"
#include "uifw/image.h"
#include "uifw/window.h"

namespace uifw {

CCreateCollector::CCreateCollector() {
    creators_["CKXWindow"] = [] { return static_cast<CKXElement*>(new CKXWindow()); };
    creators_["CKXButton"] = [] { return static_cast<CKXElement*>(new CKXButton()); };
    // A picture is shared: the creator's count travels with the pointer until DropOwnerReference.
    creators_["CKXImage"] = [] { return static_cast<CKXElement*>(zuno::MakeRef<CKXImage>().Detach()); };
    creators_["CKXFrame"] = [] { return static_cast<CKXElement*>(new CKXFrame()); };
    creators_["CKXElement"] = [] { return new CKXElement(); };
}

CCreateCollector& CCreateCollector::Instance() {
    // The registry is allocated once and never deleted, so it stays usable while other static
    // objects are being destroyed.
    static CCreateCollector* instance = new CCreateCollector();  // process lifetime
    return *instance;
}

HRESULT CCreateCollector::Register(const std::string& typeName, ElementCreator creator) {
    if (!creator) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    // emplace never overwrites an existing entry, and that gives the keep-first rule with S_FALSE.
    return creators_.emplace(typeName, std::move(creator)).second ? S_OK : S_FALSE;
}

CKXElement* CCreateCollector::Create(const std::string& typeName) const {
    ElementCreator creator;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = creators_.find(typeName);
        if (it == creators_.end()) return nullptr;
        creator = it->second;
    }
    return creator();
}

bool CCreateCollector::IsRegistered(const std::string& typeName) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return creators_.count(typeName) != 0;
}

HRESULT CreateElementByType(const std::string& typeName, CKXElement** out, CKXElement* parent,
                            zuno::RefPtr<IDBFile> file) {
    if (!out) return E_FAIL;
    *out = CCreateCollector::Instance().Create(typeName);
    if (!*out) return S_OK;
    const HRESULT hr = (*out)->Create(parent);
    if (FAILED(hr)) {
        // Owned by nobody once the parent refused it.
        (*out)->DropOwnerReference();
        *out = nullptr;
        return hr;
    }
    (*out)->SetResourceFile(std::move(file));
    return S_OK;
}

HRESULT RegisterElementType(const std::string& typeName, ElementCreator creator) {
    return CCreateCollector::Instance().Register(typeName, std::move(creator));
}

}  // namespace uifw
