// The one catalog of the input method's named buttons: which window has them, their tool tip key, whether
// the candidate window has them in a horizontal and a vertical variant (H_/V_), whether the previews show
// them in the state rows, and how the status bar page lists them (group label, order, the picture sets
// with their labels and the tips shown when a set's button leaves the bar). Everything that lists buttons
// reads this table.
#pragma once

#include <vector>

namespace preview {

// One picture set of a button as the status bar page knows it: the label of its tree item, the set (kind
// 1 to 3), the tip shown while the button in that set leaves the bar (0: none), and whether the set is an
// item of its own under the group (else the group item edits it).
struct ButtonSetEntry {
    const wchar_t* label;
    int kind;
    int boundsTipKey;
    const wchar_t* boundsTip;
    bool treeItem = true;
};

struct ButtonEntry {
    const wchar_t* name;
    // The tool tip key the input method shows for it; none when it has none.
    const wchar_t* toolTip;
    // A button of the status bar (its tool tip is set when the bar loads).
    bool statusBar;
    // The candidate window has it as "H_<name>" (horizontal) and "V_<name>" (vertical).
    bool candidateOriented;
    // One of the five buttons the status previews show in every look (the scenes, the preview rows).
    bool stateRow;
    // The status bar page's tree: the group label (none: not listed), its place, and the sets listed under
    // it (none: the group itself edits set 1).
    const wchar_t* treeLabel;
    int treeOrder;
    std::vector<ButtonSetEntry> sets;
};

// Every named button, in the order the windows' own lists have them.
const std::vector<ButtonEntry>& ButtonCatalog();
// The five buttons of the status previews' state rows, in catalog order (BtnCn, BtnHalf, BtnSymbol,
// BtnLogin, BtnSetting).
const std::vector<const wchar_t*>& StateRowButtons();
// The entries the button pages' trees list as groups (those with a tree label), in tree order.
const std::vector<const ButtonEntry*>& TreeGroups();
// The entry of `name` (compared exactly), or none.
const ButtonEntry* FindButtonEntry(const wchar_t* name);

}  // namespace preview
