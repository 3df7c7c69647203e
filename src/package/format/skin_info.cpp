/*
 * Holds the single static table that maps each SkinInfoField to its skin.xml element, SkinInfo
 * member, label and typing limit.
 */
#include "package/format/skin_info.h"

const std::array<SkinInfoFieldRow, 8>& SkinInfoFields() {
    // A function-local static, so the table is built once, on the first call.
    static const std::array<SkinInfoFieldRow, 8> fields{{
        {SkinInfoField::Name, "name", &SkinInfo::name, L"名称", 32},
        {SkinInfoField::Author, "author", &SkinInfo::author, L"作者", 32},
        {SkinInfoField::Time, "time", &SkinInfo::time, L"时间", 0},
        {SkinInfoField::Email, "email", &SkinInfo::email, L"邮箱", 32},
        {SkinInfoField::Version, "version", &SkinInfo::version, L"版本", 32},
        {SkinInfoField::Description, "discrip", &SkinInfo::description, L"说明", 128},
        {SkinInfoField::Account, "account", &SkinInfo::account, L"Brimo帐号", 32},
        {SkinInfoField::Guid, "guid", &SkinInfo::guid, L"标识", 0},
    }};
    return fields;
}

const SkinInfoFieldRow& SkinInfoFieldOf(SkinInfoField id) {
    for (const SkinInfoFieldRow& row : SkinInfoFields()) {
        if (row.id == id) return row;
    }
    // An id that is not in the table falls back to the first row (Name) instead of failing.
    return SkinInfoFields()[0];
}
