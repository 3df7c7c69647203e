#include "skin/skin.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "imaging/bitmap32.h"
#include "package/format/guid_text.h"
#include "package/format/picture_names.h"
#include "package/format/skin_xml.h"
#include "package/format/xml_text.h"
#include "package/storage/db_file.h"
#include "package/storage/db_folder.h"
#include "package/storage/entry_name.h"
#include "package/storage/file_helpers.h"
#include "package/storage/package_extract.h"
#include "package/storage/zip_folder.h"
#include "platform/log/log.h"
#include "platform/win32/format.h"
#include "platform/win32/kernel.h"
#include "platform/win32/resource.h"
#include "platform/win32/text.h"
#include "preview/candidate_win.h"
#include "preview/sample_texts.h"
#include "preview/status_win.h"
#include "skin/working_folder.h"
#include "uifw/button.h"
#include "uifw/element_registry.h"
#include "uifw/element_xml.h"
#include "uifw/image.h"
#include "uifw/resource_file.h"
#include "uifw/win32_image.h"

namespace {

// The built-in default skin among the program's resources.
constexpr WORD kDefaultSkinId = 132;
constexpr const wchar_t* kDefaultSkinType = L"RID_SKIN";
constexpr const wchar_t* kNewPackageName = L"ZUNOSkinEditor_Tmp.qsk";

std::wstring Join(const std::wstring& folder, const wchar_t* name) {
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
    return folder + L"\\" + name;
}

std::wstring LocalTimeStamp() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return win32::FormatWide(L"%04d%02d%02d%02d%02d%02d%03d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                             t.wSecond, t.wMilliseconds);
}

// The "value" of the root's child `name`, when that child exists.
bool ChildValue(const TiXmlElement* root, const char* name, std::wstring* out) {
    const TiXmlElement* child = root->FirstChildElement(name);
    if (child == nullptr) return false;
    const char* value = child->Attribute("value");
    *out = value ? win32::Utf8ToWide(value) : std::wstring();
    return true;
}

}  // namespace

CSkin::CSkin() = default;

CSkin::~CSkin() { Close(); }

std::wstring CSkin::TempFolder() const { return tempFolder_.empty() ? GetTempPathW() : tempFolder_; }

void CSkin::Close() {
    if (!workingFolder_.empty()) zuno::DeleteFolderTree(workingFolder_);
    candidate_.reset();
    status_.reset();
    resourceFile_.Reset();
}

HRESULT CSkin::Open(const std::wstring& path) {
    Close();
    // Folders of editors and exports that ended without cleaning up go first, once per process.
    static const int stale = zuno::RemoveStaleWorkingFolders(TempFolder());
    (void)stale;

    workingFolder_.clear();
    const std::wstring folder = zuno::CreateWorkingFolder(TempFolder());
    if (folder.empty()) return E_FAIL;

    {
        const zuno::RefPtr<zuno::IDBFile> package = zuno::MakeRef<zuno::CDBFile>(path);
        if (!package->IsOpen()) {
            zuno::DeleteFolderTree(folder);
            return E_FAIL;
        }
    }
    // A partial copy must not be opened: a later save would write it over the original.
    if (FAILED(zuno::ExtractWholePackage(path, folder))) {
        Log(LOG_LEVEL_ERROR, L"Cannot unpack the package [%s]", path.c_str());
        zuno::DeleteFolderTree(folder);
        return E_FAIL;
    }
    workingFolder_ = folder;
    resourceFile_ = zuno::MakeRef<zuno::CDBFolder>(workingFolder_);
    HINSTANCE instance = GetModuleHandleW(nullptr);

    // A missing or broken description leaves the model empty, as the input method would show it.
    candidate_.reset(new preview::CCandidateWin());
    candidate_->LoadSkin(resourceFile_);
    candidate_->CreateHostWindow(instance);
    SetPreviewCandidateCount(5, true);
    status_.reset(new preview::CStatusWin());
    status_->LoadSkin(resourceFile_);
    status_->CreateHostWindow(instance);

    scriptPath_ = Join(workingFolder_, L"ui.lua");
    scriptText_.clear();
    BYTE* data = nullptr;
    DWORD length = 0;
    if (zuno::LoadFile(win32::Utf8ToWide(zuno::ResolvePathNoCase(scriptPath_)), &data, &length)) {
        scriptText_.assign(reinterpret_cast<const char*>(data), length);
        delete[] data;
    }
    LoadSkinInfo();
    return S_OK;
}

void CSkin::LoadSkinInfo() {
    const std::wstring guid = info.guid;
    info = SkinInfo{};
    info.guid = guid;
    if (!resourceFile_) return;
    BYTE* data = nullptr;
    DWORD length = 0;
    if (FAILED(resourceFile_->ReadEntry(L"\\skin.xml", &data, &length))) return;
    zuno::EntryBuffer bytes(data);
    // The text ends at its first zero byte, as a C string would.
    std::string text(reinterpret_cast<const char*>(bytes.get()), length);
    text.resize(std::strlen(text.c_str()));
    TiXmlDocument doc;
    // Through the guarded parser: a hostile skin.xml leaves the fields empty instead of exhausting the stack.
    zuno::ParseXmlText(text, &doc);
    const TiXmlElement* root = doc.RootElement();
    if (root == nullptr) return;
    ChildValue(root, "name", &info.name);
    ChildValue(root, "author", &info.author);
    ChildValue(root, "time", &info.time);
    ChildValue(root, "email", &info.email);
    ChildValue(root, "discrip", &info.description);
    ChildValue(root, "account", &info.account);
    if (!ChildValue(root, "version", &info.version)) info.version = L"1.0.0.1";
    if (!ChildValue(root, "guid", &info.guid)) info.guid = CreateGuidString();
}

void CSkin::GetSkinInfo(SkinInfo* out) const {
    if (out != nullptr && !workingFolder_.empty()) *out = info;
}

void CSkin::RenewGuid() { info.guid = CreateGuidString(); }

void CSkin::StampTime() {
    std::wstring stamp = LocalTimeStamp();
    // Two saves within one millisecond must still tell apart.
    while (stamp == info.time) {
        Sleep(1);
        stamp = LocalTimeStamp();
    }
    info.time = stamp;
}

HRESULT CSkin::WriteWorkingFile(const wchar_t* name, const std::string& bytes) {
    // WriteWholeFile replaces a file whose name differs only in letter case, so "Skin.xml" stays one file.
    const std::wstring path = Join(workingFolder_, name);
    const HRESULT hr = zuno::WriteWholeFile(path, bytes.data(), static_cast<DWORD>(bytes.size()));
    if (FAILED(hr)) Log(LOG_LEVEL_ERROR, L"Cannot write [%s]", path.c_str());
    return hr;
}

HRESULT CSkin::SaveModel(uifw::CKXElement* model, const wchar_t* name) {
    std::string xml;
    if (FAILED(uifw::SaveElementTreeToString(model, &xml))) return E_FAIL;
    return WriteWorkingFile(name, xml);
}

HRESULT CSkin::Save(const std::wstring& path) {
    if (workingFolder_.empty() || !resourceFile_) return E_FAIL;
    if (info.guid.empty()) RenewGuid();
    info.version = L"2.0.0.1";
    StampTime();
    if (FAILED(WriteWorkingFile(L"skin.xml", BuildSkinXml(info)))) return E_FAIL;
    if (candidate_ && FAILED(SaveModel(candidate_.get(), L"candidate.xml"))) return E_FAIL;
    if (status_ && FAILED(SaveModel(status_.get(), L"status.xml"))) return E_FAIL;
    // The script up to its first zero byte.
    if (FAILED(WriteWorkingFile(L"ui.lua", std::string(scriptText_.c_str())))) return E_FAIL;
    return zuno::ZipFolder(path, workingFolder_);
}

HRESULT CSkin::NewFromDefault(const std::wstring& tempFolder, std::wstring* path) {
    const std::wstring folder = zuno::ProcessTempFolder(tempFolder);
    if (folder.empty()) return E_FAIL;
    const std::wstring package = Join(folder, kNewPackageName);
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(kDefaultSkinId), kDefaultSkinType);
    const void* bytes = resource ? LockResource(LoadResource(module, resource)) : nullptr;
    const DWORD size = resource ? SizeofResource(module, resource) : 0;
    if (bytes == nullptr || size == 0 || FAILED(zuno::WriteWholeFile(package, bytes, size))) {
        Log(LOG_LEVEL_ERROR, L"Cannot write the default skin to [%s]", package.c_str());
        return E_FAIL;
    }
    const HRESULT hr = Open(package);
    RenewGuid();
    // A new skin's backgrounds stretch their nine cells.
    if (candidate_) {
        for (bool vertical : {false, true}) {
            if (uifw::CKXImage* background = candidate_->GetOrientationBackground(vertical))
                background->SetDrawStyle(1);
        }
    }
    if (path != nullptr) *path = package;
    return hr;
}

void CSkin::SetPreviewCandidateCount(int count, bool force) {
    if (!candidate_ || (!force && count == previewCount_)) return;
    previewCount_ = count;
    candidate_->SetCandidateData(preview::MakeStandardSample(count));
}

SIZE CSkin::CandidateSize(int mode) {
    SIZE size{0, 0};
    if (!candidate_) return size;
    candidate_->SetLayoutMode(mode);
    candidate_->GetSize(&size);
    return size;
}

SIZE CSkin::GetStatusPreviewSize() {
    SIZE size{0, 0};
    if (status_) status_->GetSize(&size);
    return size;
}

HBITMAP CSkin::RenderStatusBar() {
    if (!status_) return nullptr;
    status_->SetUnseen(FALSE);
    std::unique_ptr<uifw::CWin32Image> picture = status_->RenderToImage(255);
    if (!picture || picture->CurrentBitmap() == nullptr) return nullptr;
    return Bmp32_Copy(picture->CurrentBitmap());
}

SIZE CSkin::GetCandidatePreviewSizeH() { return CandidateSize(1); }
SIZE CSkin::GetCandidatePreviewSizeV() { return CandidateSize(2); }

HBITMAP CSkin::RenderCandidate(int mode) {
    if (!candidate_) return nullptr;
    candidate_->SetLayoutMode(mode);
    candidate_->SetUnseen(FALSE);
    std::unique_ptr<uifw::CWin32Image> picture = candidate_->RenderToImage(255);
    if (!picture || picture->CurrentBitmap() == nullptr) return nullptr;
    return Bmp32_Copy(picture->CurrentBitmap());
}

HBITMAP CSkin::RenderCandidateH() { return RenderCandidate(1); }
HBITMAP CSkin::RenderCandidateV() { return RenderCandidate(2); }

uifw::CKXImage* CSkin::NewPicture() {
    uifw::CKXElement* element = nullptr;
    uifw::CreateElementByType("CKXImage", &element, nullptr, resourceFile_);
    auto* picture = dynamic_cast<uifw::CKXImage*>(element);
    if (picture == nullptr && element != nullptr) element->DropOwnerReference();
    return picture;
}

HRESULT CSkin::CopyIntoWorkingFolder(const std::wstring& sourcePath, const std::wstring& name,
                                     std::wstring* stored) {
    if (workingFolder_.empty()) return E_FAIL;
    // The name comes from the skin's own files: one that would leave the working folder is refused,
    // not bent into another name.
    std::wstring plain = zuno::TrimEntryName(name);
    for (wchar_t& c : plain) {
        if (c == L'/') c = L'\\';
    }
    const std::wstring safe = zuno::SafeRelativePath(name);
    if (safe.empty() || safe != plain || !zuno::IsSafeEntryName(name)) {
        Log(LOG_LEVEL_ERROR, L"Picture name [%s] leaves the skin's folder", name.c_str());
        return E_FAIL;
    }
    BYTE* data = nullptr;
    DWORD length = 0;
    if (!zuno::LoadFile(sourcePath, &data, &length)) return E_FAIL;
    zuno::EntryBuffer bytes(data);
    if (FAILED(zuno::WriteWholeFile(Join(workingFolder_, safe.c_str()), bytes.get(), length))) return E_FAIL;
    *stored = L"\\" + safe;
    return S_OK;
}

HRESULT CSkin::ReplaceBackgroundPicture(SkinBackground target, int set, const std::wstring& sourcePath) {
    if (set != 1) return S_FALSE;
    uifw::CKXImage* current = nullptr;
    const wchar_t* fallback = nullptr;
    switch (target) {
        case SkinBackground::StatusBar:
            if (!status_) return S_FALSE;
            status_->GetBkground(&current);
            fallback = kStatusBackgroundFormat;
            break;
        case SkinBackground::CandidateH:
        case SkinBackground::CandidateV:
            if (!candidate_) return S_FALSE;
            current = candidate_->GetOrientationBackground(target == SkinBackground::CandidateV);
            fallback = target == SkinBackground::CandidateV ? kCandidateVBackgroundFormat
                                                            : kCandidateHBackgroundFormat;
            break;
    }
    std::wstring file;
    if (current != nullptr) current->GetFile(&file);
    std::wstring stored;
    if (FAILED(CopyIntoWorkingFolder(sourcePath, BackgroundPictureName(file, fallback), &stored)))
        return E_FAIL;

    uifw::CKXImage* picture = current;
    if (picture == nullptr) {
        picture = NewPicture();
        if (picture == nullptr) return E_FAIL;
        if (target == SkinBackground::StatusBar) {
            status_->SetBkground(picture);
        } else {
            candidate_->SetOrientationBackground(target == SkinBackground::CandidateV, picture);
        }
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
const PictureSlot kButtonPictures[3][6] = {ZUNO_SLOTS(), ZUNO_SLOTS(2), ZUNO_SLOTS(3)};
#undef ZUNO_SLOTS

// Identifies new picture files of buttons; any number unused in the folder will do.
uint32_t g_pictureNumber = 0;

}  // namespace

HRESULT CSkin::ReplaceButtonPicture(uifw::CKXButton* button, int set, int state,
                                    const std::wstring& sourcePath, uifw::CKXImage** picture) {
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
    do {
        name = ButtonPictureName(file, buttonName, set, state, ++g_pictureNumber, sourcePath);
        // A name of the current file is kept; a made-up one must not hit a file already there.
    } while (file.size() <= 3 && std::filesystem::exists(zuno::ResolvePathNoCase(
                                     Join(workingFolder_, zuno::TrimEntryName(name).c_str()))));
    std::wstring stored;
    if (FAILED(CopyIntoWorkingFolder(sourcePath, name, &stored))) return E_FAIL;

    uifw::CKXImage* target = current;
    if (target == nullptr) {
        target = NewPicture();
        if (target == nullptr) return E_FAIL;
        (button->*slot.set)(target);
        target->DropOwnerReference();  // the button holds its own reference now
    }
    target->SetFile(stored);
    target->Reload();
    if (picture != nullptr) *picture = target;
    return S_OK;
}
