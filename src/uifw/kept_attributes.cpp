#include "uifw/kept_attributes.h"

#include "uifw/image.h"

namespace uifw {

void CKeptAttributes::Set(const std::string& name, const PropertyValue& value) {
    // Only pictures are held past the call: any other nested element belongs to the loader.
    Kept k;
    k.text = value.text;
    k.picture = dynamic_cast<CKXImage*>(value.element);
    kept_[name] = std::move(k);
}

void CKeptAttributes::PutInto(PropertyMap& map) const {
    for (const auto& [name, k] : kept_) map[name] = PropertyValue{k.text, k.picture.get()};
}

const std::wstring* CKeptAttributes::Text(const std::string& name) const {
    auto it = kept_.find(name);
    return it == kept_.end() ? nullptr : &it->second.text;
}

}  // namespace uifw
