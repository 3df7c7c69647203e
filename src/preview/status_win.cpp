/*
 * The status bar of the editor's previews: registered by type name so the generic loader can build
 * it from a skin, it reads its description from status.xml, gives catalog tool tips to its buttons
 * and shows BtnCn in image set 2, normal state. CreateHostWindow then makes the real layered,
 * disabled popup, sized from the skin. RenderToImage prints that popup into a picture, which
 * DrawTo and the preview managers use. The htmlRoot text and a retained preview picture travel as
 * properties.
 */
#include "preview/status_win.h"

#include <tinyxml.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/log/log.h"
#include "preview/button_catalog.h"
#include "preview/candidate_win.h"
#include "preview/window_loader.h"
#include "preview/window_render.h"
#include "uifw/button.h"
#include "uifw/element_registry.h"
#include "uifw/image.h"
#include "uifw/paint_context.h"
#include "uifw/win32_image.h"

namespace preview {

using namespace uifw;

namespace {

// The generic loader can make status bars from their type name.
const bool kRegistered = [] {
    // Runs during static initialisation, so the type is known before any skin is loaded.
    RegisterStatusWinType();
    return true;
}();

}  // namespace

void RegisterStatusWinType() {
    RegisterElementType("CStatusWin", [] { return static_cast<CKXElement*>(new CStatusWin()); });
}

CStatusWin::CStatusWin() { SetMsgSrc(this); }

CStatusWin::~CStatusWin() {
    Destroy();
    preview_.Reset();
}

HRESULT CStatusWin::Create(CKXElement*) { return E_FAIL; }

const char* CStatusWin::GetTypeName() const { return "CStatusWin"; }

HRESULT CStatusWin::SetProperties(const PropertyMap& map) {
    // A preview element that is not a CKXImage is passed on as null.
    if (const std::wstring* t = FindPropertyText(map, "htmlRoot")) SetHtmlRoot(*t);
    if (auto it = map.find("preview"); it != map.end())
        SetPreview(dynamic_cast<CKXImage*>(it->second.element));
    return CKXWindow::SetProperties(map);
}

HRESULT CStatusWin::GetProperties(PropertyMap& map) {
    const HRESULT hr = CKXWindow::GetProperties(map);
    if (!htmlRoot_.empty()) map["htmlRoot"] = PropertyValue{htmlRoot_, nullptr};
    // Always written, with empty text, even when no preview picture is held.
    map["preview"] = PropertyValue{L"", preview_.Get()};
    return hr;
}

void CStatusWin::SetPreview(CKXImage* picture) { preview_ = zuno::RefPtr<CKXImage>::Retain(picture); }

HRESULT CStatusWin::GetHtmlRoot(std::wstring* out) const {
    if (!out) return E_FAIL;
    *out = htmlRoot_;
    // `out` is filled even when empty, but an empty root reports E_FAIL.
    return htmlRoot_.empty() ? E_FAIL : S_OK;
}

void CStatusWin::SetHtmlRoot(const std::wstring& path) {
    htmlRoot_ = path;
    if (htmlRoot_.empty()) return;
    // Both ends get a backslash, so "skins\html" becomes "\skins\html\"; a path already wrapped
    // stays unchanged.
    if (htmlRoot_.front() != L'\\') htmlRoot_.insert(htmlRoot_.begin(), L'\\');
    if (htmlRoot_.back() != L'\\') htmlRoot_.push_back(L'\\');
}

void CStatusWin::SetInitialLook() {
    // Does nothing when the skin has no BtnCn.
    if (CKXButton* cn = FindChildButton(L"BtnCn")) SetButtonLook(cn, 2, 0);
}

HRESULT CStatusWin::LoadSkin(zuno::RefPtr<IDBFile> file) {
    TraceScope trace(L"CStatusWin::LoadSkin");
    // The version attribute is written with a capital here.
    return LoadWindowDescription(this, file, {L"\\status.xml", "Version", "StatusWin", __FILE__},
                                 &statusVersion_, [this](const TiXmlElement*) {
                                     for (const ButtonEntry& b : ButtonCatalog()) {
                                         // Only status-bar entries that carry a tool tip are
                                         // applied, and only to buttons the skin defines.
                                         if (!b.statusBar || b.toolTip == nullptr) continue;
                                         if (CKXButton* button = FindChildButton(b.name))
                                             button->SetToolText(b.toolTip);
                                     }
                                     // Runs again after every load, so a reloaded skin starts from
                                     // the same look.
                                     SetInitialLook();
                                 });
}

HRESULT CStatusWin::CreateHostWindow(HINSTANCE instance) {
    SetRegionFromPicture(true);
    // Made at 1×1 at the origin; the skin's size is applied below.
    const HRESULT hr = CMsgReceiver::Create(L"stateBar", WS_POPUP | WS_DISABLED | WS_CLIPSIBLINGS,
                                            WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW, 0, 0, 1, 1,
                                            nullptr, instance);
    if (FAILED(hr)) return hr;
    SetHostWindow(GetWindowHandle());
    SetMsgSrc(this);
    // The real window takes the size the skin gave the bar, unless a hostile skin asks for more than a
    // picture may have.
    SIZE size{};
    GetSize(&size);
    // A size IsRenderableSize rejects leaves the window at 1×1.
    if (IsRenderableSize(size.cx, size.cy)) UpdateWindowRect();
    SetInitialLook();
    return S_OK;
}

std::unique_ptr<CWin32Image> CStatusWin::RenderToImage(BYTE alpha) {
    SIZE size{};
    GetSize(&size);
    return PrintWindowToImage(GetWindowHandle(), size.cx, size.cy, alpha, {}, L"CStatusWin::RenderToImage");
}

HRESULT CStatusWin::DrawTo(IPaintContext* context, const RECT& rect, BYTE alpha) {
    if (!context) return E_INVALIDARG;
    // Rendered opaque; `alpha` is applied only when the picture is drawn into the context.
    std::unique_ptr<CWin32Image> picture = RenderToImage(255);
    if (!picture) return E_FAIL;
    return context->DrawImageIn(rect, picture.get(), alpha);
}

std::unique_ptr<CWin32Image> CStatusWin::GetPreviewImage() {
    if (!preview_) return nullptr;
    // Only a CWin32Image picture can give a bitmap; any other kind of picture yields null.
    auto* still = dynamic_cast<CWin32Image*>(preview_->GetPicture());
    if (!still) return nullptr;
    HBITMAP copy = still->CopyBitmap();
    if (!copy) return nullptr;
    return std::make_unique<CWin32Image>(copy);
}

}  // namespace preview
