// CKXWindow: the operations the status bar uses on its child buttons.
#include <algorithm>

#include "uifw/button.h"
#include "uifw/element_registry.h"
#include "uifw/window.h"

namespace uifw {

// Membership is checked by pointer among direct child frames only. The other operations here use
// this check to refuse null or foreign buttons.
int CKXWindow::IsChildButton(CKXButton* button) {
    if (!button) return 0;
    const auto& children = ChildFrames();
    return std::find(children.begin(), children.end(), static_cast<CKXFrame*>(button)) != children.end() ? 1
                                                                                                         : 0;
}

int CKXWindow::DeleteChildButton(CKXButton* button) {
    if (!IsChildButton(button)) return 0;
    // Destroy runs before the owner reference is dropped, so teardown happens while the object is
    // still alive.
    button->Destroy();
    button->DropOwnerReference();
    return 1;
}

HRESULT CKXWindow::GetButtonLook(CKXButton* button, int* set, int* state) {
    if (!IsChildButton(button)) return E_INVALIDARG;
    if (set) *set = button->GetImageSet();
    if (state) *state = button->GetState();
    return S_OK;
}

int CKXWindow::SetButtonState(CKXButton* button, int state) {
    if (!IsChildButton(button)) return 0;
    // The state is set only when it differs.
    if (button->GetState() != state) button->SetState(state);
    return 1;
}

int CKXWindow::SetButtonLook(CKXButton* button, int set, int state) {
    if (!IsChildButton(button)) return 0;
    if (button->GetImageSet() != set) button->SetImageSet(set);
    if (button->GetState() != state) button->SetState(state);
    return 1;
}

CKXButton* CKXWindow::CreateChildButton(const std::wstring& name) {
    CKXElement* element = nullptr;
    // The window is given as the parent, and its resource file is passed on.
    if (FAILED(CreateElementByType("CKXButton", &element, this, ResourceFile())) || !element) return nullptr;
    auto* button = dynamic_cast<CKXButton*>(element);
    if (!button) {
        // An element of another type is destroyed and released so that it does not stay behind.
        element->Destroy();
        element->DropOwnerReference();
        return nullptr;
    }
    button->SetName(name);
    return button;
}

}  // namespace uifw
