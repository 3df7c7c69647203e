/*
 * Keeps the per-process settings object over a named shared block. The typed getters and setters
 * encode each value as text through the value codec and read or write it in the map, and a failure
 * goes into the last error. GetIMEShareMemory opens the block lazily. Only the process whose open
 * created the block writes the defaults, then lays the user's UI.ini over them through the shared
 * table of setting rows. SaveData walks that same table the other way, and the destructor calls it
 * before closing the block.
 */
#include "platform/imeshare/ime_share_memory.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/imeshare/ini_file.h"
#include "platform/imeshare/share_block.h"
#include "platform/imeshare/value_codec.h"
#include "platform/log/log.h"
#include "platform/win32/file.h"
#include "platform/win32/format.h"
#include "platform/win32/kernel.h"
#include "platform/win32/text.h"

namespace {

// How a row's text is converted: Text is copied as is, UInt32 and Int go through decimal text, and
// Bool goes through "true"/"false".
enum class Kind { Text, UInt32, Int, Bool };

// The settings that travel between "UI.ini" and the block.
struct SettingRow {
    const wchar_t* section;
    const wchar_t* fileKey;
    const char* blockKey;
    Kind kind;
};

// LoadData and SaveData both walk this table, so a row added here is read from UI.ini and written
// back to it alike; the Init rows use other block keys than their file keys, e.g.
// Init/FullWidthChar is the block's StartupFull.
constexpr SettingRow kSettingRows[] = {
    {L"UI", L"SkinID", "SkinID", Kind::Text},
    {L"UI", L"SkinPath", "SkinPath", Kind::Text},
    {L"UI", L"CandidateColor", "CandidateColor", Kind::UInt32},
    {L"UI", L"CompositionColor", "CompositionColor", Kind::UInt32},
    {L"UI", L"CandidateFont", "CandidateFont", Kind::Text},
    {L"UI", L"CompositionFont", "CompositionFont", Kind::Text},
    {L"UI", L"FontSize", "FontSize", Kind::Int},
    {L"Init", L"EnglishMode", "StartupEnglishMode", Kind::Bool},
    {L"Init", L"FullWidthChar", "StartupFull", Kind::Bool},
    {L"Init", L"EnglishSymbol", "StartupEnglishSymbol", Kind::Bool},
    {L"Init", L"TCMode", "StartupTC", Kind::Bool},
};

// Creates each missing folder on the way to `folder`; failures are logged and the rest is still tried.
void CreateFolders(const std::wstring& folder) {
    // Each prefix that ends just before a '/' is made, and then the whole path: for "/a/b" that is
    // "/a" then "/a/b". Starting at 1 skips the empty prefix of an absolute path, and a folder
    // that exists already gives EEXIST, which is not treated as an error.
    const std::string native = win32::ToNativePath(folder);
    for (size_t pos = 1; pos <= native.size(); ++pos) {
        if (pos != native.size() && native[pos] != '/') continue;
        const std::string part = native.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            const DWORD err = SetLastErrorFromErrno(errno);
            DebugLog(LOG_LEVEL_INFO, L"CreateDirectory[%s] Failed [%08X]", win32::Utf8ToWide(part).c_str(),
                     err);
        }
    }
}

// Everything before the last '/', or empty when there is none or it is the first character:
// "/opt/ime/bin" gives "/opt/ime", "x" gives "". An empty result makes ReadServerWinlogonFix
// answer false at once.
std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Accepts only "true" and "false" in any ASCII case; for any other text `value` is left alone and
// false is returned, so LoadData keeps the block's current value.
bool ParseIniBool(const std::wstring& text, bool* value) {
    if (win32::EqualsNoCaseAscii(text, L"true")) {
        *value = true;
        return true;
    }
    if (win32::EqualsNoCaseAscii(text, L"false")) {
        *value = false;
        return true;
    }
    return false;
}

}  // namespace

IMEShareLocations IMEShareLocations::FromEnvironment() {
    IMEShareLocations l;
    // An empty variable counts as unset, leaving the default block name; the program folder below
    // follows the same rule.
    if (const char* name = std::getenv("ZUNO_IMESHARE_NAME"); name != nullptr && *name != '\0') {
        l.blockName = win32::Utf8ToWide(name);
    }
    l.dataFolder = LogConfigurationFolder();
    if (const char* dir = std::getenv("BRIMO_IME_DIR"); dir != nullptr && *dir != '\0') {
        l.programFolder = win32::Utf8ToWide(dir);
    } else {
        l.programFolder = FolderOf(GetProgramPath());
    }
    return l;
}

CIMEShareMemory::CIMEShareMemory(IMEShareLocations locations) : locations_(std::move(locations)) {
    // Without a data folder settingsPath_ stays empty, and LoadData and SaveData then return at
    // once.
    if (!locations_.dataFolder.empty()) {
        CreateFolders(locations_.dataFolder);
        settingsPath_ = locations_.dataFolder + L"/UI.ini";
    }
    // The lock name is derived from the block name, so every process sharing a block also shares
    // its load/save lock; a failed create is only logged.
    const std::wstring lockName = win32::FormatWide(L"%s_LOAD_SAVE", locations_.blockName.c_str());
    if (!loadSaveLock_.Create(lockName)) {
        DebugLog(LOG_LEVEL_INFO, L"CreateMutex[%s] Failed=%08X\n", lockName.c_str(), GetLastError());
    }
}

CIMEShareMemory::~CIMEShareMemory() {
    // Saved before closing, because SaveData reads the block and does nothing once it is closed.
    SaveData();
    map_.Close();
}

bool CIMEShareMemory::OpenShareMemory() {
    if (map_.IsOpen()) return true;
    // A newly opened block's change counter may equal the count held in a stale cache entry, so
    // the cache is dropped before opening.
    freeTypeCache_.store(0, std::memory_order_relaxed);
    if (!map_.Open(locations_.blockName.c_str(), kIMEShareBlockSize)) return false;
    // Only the process whose open created the block fills it, and later openers see the values
    // already there. A failed open leaves the map closed, so the next call tries again.
    if (map_.IsCreated()) WriteDefaults();
    return true;
}

void CIMEShareMemory::WriteDefaults() {
    SetInt("Version", 3);
    SetBool("TipFade.Enable", true);
    SetByte("TipFade.Min", 0);
    SetUInt32("TipFade.Speed", 1000);
    SetUInt32("OptionMenuHotkey", 0x8006004D);
    SetUInt32("SoftkbdHotkey", 0x8006004B);
    SetUInt32("SmileHotkey", 0x80060042);
    SetUInt32("SCTCModeHotkey", 0x80060046);
    SetUInt32("Option.Hotkey", 0x8006004C);
    SetUInt32("Langbar.Hotkey", 0x80060059);
    SetUInt32("Search.Hotkey", 0x80060053);
    SetUInt32("Hotkey.QuanShuang", 0);
    SetBool(kFreeTypeEnableKey, true);
    SetBool("UseBoxInput", false);
    SetInt("Position", 0x7FFF7FFF);
    SetInt("/Local/StatusPos", 0x7FFF7FFF);
    SetInt("SoftkbdPosition", 0x7FFF7FFF);
    SetBool("Langbar.EnableFloat", false);
    SetInt("StatusType", 0);
    SetBool("EmbedLangbar", false);
    SetBool("StartupEnglishMode", false);
    SetBool("StartupFull", false);
    SetBool("StartupEnglishSymbol", false);
    SetBool("StartupTC", false);
    SetBool("OpenUrl.BrimoBrowserFirst", false);
    SetBool("Menu.Auto", false);
    SetBool("Cloud.Smooth", true);
    SetUInt32("Cloud.SmoothSpeed", 500);
    SetBool("SkinAnimate.Enable", true);
    SetUInt32("SkinAnimate.Speed", 1500);
    SetBool("Langbar.EnableFloat", true);

    // The user's file is applied after the defaults so its values overwrite them; the server flag
    // is then set last.
    LoadData();
    SetBool("Fix.EnableEinlogonFix", ReadServerWinlogonFix());
}

// Answers false on every path; when the file is present, the only effect is a log line.
bool CIMEShareMemory::ReadServerWinlogonFix() {
    if (locations_.programFolder.empty()) return false;
    CreateFolders(locations_.programFolder);
    const std::wstring path = locations_.programFolder + L"/serverconfig.json.en";
    struct stat st {};
    if (stat(win32::ToNativePath(path).c_str(), &st) != 0) return false;
    // The file is enciphered with the server's key, which this program does not have: its value counts
    // as missing.
    DebugLog(LOG_LEVEL_INFO, L"[CIMEShareMemory] %s not deciphered, EnableWinlogon taken as false",
             path.c_str());
    return false;
}

void CIMEShareMemory::LoadData() {
    if (settingsPath_.empty() || !map_.IsOpen()) return;
    // Loading under the cross-process lock keeps it from interleaving with another process's
    // SaveData; when the lock is not held nothing is loaded.
    win32::NamedMutexLock lock(loadSaveLock_);
    if (!lock.Held()) return;
    imeshare::IniFile ini;
    if (!ini.Load(settingsPath_)) return;
    for (const SettingRow& row : kSettingRows) {
        std::wstring text;
        if (!ini.Get(row.section, row.fileKey, &text)) continue;
        switch (row.kind) {
            case Kind::Text:
                SetWString(row.blockKey, text);
                break;
            case Kind::UInt32:
            case Kind::Int: {
                int number = 0;
                imeshare::DecodeInt(win32::WideToUtf8(text), &number);
                if (row.kind == Kind::Int) {
                    SetInt(row.blockKey, number);
                } else {
                    SetUInt32(row.blockKey, static_cast<DWORD>(number));
                }
                break;
            }
            case Kind::Bool: {
                bool flag = false;
                if (ParseIniBool(text, &flag)) SetBool(row.blockKey, flag);
                break;
            }
        }
    }
}

void CIMEShareMemory::SaveData() {
    if (settingsPath_.empty() || !map_.IsOpen()) return;
    // A zero timeout: when another process holds the lock, the save is skipped rather than waited
    // for. Any result other than WAIT_OBJECT_0 also skips it, and only that result obliges the
    // release below.
    const DWORD wait = loadSaveLock_.Wait(0);
    if (wait == WAIT_TIMEOUT) {
        DebugLog(LOG_LEVEL_INFO, L"[CIMEShareMemory::SaveData] someone is saving. so..");
        return;
    }
    if (wait != WAIT_OBJECT_0) return;

    imeshare::IniSections sections;
    for (const SettingRow& row : kSettingRows) {
        std::wstring text;
        bool have = false;
        switch (row.kind) {
            case Kind::Text:
                have = GetWString(row.blockKey, &text);
                break;
            case Kind::UInt32: {
                DWORD colour = 0;
                have = GetUInt32(row.blockKey, &colour);
                // Written as a signed decimal, the form LoadData reads back through DecodeInt and
                // a cast to DWORD: colour 0xFFFFFFFF is written as "-1".
                text = win32::FormatWide(L"%d", static_cast<int>(colour));
                break;
            }
            case Kind::Int: {
                int number = 0;
                have = GetInt(row.blockKey, &number);
                text = win32::FormatWide(L"%d", number);
                break;
            }
            case Kind::Bool: {
                bool flag = false;
                have = GetBool(row.blockKey, &flag);
                text = flag ? L"true" : L"false";
                break;
            }
        }
        // Only keys the block holds are written; a row whose key is missing or does not decode
        // drops out of the file.
        if (have) sections[row.section][row.fileKey] = text;
    }
    if (!imeshare::WriteIniFile(settingsPath_, sections)) {
        DebugLog(LOG_LEVEL_INFO, L"[CIMEShareMemory::SaveData] %s Failed [%08X]", settingsPath_.c_str(),
                 GetLastError());
    }
    // Reached after both a good and a failed write, so the lock taken above is given back in
    // either case.
    loadSaveLock_.Release();
}

bool CIMEShareMemory::Put(const char* key, const std::string& value) {
    const DWORD result = map_.Write(key, value);
    if (result != ERROR_SUCCESS) {
        SetLastError(result);
        return false;
    }
    return true;
}

bool CIMEShareMemory::GetByte(const char* key, BYTE* value) {
    std::string text;
    BYTE v;
    // Decoding into a local first keeps `*value` unchanged on any failure, as the IRInfWall
    // contract requires; the other typed getters follow the same pattern.
    if (value == nullptr || !map_.Read(key, &text) || !imeshare::DecodeByte(text, &v)) return false;
    *value = v;
    return true;
}

bool CIMEShareMemory::GetPointHex(const char* key, POINT* value) {
    std::string text;
    POINT v;
    if (value == nullptr || !map_.Read(key, &text) || !imeshare::DecodePointHex(text, &v)) return false;
    *value = v;
    return true;
}

bool CIMEShareMemory::GetPoint(const char* key, POINT* value) {
    std::string text;
    POINT v;
    if (value == nullptr || !map_.Read(key, &text) || !imeshare::DecodePoint(text, &v)) return false;
    *value = v;
    return true;
}

bool CIMEShareMemory::GetWString(const char* key, std::wstring* value) {
    std::string text;
    if (value == nullptr || !map_.Read(key, &text)) return false;
    *value = win32::Utf8ToWide(text);
    return true;
}

bool CIMEShareMemory::GetUInt64(const char* key, ULONGLONG* value) {
    std::string text;
    ULONGLONG v;
    if (value == nullptr || !map_.Read(key, &text) || !imeshare::DecodeUInt64(text, &v)) return false;
    *value = v;
    return true;
}

bool CIMEShareMemory::GetUInt32(const char* key, DWORD* value) {
    std::string text;
    DWORD v;
    if (value == nullptr || !map_.Read(key, &text) || !imeshare::DecodeUInt32(text, &v)) return false;
    *value = v;
    return true;
}

bool CIMEShareMemory::GetInt(const char* key, int* value) {
    std::string text;
    int v;
    if (value == nullptr || !map_.Read(key, &text) || !imeshare::DecodeInt(text, &v)) return false;
    *value = v;
    return true;
}

bool CIMEShareMemory::GetString(const char* key, std::string* value) {
    std::string text;
    if (value == nullptr || !map_.Read(key, &text)) return false;
    *value = std::move(text);
    return true;
}

bool CIMEShareMemory::GetBool(const char* key, bool* value) {
    std::string text;
    bool v;
    if (value == nullptr || !map_.Read(key, &text) || !imeshare::DecodeBool(text, &v)) return false;
    *value = v;
    return true;
}

bool CIMEShareMemory::SetByte(const char* key, BYTE value) { return Put(key, imeshare::EncodeByte(value)); }
bool CIMEShareMemory::SetPointHex(const char* key, const POINT& value) {
    return Put(key, imeshare::EncodePointHex(value));
}
bool CIMEShareMemory::SetPoint(const char* key, const POINT& value) {
    return Put(key, imeshare::EncodePoint(value));
}
bool CIMEShareMemory::SetWString(const char* key, const wchar_t* value) {
    if (value == nullptr) {
        SetLastError(imeshare::kBlockInvalid);
        return false;
    }
    return Put(key, win32::WideToUtf8(value));
}
bool CIMEShareMemory::SetWString(const char* key, const std::wstring& value) {
    return Put(key, win32::WideToUtf8(value));
}
bool CIMEShareMemory::SetUInt64(const char* key, ULONGLONG value) {
    return Put(key, imeshare::EncodeUInt64(value));
}
bool CIMEShareMemory::SetUInt32(const char* key, DWORD value) {
    return Put(key, imeshare::EncodeUInt32(value));
}
bool CIMEShareMemory::SetInt(const char* key, int value) { return Put(key, imeshare::EncodeInt(value)); }
bool CIMEShareMemory::SetString(const char* key, const char* value) {
    if (value == nullptr) {
        SetLastError(imeshare::kBlockInvalid);
        return false;
    }
    return Put(key, value);
}
bool CIMEShareMemory::SetBool(const char* key, bool value) { return Put(key, imeshare::EncodeBool(value)); }

bool CIMEShareMemory::Remove(const char* key) {
    const DWORD result = map_.Delete(key);
    if (result != ERROR_SUCCESS) {
        SetLastError(result);
        return false;
    }
    return true;
}

CIMEShareMemory* GetIMEShareMemory() {
    // Both statics are built once, since function-local static initialisation is thread-safe. The
    // mutex only serialises the open-or-retry step, and the instance's destruction at process exit
    // is what saves UI.ini.
    static std::mutex openMutex;
    static CIMEShareMemory instance(IMEShareLocations::FromEnvironment());
    std::lock_guard<std::mutex> lock(openMutex);
    if (!instance.IsMapped()) instance.OpenShareMemory();
    return &instance;
}

bool CIMEShareMemory::FreeTypeEnabled() {
    constexpr uint64_t kKnown = 2;
    if (!map_.IsOpen()) return true;  // a closed block reads as the default
    // The counter is read before the value: a write that lands in between moves it again, so the next
    // call reads afresh.
    const uint64_t count = map_.ChangeCount();
    const uint64_t cached = freeTypeCache_.load(std::memory_order_acquire);
    // The cache answers only when the map offers a change signal, the entry is marked known and
    // its count matches. With count 5 and the flag true, the entry is (5 << 2) | 2 | 1 = 23, and
    // 23 >> 2 == 5 returns 23 & 1, which is true.
    if (map_.HasChangeSignal() && (cached & kKnown) != 0 && (cached >> 2) == count) return (cached & 1) != 0;
    bool enabled = true;
    // A missing or undecodable key leaves `enabled` at its default of true.
    GetBool(kFreeTypeEnableKey, &enabled);
    freeTypeCache_.store((count << 2) | kKnown | (enabled ? 1 : 0), std::memory_order_release);
    return enabled;
}

// Goes through GetIMEShareMemory, so each call also retries opening a block that failed to open.
bool ReadFreeTypeEnable() { return GetIMEShareMemory()->FreeTypeEnabled(); }
