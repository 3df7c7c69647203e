// The edits of the open skin. Every change a designer makes is one edit object: it applies and reverts
// itself, may take in the next edit of the same field (typing a word is one step), names what it changed
// (for the Undo menu) and says which parts of the skin it touched (so that exactly those are drawn again).
// Edits keep what they replaced (an attribute that was absent stays absent after an undo; a replaced
// picture's bytes go back into the working folder) without copying the whole document.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "package/format/skin_info.h"
#include "platform/win32/types.h"

class CSkin;
enum class SkinBackground;
namespace uifw {
class CKXButton;
class CKXElement;
}  // namespace uifw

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

// One attribute an edit sets, as XML gives it.
struct AttributeValue {
    std::string attribute;
    std::wstring value;
    bool operator==(const AttributeValue&) const = default;
};

// Sets several attributes of `element` in the order given, as one step. Edits with the same non-zero
// `mergeKey` on the same element merge (a drag, a run of arrow keys: each a key of its own, see
// NewMergeKey); with key 0 edits of the same attributes merge, as MakeSetAttribute's do.
std::unique_ptr<CSkinEdit> MakeSetAttributes(uifw::CKXElement* element, std::vector<AttributeValue> values,
                                             unsigned parts, std::wstring label, uint64_t mergeKey = 0);
// A key no earlier call gave: one per gesture whose edits should become one step.
uint64_t NewMergeKey();

// `first`, then the edit `then` makes from the skin as `first` left it (none: nothing more), as one step
// named `label`. Reverting reverts both, the second first; applying again applies both as made.
std::unique_ptr<CSkinEdit> MakeSequence(std::unique_ptr<CSkinEdit> first,
                                        std::function<std::unique_ptr<CSkinEdit>(CSkin&)> then,
                                        std::wstring label);

// The windows that take custom buttons: the status bar ("BtnUser") and the candidate window's horizontal
// ("H_BtnUser") and vertical ("V_BtnUser") layouts.
enum class CustomButtonHost { StatusBar, CandidateH, CandidateV };

// Adds a custom button (auto-aligned) to `host`. Reverting takes the very button out again and keeps it,
// so that applying again puts the same button (and what later edits did to it) back. E_FAIL without the
// window.
std::unique_ptr<CSkinEdit> MakeAddCustomButton(CustomButtonHost host = CustomButtonHost::StatusBar);
// Takes the custom button `button` out of `host` and keeps it for the revert. E_INVALIDARG for a button
// that is no custom button of that window (its custom name, any case): fixed buttons are never deleted.
std::unique_ptr<CSkinEdit> MakeDeleteCustomButton(uifw::CKXButton* button,
                                                  CustomButtonHost host = CustomButtonHost::StatusBar);
// The custom button an add edit made; none before its first apply or for other edits.
uifw::CKXButton* AddedCustomButton(const CSkinEdit& edit);

// Replaces the picture (`set` 1..3, `state` 0..5) of a button of the status bar or the candidate window
// with a copy of `sourcePath` (see CSkin::ReplaceButtonPicture). Reverting puts back the picture element
// the button had (or none) and the replaced file byte for byte (or removes the new one).
std::unique_ptr<CSkinEdit> MakeReplaceButtonPicture(uifw::CKXButton* button, int set, int state,
                                                    std::wstring sourcePath);

// Replaces the background picture of `target` with a copy of the file `sourcePath` (see
// CSkin::ReplaceBackgroundPicture); reverting puts the old picture file back byte for byte.
std::unique_ptr<CSkinEdit> MakeReplaceBackground(SkinBackground target, std::wstring sourcePath);

}  // namespace skinedit
