#include "uifw/element_xml.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "package/format/xml_text.h"
#include "package/storage/file_helpers.h"
#include "platform/win32/text.h"
#include "uifw/element.h"
#include "uifw/element_registry.h"
#include "uifw/property_map.h"
#include "uifw/window.h"

namespace uifw {

namespace {

// Element levels one description may take; each level uses two XML levels ("Children" and the child).
constexpr int kMaxTreeDepth = kMaxElementXmlDepth / 2;

// Nested property elements held by the loader until SetProperties has run.
struct NestedElements {
    std::vector<CKXElement*> items;
    ~NestedElements() {
        for (CKXElement* e : items) e->DropOwnerReference();
    }
};

HRESULT LoadAt(const TiXmlElement* xml, CKXElement** out, CKXElement* parent,
               const zuno::RefPtr<IDBFile>& file, int depth);

void BuildPropertyMap(const TiXmlElement* xml, const zuno::RefPtr<IDBFile>& file, int depth, PropertyMap& map,
                      NestedElements& nested) {
    for (const TiXmlAttribute* a = xml->FirstAttribute(); a; a = a->Next()) {
        map[a->Name()] = PropertyValue{win32::Utf8ToWide(a->Value()), nullptr};
    }
    const TiXmlElement* props = xml->FirstChildElement("Properties");
    if (!props) return;
    for (const TiXmlElement* p = props->FirstChildElement(); p; p = p->NextSiblingElement()) {
        CKXElement* element = nullptr;
        if (const TiXmlElement* inner = p->FirstChildElement()) {
            LoadAt(inner, &element, nullptr, file, depth + 1);
        }
        if (element) nested.items.push_back(element);
        // A later property of the same name replaces the earlier one (whose element the guard frees).
        map[p->Value()].element = element;
    }
}

void LoadChildren(const TiXmlElement* xml, CKXElement* parent, const zuno::RefPtr<IDBFile>& file, int depth) {
    const TiXmlElement* children = xml->FirstChildElement("Children");
    if (!children) return;
    for (const TiXmlElement* c = children->FirstChildElement(); c; c = c->NextSiblingElement()) {
        LoadAt(c, nullptr, parent, file, depth + 1);
    }
}

HRESULT LoadAt(const TiXmlElement* xml, CKXElement** out, CKXElement* parent,
               const zuno::RefPtr<IDBFile>& file, int depth) {
    if (out) *out = nullptr;
    if (!xml || (!out && !parent)) return E_FAIL;
    if (depth > kMaxTreeDepth) return E_FAIL;
    CKXElement* element = CCreateCollector::Instance().Create(xml->Value());
    if (!element) return E_FAIL;
    // The name goes in before attaching so that the parent can refuse a duplicate sibling name.
    if (const char* name = xml->Attribute("name")) element->SetName(win32::Utf8ToWide(name));
    if (FAILED(element->Create(parent))) {
        element->DropOwnerReference();
        return E_FAIL;
    }
    element->SetResourceFile(file);
    {
        PropertyMap map;
        NestedElements nested;
        BuildPropertyMap(xml, file, depth, map, nested);
        element->SetProperties(map);
    }
    LoadChildren(xml, element, file, depth);
    if (out) *out = element;
    return S_OK;
}

void WriteElement(TiXmlElement* into, CKXElement* element, int depth) {
    if (depth > kMaxTreeDepth) return;
    TiXmlElement node(element->GetTypeName());
    PropertyMap map;
    element->GetProperties(map);
    bool hasNested = false;
    for (const auto& [name, value] : map) {
        if (value.element) {
            hasNested = true;
        } else {
            node.SetAttribute(name, win32::WideToUtf8(value.text));
        }
    }
    if (hasNested) {
        TiXmlElement props("Properties");
        for (const auto& [name, value] : map) {
            if (!value.element) continue;
            TiXmlElement holder(name);
            WriteElement(&holder, value.element, depth + 1);
            props.InsertEndChild(holder);
        }
        node.InsertEndChild(props);
    }
    int count = 0;
    element->GetChildCount(&count);
    if (count > 0) {
        TiXmlElement children("Children");
        for (int i = 0; i < count; ++i) {
            CKXElement* child = nullptr;
            if (SUCCEEDED(element->GetChild(i, &child)) && child) WriteElement(&children, child, depth + 1);
        }
        node.InsertEndChild(children);
    }
    into->InsertEndChild(node);
}

void BuildDocument(CKXElement* element, TiXmlDocument& doc) {
    doc.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement root("UI");
    root.SetAttribute("version", "1.0");
    // The other attributes the document's root had (a status bar's "Version") are kept as they were.
    if (auto* window = dynamic_cast<CKXWindow*>(element)) {
        for (const auto& [name, value] : window->GetDocumentAttributes()) {
            if (name != "version") root.SetAttribute(name, value);
        }
    }
    WriteElement(&root, element, 0);
    doc.InsertEndChild(root);
}

}  // namespace

HRESULT LoadElementTree(const TiXmlElement* xml, CKXElement** out, CKXElement* parent,
                        zuno::RefPtr<IDBFile> file) {
    return LoadAt(xml, out, parent, file, 0);
}

HRESULT LoadNamedElementInto(const TiXmlElement* container, const std::wstring& name, CKXElement* window,
                             zuno::RefPtr<IDBFile> file) {
    if (!container || !window) return E_INVALIDARG;
    const std::string wanted = win32::WideToUtf8(name);
    for (const TiXmlElement* e = container->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const char* n = e->Attribute("name");
        if (!n || wanted != n) continue;
        {
            PropertyMap map;
            NestedElements nested;
            BuildPropertyMap(e, file, 0, map, nested);
            window->SetProperties(map);
        }
        LoadChildren(e, window, file, 0);
        return S_OK;
    }
    return S_OK;
}

HRESULT SaveElementTreeToString(CKXElement* element, std::string* out) {
    if (!element || !out) return E_FAIL;
    TiXmlDocument doc;
    BuildDocument(element, doc);
    // Element descriptions are text files with CR LF line ends, as Windows writes text; the library ends
    // lines with LF. Line breaks inside values are written as character references, so every LF printed
    // ends a line.
    TiXmlPrinter printer;
    doc.Accept(&printer);
    const std::string& printed = printer.Str();
    out->clear();
    out->reserve(printed.size() + printed.size() / 16);
    for (const char c : printed) {
        if (c == '\n') out->push_back('\r');
        out->push_back(c);
    }
    return S_OK;
}

HRESULT SaveElementTree(CKXElement* element, const std::wstring& path) {
    if (!element || path.empty()) return E_FAIL;
    std::string text;
    if (FAILED(SaveElementTreeToString(element, &text))) return E_FAIL;
    // Written beside the target and renamed over it, so a failed save leaves the old file whole.
    return SUCCEEDED(zuno::WriteWholeFile(path, text.data(), static_cast<DWORD>(text.size()))) ? S_OK
                                                                                               : E_FAIL;
}

HRESULT ParseElementXml(std::string_view bytes, TiXmlDocument* doc) {
    if (!doc) return E_FAIL;
    zuno::XmlLimits limits;
    limits.maxDepth = kMaxElementXmlDepth;
    return SUCCEEDED(zuno::ParseXmlText(bytes, doc, nullptr, limits)) ? S_OK : E_FAIL;
}

}  // namespace uifw
