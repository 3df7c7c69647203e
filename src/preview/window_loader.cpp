/*
 * Rebuilds a framework window from one XML entry of a skin package. The entry's bytes are read and
 * parsed with TinyXML, and the root's attributes are handed to the window. The version attribute
 * is packed into one int, and the window's children are built from the root child whose "name"
 * matches. The position is read before the children are destroyed, and it is restored only after a
 * successful load and the optional callback.
 */
#include "preview/window_loader.h"

#include <tinyxml.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/log/log.h"
#include "platform/win32/text.h"
#include "preview/window_render.h"
#include "uifw/element_xml.h"
#include "uifw/image.h"
#include "uifw/resource_entry.h"
#include "uifw/window.h"

namespace preview {

HRESULT LoadWindowDescription(uifw::CKXWindow* window, zuno::RefPtr<zuno::IDBFile> file,
                              const WindowDescription& what, int* version,
                              const std::function<void(const TiXmlElement* root)>& loaded) {
    // The position is read first because destroying the children and loading new ones may move the
    // window; a window that cannot report it is put back at (0, 0).
    POINT position{0, 0};
    window->GetPosition(&position);
    window->DestroyChildren();
    window->SetResourceFile(file);

    std::vector<BYTE> bytes;
    HRESULT hr = uifw::ReadResourceEntry(file.Get(), what.entry, &bytes);
    if (FAILED(hr)) {
        LogLoadFailure(what.source, __LINE__, hr);
        return hr;
    }
    if (bytes.empty()) {
        LogLoadFailure(what.source, __LINE__, E_FAIL);
        return E_FAIL;
    }
    TiXmlDocument doc;
    hr = uifw::ParseElementXml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                               &doc);
    // A parse failure and a document without a root element both end with E_FAIL; the parser's own
    // status is not passed on.
    const TiXmlElement* root = SUCCEEDED(hr) ? doc.RootElement() : nullptr;
    if (!root) {
        LogLoadFailure(what.source, __LINE__, E_FAIL);
        return E_FAIL;
    }
    uifw::CKXWindow::DocumentAttributes attributes;
    for (const TiXmlAttribute* a = root->FirstAttribute(); a; a = a->Next())
        attributes.emplace_back(a->Name(), a->Value());
    window->SetDocumentAttributes(std::move(attributes));
    // A missing version attribute leaves 0.0. "2.5" packs to 0x00020005: major in the high 16
    // bits, minor masked to the low 16.
    int major = 0, minor = 0;
    if (const char* v = root->Attribute(what.versionAttribute))
        ScanVersion(win32::Utf8ToWide(v), &major, &minor);
    *version =
        static_cast<int>((static_cast<uint32_t>(major) << 16) | (static_cast<uint32_t>(minor) & 0xFFFF));
    Log(LOG_LEVEL_INFO, L"候选栏皮肤版本为:%08X", static_cast<unsigned>(*version));

    // A document without the window's description would leave an empty window that reports success.
    bool described = false;
    // The search stops at the first child whose name matches; children without a "name" attribute
    // never match.
    for (const TiXmlElement* e = root->FirstChildElement(); e && !described; e = e->NextSiblingElement()) {
        const char* name = e->Attribute("name");
        described = name && std::string_view(name) == what.name;
    }
    {
        // The window's buttons often share picture files: each is read and decoded once.
        const uifw::CPictureShareScope sharePictures;
        // The sharing scope ends with this block, so shared pictures are held only while the
        // elements are being built.
        hr =
            described ? uifw::LoadNamedElementInto(root, win32::Utf8ToWide(what.name), window, file) : E_FAIL;
    }
    if (FAILED(hr)) {
        LogLoadFailure(what.source, __LINE__, hr);
        // A partial build leaves no half-made children behind.
        window->DestroyChildren();
        return hr;
    }
    if (loaded) loaded(root);
    window->SetPosition(position.x, position.y);
    return S_OK;
}

}  // namespace preview
