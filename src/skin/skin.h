// CSkin: the skin open in the editor. The package is unpacked into a working folder of its own; the
// texts of skin.xml are kept as fields, the script as bytes, and the candidate window and the status bar
// as live window models loaded from that folder. Saving writes them back into the folder and packs the
// folder into the target package.
#pragma once

#include <memory>
#include <string>

#include "package/format/skin_info.h"
#include "package/storage/db_interfaces.h"
#include "platform/win32/gdi.h"
#include "platform/win32/types.h"
#include "uifw/element.h"

namespace preview {
class CCandidateWin;
class CStatusWin;
}  // namespace preview
namespace uifw {
class CKXButton;
class CKXImage;
class CKXWindow;
}  // namespace uifw

// The built-in default skin (a ZIP package among the program's resources, alive for the whole process);
// false when the program carries none.
bool DefaultSkinBytes(const BYTE** data, size_t* size);
// Opens the faces the default skin's candidate window measures with (preview::WarmCandidateFonts): the
// editor starts with that skin, and may do this on another thread while its window is being made.
void WarmDefaultSkinFonts();
// Decodes the default skin's PNG pictures (PredecodePicture) so that opening it takes them ready-made; may
// run on another thread while the editor's window is being made. BeginPredecodingDefaultSkin, called
// before that thread starts, makes NewFromDefault wait until PredecodeDefaultSkinPictures has run. What
// the skin does not ask for is freed when it has been opened.
void BeginPredecodingDefaultSkin();
void PredecodeDefaultSkinPictures();
// Removes the working folders below `tempFolder` that processes which have ended left behind (a killed
// editor leaves a whole unpacked package), once per process; opening or making a skin asks for it, and the
// editor does it early on its warm-up thread. A call while the first is still running returns at once.
void RemoveStaleFoldersOnce(const std::wstring& tempFolder);

class CSkinSource;

// The window backgrounds a user can replace.
enum class SkinBackground { StatusBar, CandidateH, CandidateV };

class CSkin {
public:
    CSkin();
    virtual ~CSkin();
    CSkin(const CSkin&) = delete;
    CSkin& operator=(const CSkin&) = delete;

    // Opens the package into a new working folder. A ZIP package is mapped and shown from there at once
    // while a thread unpacks it into the folder; whatever needs the folder (WorkingFolder(): a
    // picture replaced, a save) waits for it to be whole. E_FAIL when the package does not open or cannot be
    // unpacked whole (names that would leave the folder, sizes beyond the limits); the skin is then closed
    // and no working folder is left behind.
    HRESULT Open(const std::wstring& path);
    // Writes skin.xml, the window descriptions and ui.lua into the working folder and packs the folder
    // into `path`, which is replaced only when the new package is complete. E_FAIL (with the old
    // package untouched) when any of these writes fails, or when no skin is open.
    HRESULT Save(const std::wstring& path);
    // Deletes the working folder and drops the models and the resource file; the path, the texts, the
    // script and the preview count stay.
    void Close();
    // Opens the built-in default skin straight from the program's memory and gives it a new identifier.
    // No file is written: its working folder is made (and the skin unpacked into it) when something first
    // needs it (WorkingFolder(): a picture replaced, a save), in the folder SetTempFolder gave (else the
    // temporary folder); `tempFolder` is no longer used. `path` is cleared: the new skin has no package
    // file. E_FAIL when the program carries no default skin or it does not open.
    HRESULT NewFromDefault(const std::wstring& tempFolder, std::wstring* path);

    // Reads skin.xml of the working folder into the texts (the identifier keeps its value when the file
    // cannot be read; a missing "version" reads as "1.0.0.1", a missing "guid" as a new identifier).
    void LoadSkinInfo();
    // A copy of the texts, only while a working folder is set (else `out` is left alone).
    void GetSkinInfo(SkinInfo* out) const;
    void RenewGuid();
    // time := local time as 17 digits; never the same text twice in a row.
    void StampTime();
    std::string GetScriptText() const { return scriptText_; }

    // The window models; none while closed.
    preview::CCandidateWin* GetCandidateWin() const { return candidate_.get(); }
    preview::CStatusWin* GetStatusWin() const { return status_.get(); }

    // Gives the candidate window the standard sample with `count` candidates (at least one shown) when
    // `force` is set or the count differs from the one shown; nothing without a candidate window.
    void SetPreviewCandidateCount(int count, bool force);
    // Sizes of the previews ({0, 0} without the model); the candidate sizes switch the orientation.
    SIZE GetStatusPreviewSize();
    SIZE GetCandidatePreviewSizeH();
    SIZE GetCandidatePreviewSizeV();
    // New 32-bit bitmaps of the previews (delete with DeleteObject); null without the model or when
    // rendering fails. The candidate renderings switch the orientation.
    HBITMAP RenderStatusBar();
    HBITMAP RenderCandidateH();
    HBITMAP RenderCandidateV();

    // Copies `sourcePath` over the file of the target's background picture (set 1 only; S_FALSE for
    // other sets or without the model) and makes the picture read it again. A background without a
    // picture gets a new one named "\status_1.png", "\candidateH_1.png" or "\candidateV_1.png". E_FAIL,
    // with the file and the reference unchanged, when the copy fails or the name leaves the folder.
    HRESULT ReplaceBackgroundPicture(SkinBackground target, int set, const std::wstring& sourcePath);
    // The background picture of `target` (not counted for the caller); none without one or the model.
    uifw::CKXImage* GetBackgroundPicture(SkinBackground target) const;
    // Puts `picture` (none allowed) in as the background of `target`; the window counts it.
    void SetBackgroundPicture(SkinBackground target, uifw::CKXImage* picture);
    // The entry name (below the working folder, with a leading backslash) the next replacement of
    // `target`'s picture writes: the current picture's file, else the name a new picture gets.
    std::wstring BackgroundPictureTarget(SkinBackground target) const;
    // The same for the picture (`set` 1..3, `state` 0..5) of a button of the status bar or of the
    // candidate window; the picture's name takes the extension of `sourcePath`. S_FALSE (nothing done)
    // for other sets and states or a button of neither window. `picture` receives the picture used.
    HRESULT ReplaceButtonPicture(uifw::CKXButton* button, int set, int state, const std::wstring& sourcePath,
                                 uifw::CKXImage** picture = nullptr);
    // The entry name (leading backslash) a replacement of that picture with `sourcePath` overwrites: the
    // current picture's file with the source's extension; empty when the picture has no file name yet (it
    // then gets a name no file has).
    std::wstring ButtonPictureTarget(uifw::CKXButton* button, int set, int state,
                                     const std::wstring& sourcePath) const;
    // The picture (`set` 1..3, `state` 0..5) of a button (not counted for the caller), none without one or
    // for other sets and states; and putting one (none allowed) in, which the button counts.
    static uifw::CKXImage* GetButtonPicture(uifw::CKXButton* button, int set, int state);
    static void SetButtonPicture(uifw::CKXButton* button, int set, int state, uifw::CKXImage* picture);

    // The folder the open skin's files are in; made and filled first when the skin was opened from memory
    // and has none yet (empty when that fails or no skin is open).
    const std::wstring& WorkingFolder() const;
    // Whether the skin has a working folder already (without making one).
    bool HasWorkingFolder() const { return !workingFolder_.empty(); }
    const std::wstring& ScriptPath() const { return scriptPath_; }
    int PreviewCandidateCount() const { return previewCount_; }
    // The source the models and new pictures read their files from; none while closed.
    zuno::RefPtr<zuno::IDBFile> GetResourceFile() const { return resourceFile_; }
    // Where working folders are made: the temporary folder unless set (tests point it elsewhere).
    void SetTempFolder(const std::wstring& folder) { tempFolder_ = folder; }

    // The texts of skin.xml; the property pages read and assign them directly.
    SkinInfo info;

private:
    template <class T>
    using Model = std::unique_ptr<T, uifw::ElementDeleter>;

    HRESULT WriteWorkingFile(const wchar_t* name, const std::string& bytes);
    HRESULT SaveModel(uifw::CKXElement* model, const wchar_t* name);
    std::wstring TempFolder() const;
    // The name a replacement of `target`'s picture is copied to: the current picture's file, else the name
    // a new picture gets.
    std::wstring BackgroundFileName(SkinBackground target) const;
    // `name` (relative, backslashes allowed) inside the working folder.
    std::wstring WorkingPath(const wchar_t* name) const;
    SIZE CandidateSize(int mode);
    HBITMAP RenderCandidate(int mode);
    // Copies the file for a picture element: the name is confined to the working folder.
    HRESULT CopyIntoWorkingFolder(const std::wstring& sourcePath, const std::wstring& name,
                                  std::wstring* stored);
    uifw::CKXImage* NewPicture();

    // Sets the source the models read from and loads them, the script and the texts.
    void LoadFromSource();
    // Opens a ZIP package from its mapping and unpacks it into the working folder in the background;
    // false (nothing changed) when the package is not one to open that way.
    bool OpenWhileUnpacking(const std::wstring& path);

    // Made on first need (WorkingFolder), so an accessor may fill them.
    mutable std::wstring workingFolder_;
    mutable std::wstring scriptPath_;
    // The package in memory behind a skin that has no working folder yet (the built-in skin).
    mutable const BYTE* packageBytes_ = nullptr;
    mutable size_t packageSize_ = 0;
    // What keeps packageBytes_ of an opened package file alive (its mapping), until the folder is whole.
    mutable std::shared_ptr<void> packageCopy_;
    bool open_ = false;
    std::wstring tempFolder_;
    int previewCount_ = 1;
    std::string scriptText_;
    // Reads the package in memory until the working folder exists, the folder from then on.
    zuno::RefPtr<CSkinSource> source_;
    zuno::RefPtr<zuno::IDBFile> resourceFile_;
    Model<preview::CCandidateWin> candidate_;
    Model<preview::CStatusWin> status_;
};
