// The descriptive information of a skin, as skin.xml holds it.
#pragma once

#include <string>

struct SkinInfo {
    std::wstring name;
    std::wstring author;
    std::wstring time;
    std::wstring email;
    std::wstring version;
    std::wstring description;  // element "discrip"
    std::wstring guid;
    std::wstring account;
};
