#include "uifw/image.h"

#include "platform/win32/text.h"

namespace uifw {

CKXImage::CKXImage() {
    agent_.SetHandler(
        [this](const std::wstring& name, intptr_t parameter) { return OnImageEvent(name, parameter); });
}

CKXImage::~CKXImage() { Destroy(); }

ULONG CKXImage::Release() {
    const LONG left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT CKXImage::SetProperties(const PropertyMap& map) {
    for (const auto& [name, value] : map) {
        if (name == "name") continue;
        // Only text is kept: a nested element here has no meaning and is not held past this call.
        attributes_[name] = PropertyValue{value.text, nullptr};
    }
    return CKXElement::SetProperties(map);
}

HRESULT CKXImage::GetProperties(PropertyMap& map) {
    for (const auto& [name, value] : attributes_) map[name] = value;
    return CKXElement::GetProperties(map);
}

const char* CKXImage::GetTypeName() const { return "CKXImage"; }

HRESULT CKXImage::OnImageEvent(const std::wstring& name, intptr_t) {
    if (!subscriber_) return S_FALSE;
    // The subscriber may drop this picture while handling the event.
    RefPtr<CKXImage> self(this);
    RefPtr<IEvent> subscriber = subscriber_;
    const intptr_t me = reinterpret_cast<intptr_t>(this);
    if (win32::EqualsNoCaseAscii(name, kEventAnimationAdvanced))
        return subscriber->Fire(kEventImageUpdate, me);
    if (win32::EqualsNoCaseAscii(name, kEventAnimationStop)) return subscriber->Fire(kEventAnimationStop, me);
    return S_FALSE;
}

}  // namespace uifw
