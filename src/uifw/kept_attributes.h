// Attributes a frame class reads and writes back without acting on them: the text, and for pictures a
// counted reference to the nested picture. Button and window frames keep their own vocabulary this way
// until their behaviour is built, so that loading and saving a skin loses nothing.
#pragma once

#include <map>
#include <string>

#include "uifw/image.h"
#include "uifw/property_map.h"
#include "uifw/ref_counted.h"

namespace uifw {

class CKeptAttributes {
public:
    // Keeps every entry of `map` that `isOwnedElsewhere` does not claim.
    template <class Pred>
    void Take(const PropertyMap& map, Pred isOwnedElsewhere) {
        for (const auto& [name, value] : map) {
            if (!isOwnedElsewhere(name)) Set(name, value);
        }
    }
    void Set(const std::string& name, const PropertyValue& value);
    void PutInto(PropertyMap& map) const;
    const std::wstring* Text(const std::string& name) const;

private:
    struct Kept {
        std::wstring text;
        RefPtr<CKXImage> picture;
    };
    std::map<std::string, Kept> kept_;
};

}  // namespace uifw
