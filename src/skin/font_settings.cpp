/*
 * Builds undoable CSkinEdit steps for the font and colour attributes of the candidate window and
 * for the preview-only settings. It also holds the page's helpers: listing installed faces through
 * GDI enumeration, finding a list entry by prefix while ignoring ASCII case, and parsing and
 * formatting "face,size,third" attributes. Each edit records the state it replaces on its first
 * Apply and keeps that record across later Apply calls and merges, so Revert returns to the state
 * before the first step. MergeWith folds a later compatible edit into this one by taking its new
 * values.
 */
#include "skin/font_settings.h"

#include <algorithm>
#include <cwctype>
#include <set>

#include "platform/win32/gdi.h"
#include "platform/win32/gdi_font.h"
#include "preview/candidate_win.h"
#include "skin/skin.h"
#include "uifw/button.h"
#include "uifw/property_map.h"

namespace skinedit {

namespace {

// Only A to Z are lowered; every other character, Chinese ones included, is compared by its code
// unit unchanged.
wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

std::wstring Folded(std::wstring_view text) {
    std::wstring out(text);
    std::transform(out.begin(), out.end(), out.begin(), FoldAscii);
    return out;
}

// The EnumFontFamiliesExW callback: param is the std::set passed by InstalledFaces, the set keeps
// each name once, and returning 1 lets the enumeration go on. wcsnlen stops at LF_FACESIZE even if
// the face name has no terminator.
int CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, intptr_t param) {
    auto* faces = reinterpret_cast<std::set<std::wstring>*>(param);
    const std::wstring name(font->lfFaceName, wcsnlen(font->lfFaceName, LF_FACESIZE));
    if (type == TRUETYPE_FONTTYPE && !name.empty() && name[0] != L'@') faces->insert(name);
    return 1;
}

// Reads the window's whole property map on each call and returns an empty text when the attribute
// is absent, which ParseFontAttribute turns into an empty face with size and third 0.
std::wstring AttributeText(preview::CCandidateWin* window, const char* name) {
    uifw::PropertyMap map;
    window->GetProperties(map);
    const std::wstring* text = uifw::FindPropertyText(map, name);
    return text ? *text : std::wstring();
}

// Apply writes values_ and then sets the drawing size to previewSize_, or to the size captured
// before the first Apply. Only text-valued properties are captured; element-valued ones are
// neither saved nor cleared.
class CCandidateAttributesEdit : public CSkinEdit {
public:
    CCandidateAttributesEdit(preview::CCandidateWin* window,
                             std::vector<std::pair<std::string, std::wstring>> values,
                             std::optional<LONG> previewSize, std::wstring label, bool merges)
        : window_(window),
          values_(std::move(values)),
          previewSize_(previewSize),
          label_(std::move(label)),
          merges_(merges) {}

    HRESULT Apply(CSkin&) override {
        if (window_ == nullptr || values_.empty()) return E_INVALIDARG;
        // The capture happens once, so a merged edit that is applied again still reverts to the
        // state before its first Apply.
        if (!captured_) {
            uifw::PropertyMap map;
            window_->GetProperties(map);
            // The window's whole text state: a colour or font attribute sets more than its own field.
            for (auto& [name, value] : map) {
                if (value.element == nullptr) old_.emplace(name, uifw::PropertyValue{value.text, nullptr});
            }
            oldDrawSize_ = window_->GetFontSize();
            captured_ = true;
        }
        uifw::PropertyMap map;
        for (const auto& [name, text] : values_) map[name] = uifw::PropertyValue{text, nullptr};
        const HRESULT hr = window_->SetProperties(map);
        // The size is set after SetProperties, so the reset that writing a font attribute causes
        // does not outlast the step.
        window_->SetFontSize(previewSize_.value_or(oldDrawSize_));
        return hr;
    }
    HRESULT Revert(CSkin&) override {
        // Nothing was captured because Apply never ran, so there is nothing to put back.
        if (!captured_) return S_FALSE;
        const HRESULT hr = window_->SetProperties(old_);
        uifw::PropertyMap now;
        window_->GetProperties(now);
        // Properties that exist now but were absent when captured were added by Apply and are
        // removed, so the text state matches the capture exactly.
        for (const auto& [name, value] : now) {
            if (value.element == nullptr && old_.count(name) == 0) window_->ClearProperty(name.c_str());
        }
        window_->SetFontSize(oldDrawSize_);
        return hr;
    }
    // Merges only when both edits allow it and share the window, the label and the attribute names
    // in the same order. The later values replace these, and a later previewSize replaces this one
    // only when it is given.
    bool MergeWith(const CSkinEdit& next) override {
        const auto* other = dynamic_cast<const CCandidateAttributesEdit*>(&next);
        if (!merges_ || other == nullptr || !other->merges_ || other->window_ != window_ ||
            other->label_ != label_ || !SameNames(other->values_))
            return false;
        values_ = other->values_;
        if (other->previewSize_) previewSize_ = other->previewSize_;
        return true;
    }
    std::wstring Label() const override { return label_; }
    unsigned Parts() const override { return kPartCandidate; }

private:
    // Names are compared by position, so the same names in another order do not count as the same.
    bool SameNames(const std::vector<std::pair<std::string, std::wstring>>& values) const {
        if (values.size() != values_.size()) return false;
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i].first != values_[i].first) return false;
        }
        return true;
    }

    preview::CCandidateWin* window_;
    std::vector<std::pair<std::string, std::wstring>> values_;
    std::optional<LONG> previewSize_;
    std::wstring label_;
    bool merges_;
    bool captured_ = false;
    uifw::PropertyMap old_;
    LONG oldDrawSize_ = 0;
};

// Changes only the window's drawing size; the size it replaces is recorded on the first Apply and
// kept across merges.
class CPreviewFontSizeEdit : public CSkinEdit {
public:
    CPreviewFontSizeEdit(preview::CCandidateWin* window, LONG size) : window_(window), size_(size) {}

    HRESULT Apply(CSkin&) override {
        if (window_ == nullptr) return E_INVALIDARG;
        if (!old_) old_ = window_->GetFontSize();
        window_->SetFontSize(size_);
        return S_OK;
    }
    HRESULT Revert(CSkin&) override {
        if (!old_) return S_FALSE;
        window_->SetFontSize(*old_);
        return S_OK;
    }
    // Any later preview-size edit of the same window merges and takes over its size, so a run of
    // changes undoes as one step.
    bool MergeWith(const CSkinEdit& next) override {
        const auto* other = dynamic_cast<const CPreviewFontSizeEdit*>(&next);
        if (other == nullptr || other->window_ != window_) return false;
        size_ = other->size_;
        return true;
    }
    std::wstring Label() const override { return L"修改预览字体大小"; }
    unsigned Parts() const override { return kPartCandidate; }

private:
    preview::CCandidateWin* window_;
    LONG size_;
    std::optional<LONG> old_;
};

// The page buttons of both orientations, recorded so that Revert can restore the enable state of
// each one.
constexpr const wchar_t* kPageButtons[] = {L"H_BtnLeft", L"H_BtnRight", L"V_BtnLeft", L"V_BtnRight"};

class CPreviewCountEdit : public CSkinEdit {
public:
    explicit CPreviewCountEdit(int count) : count_(count) {}

    HRESULT Apply(CSkin& skin) override {
        // A count of zero or less, or a skin without a candidate window, is refused before
        // anything is recorded.
        if (skin.GetCandidateWin() == nullptr || count_ <= 0) return E_INVALIDARG;
        if (!old_) {
            old_ = skin.PreviewCandidateCount();
            oldData_ = skin.GetCandidateWin()->Data();
            // New sample data enables the page buttons of the orientation shown; undo gives back the
            // states the buttons of both orientations had.
            for (const wchar_t* name : kPageButtons) {
                BOOL enabled = FALSE;
                uifw::CKXButton* button = skin.GetCandidateWin()->FindChildButton(name);
                // A button that is absent, or whose state cannot be read, is not recorded and so
                // is not restored on Revert.
                if (button && SUCCEEDED(button->GetEnable(&enabled))) buttons_.emplace_back(button, enabled);
            }
        }
        skin.SetPreviewCandidateCount(count_, false);
        return S_OK;
    }
    HRESULT Revert(CSkin& skin) override {
        if (!old_ || skin.GetCandidateWin() == nullptr) return S_FALSE;
        skin.SetPreviewCandidateCount(*old_, false);
        // The sample as it was, with what the previews changed in it since it was made (paging state).
        skin.GetCandidateWin()->SetCandidateData(oldData_);
        for (const auto& [button, enabled] : buttons_) button->SetEnable(enabled);
        return S_OK;
    }
    bool MergeWith(const CSkinEdit& next) override {
        const auto* other = dynamic_cast<const CPreviewCountEdit*>(&next);
        // Every later count edit merges, whatever its count, and the first recorded state stays.
        if (other == nullptr) return false;
        count_ = other->count_;
        return true;
    }
    std::wstring Label() const override { return L"修改候选个数"; }
    unsigned Parts() const override { return kPartCandidate; }

private:
    int count_;
    std::optional<int> old_;
    preview::CandidateData oldData_;
    std::vector<std::pair<uifw::CKXButton*, BOOL>> buttons_;
};

}  // namespace

// Returns an empty list when the display DC cannot be created. The filter's empty face name lets
// the enumeration cover every family of the character set.
std::vector<std::wstring> InstalledFaces(BYTE charSet) {
    std::set<std::wstring> faces;
    const HDC screen = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
    if (screen == nullptr) return {};
    LOGFONTW filter{};
    filter.lfCharSet = charSet;
    EnumFontFamiliesExW(screen, &filter, CollectFace, reinterpret_cast<intptr_t>(&faces), 0);
    DeleteDC(screen);
    std::vector<std::wstring> sorted(faces.begin(), faces.end());
    // The sort compares case-folded copies; names equal apart from ASCII case keep the set's
    // ordinal order, so "Arial" comes before "arial".
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::wstring& a, const std::wstring& b) { return Folded(a) < Folded(b); });
    return sorted;
}

// Takes the first match in list order: with entries {"Arial", "Arial Black"}, "ari" gives 0 and
// "arial b" gives 1.
int FindEntryByPrefix(const std::vector<std::wstring>& entries, std::wstring_view text) {
    if (text.empty()) return -1;
    const std::wstring wanted = Folded(text);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].size() >= wanted.size() && Folded(entries[i]).compare(0, wanted.size(), wanted) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// The face is everything before the first comma; with no comma the whole text is the face and both
// numbers stay 0. "宋体,16,0" gives face 宋体, size 16 and third 0.
FontAttribute ParseFontAttribute(std::wstring_view text) {
    FontAttribute font;
    const size_t comma = text.find(L',');
    font.face = std::wstring(text.substr(0, comma));
    if (comma == std::wstring_view::npos) return font;
    int32_t numbers[2] = {0, 0};
    uifw::ScanInts(text.substr(comma + 1), numbers, 2);
    font.size = numbers[0];
    font.third = numbers[1];
    return font;
}

std::wstring FontAttributeText(const FontAttribute& font) {
    return font.face + L"," + std::to_wstring(font.size) + L"," + std::to_wstring(font.third);
}

// The mask keeps the low 24 bits (0x00BBGGRR) and sets the top byte to 0xFF, so a picked
// 0x000000FF is passed on as 0xFF0000FF.
std::wstring OpaqueColorText(COLORREF colour) {
    return uifw::FormatColor((colour & 0xFFFFFFu) | 0xFF000000u);
}

std::unique_ptr<CSkinEdit> MakeSetCandidateAttributes(
    preview::CCandidateWin* window, std::vector<std::pair<std::string, std::wstring>> values,
    std::optional<LONG> previewSize, std::wstring label, bool merges) {
    return std::make_unique<CCandidateAttributesEdit>(window, std::move(values), previewSize,
                                                      std::move(label), merges);
}

// The current faces and third fields are read when the edit is created, not when it is applied.
// With a null window the list stays empty and Apply returns E_INVALIDARG.
std::unique_ptr<CSkinEdit> MakeSetSkinFontSize(preview::CCandidateWin* window, int size) {
    std::vector<std::pair<std::string, std::wstring>> values;
    if (window != nullptr) {
        for (const char* name : {"fontCand", "fontComp", "fontNum"}) {
            FontAttribute font = ParseFontAttribute(AttributeText(window, name));
            font.size = size;
            values.emplace_back(name, FontAttributeText(font));
        }
    }
    return MakeSetCandidateAttributes(window, std::move(values), size, L"修改字体大小", true);
}

// Both attributes get the same text, so "fontNum" also takes the size and the third field of
// "fontCand".
std::unique_ptr<CSkinEdit> MakeSetChineseFace(preview::CCandidateWin* window, const std::wstring& face) {
    std::vector<std::pair<std::string, std::wstring>> values;
    if (window != nullptr) {
        // The number font follows the Chinese face, with the candidate font's third field.
        FontAttribute font = ParseFontAttribute(AttributeText(window, "fontCand"));
        font.face = face;
        values.emplace_back("fontCand", FontAttributeText(font));
        values.emplace_back("fontNum", FontAttributeText(font));
    }
    return MakeSetCandidateAttributes(window, std::move(values), std::nullopt, L"修改中文字体", true);
}

// Only "fontComp" changes; its size and third field are the ones the window has when the edit is
// created.
std::unique_ptr<CSkinEdit> MakeSetEnglishFace(preview::CCandidateWin* window, const std::wstring& face) {
    std::vector<std::pair<std::string, std::wstring>> values;
    if (window != nullptr) {
        FontAttribute font = ParseFontAttribute(AttributeText(window, "fontComp"));
        font.face = face;
        values.emplace_back("fontComp", FontAttributeText(font));
    }
    return MakeSetCandidateAttributes(window, std::move(values), std::nullopt, L"修改英文字体", true);
}

std::unique_ptr<CSkinEdit> MakeSetPreviewFontSize(preview::CCandidateWin* window, LONG size) {
    return std::make_unique<CPreviewFontSizeEdit>(window, size);
}

std::unique_ptr<CSkinEdit> MakeSetPreviewCandidateCount(int count) {
    return std::make_unique<CPreviewCountEdit>(count);
}

}  // namespace skinedit
