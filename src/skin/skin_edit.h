// The edits of the open skin. Every change a designer makes is one edit object: it applies and reverts
// itself, may take in the next edit of the same field (typing a word is one step), names what it changed
// (for the Undo menu) and says which parts of the skin it touched (so that exactly those are drawn again).
// Edits keep what they replaced (an attribute that was absent stays absent after an undo; a replaced
// picture's bytes go back into the working folder) without copying the whole document.
#pragma once

#include <memory>
#include <string>

#include "package/format/skin_info.h"
#include "platform/win32/types.h"

class CSkin;
enum class SkinBackground;
namespace uifw {
class CKXElement;
}

namespace skinedit {

// The parts of a skin an edit touches; a panel draws again what an edit it shows has touched.
enum SkinPart : unsigned {
    kPartNone = 0,
    // The information record of skin.xml: drawn by no preview.
    kPartInfo = 1u << 0,
    kPartStatusBar = 1u << 1,
    kPartCandidate = 1u << 2,
    kPartAll = kPartInfo | kPartStatusBar | kPartCandidate,
};

class CSkinEdit {
public:
    virtual ~CSkinEdit() = default;
    // Makes the change (the first time and again after Revert). A failed apply changes nothing.
    virtual HRESULT Apply(CSkin& skin) = 0;
    // Puts back what Apply replaced.
    virtual HRESULT Revert(CSkin& skin) = 0;
    // Takes `next` (applied right after this edit) into this one when both change the same thing, so
    // that reverting this edit reverts both. False when they stay two steps.
    virtual bool MergeWith(const CSkinEdit& next) {
        (void)next;
        return false;
    }
    // What the step is called: "修改名称".
    virtual std::wstring Label() const = 0;
    virtual unsigned Parts() const = 0;
};

// Sets a text of the information record (name, author, description …).
std::unique_ptr<CSkinEdit> MakeSetInfoField(SkinInfoField field, std::wstring value);

// Sets the attribute `attribute` of `element` (an element of one of the skin's window models, alive as
// long as the edit may be applied or reverted) to `value`, as XML would give it. `parts` are the parts the
// element belongs to; `label` names the step.
std::unique_ptr<CSkinEdit> MakeSetAttribute(uifw::CKXElement* element, std::string attribute,
                                            std::wstring value, unsigned parts, std::wstring label);

// Replaces the background picture of `target` with a copy of the file `sourcePath` (see
// CSkin::ReplaceBackgroundPicture); reverting puts the old picture file back byte for byte.
std::unique_ptr<CSkinEdit> MakeReplaceBackground(SkinBackground target, std::wstring sourcePath);

}  // namespace skinedit
