// Outside XML through the element-tree loader: parse, load, save to memory, load the saved text again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "uifw/element.h"
#include "uifw/element_xml.h"

using namespace uifw;

namespace {

// Loads every description below the document's root, then writes the first one out.
std::string LoadAndSave(std::string_view bytes) {
    TiXmlDocument doc;
    if (FAILED(ParseElementXml(bytes, &doc))) return {};
    std::string saved;
    for (const TiXmlElement* e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
        CKXElement* out = nullptr;
        if (FAILED(LoadElementTree(e, &out, nullptr, nullptr)) || !out) continue;
        ElementPtr tree(out);
        if (saved.empty()) SaveElementTreeToString(tree.get(), &saved);
    }
    // Configuring an existing object from the same document takes the named path.
    ElementPtr target(new CKXElement());
    LoadNamedElementInto(doc.RootElement(), L"main", target.get(), nullptr);
    return saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string saved = LoadAndSave(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!saved.empty()) LoadAndSave(saved);
    return 0;
}
