/*
 * Marks each required skin-info text that is empty or still holds the default skin's value with
 * its own bit, and maps the resulting mask to the tip that names the missing texts.
 */
#include "skin/info_check.h"

namespace skinedit {

int MissingRequiredFields(const std::wstring& name, const std::wstring& author,
                          const std::wstring& description) {
    int mask = 0;
    if (name.empty() || name == L"默认皮肤") mask |= 1;
    if (author.empty() || author == L"Brimo") mask |= 2;
    if (description.empty() || description == L"Brimo输入法默认皮肤") mask |= 4;
    return mask;
}

std::wstring RequiredFieldsTip(int mask) {
    static const wchar_t* const kTips[8] = {
        L"",
        L"【提示】 皮肤名称为必填项（需要修改初始值）",
        L"【提示】 皮肤作者为必填项（需要修改初始值）",
        L"【提示】 皮肤名称、作者为必填项（需要修改初始值）",
        L"【提示】 皮肤说明为必填项（需要修改初始值）",
        L"【提示】 皮肤名称、说明为必填项（需要修改初始值）",
        L"【提示】 皮肤作者、说明为必填项（需要修改初始值）",
        L"【提示】 皮肤名称、作者和说明为必填项（需要修改初始值）",
    };
    // Masks outside 0 to 7 give an empty tip, as 0 does; a missing name and description give 1|4 =
    // 5, the tip naming both.
    return mask >= 0 && mask < 8 ? kTips[mask] : std::wstring();
}

}  // namespace skinedit
