// Reading and writing element descriptions as XML (TinyXML): one XML element per framework element,
// attributes for plain properties, "Properties" for nested pictures, "Children" for child elements.
#pragma once

#include <tinyxml.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/win32/types.h"
#include "uifw/resource_file.h"

namespace uifw {

class CKXElement;

// Builds the element `xml` describes and its subtree. Unknown tags give no element (E_FAIL); inside
// "Children" such a subtree is skipped and its siblings still load. E_FAIL when both `out` and `parent`
// are null. With a parent the element belongs to the parent; without one, to the caller (`out`).
HRESULT LoadElementTree(const TiXmlElement* xml, CKXElement** out, CKXElement* parent,
                        zuno::RefPtr<IDBFile> file);

// Applies the description among `container`'s children whose "name" is `name` to the existing `window`
// and loads its children under it. E_INVALIDARG for a null container, S_OK when nothing matches.
HRESULT LoadNamedElementInto(const TiXmlElement* container, const std::wstring& name, CKXElement* window,
                             zuno::RefPtr<IDBFile> file);

// The whole document: declaration, the "UI" root and the tree.
HRESULT SaveElementTree(CKXElement* element, const std::wstring& path);
HRESULT SaveElementTreeToString(CKXElement* element, std::string* out);

// Parses outside bytes into `doc`, refusing what the XML library cannot take safely: NUL bytes and
// nesting deeper than the framework reads. Malformed UTF-8 is repaired (U+FFFD) first.
HRESULT ParseElementXml(std::string_view bytes, TiXmlDocument* doc);

// How deep element descriptions may nest (XML elements, "Properties" and "Children" included).
constexpr int kMaxElementXmlDepth = 200;

}  // namespace uifw
