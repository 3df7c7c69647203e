// A skin opened for a test in a temporary folder of its own: the built-in default skin (New), or the
// fixture package without candidate.xml (whose candidate window exists but has no pictures).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32/file.h"
#include "skin/skin.h"
#include "support/temp_dir.h"
#include "uifw/element.h"

namespace skintest {

struct OpenSkin {
    testsupport::TempDir temp;
    CSkin skin;
    explicit OpenSkin(bool builtIn = true) {
        skin.SetTempFolder(temp.WPath());
        std::wstring path;
        if (builtIn) {
            EXPECT_EQ(skin.NewFromDefault(temp.WPath(), &path), S_OK);
        } else {
            EXPECT_EQ(skin.Open((std::filesystem::path(ZUNO_FIXTURE_DIR) / "skin" / "full.qsk").wstring()),
                      S_OK);
        }
    }
    // A file of the working folder.
    std::filesystem::path Working(const std::string& name) const {
        return std::filesystem::path(win32::ToNativePath(skin.WorkingFolder())) / name;
    }
};

// An attribute of `element` as saving would write it; "<absent>" when the element has none.
inline std::wstring Attribute(uifw::CKXElement* element, const char* name) {
    uifw::PropertyMap map;
    element->GetProperties(map);
    const auto it = map.find(name);
    return it == map.end() ? L"<absent>" : it->second.text;
}

}  // namespace skintest
