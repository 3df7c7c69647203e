// CKXButton: the frame of the status bar's buttons. Its state machine, per-state pictures and pixel hit
// testing are not built yet; it keeps its own attributes so that skins load and save whole.
#pragma once

#include "uifw/frame.h"
#include "uifw/kept_attributes.h"

namespace uifw {

class CKXButton : public CKXFrame {
public:
    HRESULT SetProperties(const PropertyMap& map) override;
    HRESULT GetProperties(PropertyMap& map) override;
    const char* GetTypeName() const override;

private:
    CKeptAttributes own_;
};

}  // namespace uifw
