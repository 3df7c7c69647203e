/*
 * Holds a fixed table of preview button entries and derives two views from it on first use: the
 * names of entries whose stateRow flag is set, and the entries that have a tree label, ordered by
 * treeOrder. FindButtonEntry looks an entry up by name. Every result points into the one static
 * table, so the pointers stay valid for the rest of the program.
 */
#include "preview/button_catalog.h"

#include <algorithm>
#include <cwchar>

namespace preview {

const std::vector<ButtonEntry>& ButtonCatalog() {
    // Built once on the first call; C++ initializes a function-local static only once even when
    // several threads call at the same time.
    static const std::vector<ButtonEntry> catalog{
        {L"BtnSearch", L"TOOLTIP_BUTTON_SEARCH", false, true, false, L"搜索", 7, {}},
        {L"BtnLeft", L"TOOLTIP_BUTTON_LEFT", false, true, false, nullptr, 0, {}},
        {L"BtnRight", L"TOOLTIP_BUTTON_RIGHT", false, true, false, nullptr, 0, {}},
        {L"BtnCn",
         L"TOOLTIP_BUTTON_CNOREN",
         true,
         true,
         true,
         L"中英文切换",
         1,
         {{L"中文", 2, 312, L"【提示】 中文按钮超出背景边界"},
          {L"英文", 1, 311, L"【提示】 英文按钮超出背景边界"},
          {L"大写锁定", 3, 313, L"【提示】 大写锁定按钮超出背景边界"}}},
        {L"BtnHalf",
         L"TOOLTIP_BUTTON_HALFORFULL",
         true,
         true,
         true,
         L"全半角切换",
         2,
         {{L"半角", 1, 321, L"【提示】 半角按钮超出背景边界"},
          {L"全角", 2, 322, L"【提示】 全角按钮超出背景边界"}}},
        {L"BtnSymbol",
         L"TOOLTIP_BUTTON_SYMBOL",
         true,
         true,
         true,
         L"中英文标点切换",
         3,
         {{L"中文标点", 1, 331, L"【提示】 中文标点按钮超出背景边界"},
          {L"英文标点", 2, 332, L"【提示】 英文标点按钮超出背景边界"}}},
        {L"BtnSoftkbd", L"TOOLTIP_BUTTON_SOFTKBD", true, true, false, L"软键盘", 4, {}},
        {L"BtnLogin",
         L"TOOLTIP_BUTTON_LOGON",
         true,
         true,
         true,
         L"登录状态",
         8,
         {{L"已登录", 2, 341, L"【提示】 已登录按钮超出背景边界"},
          {L"未登录", 1, 342, L"【提示】 未登录按钮超出背景边界"}}},
        {L"BtnSetting",
         L"TOOLTIP_BUTTON_SETTING",
         true,
         true,
         true,
         L"设置",
         9,
         {{L"设置", 1, 351, L"【提示】 设置按钮超出背景边界", false}}},
        {L"BtnSCTC",
         L"TOOLTIP_BUTTON_SCTC",
         true,
         true,
         false,
         L"简/繁体",
         6,
         {{L"简体", 1, 0, nullptr}, {L"繁体", 2, 0, nullptr}}},
        {L"BtnShuangPin",
         L"TOOLTIP_BUTTON_QUANSHUANG",
         true,
         true,
         false,
         L"全/双拼",
         5,
         {{L"全拼", 1, 0, nullptr}, {L"双拼", 2, 0, nullptr}}},
        {L"BtnLine", nullptr, false, true, false, nullptr, 0, {}},
        {L"BtnAuther", nullptr, false, true, false, nullptr, 0, {}},
        {L"BtnSkinBox", nullptr, false, false, false, L"皮肤盒子", 10, {}},
    };
    return catalog;
}

const std::vector<const wchar_t*>& StateRowButtons() {
    static const std::vector<const wchar_t*> names = [] {
        std::vector<const wchar_t*> list;
        for (const ButtonEntry& entry : ButtonCatalog()) {
            // Names come out in catalog order.
            if (entry.stateRow) list.push_back(entry.name);
        }
        return list;
    }();
    return names;
}

const std::vector<const ButtonEntry*>& TreeGroups() {
    static const std::vector<const ButtonEntry*> groups = [] {
        std::vector<const ButtonEntry*> listed;
        for (const ButtonEntry& entry : ButtonCatalog()) {
            if (entry.treeLabel != nullptr) listed.push_back(&entry);
        }
        // stable_sort keeps catalog order among entries with equal treeOrder.
        std::stable_sort(listed.begin(), listed.end(), [](const ButtonEntry* a, const ButtonEntry* b) {
            return a->treeOrder < b->treeOrder;
        });
        return listed;
    }();
    return groups;
}

const ButtonEntry* FindButtonEntry(const wchar_t* name) {
    if (name == nullptr) return nullptr;
    for (const ButtonEntry& entry : ButtonCatalog()) {
        // A linear scan with exact, case-sensitive comparison; the first entry with that name
        // wins, and an unknown name gives nullptr.
        if (std::wcscmp(entry.name, name) == 0) return &entry;
    }
    return nullptr;
}

}  // namespace preview
