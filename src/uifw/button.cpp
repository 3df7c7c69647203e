#include "uifw/button.h"

namespace uifw {

HRESULT CKXButton::SetProperties(const PropertyMap& map) {
    own_.Take(map, IsFrameAttribute);
    return CKXFrame::SetProperties(map);
}

HRESULT CKXButton::GetProperties(PropertyMap& map) {
    own_.PutInto(map);
    return CKXFrame::GetProperties(map);
}

const char* CKXButton::GetTypeName() const { return "CKXButton"; }

}  // namespace uifw
