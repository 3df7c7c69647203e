// CStatusWin: the live model of the input method's status bar, a framework window of state buttons
// loaded from a skin's "status.xml". Its buttons are placed and painted by the framework; the window adds
// its two attributes ("htmlRoot", "preview"), its host window and rendering into pictures.
#pragma once

#include <memory>
#include <string>

#include "platform/win32/ref_counted.h"
#include "uifw/msg_dispatcher.h"
#include "uifw/window.h"

namespace uifw {
class CKXImage;
class CWin32Image;
class IPaintContext;
}  // namespace uifw

namespace preview {

class CStatusWin : public uifw::CKXWindow, public uifw::CMsgDispatcher {
public:
    CStatusWin();
    ~CStatusWin() override;

    // The window is never made as a child element: E_FAIL always. The real window is made by the
    // receiver's Create, kept visible beside it.
    using uifw::CMsgReceiver::Create;
    HRESULT Create(uifw::CKXElement* parent) override;
    HRESULT SetProperties(const uifw::PropertyMap& map) override;
    HRESULT GetProperties(uifw::PropertyMap& map) override;
    const char* GetTypeName() const override;

    // The status bar's own operations.
    virtual HRESULT CreateHostWindow(HINSTANCE instance);
    // A new picture of the window's size with the window drawn into it; none when the window is empty,
    // too large to render, or has no host window.
    virtual std::unique_ptr<uifw::CWin32Image> RenderToImage(BYTE alpha);
    virtual HRESULT DrawTo(uifw::IPaintContext* context, const RECT& rect, BYTE alpha);
    // A copy of the "preview" picture; none without one, or when it is not a still picture.
    virtual std::unique_ptr<uifw::CWin32Image> GetPreviewImage();

    // Loads the window from "\status.xml" of the package; 0 or the failing status.
    HRESULT LoadSkin(zuno::RefPtr<IDBFile> file);

    uifw::CKXImage* GetPreview() const { return preview_.Get(); }
    void SetPreview(uifw::CKXImage* picture);
    // E_FAIL while empty.
    HRESULT GetHtmlRoot(std::wstring* out) const;
    // Kept with a leading and a trailing backslash (an empty path stays empty).
    void SetHtmlRoot(const std::wstring& path);
    int GetStatusVersion() const { return statusVersion_; }

private:
    void SetInitialLook();

    zuno::RefPtr<uifw::CKXImage> preview_;
    std::wstring htmlRoot_;
    int statusVersion_ = 0;
};

// Registers the creator of "CStatusWin" with the element registry (also done at program start).
void RegisterStatusWinType();

}  // namespace preview
