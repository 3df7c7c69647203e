#include "skin/skin_edit.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "package/storage/file_helpers.h"
#include "platform/win32/file.h"
#include "platform/win32/ref_counted.h"
#include "platform/win32/text.h"
#include "preview/candidate_win.h"
#include "skin/skin.h"
#include "uifw/element.h"
#include "uifw/image.h"

namespace skinedit {

namespace {

class CSetInfoField : public CSkinEdit {
public:
    CSetInfoField(SkinInfoField field, std::wstring value) : field_(field), value_(std::move(value)) {}

    HRESULT Apply(CSkin& skin) override {
        std::wstring& text = skin.info.*SkinInfoFieldOf(field_).member;
        if (!old_) old_ = text;
        text = value_;
        return S_OK;
    }
    HRESULT Revert(CSkin& skin) override {
        if (old_) skin.info.*SkinInfoFieldOf(field_).member = *old_;
        return S_OK;
    }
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

class CSetAttribute : public CSkinEdit {
public:
    CSetAttribute(uifw::CKXElement* element, std::string attribute, std::wstring value, unsigned parts,
                  std::wstring label)
        : element_(element),
          attribute_(std::move(attribute)),
          value_(std::move(value)),
          parts_(parts),
          label_(std::move(label)) {}

    HRESULT Apply(CSkin&) override {
        if (element_ == nullptr) return E_INVALIDARG;
        if (!captured_) {
            uifw::PropertyMap map;
            element_->GetProperties(map);
            const auto it = map.find(attribute_);
            // Nested elements (pictures) are not attributes of this kind.
            if (it != map.end() && it->second.element != nullptr) return E_INVALIDARG;
            // The element's whole text state: some attributes set others too ("clrComp" also sets the
            // half-width colour), so putting back the one attribute would not undo everything.
            for (auto& [name, value] : map) {
                if (value.element == nullptr) old_.emplace(name, uifw::PropertyValue{value.text, nullptr});
            }
            captured_ = true;
        }
        uifw::PropertyMap map;
        map[attribute_] = uifw::PropertyValue{value_, nullptr};
        return element_->SetProperties(map);
    }
    HRESULT Revert(CSkin&) override {
        if (!captured_) return S_FALSE;
        const HRESULT hr = element_->SetProperties(old_);
        // Attributes the element did not have go back to "not given", not to a default text.
        uifw::PropertyMap now;
        element_->GetProperties(now);
        for (const auto& [name, value] : now) {
            if (value.element == nullptr && old_.count(name) == 0) element_->ClearProperty(name.c_str());
        }
        return hr;
    }
    bool MergeWith(const CSkinEdit& next) override {
        const auto* other = dynamic_cast<const CSetAttribute*>(&next);
        if (other == nullptr || other->element_ != element_ || other->attribute_ != attribute_) return false;
        value_ = other->value_;
        return true;
    }
    std::wstring Label() const override { return label_; }
    unsigned Parts() const override { return parts_; }

private:
    uifw::CKXElement* element_;
    std::string attribute_;
    std::wstring value_;
    unsigned parts_;
    std::wstring label_;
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

HRESULT RestoreWorkingFile(const std::wstring& path, const std::optional<std::string>& bytes) {
    if (bytes) return zuno::WriteWholeFile(path, bytes->data(), static_cast<DWORD>(bytes->size()));
    const std::string native = zuno::ResolvePathNoCase(path);
    return std::remove(native.c_str()) == 0 ? S_OK : S_FALSE;
}

class CReplaceBackground : public CSkinEdit {
public:
    CReplaceBackground(SkinBackground target, std::wstring sourcePath)
        : target_(target), source_(std::move(sourcePath)) {}

    HRESULT Apply(CSkin& skin) override {
        if (!applied_) return FirstApply(skin);
        if (FAILED(RestoreWorkingFile(path_, newBytes_))) return E_FAIL;
        Show(skin, newPicture_.Get(), newFile_);
        return S_OK;
    }
    HRESULT Revert(CSkin& skin) override {
        if (!applied_) return S_FALSE;
        if (FAILED(RestoreWorkingFile(path_, oldBytes_))) return E_FAIL;
        Show(skin, oldPicture_.Get(), oldFile_);
        return S_OK;
    }
    std::wstring Label() const override { return L"更换背景图片"; }
    unsigned Parts() const override {
        return target_ == SkinBackground::StatusBar ? kPartStatusBar : kPartCandidate;
    }

private:
    HRESULT FirstApply(CSkin& skin) {
        if (skin.WorkingFolder().empty()) return E_FAIL;
        oldPicture_ = zuno::RefPtr<uifw::CKXImage>::Retain(skin.GetBackgroundPicture(target_));
        if (oldPicture_) oldPicture_->GetFile(&oldFile_);
        path_ = skin.WorkingFolder() + skin.BackgroundPictureTarget(target_);
        oldBytes_ = ReadWorkingFile(path_);
        const HRESULT hr = skin.ReplaceBackgroundPicture(target_, 1, source_);
        if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
        newPicture_ = zuno::RefPtr<uifw::CKXImage>::Retain(skin.GetBackgroundPicture(target_));
        if (newPicture_) newPicture_->GetFile(&newFile_);
        newBytes_ = ReadWorkingFile(path_);
        applied_ = true;
        return S_OK;
    }
    // Puts `picture` in as the background (when it is another element than the one shown) with `file`,
    // and makes it read its file again.
    void Show(CSkin& skin, uifw::CKXImage* picture, const std::wstring& file) {
        if (skin.GetBackgroundPicture(target_) != picture) skin.SetBackgroundPicture(target_, picture);
        if (picture == nullptr) return;
        picture->SetFile(file);
        picture->Reload();
        if (target_ != SkinBackground::StatusBar && skin.GetCandidateWin())
            skin.GetCandidateWin()->Relayout();
    }

    SkinBackground target_;
    std::wstring source_;
    bool applied_ = false;
    std::wstring path_;
    zuno::RefPtr<uifw::CKXImage> oldPicture_, newPicture_;
    std::wstring oldFile_, newFile_;
    std::optional<std::string> oldBytes_, newBytes_;
};

}  // namespace

std::unique_ptr<CSkinEdit> MakeSetInfoField(SkinInfoField field, std::wstring value) {
    return std::make_unique<CSetInfoField>(field, std::move(value));
}

std::unique_ptr<CSkinEdit> MakeSetAttribute(uifw::CKXElement* element, std::string attribute,
                                            std::wstring value, unsigned parts, std::wstring label) {
    return std::make_unique<CSetAttribute>(element, std::move(attribute), std::move(value), parts,
                                           std::move(label));
}

std::unique_ptr<CSkinEdit> MakeReplaceBackground(SkinBackground target, std::wstring sourcePath) {
    return std::make_unique<CReplaceBackground>(target, std::move(sourcePath));
}

}  // namespace skinedit
