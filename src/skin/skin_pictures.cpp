// CSkin: replacing the background and button pictures with files the designer chooses.
#include <filesystem>

#include "package/format/picture_names.h"
#include "package/storage/entry_name.h"
#include "package/storage/file_helpers.h"
#include "platform/log/log.h"
#include "preview/candidate_win.h"
#include "preview/status_win.h"
#include "skin/skin.h"
#include "uifw/button.h"
#include "uifw/element_registry.h"
#include "uifw/image.h"

// Creates an image element through the registry with the skin's resource file. If the registry
// returns an element that is not a CKXImage, its owner reference is dropped and null is returned.
// A returned picture carries an owner reference that the caller must hand to a window or button
// and then drop.
uifw::CKXImage* CSkin::NewPicture() {
    uifw::CKXElement* element = nullptr;
    uifw::CreateElementByType("CKXImage", &element, nullptr, resourceFile_);
    auto* picture = dynamic_cast<uifw::CKXImage*>(element);
    if (picture == nullptr && element != nullptr) element->DropOwnerReference();
    return picture;
}

HRESULT CSkin::CopyIntoWorkingFolder(const std::wstring& sourcePath, const std::wstring& name,
                                     std::wstring* stored) {
    if (WorkingFolder().empty()) return E_FAIL;
    // The name comes from the skin's own files: one that would leave the working folder is refused,
    // not bent into another name.
    std::wstring plain = zuno::TrimEntryName(name);
    // Turns forward slashes into backslashes so the trimmed name can be compared character for
    // character with what SafeRelativePath returns.
    for (wchar_t& c : plain) {
        if (c == L'/') c = L'\\';
    }
    const std::wstring safe = zuno::SafeRelativePath(name);
    // A name is refused when SafeRelativePath changes it or empties it; it is never stored under
    // the changed name.
    if (safe.empty() || safe != plain || !zuno::IsSafeEntryName(name)) {
        Log(LOG_LEVEL_ERROR, L"Picture name [%s] leaves the skin's folder", name.c_str());
        return E_FAIL;
    }
    BYTE* data = nullptr;
    DWORD length = 0;
    if (!zuno::LoadFile(sourcePath, &data, &length)) return E_FAIL;
    // The EntryBuffer takes over the loaded bytes, so they are freed on every return after the
    // load.
    zuno::EntryBuffer bytes(data);
    if (FAILED(zuno::WriteWholeFile(WorkingPath(safe.c_str()), bytes.get(), length))) return E_FAIL;
    *stored = L"\\" + safe;
    return S_OK;
}

// The status-bar background comes from the status window, and both candidate backgrounds come from
// the candidate window by orientation. The result is null when the window or its picture is
// absent.
uifw::CKXImage* CSkin::GetBackgroundPicture(SkinBackground target) const {
    uifw::CKXImage* current = nullptr;
    if (target == SkinBackground::StatusBar) {
        if (status_) status_->GetBkground(&current);
    } else if (candidate_) {
        current = candidate_->GetOrientationBackground(target == SkinBackground::CandidateV);
    }
    return current;
}

void CSkin::SetBackgroundPicture(SkinBackground target, uifw::CKXImage* picture) {
    if (target == SkinBackground::StatusBar) {
        if (status_) status_->SetBkground(picture);
    } else if (candidate_) {
        candidate_->SetOrientationBackground(target == SkinBackground::CandidateV, picture);
        // The candidate window is laid out again after its background changes.
        candidate_->Relayout();
    }
}

std::wstring CSkin::BackgroundFileName(SkinBackground target) const {
    std::wstring file;
    if (uifw::CKXImage* current = GetBackgroundPicture(target)) current->GetFile(&file);
    const wchar_t* fallback = target == SkinBackground::StatusBar    ? kStatusBackgroundFormat
                              : target == SkinBackground::CandidateV ? kCandidateVBackgroundFormat
                                                                     : kCandidateHBackgroundFormat;
    // The current picture's file name takes precedence; the target's format name is only the
    // fallback passed to BackgroundPictureName.
    return BackgroundPictureName(file, fallback);
}

std::wstring CSkin::BackgroundPictureTarget(SkinBackground target) const {
    return L"\\" + zuno::SafeRelativePath(BackgroundFileName(target));
}

HRESULT CSkin::ReplaceBackgroundPicture(SkinBackground target, int set, const std::wstring& sourcePath) {
    // Only picture set 1 has backgrounds. Any other set, or a missing window, returns S_FALSE and
    // copies nothing.
    if (set != 1) return S_FALSE;
    if (target == SkinBackground::StatusBar ? !status_ : !candidate_) return S_FALSE;
    std::wstring stored;
    // The file is copied before any element is touched, so a failed copy leaves the window model
    // unchanged.
    if (FAILED(CopyIntoWorkingFolder(sourcePath, BackgroundFileName(target), &stored))) return E_FAIL;

    uifw::CKXImage* picture = GetBackgroundPicture(target);
    if (picture == nullptr) {
        picture = NewPicture();
        if (picture == nullptr) return E_FAIL;
        SetBackgroundPicture(target, picture);
        // The picture is set on the window before the creation reference is dropped; dropping it
        // first would leave the window with a picture nobody owns.
        picture->DropOwnerReference();  // the window holds its own reference now
    }
    picture->SetFile(stored);
    picture->Reload();
    if (target != SkinBackground::StatusBar) candidate_->Relayout();
    return S_OK;
}

namespace {

using PictureGetter = HRESULT (uifw::CKXButton::*)(uifw::CKXImage**);
using PictureSetter = HRESULT (uifw::CKXButton::*)(uifw::CKXImage*);
struct PictureSlot {
    PictureGetter get;
    PictureSetter set;
};

// The button pictures by picture set and state (normal, over, down, disable, mouse-in, mouse-out).
#define ZUNO_SLOTS(n)                                                                   \
    {                                                                                   \
        {&uifw::CKXButton::GetNormalImg##n, &uifw::CKXButton::SetNormalImg##n},         \
            {&uifw::CKXButton::GetOverImg##n, &uifw::CKXButton::SetOverImg##n},         \
            {&uifw::CKXButton::GetDownImg##n, &uifw::CKXButton::SetDownImg##n},         \
            {&uifw::CKXButton::GetDisableImg##n, &uifw::CKXButton::SetDisableImg##n},   \
            {&uifw::CKXButton::GetMouseInImg##n, &uifw::CKXButton::SetMouseInImg##n}, { \
            &uifw::CKXButton::GetMouseOutImg##n, &uifw::CKXButton::SetMouseOutImg##n    \
        }                                                                               \
    }
// The table is indexed [set − 1][state]. Set 1 uses the accessors without a suffix and sets 2 and
// 3 use the "2" and "3" accessors; the states are in the order of the comment above the macro.
const PictureSlot kButtonPictures[3][6] = {ZUNO_SLOTS(), ZUNO_SLOTS(2), ZUNO_SLOTS(3)};
#undef ZUNO_SLOTS

// Identifies new picture files of buttons; any number unused in the folder will do.
uint32_t g_pictureNumber = 0;

}  // namespace

HRESULT CSkin::ReplaceButtonPicture(uifw::CKXButton* button, int set, int state,
                                    const std::wstring& sourcePath, uifw::CKXImage** picture) {
    // Bad arguments, or a button that belongs to neither window, return S_FALSE without any
    // change.
    if (button == nullptr || set < 1 || set > 3 || state < 0 || state > 5) return S_FALSE;
    const bool ours =
        (status_ && status_->IsChildButton(button)) || (candidate_ && candidate_->IsChildButton(button));
    if (!ours) return S_FALSE;
    const PictureSlot& slot = kButtonPictures[set - 1][state];
    uifw::CKXImage* current = nullptr;
    (button->*slot.get)(&current);
    std::wstring file;
    if (current != nullptr) current->GetFile(&file);
    std::wstring buttonName;
    button->GetName(&buttonName);
    std::wstring name;
    // The counter rises on every attempt, so a number is never offered twice in one process. When
    // the current file name has three characters or fewer, names are made until none resolves,
    // without regard to case, to an existing file. Otherwise the first name is used, and the
    // existing file is overwritten.
    do {
        name = ButtonPictureName(file, buttonName, set, state, ++g_pictureNumber, sourcePath);
        // A name of the current file is kept; a made-up one must not hit a file already there.
    } while (file.size() <= 3 && std::filesystem::exists(zuno::ResolvePathNoCase(
                                     WorkingPath(zuno::TrimEntryName(name).c_str()))));
    std::wstring stored;
    if (FAILED(CopyIntoWorkingFolder(sourcePath, name, &stored))) return E_FAIL;

    // An existing image element is reused, so only its file changes and the element stays the same
    // object.
    uifw::CKXImage* target = current;
    if (target == nullptr) {
        target = NewPicture();
        if (target == nullptr) return E_FAIL;
        (button->*slot.set)(target);
        target->DropOwnerReference();  // the button holds its own reference now
    }
    target->SetFile(stored);
    target->Reload();
    // The returned pointer is the button's own picture element.
    if (picture != nullptr) *picture = target;
    return S_OK;
}

uifw::CKXImage* CSkin::GetButtonPicture(uifw::CKXButton* button, int set, int state) {
    if (button == nullptr || set < 1 || set > 3 || state < 0 || state > 5) return nullptr;
    const PictureSlot& slot = kButtonPictures[set - 1][state];
    uifw::CKXImage* current = nullptr;
    (button->*slot.get)(&current);
    return current;
}

void CSkin::SetButtonPicture(uifw::CKXButton* button, int set, int state, uifw::CKXImage* picture) {
    if (button == nullptr || set < 1 || set > 3 || state < 0 || state > 5) return;
    const PictureSlot& slot = kButtonPictures[set - 1][state];
    (button->*slot.set)(picture);
}

std::wstring CSkin::ButtonPictureTarget(uifw::CKXButton* button, int set, int state,
                                        const std::wstring& sourcePath) const {
    uifw::CKXImage* current = GetButtonPicture(button, set, state);
    std::wstring file;
    if (current != nullptr) current->GetFile(&file);
    // A current file name of three characters or fewer yields no target, because the replacement
    // would get a made-up name with a number ReplaceButtonPicture has not yet chosen.
    if (file.size() <= 3) return {};
    std::wstring buttonName;
    button->GetName(&buttonName);
    const std::wstring safe =
        zuno::SafeRelativePath(ButtonPictureName(file, buttonName, set, state, 0, sourcePath));
    return safe.empty() ? std::wstring() : L"\\" + safe;
}
