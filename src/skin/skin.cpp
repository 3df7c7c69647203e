#include "skin/skin.h"

#include <tinyxml.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "imaging/picture_loader.h"
#include "package/format/guid_text.h"
#include "package/format/skin_xml.h"
#include "package/format/xml_text.h"
#include "package/storage/db_file.h"
#include "package/storage/db_folder.h"
#include "package/storage/file_helpers.h"
#include "package/storage/package_extract.h"
#include "package/storage/package_format.h"
#include "package/storage/package_limits.h"
#include "package/storage/zip_archive.h"
#include "package/storage/zip_folder.h"
#include "package/storage/zip_parser.h"
#include "platform/log/log.h"
#include "platform/win32/file.h"
#include "platform/win32/format.h"
#include "platform/win32/kernel.h"
#include "platform/win32/resource.h"
#include "platform/win32/text.h"
#include "preview/candidate_win.h"
#include "preview/status_win.h"
#include "skin/working_folder.h"
#include "uifw/element_xml.h"
#include "uifw/image.h"
#include "uifw/resource_file.h"

namespace {

// The built-in default skin among the program's resources.
constexpr WORD kDefaultSkinId = 132;
constexpr const wchar_t* kDefaultSkinType = L"RID_SKIN";
// The sample a skin opens with, and the one its window is laid out with when saved.
constexpr int kSavedCandidateCount = 5;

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

// Folders of editors and exports that ended without cleaning up go, once per process. A later call does
// not wait for the first: the removal only touches folders whose processes have ended.
void RemoveStaleFoldersOnce(const std::wstring& tempFolder) {
    static std::atomic<bool> done{false};
    if (done.exchange(true)) return;
    zuno::RemoveStaleWorkingFolders(tempFolder);
}

// What the models and pictures of an open skin read: the package in memory while the skin has no working
// folder, the working folder once it has one (it then holds every entry of the package and every change).
// A package opened from a file is unpacked into its folder by a thread of its own meanwhile; reads go to
// the folder once that is complete.
class CSkinSource : public zuno::IDBFile {
public:
    explicit CSkinSource(zuno::RefPtr<zuno::IDBFile> first) : current_(std::move(first)) {}
    ~CSkinSource() override { StopExtraction(); }

    HRESULT ReadEntry(std::wstring_view name, BYTE** data, DWORD* length) override {
        if (thread_.joinable() && done_.load(std::memory_order_acquire)) FinishExtraction();
        const HRESULT hr = current_->ReadEntry(name, data, length);
        if (SUCCEEDED(hr)) return hr;
        // Inside the name a backslash separates folders, as in the working folder; an archive's names
        // mostly use "/" (some Windows archivers store "\\"), so an entry in a sub-folder is found the same
        // way before and after the unpacking.
        std::wstring same(name);
        const size_t first = same.find_first_not_of(L"\\ \t");
        for (size_t i = first == std::wstring::npos ? same.size() : first; i < same.size(); ++i) {
            if (same[i] == L'\\') same[i] = L'/';
        }
        if (same == name) return hr;
        return current_->ReadEntry(same, data, length);
    }
    HRESULT Extract2Dir(std::wstring_view name, std::wstring_view targetFolder) override {
        return current_->Extract2Dir(name, targetFolder);
    }
    bool IsOpen() override { return current_->IsOpen(); }
    void SwitchTo(zuno::RefPtr<zuno::IDBFile> next) { current_ = std::move(next); }

    // Unpacks the ZIP package `data` (kept alive by `owner`) into `folder` (made by the caller) on a
    // thread of its own.
    void StartExtraction(std::shared_ptr<void> owner, const BYTE* data, size_t size,
                         const std::wstring& folder) {
        folder_ = folder;
        done_.store(false);
        cancel_.store(false);
        thread_ = std::thread([this, owner, data, size, folder] {
            zuno::ZipReader reader;
            HRESULT hr = E_FAIL;
            if (reader.Open(data, size)) hr = zuno::ExtractZip(reader, L"", folder, true, &cancel_);
            result_ = hr;
            done_.store(true, std::memory_order_release);
        });
    }
    // The folder the thread unpacks into (whole once FinishExtraction succeeded); empty when none.
    const std::wstring& ExtractionFolder() const { return folder_; }
    // Waits for the thread. S_OK when the folder holds the whole package; reads go there from now on.
    // Otherwise the partial folder is deleted and reads stay with the package in memory.
    HRESULT FinishExtraction() {
        if (thread_.joinable()) thread_.join();
        if (folder_.empty()) return E_FAIL;
        if (SUCCEEDED(result_)) {
            if (!switched_) current_ = zuno::MakeRef<zuno::CDBFolder>(folder_);
            switched_ = true;
            return S_OK;
        }
        Log(LOG_LEVEL_ERROR, L"Cannot unpack the skin into [%s]", folder_.c_str());
        zuno::DeleteFolderTree(folder_);
        folder_.clear();
        return E_FAIL;
    }
    // Stops the thread at its next entry and waits for it.
    void StopExtraction() {
        if (!thread_.joinable()) return;
        cancel_.store(true);
        thread_.join();
    }

private:
    zuno::RefPtr<zuno::IDBFile> current_;
    std::thread thread_;
    std::atomic<bool> done_{false};
    std::atomic<bool> cancel_{false};
    HRESULT result_ = E_FAIL;
    std::wstring folder_;
    bool switched_ = false;
};

bool DefaultSkinBytes(const BYTE** data, size_t* size) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(kDefaultSkinId), kDefaultSkinType);
    const void* bytes = resource ? LockResource(LoadResource(module, resource)) : nullptr;
    const DWORD length = resource ? SizeofResource(module, resource) : 0;
    if (bytes == nullptr || length == 0) return false;
    *data = static_cast<const BYTE*>(bytes);
    *size = length;
    return true;
}

CSkin::CSkin() = default;

CSkin::~CSkin() { Close(); }

std::wstring CSkin::WorkingPath(const wchar_t* name) const { return Join(workingFolder_, name); }

std::wstring CSkin::TempFolder() const { return tempFolder_.empty() ? GetTempPathW() : tempFolder_; }

void CSkin::Close() {
    if (source_) {
        // A folder still being filled goes too: the thread stops first.
        source_->StopExtraction();
        const std::wstring pending = source_->ExtractionFolder();
        if (!pending.empty() && pending != workingFolder_) zuno::DeleteFolderTree(pending);
    }
    if (!workingFolder_.empty()) zuno::DeleteFolderTree(workingFolder_);
    candidate_.reset();
    status_.reset();
    resourceFile_.Reset();
    source_.Reset();
    packageBytes_ = nullptr;
    packageSize_ = 0;
    packageCopy_.reset();
}

const std::wstring& CSkin::WorkingFolder() const {
    if (!workingFolder_.empty() || !source_) return workingFolder_;
    if (!source_->ExtractionFolder().empty() && SUCCEEDED(source_->FinishExtraction())) {
        workingFolder_ = source_->ExtractionFolder();
        scriptPath_ = WorkingPath(L"ui.lua");
        packageCopy_.reset();
        packageBytes_ = nullptr;
        packageSize_ = 0;
        return workingFolder_;
    }
    if (packageBytes_ == nullptr) return workingFolder_;
    const std::wstring folder = zuno::CreateWorkingFolder(TempFolder());
    if (folder.empty()) return workingFolder_;
    // Whole or not at all: a partial copy would be saved over the user's package later.
    if (FAILED(zuno::ExtractWholePackageBytes(packageBytes_, packageSize_, folder))) {
        Log(LOG_LEVEL_ERROR, L"Cannot unpack the skin into [%s]", folder.c_str());
        zuno::DeleteFolderTree(folder);
        return workingFolder_;
    }
    workingFolder_ = folder;
    scriptPath_ = WorkingPath(L"ui.lua");
    source_->SwitchTo(zuno::MakeRef<zuno::CDBFolder>(workingFolder_));
    return workingFolder_;
}

bool CSkin::OpenWhileUnpacking(const std::wstring& path) {
    // A file far beyond what a package may unpack to is left to the whole check below.
    const DWORD size = zuno::LoadFileHead(0, path, nullptr);
    if (size < 16 || size > zuno::kMaxPackageBytes + (zuno::kMaxPackageBytes >> 3)) return false;
    // The mapping lives as long as anything reads it: the skin, and the thread that unpacks it.
    auto view = std::make_shared<win32::MappedFile>();
    if (!view->Map(path) || view->Data() == nullptr) return false;
    const BYTE* data = view->Data();
    const size_t length = static_cast<size_t>(view->Size());
    if (zuno::DetectPackageFormat(data, length) != zuno::PackageFormat::Zip) return false;
    {
        // Every name and size is checked before anything is shown, as unpacking it whole would.
        zuno::ZipReader reader;
        if (!reader.Open(data, length) || !zuno::CanExtractWhole(reader)) return false;
    }
    const zuno::RefPtr<zuno::IDBFile> package = zuno::MakeRef<zuno::CDBMemoryFile>(data, length);
    if (!package->IsOpen()) return false;
    const std::wstring folder = zuno::CreateWorkingFolder(TempFolder());
    if (folder.empty()) return false;
    packageCopy_ = view;
    packageBytes_ = data;
    packageSize_ = length;
    source_ = zuno::MakeRef<CSkinSource>(package);
    source_->StartExtraction(view, data, length, folder);
    LoadFromSource();
    return true;
}

void CSkin::LoadFromSource() {
    resourceFile_ = source_;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // A missing or broken description leaves the model empty, as the input method would show it.
    candidate_.reset(new preview::CCandidateWin());
    candidate_->LoadSkin(resourceFile_);
    candidate_->CreateHostWindow(instance);
    SetPreviewCandidateCount(kSavedCandidateCount, true);
    status_.reset(new preview::CStatusWin());
    status_->LoadSkin(resourceFile_);
    status_->CreateHostWindow(instance);

    scriptText_.clear();
    BYTE* data = nullptr;
    DWORD length = 0;
    if (SUCCEEDED(resourceFile_->ReadEntry(L"\\ui.lua", &data, &length))) {
        zuno::EntryBuffer bytes(data);
        scriptText_.assign(reinterpret_cast<const char*>(bytes.get()), length);
    }
    LoadSkinInfo();
    open_ = true;
}

HRESULT CSkin::Open(const std::wstring& path) {
    Close();
    open_ = false;
    RemoveStaleFoldersOnce(TempFolder());

    workingFolder_.clear();
    scriptPath_.clear();
    if (OpenWhileUnpacking(path)) return S_OK;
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
    scriptPath_ = WorkingPath(L"ui.lua");
    source_ = zuno::MakeRef<CSkinSource>(zuno::MakeRef<zuno::CDBFolder>(workingFolder_));
    LoadFromSource();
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
    for (const SkinInfoFieldRow& field : SkinInfoFields()) {
        if (ChildValue(root, field.element, &(info.*field.member))) continue;
        if (field.id == SkinInfoField::Version) info.version = L"1.0.0.1";
        if (field.id == SkinInfoField::Guid) info.guid = CreateGuidString();
    }
}

void CSkin::GetSkinInfo(SkinInfo* out) const {
    if (out != nullptr && open_) *out = info;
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
    const std::wstring path = WorkingPath(name);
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
    if (!resourceFile_ || WorkingFolder().empty()) return E_FAIL;
    if (info.guid.empty()) RenewGuid();
    info.version = L"2.0.0.1";
    StampTime();
    if (FAILED(WriteWorkingFile(L"skin.xml", BuildSkinXml(info)))) return E_FAIL;
    if (candidate_) {
        // The layout writes positions and sizes into the model as it draws an orientation: what is saved
        // must not depend on which preview was drawn last nor on the preview's settings, so both
        // orientations are laid out, always in one order, with the skin's own font size and the sample
        // of five candidates a skin opens with; the preview's settings and orientation come back after.
        const int shown = candidate_->GetLayoutMode();
        const int shownCount = previewCount_;
        const LONG shownSize = candidate_->GetDisplayFont(preview::CandidateFont::Num).lfHeight;
        // The sample sets the page buttons of the orientation laid out, so it is given in each.
        candidate_->SetFontSize(candidate_->GetSkinFontSize());
        for (int mode : {2, 1}) {
            candidate_->SetLayoutMode(mode);
            SetPreviewCandidateCount(kSavedCandidateCount, true);
        }
        const HRESULT saved = SaveModel(candidate_.get(), L"candidate.xml");
        candidate_->SetFontSize(shownSize);
        for (int mode : {2, 1}) {
            candidate_->SetLayoutMode(mode);
            SetPreviewCandidateCount(shownCount, true);
        }
        if (shown != 1) candidate_->SetLayoutMode(shown);
        if (FAILED(saved)) return E_FAIL;
    }
    if (status_ && FAILED(SaveModel(status_.get(), L"status.xml"))) return E_FAIL;
    // The script up to its first zero byte.
    if (FAILED(WriteWorkingFile(L"ui.lua", std::string(scriptText_.c_str())))) return E_FAIL;
    return zuno::ZipFolder(path, workingFolder_);
}

void WarmDefaultSkinFonts() {
    const BYTE* bytes = nullptr;
    size_t size = 0;
    if (!DefaultSkinBytes(&bytes, &size)) return;
    const zuno::RefPtr<zuno::IDBFile> package = zuno::MakeRef<zuno::CDBMemoryFile>(bytes, size);
    if (package->IsOpen()) preview::WarmCandidateFonts(package);
}

namespace {

struct Predecoding {
    std::mutex mutex;
    std::condition_variable done;
    bool running = false;
};

Predecoding& DefaultSkinPredecoding() {
    static Predecoding* state = new Predecoding;  // lives until exit
    return *state;
}

void WaitForDefaultSkinPictures() {
    Predecoding& state = DefaultSkinPredecoding();
    std::unique_lock<std::mutex> lock(state.mutex);
    state.done.wait(lock, [&] { return !state.running; });
}

void DecodeDefaultSkinPictures() {
    const BYTE* bytes = nullptr;
    size_t size = 0;
    if (!DefaultSkinBytes(&bytes, &size)) return;
    zuno::ZipReader reader;
    if (!reader.Open(bytes, size)) return;
    std::vector<uint8_t> entry;
    for (size_t i = 0; i < reader.Count(); ++i) {
        const std::string& name = reader.Name(i);
        if (name.size() < 4 ||
            !win32::EqualsNoCaseAscii(std::string_view(name).substr(name.size() - 4), ".png"))
            continue;
        uint64_t length = 0;
        if (SUCCEEDED(reader.Read(i, &entry, &length)) && length <= UINT32_MAX)
            PredecodePicture(static_cast<DWORD>(length), entry.data());
    }
}

}  // namespace

void BeginPredecodingDefaultSkin() {
    Predecoding& state = DefaultSkinPredecoding();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.running = true;
}

void PredecodeDefaultSkinPictures() {
    DecodeDefaultSkinPictures();
    Predecoding& state = DefaultSkinPredecoding();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.running = false;
    }
    state.done.notify_all();
}

HRESULT CSkin::NewFromDefault(const std::wstring& tempFolder, std::wstring* path) {
    if (path != nullptr) path->clear();
    Close();
    open_ = false;
    workingFolder_.clear();
    scriptPath_.clear();
    (void)tempFolder;  // nothing is written at New any more
    RemoveStaleFoldersOnce(TempFolder());
    // Pictures of the default skin being decoded on another thread are taken ready-made.
    WaitForDefaultSkinPictures();
    const BYTE* bytes = nullptr;
    size_t size = 0;
    if (!DefaultSkinBytes(&bytes, &size)) {
        Log(LOG_LEVEL_ERROR, L"The program carries no default skin");
        return E_FAIL;
    }
    const zuno::RefPtr<zuno::IDBFile> package = zuno::MakeRef<zuno::CDBMemoryFile>(bytes, size);
    if (!package->IsOpen()) return E_FAIL;
    packageBytes_ = bytes;
    packageSize_ = size;
    source_ = zuno::MakeRef<CSkinSource>(package);
    LoadFromSource();
    RenewGuid();
    // A new skin's backgrounds stretch their nine cells.
    if (candidate_) {
        for (bool vertical : {false, true}) {
            if (uifw::CKXImage* background = candidate_->GetOrientationBackground(vertical))
                background->SetDrawStyle(1);
        }
    }
    // Pictures decoded ahead for this skin and not asked for (the elements that show none) go now.
    DropPredecodedPictures();
    return S_OK;
}
