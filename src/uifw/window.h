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

private:
    CKeptAttributes own_;
    HWND hwnd_ = nullptr;
};

}  // namespace uifw
