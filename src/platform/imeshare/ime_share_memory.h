// The input method's shared settings as this process sees them: one instance per process over the
// settings block that all of the input method's processes share. Creating the block fills it with the
// input method's defaults and the user's settings file ("UI.ini"); the instance writes the user's settings
// back to that file when the process ends.
//
// The editor reads one setting, whether text is drawn by the FreeType engine:
//
//     bool freeType = true;
//     GetIMEShareMemory()->GetBool("FT.Enable", &freeType);   // or simply ReadFreeTypeEnable()
//
// The flag stays true when the block cannot be opened, lacks the key or holds anything but "true"/"false".
//
// Where things live (each can be moved by the environment, which is how tests keep to their own objects):
// - the block and its locks are named "BRIMO_SECTION_IME_IMESHARE", or $ZUNO_IMESHARE_NAME when set;
//   they belong to the current user (lock files in $XDG_RUNTIME_DIR/zuno, else /tmp/zuno-<uid>);
// - "UI.ini" is in $XDG_DATA_HOME/Brimo/BrimoPinyin (default ~/.local/share/Brimo/BrimoPinyin);
// - the input method's program folder is $BRIMO_IME_DIR, else the folder of the running program.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/imeshare/inf_wall.h"
#include "platform/imeshare/shared_mem_map.h"
#include "platform/win32/named_lock.h"

constexpr const wchar_t* kIMEShareBlockName = L"BRIMO_SECTION_IME_IMESHARE";
constexpr DWORD kIMEShareBlockSize = 0x100000;
constexpr const char* kFreeTypeEnableKey = "FT.Enable";

// Where one instance keeps its block and files.
struct IMEShareLocations {
    std::wstring blockName = kIMEShareBlockName;
    std::wstring dataFolder;     // holds "UI.ini"
    std::wstring programFolder;  // holds "serverconfig.json.en"

    static IMEShareLocations FromEnvironment();
};

class CIMEShareMemory : public IRWInfWall {
public:
    // Creates the folders on the way to the settings file; opens nothing yet.
    explicit CIMEShareMemory(IMEShareLocations locations);
    // Saves the user's settings from the block, then closes the block.
    ~CIMEShareMemory() override;
    CIMEShareMemory(const CIMEShareMemory&) = delete;
    CIMEShareMemory& operator=(const CIMEShareMemory&) = delete;

    // Opens the block unless it is open; when this call created it, writes the defaults, the user's
    // settings file and the server configuration into it. A failed open is tried again at the next call.
    bool OpenShareMemory();
    // Copies the user's settings file into the block, under the load/save lock.
    void LoadData();
    // Writes the user's settings from the block over "UI.ini" unless another process is saving (then it
    // logs and returns at once). Nothing is written while the block is not open.
    void SaveData();

    // "FT.Enable" as ReadFreeTypeEnable reads it, read again only when the block's change counter has
    // moved since the last read: text drawing asks before every string it measures, and the read takes the
    // block's cross-process lock (system calls), while the counter is a word in shared memory.
    bool FreeTypeEnabled();

    const std::wstring& SettingsFilePath() const { return settingsPath_; }
    const IMEShareLocations& Locations() const { return locations_; }
    CSharedMemMap& Map() { return map_; }

    bool GetByte(const char* key, BYTE* value) override;
    bool GetPointHex(const char* key, POINT* value) override;
    bool GetPoint(const char* key, POINT* value) override;
    bool GetWString(const char* key, std::wstring* value) override;
    bool GetUInt64(const char* key, ULONGLONG* value) override;
    bool GetUInt32(const char* key, DWORD* value) override;
    bool GetInt(const char* key, int* value) override;
    bool GetString(const char* key, std::string* value) override;
    bool GetBool(const char* key, bool* value) override;
    bool IsMapped() override { return map_.IsOpen(); }

    bool SetByte(const char* key, BYTE value) override;
    bool SetPointHex(const char* key, const POINT& value) override;
    bool SetPoint(const char* key, const POINT& value) override;
    bool SetWString(const char* key, const wchar_t* value) override;
    bool SetWString(const char* key, const std::wstring& value) override;
    bool SetUInt64(const char* key, ULONGLONG value) override;
    bool SetUInt32(const char* key, DWORD value) override;
    bool SetInt(const char* key, int value) override;
    bool SetString(const char* key, const char* value) override;
    bool SetBool(const char* key, bool value) override;
    bool Remove(const char* key) override;

private:
    bool Put(const char* key, const std::string& value);
    void WriteDefaults();
    bool ReadServerWinlogonFix();

    IMEShareLocations locations_;
    CSharedMemMap map_;
    win32::NamedMutex loadSaveLock_;
    std::wstring settingsPath_;
    // The last "FT.Enable" read: the change count it was read at (above bit 1), whether it is known
    // (bit 1) and the flag (bit 0).
    std::atomic<uint64_t> freeTypeCache_{0};
};

// The process-wide instance, never null; at every call an unopened block is opened (or created).
CIMEShareMemory* GetIMEShareMemory();

// GetBool("FT.Enable") with true as the default, as the text drawing asks it; taken from the last read
// while no write has changed the block since (CIMEShareMemory::FreeTypeEnabled).
bool ReadFreeTypeEnable();
