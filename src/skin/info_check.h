// The skin-info check: a skin's name, author and description are required and must not keep the default
// skin's values; the editor shows a tip over the previews naming what is missing.
#pragma once

#include <string>

namespace skinedit {

// Which required texts are missing (empty or the default skin's): name 1, author 2, description 4.
int MissingRequiredFields(const std::wstring& name, const std::wstring& author,
                          const std::wstring& description);
// The tip for a mask of MissingRequiredFields; empty for 0.
std::wstring RequiredFieldsTip(int mask);

}  // namespace skinedit
