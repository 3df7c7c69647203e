/*
 * Implements the undoable edits of an open skin. Each CSkinEdit subclass changes the skin in Apply
 * and undoes that change in Revert, reports the skin parts it touched through Parts, and names its
 * step through Label. MergeWith lets a following edit fold into an earlier one, so that a run of
 * typing becomes one step. Edits that replace pictures capture the working file's bytes and the
 * picture elements at their first apply; later applies and reverts only write those bytes back and
 * show the matching element. The factory functions at the end hand each edit out behind a
 * unique_ptr.
 */
#include "skin/skin_edit.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <optional>
#include <utility>

#include "package/storage/file_helpers.h"
#include "platform/win32/file.h"
#include "platform/win32/ref_counted.h"
#include "platform/win32/text.h"
#include "preview/candidate_win.h"
#include "preview/status_win.h"
#include "skin/skin.h"
#include "uifw/button.h"
#include "uifw/element.h"
#include "uifw/image.h"
#include "uifw/window.h"

namespace skinedit {

namespace {

// Sets one text field of skin.info, reached through the member pointer that SkinInfoFieldOf gives
// for the field.
class CSetInfoField : public CSkinEdit {
public:
    CSetInfoField(SkinInfoField field, std::wstring value) : field_(field), value_(std::move(value)) {}

    HRESULT Apply(CSkin& skin) override {
        std::wstring& text = skin.info.*SkinInfoFieldOf(field_).member;
        // Only the first apply records the previous text, so after merges Revert still restores
        // the text from before the whole run of edits.
        if (!old_) old_ = text;
        text = value_;
        return S_OK;
    }
    HRESULT Revert(CSkin& skin) override {
        // If Apply never ran, Revert leaves the field as it is.
        if (old_) skin.info.*SkinInfoFieldOf(field_).member = *old_;
        return S_OK;
    }
    // Only an edit of the same field merges; it takes the later value and keeps the first edit's
    // saved text.
    bool MergeWith(const CSkinEdit& next) override {
        const auto* other = dynamic_cast<const CSetInfoField*>(&next);
        if (other == nullptr || other->field_ != field_) return false;
        value_ = other->value_;
        return true;
    }
    std::wstring Label() const override { return std::wstring(L"修改") + SkinInfoFieldOf(field_).label; }
    unsigned Parts() const override { return kPartInfo; }

private:
    SkinInfoField field_;
    std::wstring value_;
    std::optional<std::wstring> old_;
};

// Sets attributes of one element. The element's whole text state is kept at the first apply: some
// attributes set others too ("clrComp" also sets the half-width colour; an alignment moves the rectangle),
// so putting back the changed attributes alone would not undo everything.
class CSetAttributes : public CSkinEdit {
public:
    CSetAttributes(uifw::CKXElement* element, std::vector<AttributeValue> values, unsigned parts,
                   std::wstring label, uint64_t mergeKey)
        : element_(element),
          values_(std::move(values)),
          parts_(parts),
          label_(std::move(label)),
          mergeKey_(mergeKey) {}

    // The first apply checks and snapshots the element; redo skips the snapshot, so Revert always
    // restores the state from before the first apply.
    HRESULT Apply(CSkin&) override {
        if (element_ == nullptr || values_.empty()) return E_INVALIDARG;
        if (!captured_) {
            uifw::PropertyMap map;
            element_->GetProperties(map);
            // Any named attribute that maps to a nested element rejects the whole edit before
            // anything is changed.
            for (const AttributeValue& v : values_) {
                const auto it = map.find(v.attribute);
                // Nested elements (pictures) are not attributes of this kind.
                if (it != map.end() && it->second.element != nullptr) return E_INVALIDARG;
            }
            // The snapshot holds every text attribute, not only the ones being set, because
            // setting one attribute can change others.
            for (auto& [name, value] : map) {
                if (value.element == nullptr) old_.emplace(name, uifw::PropertyValue{value.text, nullptr});
            }
            captured_ = true;
        }
        // One at a time, in the order given: an element reads a map in an order of its own.
        HRESULT result = S_OK;
        // A failing attribute does not stop the rest from being set; the last failure is what
        // Apply returns.
        for (const AttributeValue& v : values_) {
            uifw::PropertyMap map;
            map[v.attribute] = uifw::PropertyValue{v.value, nullptr};
            const HRESULT hr = element_->SetProperties(map);
            if (FAILED(hr)) result = hr;
        }
        return result;
    }
    HRESULT Revert(CSkin&) override {
        // S_FALSE when Apply never took its snapshot, so there is nothing to restore.
        if (!captured_) return S_FALSE;
        const HRESULT hr = element_->SetProperties(old_);
        // Attributes the element did not have go back to "not given", not to a default text.
        uifw::PropertyMap now;
        element_->GetProperties(now);
        for (const auto& [name, value] : now) {
            if (value.element == nullptr && old_.count(name) == 0) element_->ClearProperty(name.c_str());
        }
        // Reading the alignment attributes may have moved the frame by the values being replaced; its
        // rectangle goes back last.
        if (const auto rect = old_.find("rect"); rect != old_.end()) {
            uifw::PropertyMap map;
            map["rect"] = rect->second;
            element_->SetProperties(map);
        }
        return hr;
    }
    bool MergeWith(const CSkinEdit& next) override {
        const auto* other = dynamic_cast<const CSetAttributes*>(&next);
        if (other == nullptr || other->element_ != element_ || other->mergeKey_ != mergeKey_) return false;
        // For example, two edits of ["clrCand"] merge, while ["a","b"] and ["b","a"] do not,
        // because names are compared in order.
        if (mergeKey_ == 0) {
            // Without a key, edits of the same attributes merge (typing into one field).
            if (other->values_.size() != values_.size()) return false;
            for (size_t i = 0; i < values_.size(); ++i) {
                if (other->values_[i].attribute != values_[i].attribute) return false;
            }
            values_ = other->values_;
            return true;
        }
        // With a key, the later value of each attribute wins and moves to the end, so the apply
        // order follows the latest edit; for example, {a,b} merged with {a} gives {b,a}. The
        // snapshot stays the first one.
        for (const AttributeValue& v : other->values_) {
            auto same = std::find_if(values_.begin(), values_.end(), [&](const AttributeValue& mine) {
                return mine.attribute == v.attribute;
            });
            if (same != values_.end()) values_.erase(same);
            values_.push_back(v);
        }
        return true;
    }
    std::wstring Label() const override { return label_; }
    unsigned Parts() const override { return parts_; }

private:
    uifw::CKXElement* element_;
    std::vector<AttributeValue> values_;
    unsigned parts_;
    std::wstring label_;
    uint64_t mergeKey_;
    bool captured_ = false;
    uifw::PropertyMap old_;
};

// The bytes of a file of the working folder, or nothing when it does not exist.
std::optional<std::string> ReadWorkingFile(const std::wstring& path) {
    BYTE* data = nullptr;
    DWORD length = 0;
    if (!zuno::LoadFile(win32::Utf8ToWide(zuno::ResolvePathNoCase(path)), &data, &length))
        return std::nullopt;
    std::string bytes(reinterpret_cast<const char*>(data), length);
    delete[] data;
    return bytes;
}

// A state without bytes is one where the file did not exist, so restoring it deletes the file. A
// failed delete gives S_FALSE, which callers do not treat as a failure.
HRESULT RestoreWorkingFile(const std::wstring& path, const std::optional<std::string>& bytes) {
    if (bytes) return zuno::WriteWholeFile(path, bytes->data(), static_cast<DWORD>(bytes->size()));
    const std::string native = zuno::ResolvePathNoCase(path);
    return std::remove(native.c_str()) == 0 ? S_OK : S_FALSE;
}

// A picture replaced in the working folder: the first apply does the replacement and remembers the
// picture element and the file's bytes before and after; later applies and reverts write those bytes back
// and show the element that goes with them.
class CReplacePicture : public CSkinEdit {
public:
    // The first apply does the real replacement; a redo only writes the captured new bytes back
    // and shows the new element.
    HRESULT Apply(CSkin& skin) override {
        if (!applied_) return FirstApply(skin);
        if (FAILED(RestoreWorkingFile(path_, newBytes_))) return E_FAIL;
        Show(skin, newPicture_.Get(), newFile_);
        return S_OK;
    }
    // Nothing to undo before a successful first apply.
    HRESULT Revert(CSkin& skin) override {
        if (!applied_) return S_FALSE;
        if (FAILED(RestoreWorkingFile(path_, oldBytes_))) return E_FAIL;
        Show(skin, oldPicture_.Get(), oldFile_);
        return S_OK;
    }

protected:
    // Replaces the picture and fills the members below; sets applied_ when it succeeded.
    virtual HRESULT FirstApply(CSkin& skin) = 0;
    // Puts `picture` in (when it is another element than the one shown) with `file`, and makes it read
    // its file again.
    virtual void Show(CSkin& skin, uifw::CKXImage* picture, const std::wstring& file) = 0;

    bool applied_ = false;
    std::wstring path_;
    // Held as RefPtr so that the element swapped out stays alive for a later undo or redo.
    zuno::RefPtr<uifw::CKXImage> oldPicture_, newPicture_;
    std::wstring oldFile_, newFile_;
    // nullopt means the file did not exist in that state.
    std::optional<std::string> oldBytes_, newBytes_;
};

class CReplaceBackground : public CReplacePicture {
public:
    CReplaceBackground(SkinBackground target, std::wstring sourcePath)
        : target_(target), source_(std::move(sourcePath)) {}

    std::wstring Label() const override { return L"更换背景图片"; }
    unsigned Parts() const override {
        return target_ == SkinBackground::StatusBar ? kPartStatusBar : kPartCandidate;
    }

private:
    // The old element, its file name and the bytes at the target path are read before the
    // replacement, since the replacement overwrites that same file.
    HRESULT FirstApply(CSkin& skin) override {
        if (skin.WorkingFolder().empty()) return E_FAIL;
        oldPicture_ = zuno::RefPtr<uifw::CKXImage>::Retain(skin.GetBackgroundPicture(target_));
        if (oldPicture_) oldPicture_->GetFile(&oldFile_);
        path_ = skin.WorkingFolder() + skin.BackgroundPictureTarget(target_);
        oldBytes_ = ReadWorkingFile(path_);
        // Anything other than S_OK counts as a failure; S_FALSE becomes E_FAIL, so applied_ stays
        // false.
        const HRESULT hr = skin.ReplaceBackgroundPicture(target_, 1, source_);
        if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
        newPicture_ = zuno::RefPtr<uifw::CKXImage>::Retain(skin.GetBackgroundPicture(target_));
        if (newPicture_) newPicture_->GetFile(&newFile_);
        newBytes_ = ReadWorkingFile(path_);
        applied_ = true;
        return S_OK;
    }
    // The element is set only when it differs from the one shown. It is then given its file and
    // reloaded so it reads the bytes just written. Only the candidate window is laid out again
    // afterwards; the status bar is not.
    void Show(CSkin& skin, uifw::CKXImage* picture, const std::wstring& file) override {
        if (skin.GetBackgroundPicture(target_) != picture) skin.SetBackgroundPicture(target_, picture);
        if (picture == nullptr) return;
        picture->SetFile(file);
        picture->Reload();
        if (target_ != SkinBackground::StatusBar && skin.GetCandidateWin())
            skin.GetCandidateWin()->Relayout();
    }

    SkinBackground target_;
    std::wstring source_;
};

// Combines two edits into one step. The second edit is built by `then` from the skin as the first
// edit left it, on the first apply that succeeds.
class CSequence : public CSkinEdit {
public:
    CSequence(std::unique_ptr<CSkinEdit> first, std::function<std::unique_ptr<CSkinEdit>(CSkin&)> then,
              std::wstring label)
        : first_(std::move(first)), then_(std::move(then)), label_(std::move(label)) {}

    HRESULT Apply(CSkin& skin) override {
        if (!first_) return E_INVALIDARG;
        const HRESULT hr = first_->Apply(skin);
        if (FAILED(hr)) return hr;
        // `then` runs at most once; it is cleared afterwards, so a redo applies the same second
        // edit. If `then` returns null, the sequence is the first edit alone.
        if (!made_) {
            made_ = true;
            if (then_) second_ = then_(skin);
            then_ = nullptr;
        }
        if (second_ && FAILED(second_->Apply(skin))) {
            // Half a step is no step: the first goes back too.
            first_->Revert(skin);
            return E_FAIL;
        }
        // Returns the first edit's result, which may be S_FALSE.
        return hr;
    }
    // Reverts in the opposite order of Apply.
    HRESULT Revert(CSkin& skin) override {
        if (second_) second_->Revert(skin);
        return first_->Revert(skin);
    }
    std::wstring Label() const override { return label_; }
    // Before the first apply there is no second edit yet, so only the first edit's parts are
    // counted.
    unsigned Parts() const override { return first_->Parts() | (second_ ? second_->Parts() : 0u); }

private:
    std::unique_ptr<CSkinEdit> first_;
    std::function<std::unique_ptr<CSkinEdit>(CSkin&)> then_;
    std::unique_ptr<CSkinEdit> second_;
    std::wstring label_;
    bool made_ = false;
};

// The custom buttons' name in `host`: "BtnUser" on the status bar, "H_BtnUser" / "V_BtnUser" in the
// candidate window's two layouts.
std::wstring CustomButtonName(CustomButtonHost host) {
    switch (host) {
        case CustomButtonHost::CandidateH:
            return L"H_BtnUser";
        case CustomButtonHost::CandidateV:
            return L"V_BtnUser";
        default:
            return L"BtnUser";
    }
}

// Compares letter by letter after towlower; strings of different lengths never match.
bool SameNameNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

// Both candidate layouts, H and V, use the candidate window.
uifw::CKXWindow* HostWindow(CSkin& skin, CustomButtonHost host) {
    if (host == CustomButtonHost::StatusBar) return skin.GetStatusWin();
    return skin.GetCandidateWin();
}

// Adds or deletes a custom button of a window. The button taken out of the window stays alive, owned by
// the edit, so that the step can put the same element back (earlier and later steps refer to it).
class CCustomButtonEdit : public CSkinEdit {
public:
    CCustomButtonEdit(bool add, uifw::CKXButton* button, CustomButtonHost host)
        : add_(add), button_(button), host_(host) {}
    // The edit destroys the button only while it is held, that is, taken out of the window. While
    // the button is in the window, the edit leaves it alone.
    ~CCustomButtonEdit() override {
        if (button_ != nullptr && held_) {
            button_->Destroy();
            button_->DropOwnerReference();
        }
    }

    // Only an add edit gives its button, and only after its first apply has created it.
    uifw::CKXButton* Button() const { return add_ ? button_ : nullptr; }

    HRESULT Apply(CSkin& skin) override {
        uifw::CKXWindow* window = HostWindow(skin, host_);
        if (window == nullptr) return E_FAIL;
        if (add_) {
            // The first apply of an add creates the button, named for its host and aligned
            // automatically. A redo after Revert puts the same element back instead of creating a
            // new one.
            if (button_ == nullptr) {
                button_ = window->CreateChildButton(CustomButtonName(host_));
                if (button_ == nullptr) return E_FAIL;
                button_->SetAutoAlign(TRUE);
                return S_OK;
            }
            return PutBack(window);
        }
        // A delete accepts only a button that is a child of the host window and whose name matches
        // the host's custom-button name, ignoring case. After that first check, redo removes the
        // button without checking again.
        if (!applied_) {
            std::wstring name;
            if (button_ == nullptr || !window->IsChildButton(button_) || FAILED(button_->GetName(&name)) ||
                !SameNameNoCase(name, CustomButtonName(host_)))
                return E_INVALIDARG;
            applied_ = true;
        }
        return TakeOut(window);
    }
    HRESULT Revert(CSkin& skin) override {
        uifw::CKXWindow* window = HostWindow(skin, host_);
        if (window == nullptr || button_ == nullptr) return E_FAIL;
        // An add reverts by taking the button out; a delete reverts by putting it back.
        return add_ ? TakeOut(window) : PutBack(window);
    }
    std::wstring Label() const override { return add_ ? L"添加自定义按钮" : L"删除按钮"; }
    unsigned Parts() const override {
        return host_ == CustomButtonHost::StatusBar ? kPartStatusBar : kPartCandidate;
    }

private:
    HRESULT TakeOut(uifw::CKXWindow* window) {
        // Already out is a no-op with S_FALSE. held_ changes only after the window call succeeds,
        // so a failed call leaves ownership as it was.
        if (held_) return S_FALSE;
        if (!window->IsChildButton(button_)) return E_FAIL;
        const HRESULT hr = window->RemoveChildFrame(button_);
        if (FAILED(hr)) return hr;
        held_ = true;
        return S_OK;
    }
    HRESULT PutBack(uifw::CKXWindow* window) {
        if (!held_) return S_FALSE;
        const HRESULT hr = window->AddChildFrame(button_);
        if (FAILED(hr)) return hr;
        held_ = false;
        return S_OK;
    }

    bool add_;
    uifw::CKXButton* button_;
    CustomButtonHost host_;
    bool held_ = false;
    bool applied_ = false;
};

class CReplaceButtonPicture : public CReplacePicture {
public:
    CReplaceButtonPicture(uifw::CKXButton* button, int set, int state, std::wstring sourcePath)
        : button_(button), set_(set), state_(state), source_(std::move(sourcePath)) {}

    std::wstring Label() const override { return L"更换按钮图片"; }
    unsigned Parts() const override { return parts_; }

private:
    HRESULT FirstApply(CSkin& skin) override {
        if (skin.WorkingFolder().empty() || button_ == nullptr) return E_FAIL;
        preview::CStatusWin* bar = skin.GetStatusWin();
        // The parts are known only at the first apply, from whether the status bar owns the
        // button. Until then Parts reports kPartStatusBar.
        parts_ = bar != nullptr && bar->IsChildButton(button_) ? kPartStatusBar : kPartCandidate;
        oldPicture_ = zuno::RefPtr<uifw::CKXImage>::Retain(CSkin::GetButtonPicture(button_, set_, state_));
        if (oldPicture_) oldPicture_->GetFile(&oldFile_);
        // A picture that has a file keeps its name (with the new file's extension), so that file is the
        // one replaced; a new name is one no file has.
        const std::wstring target = skin.ButtonPictureTarget(button_, set_, state_, source_);
        // An empty target means the picture gets a name no file has yet, so there are no old bytes
        // to keep.
        if (!target.empty()) oldBytes_ = ReadWorkingFile(skin.WorkingFolder() + target);
        uifw::CKXImage* picture = nullptr;
        const HRESULT hr = skin.ReplaceButtonPicture(button_, set_, state_, source_, &picture);
        // S_FALSE counts as a failure and becomes E_INVALIDARG.
        if (hr != S_OK) return FAILED(hr) ? hr : E_INVALIDARG;
        newPicture_ = zuno::RefPtr<uifw::CKXImage>::Retain(picture);
        if (newPicture_) newPicture_->GetFile(&newFile_);
        // The new file's name can differ from the target, for example by extension, so the path
        // comes from the new element's file.
        path_ = skin.WorkingFolder() + newFile_;
        // With no earlier file, oldBytes_ stays empty, and Revert deletes the file the replacement
        // created.
        if (target.empty()) oldBytes_.reset();
        newBytes_ = ReadWorkingFile(path_);
        applied_ = true;
        return S_OK;
    }
    // Same as the background case, but nothing is laid out again.
    void Show(CSkin&, uifw::CKXImage* picture, const std::wstring& file) override {
        if (CSkin::GetButtonPicture(button_, set_, state_) != picture)
            CSkin::SetButtonPicture(button_, set_, state_, picture);
        if (picture == nullptr) return;
        picture->SetFile(file);
        picture->Reload();
    }

    uifw::CKXButton* button_;
    int set_;
    int state_;
    std::wstring source_;
    unsigned parts_ = kPartStatusBar;
};

}  // namespace

std::unique_ptr<CSkinEdit> MakeSetInfoField(SkinInfoField field, std::wstring value) {
    return std::make_unique<CSetInfoField>(field, std::move(value));
}

// Merge key 0: this edit merges with a following edit of the same single attribute on the same
// element.
std::unique_ptr<CSkinEdit> MakeSetAttribute(uifw::CKXElement* element, std::string attribute,
                                            std::wstring value, unsigned parts, std::wstring label) {
    std::vector<AttributeValue> values;
    values.push_back({std::move(attribute), std::move(value)});
    return std::make_unique<CSetAttributes>(element, std::move(values), parts, std::move(label), 0);
}

std::unique_ptr<CSkinEdit> MakeSetAttributes(uifw::CKXElement* element, std::vector<AttributeValue> values,
                                             unsigned parts, std::wstring label, uint64_t mergeKey) {
    return std::make_unique<CSetAttributes>(element, std::move(values), parts, std::move(label), mergeKey);
}

// Counts up from 1 and so never returns 0, the key that means "merge by attribute list".
uint64_t NewMergeKey() {
    static uint64_t last = 0;
    return ++last;
}

std::unique_ptr<CSkinEdit> MakeSequence(std::unique_ptr<CSkinEdit> first,
                                        std::function<std::unique_ptr<CSkinEdit>(CSkin&)> then,
                                        std::wstring label) {
    return std::make_unique<CSequence>(std::move(first), std::move(then), std::move(label));
}

std::unique_ptr<CSkinEdit> MakeAddCustomButton(CustomButtonHost host) {
    return std::make_unique<CCustomButtonEdit>(true, nullptr, host);
}

std::unique_ptr<CSkinEdit> MakeDeleteCustomButton(uifw::CKXButton* button, CustomButtonHost host) {
    return std::make_unique<CCustomButtonEdit>(false, button, host);
}

// Null for any other edit, for a delete, and for an add not yet applied.
uifw::CKXButton* AddedCustomButton(const CSkinEdit& edit) {
    const auto* custom = dynamic_cast<const CCustomButtonEdit*>(&edit);
    return custom ? custom->Button() : nullptr;
}

std::unique_ptr<CSkinEdit> MakeReplaceButtonPicture(uifw::CKXButton* button, int set, int state,
                                                    std::wstring sourcePath) {
    return std::make_unique<CReplaceButtonPicture>(button, set, state, std::move(sourcePath));
}

std::unique_ptr<CSkinEdit> MakeReplaceBackground(SkinBackground target, std::wstring sourcePath) {
    return std::make_unique<CReplaceBackground>(target, std::move(sourcePath));
}

}  // namespace skinedit
