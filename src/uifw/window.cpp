#include "uifw/window.h"

#include "platform/win32/text.h"
#include "uifw/button.h"

namespace uifw {

HRESULT CKXWindow::SetProperties(const PropertyMap& map) {
    own_.Take(map, IsFrameAttribute);
    return CKXFrame::SetProperties(map);
}

HRESULT CKXWindow::GetProperties(PropertyMap& map) {
    own_.PutInto(map);
    return CKXFrame::GetProperties(map);
}

const char* CKXWindow::GetTypeName() const { return "CKXWindow"; }

HRESULT CKXWindow::GetHostWindow(HWND* out) {
    if (!out) return E_FAIL;
    *out = hwnd_;
    return hwnd_ ? S_OK : E_FAIL;
}

HRESULT CKXWindow::SetHostWindow(HWND hwnd) {
    hwnd_ = hwnd;
    return S_OK;
}

CKXButton* CKXWindow::FindChildButton(const std::wstring& name) {
    for (CKXFrame* c : ChildFrames()) {
        auto* b = dynamic_cast<CKXButton*>(c);
        if (b && win32::EqualsNoCaseAscii(b->Name(), name)) return b;
    }
    return nullptr;
}

void CKXWindow::FindChildButtons(const std::wstring& name, std::vector<CKXButton*>* out) {
    if (!out) return;
    for (CKXFrame* c : ChildFrames()) {
        auto* b = dynamic_cast<CKXButton*>(c);
        if (b && win32::EqualsNoCaseAscii(b->Name(), name)) out->push_back(b);
    }
}

}  // namespace uifw
