// The descriptive information of a skin, as skin.xml holds it, and the one table of its fields that
// reading, writing and editing go by.
#pragma once

#include <array>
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

enum class SkinInfoField { Name, Author, Time, Email, Version, Description, Account, Guid };

struct SkinInfoFieldRow {
    SkinInfoField id;
    // The child of skin.xml's root "Skin" that holds the value (in its attribute "value").
    const char* element;
    std::wstring SkinInfo::*member;
    // What the editor calls the field (its label, and the name of an edit of it: "修改名称").
    const wchar_t* label;
    // How many characters a designer may type into it; 0 for the fields the program writes itself.
    int typingLimit;
};

// Every field, in the order skin.xml writes them.
const std::array<SkinInfoFieldRow, 8>& SkinInfoFields();
const SkinInfoFieldRow& SkinInfoFieldOf(SkinInfoField id);
