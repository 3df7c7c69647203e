#include "uifw/element_xml.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win32/file.h"
#include "platform/win32/text.h"
#include "uifw/element.h"
#include "uifw/element_registry.h"
#include "uifw/property_map.h"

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
    WriteElement(&root, element, 0);
    doc.InsertEndChild(root);
}

// An upper bound of the element nesting TinyXML would build from `s`. Start tags, end tags, comments,
// CDATA sections and other markup are delimited as TinyXML delimits them; where this scan could read a
// region longer than TinyXML does (quoted values), element openings inside it still count, so the bound
// can only come out too high, never too low.
int NestingDepth(const std::string& s) {
    const size_t n = s.size();
    auto nameStart = [&](size_t k) {
        if (k >= n) return false;
        const unsigned char c = static_cast<unsigned char>(s[k]);
        return std::isalpha(c) || c == '_' || c >= 0x7F;
    };
    // White space as TinyXML skips it in UTF-8 documents, byte-order marks included.
    auto skipSpace = [&](size_t k) {
        for (;;) {
            if (k < n && std::isspace(static_cast<unsigned char>(s[k]))) {
                ++k;
            } else if (k + 2 < n && static_cast<unsigned char>(s[k]) == 0xEF &&
                       ((static_cast<unsigned char>(s[k + 1]) == 0xBB &&
                         static_cast<unsigned char>(s[k + 2]) == 0xBF) ||
                        (static_cast<unsigned char>(s[k + 1]) == 0xBF &&
                         (static_cast<unsigned char>(s[k + 2]) == 0xBE ||
                          static_cast<unsigned char>(s[k + 2]) == 0xBF)))) {
                k += 3;
            } else {
                return k;
            }
        }
    };
    auto skipPast = [&](size_t from, const char* end) {
        const size_t at = s.find(end, from);
        return at == std::string::npos ? n : at + std::strlen(end);
    };
    int depth = 0;
    int maxDepth = 0;
    auto open = [&] { maxDepth = std::max(maxDepth, ++depth); };
    // A start tag or an XML declaration: runs to the '>' outside quoted values that follow '='.
    auto skipTag = [&](size_t j, bool* selfClosing) {
        char last = 0;
        while (j < n && s[j] != '>') {
            if (s[j] == '=') {
                j = skipSpace(j + 1);
                last = '=';
                if (j < n && (s[j] == '"' || s[j] == '\'')) {
                    const size_t close = s.find(s[j], j + 1);
                    const size_t stop = close == std::string::npos ? n : close;
                    for (size_t k = j + 1; k < stop; ++k) {
                        if (s[k] == '<' && nameStart(k + 1)) open();
                    }
                    j = stop == n ? n : stop + 1;
                    last = '"';
                }
                continue;
            }
            if (s[j] == '<' && nameStart(j + 1)) open();
            last = s[j];
            ++j;
        }
        if (selfClosing) *selfClosing = last == '/';
        return j < n ? j + 1 : n;
    };
    size_t i = 0;
    while (i < n) {
        if (s[i] != '<') {
            ++i;
        } else if (s.compare(i, 4, "<!--") == 0) {
            i = skipPast(i + 4, "-->");
        } else if (s.compare(i, 9, "<![CDATA[") == 0) {
            i = skipPast(i + 9, "]]>");
        } else if (i + 5 <= n && win32::EqualsNoCaseAscii(std::string_view(s).substr(i, 5), "<?xml")) {
            i = skipTag(i + 5, nullptr);
        } else if (i + 1 < n && s[i + 1] == '/') {
            depth = depth > 0 ? depth - 1 : 0;
            i = skipPast(i + 2, ">");
        } else if (nameStart(i + 1)) {
            bool selfClosing = false;
            open();
            i = skipTag(i + 1, &selfClosing);
            if (selfClosing) --depth;
        } else {
            i = skipPast(i + 1, ">");
        }
    }
    return maxDepth;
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
    TiXmlPrinter printer;
    doc.Accept(&printer);
    *out = printer.Str();
    return S_OK;
}

HRESULT SaveElementTree(CKXElement* element, const std::wstring& path) {
    if (!element || path.empty()) return E_FAIL;
    TiXmlDocument doc;
    BuildDocument(element, doc);
    // Written next to the target and renamed over it, so a failed save leaves the old file whole.
    const std::string target = win32::ToNativePath(path);
    const std::string temp = target + ".tmp";
    if (!doc.SaveFile(temp.c_str())) {
        std::remove(temp.c_str());
        return E_FAIL;
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        return E_FAIL;
    }
    return S_OK;
}

HRESULT ParseElementXml(std::string_view bytes, TiXmlDocument* doc) {
    if (!doc) return E_FAIL;
    if (bytes.find('\0') != std::string_view::npos) return E_FAIL;
    // Round-tripping through wide text turns every malformed sequence into U+FFFD, so the parser never
    // meets a lead byte without its continuation bytes.
    const std::string text = win32::WideToUtf8(win32::Utf8ToWide(bytes));
    if (NestingDepth(text) > kMaxElementXmlDepth) return E_FAIL;
    doc->Clear();
    doc->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc->Error()) return E_FAIL;
    return doc->RootElement() ? S_OK : E_FAIL;
}

}  // namespace uifw
