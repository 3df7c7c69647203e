// CKXWindow: the root frame of a framework window, which holds the real window's handle. Painting,
// input translation and its own attributes' behaviour are not built yet; it keeps those attributes so
// that skins load and save whole, and offers the look-ups of child buttons by name.
#pragma once

#include <string>
#include <vector>

#include "uifw/frame.h"
#include "uifw/kept_attributes.h"

namespace uifw {

class CKXButton;

class CKXWindow : public CKXFrame {
public:
    HRESULT SetProperties(const PropertyMap& map) override;
    HRESULT GetProperties(PropertyMap& map) override;
    const char* GetTypeName() const override;
    // The handle given by SetHostWindow; none until then.
    HRESULT GetHostWindow(HWND* out) override;
    HRESULT SetHostWindow(HWND hwnd) override;

    // The first child frame that is a button named `name` (ASCII case ignored), or null.
    CKXButton* FindChildButton(const std::wstring& name);
    // Every such child button, in painting order.
    void FindChildButtons(const std::wstring& name, std::vector<CKXButton*>* out);

    // Operations on child buttons (child frames that are buttons); other buttons are refused.
    int IsChildButton(CKXButton* button);
    // Destroys and deletes the button: 1, or 0 when it is not a child button.
    int DeleteChildButton(CKXButton* button);
    HRESULT GetButtonLook(CKXButton* button, int* set, int* state);
    int SetButtonState(CKXButton* button, int state);
    int SetButtonLook(CKXButton* button, int set, int state);
    // A new child button with this window's resource file and the name; none when creation fails.
    CKXButton* CreateChildButton(const std::wstring& name);

private:
    CKeptAttributes own_;
    HWND hwnd_ = nullptr;
};

}  // namespace uifw
