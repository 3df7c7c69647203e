// CCreateCollector: the process-wide registry that creates elements from their XML type names.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/win32/types.h"
#include "uifw/resource_file.h"

namespace uifw {

class CKXElement;

// Returns a new, default-constructed element.
using ElementCreator = std::function<CKXElement*()>;

class CCreateCollector {
public:
    static CCreateCollector& Instance();

    // Keeps the first creator when the name is already registered (then S_FALSE).
    HRESULT Register(const std::string& typeName, ElementCreator creator);
    // A new element, or null for an unknown type.
    CKXElement* Create(const std::string& typeName) const;
    bool IsRegistered(const std::string& typeName) const;

private:
    CCreateCollector();
    mutable std::mutex mutex_;
    std::map<std::string, ElementCreator> creators_;
};

// Creates an element of `typeName`, attaches it to `parent` (when given) and gives it `file`. An unknown
// type answers S_OK with a null `out`; a null `out` is E_FAIL. When attaching fails the element is
// deleted and the attach failure returned.
HRESULT CreateElementByType(const std::string& typeName, CKXElement** out, CKXElement* parent,
                            zuno::RefPtr<IDBFile> file);
HRESULT RegisterElementType(const std::string& typeName, ElementCreator creator);

}  // namespace uifw
