// CKXWindow: the root frame of a framework window. It holds the real window's handle and the window's own
// attributes (owner drawing, border, minimum size), keeps the real window's rectangle in step with its
// own, computes the window's shape from its background picture and offers look-ups of child buttons.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "uifw/frame.h"

namespace uifw {

class CKXButton;

class CKXWindow : public CKXFrame {
public:
    // Frame operations with a window's own behaviour.
    HRESULT Create(CKXElement* parent) override;
    HRESULT Destroy() override;
    HRESULT ClearChildren() override;
    HRESULT SetProperties(const PropertyMap& map) override;
    HRESULT GetProperties(PropertyMap& map) override;
    const char* GetTypeName() const override;
    // The handle given by SetHostWindow; E_FAIL (and none) until then.
    HRESULT GetHostWindow(HWND* out) override;
    HRESULT SetHostWindow(HWND hwnd) override;
    HRESULT UpdateWindowRect() override;
    HRESULT SetRectCore(const RECT& rect) override;
    HRESULT OnMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                      bool& continueFlag) override;

    // Window operations, after the frame's.
    // Called by the dispatcher with the id of every timer message of the real window.
    virtual void OnWindowTimer(intptr_t timerId);
    // Called by the dispatcher with every mouse-move message before it is routed.
    virtual void OnWindowMouseMove(tagKXMsgArg* arg);
    // The window's shape as a new region in window coordinates (the caller owns it); E_FAIL and none
    // when the window has no shape.
    virtual HRESULT GetWindowShape(HRGN* out);
    virtual HRESULT GetMinSize(SIZE* out);
    // Stores the minimum size and enlarges the current size to at least that.
    virtual HRESULT SetMinSize(int width, int height);
    virtual HRESULT SetUnvariedSize(BOOL v);
    virtual HRESULT GetUnvariedSize(BOOL* out);
    virtual HRESULT GetWindowFlag(BOOL* out);
    virtual HRESULT GetBorder(RECT* out);
    virtual HRESULT SetBorder(const RECT& border);
    // Stores the rectangle the real window has now and reports the change, without moving the window.
    virtual HRESULT SyncRectFromWindow(int left, int top, int right, int bottom);
    virtual HRESULT GetOwnerDraw(BOOL* out);
    virtual HRESULT SetOwnerDraw(BOOL v);
    virtual HRESULT GetImmovable(BOOL* out);
    virtual HRESULT SetImmovable(BOOL v);
    virtual HRESULT GetForegroundAnchorPoints(UINT* out);
    virtual HRESULT SetForegroundAnchorPoints(UINT bits);
    virtual HRESULT GetForegroundRect(RECT* out);
    virtual HRESULT ReservedOperation();

    // When set, GetWindowShape builds the shape from the background picture.
    void SetRegionFromPicture(bool v) { regionFromPicture_ = v; }
    bool GetRegionFromPicture() const { return regionFromPicture_; }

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

    // The attributes of the root element of the document the window was read from, in document order
    // (a status bar reads its version from "Version"); saving the window writes them back beside the
    // format's own "version".
    using DocumentAttributes = std::vector<std::pair<std::string, std::string>>;
    void SetDocumentAttributes(DocumentAttributes attributes) { documentAttributes_ = std::move(attributes); }
    const DocumentAttributes& GetDocumentAttributes() const { return documentAttributes_; }

private:
    HWND hwnd_ = nullptr;
    bool ownerDraw_ = true;
    RECT border_{5, 5, 5, 5};
    SIZE minSize_{-1, -1};
    bool immovable_ = false;
    bool windowFlag_ = true;
    bool regionFromPicture_ = true;
    DocumentAttributes documentAttributes_;
};

}  // namespace uifw
