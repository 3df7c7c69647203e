/*
 * Tests CIMEShareMemory, the settings store kept in a named shared-memory block. A new block is
 * seeded with defaults and the user's UI.ini, and SaveData writes the settings back to that file.
 * The fixture gives each test a unique block name and temporary data and program folders. TearDown
 * removes the block and its change signal so no state carries over. Some tests attach through
 * win32::SharedMemory to read or corrupt the header directly: 32 total, 36 count, 48 data offset,
 * 52 bytes used, 56 slots. Sharing is exercised with two objects on one name and the named mutex's
 * acquire counter.
 */
#include "platform/imeshare/ime_share_memory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ime_share_test_env.h"
#include "platform/imeshare/share_block.h"
#include "platform/win32/kernel.h"
#include "platform/win32/shared_mem.h"
#include "support/captured_log.h"
#include "support/temp_dir.h"
#include "support/unique_name.h"

namespace {

// The input method's defaults in the order they are written, then the server configuration's flag.
const char* const kDefaultKeys[] = {
    "Version",
    "TipFade.Enable",
    "TipFade.Min",
    "TipFade.Speed",
    "OptionMenuHotkey",
    "SoftkbdHotkey",
    "SmileHotkey",
    "SCTCModeHotkey",
    "Option.Hotkey",
    "Langbar.Hotkey",
    "Search.Hotkey",
    "Hotkey.QuanShuang",
    "FT.Enable",
    "UseBoxInput",
    "Position",
    "/Local/StatusPos",
    "SoftkbdPosition",
    "Langbar.EnableFloat",
    "StatusType",
    "EmbedLangbar",
    "StartupEnglishMode",
    "StartupFull",
    "StartupEnglishSymbol",
    "StartupTC",
    "OpenUrl.BrimoBrowserFirst",
    "Menu.Auto",
    "Cloud.Smooth",
    "Cloud.SmoothSpeed",
    "SkinAnimate.Enable",
    "SkinAnimate.Speed",
    "Fix.EnableEinlogonFix",
};

// memcpy reads the field without an unaligned access, in host byte order.
uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

class IMEShareMemoryTest : public ::testing::Test {
protected:
    // SetUp only fills in the locations. The tests show that constructing CIMEShareMemory creates
    // the data folder and that OpenShareMemory creates the program folder.
    void SetUp() override {
        locations.blockName = testsupport::UniqueObjectName();
        locations.dataFolder = (dir.Path() / "data" / "Brimo" / "BrimoPinyin").wstring();
        locations.programFolder = (dir.Path() / "program").wstring();
    }
    void TearDown() override { imeshare_test::RemoveBlockObjects(locations.blockName); }

    std::filesystem::path SettingsFile() const {
        return dir.Path() / "data" / "Brimo" / "BrimoPinyin" / "UI.ini";
    }

    // "<absent>" keeps a missing key apart from a key whose value is empty.
    std::string Stored(CIMEShareMemory& m, const char* key) {
        std::string v;
        return m.GetString(key, &v) ? v : "<absent>";
    }

    testsupport::TempDir dir;
    IMEShareLocations locations;
};

}  // namespace

TEST_F(IMEShareMemoryTest, FirstUseCreatesTheBlockWithTheDefaultsInTableOrder) {
    CIMEShareMemory m(locations);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "data" / "Brimo" / "BrimoPinyin"));
    // Construction alone does not map the block. OpenShareMemory maps it, and IsCreated tells
    // whether this object made it.
    EXPECT_FALSE(m.IsMapped());
    ASSERT_TRUE(m.OpenShareMemory());
    EXPECT_TRUE(m.Map().IsCreated());
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "program"));

    bool freeType = false;
    EXPECT_TRUE(m.GetBool("FT.Enable", &freeType));
    EXPECT_TRUE(freeType);
    // Values are stored as text. Most numeric defaults are eight hex digits, Position is decimal
    // and booleans are "true" or "false".
    EXPECT_EQ(Stored(m, "Version"), "3");
    EXPECT_EQ(Stored(m, "TipFade.Min"), "00");
    EXPECT_EQ(Stored(m, "TipFade.Speed"), "000003E8");
    EXPECT_EQ(Stored(m, "Option.Hotkey"), "8006004C");
    EXPECT_EQ(Stored(m, "Hotkey.QuanShuang"), "00000000");
    EXPECT_EQ(Stored(m, "Position"), "2147450879");
    EXPECT_EQ(Stored(m, "Langbar.EnableFloat"), "true");
    EXPECT_EQ(Stored(m, "Cloud.SmoothSpeed"), "000001F4");
    EXPECT_EQ(Stored(m, "Fix.EnableEinlogonFix"), "false");
    // SkinID has no default; it only comes from the settings file.
    EXPECT_EQ(Stored(m, "SkinID"), "<absent>");

    // The data area holds the entries in the order they were first written.
    win32::SharedMemory raw;
    bool created = true;
    ASSERT_TRUE(raw.Create(locations.blockName, kIMEShareBlockSize, &created));
    // Create on an existing name attaches and reports created as false, which proves
    // OpenShareMemory made the block.
    ASSERT_FALSE(created);
    ASSERT_TRUE(raw.Map());
    const uint8_t* b = raw.Data();
    // The key count equals the number of defaults, so nothing else was written on first use.
    ASSERT_EQ(U32(b + 36), std::size(kDefaultKeys));
    const uint32_t dataOffset = U32(b + 48), used = U32(b + 52);
    std::vector<std::string> order;
    // The data area holds "key\0value\0" pairs back to back. Each turn steps over one key and its
    // value until the used byte count is reached. This order is write order, unlike the slots,
    // which are sorted.
    for (uint32_t at = 0; at < used;) {
        const char* key = reinterpret_cast<const char*>(b + dataOffset + at);
        order.emplace_back(key);
        at += static_cast<uint32_t>(std::strlen(key) + 1);
        at += static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(b + dataOffset + at)) + 1);
    }
    EXPECT_EQ(order, std::vector<std::string>(std::begin(kDefaultKeys), std::end(kDefaultKeys)));
}

TEST_F(IMEShareMemoryTest, TheUsersSettingsFileIsCopiedIntoANewBlock) {
    std::filesystem::create_directories(SettingsFile().parent_path());
    // UTF-16 with its mark, as other writers of the file may leave it.
    const std::wstring text =
        L"[UI]\r\nSkinID=默认皮肤\r\nCandidateColor=-16777216\r\nFontSize=13\r\nCandidateFont=微软雅黑\r\n"
        L"[Init]\r\nEnglishMode=TRUE\r\nTCMode=yes\r\nFullWidthChar=false\r\n";
    // FF FE is the UTF-16 little-endian mark. Each character is split low byte first, and every
    // character in this text fits in 16 bits.
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    testsupport::WriteFileBytes(SettingsFile(), bytes);

    CIMEShareMemory m(locations);
    ASSERT_TRUE(m.OpenShareMemory());
    std::wstring skin;
    EXPECT_TRUE(m.GetWString("SkinID", &skin));
    EXPECT_EQ(skin, L"默认皮肤");
    // The file's signed decimal -16777216 is stored as the hex of its 32-bit pattern, FF000000.
    EXPECT_EQ(Stored(m, "CandidateColor"), "FF000000");
    EXPECT_EQ(Stored(m, "FontSize"), "13");
    EXPECT_EQ(Stored(m, "CandidateFont"), "\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91");
    // [Init] keys become Startup* keys. The file's "TRUE" is accepted on load and stored as
    // "true", while "yes" is rejected and the default stays.
    EXPECT_EQ(Stored(m, "StartupEnglishMode"), "true");
    EXPECT_EQ(Stored(m, "StartupTC"), "false");  // "yes" is no boolean: the default stays
    EXPECT_EQ(Stored(m, "StartupFull"), "false");
    // SkinPath is neither in the file nor among the defaults.
    EXPECT_EQ(Stored(m, "SkinPath"), "<absent>");
}

TEST_F(IMEShareMemoryTest, AnExistingBlockIsOpenedAsItIs) {
    CIMEShareMemory first(locations);
    ASSERT_TRUE(first.OpenShareMemory());
    // The first object changes one default and removes another, so the second object can show it
    // sees these edits rather than fresh defaults.
    ASSERT_TRUE(first.SetInt("Version", 7));
    ASSERT_TRUE(first.Remove("FT.Enable"));

    CIMEShareMemory second(locations);
    ASSERT_TRUE(second.OpenShareMemory());
    // The second object attaches to the block as it is: neither the defaults nor the file are
    // applied again.
    EXPECT_FALSE(second.Map().IsCreated());
    int version = 0;
    EXPECT_TRUE(second.GetInt("Version", &version));
    EXPECT_EQ(version, 7);
    bool freeType = true;
    // GetBool fails on an absent key and leaves the output untouched.
    EXPECT_FALSE(second.GetBool("FT.Enable", &freeType));  // absent: the caller's default stands
    EXPECT_TRUE(freeType);
}

TEST_F(IMEShareMemoryTest, FreeTypeFlagReadsOnlyExactBooleans) {
    CIMEShareMemory m(locations);
    ASSERT_TRUE(m.OpenShareMemory());
    struct Case {
        const char* stored;
        bool ok;
        bool flag;
    };
    // Only the exact lower-case "true" and "false" succeed. Anything else, even the empty string,
    // fails and leaves the flag as the caller set it. The lookup below also shows that key case is
    // ignored.
    for (const Case& c : {Case{"TRUE", false, true}, Case{"1", false, true}, Case{"", false, true},
                          Case{"false", true, false}, Case{"true", true, true}}) {
        ASSERT_TRUE(m.SetString("FT.Enable", c.stored));
        bool flag = true;
        EXPECT_EQ(m.GetBool("ft.enable", &flag), c.ok) << c.stored;
        EXPECT_EQ(flag, c.flag) << c.stored;
    }
}

TEST_F(IMEShareMemoryTest, TypedValuesRoundTripAndFailuresLeaveOutputsAlone) {
    CIMEShareMemory m(locations);
    ASSERT_TRUE(m.OpenShareMemory());
    // A POINT can be stored in a hex form or a decimal form, and each reads back through its
    // matching getter, here with keys in other cases.
    ASSERT_TRUE(m.SetPointHex("P.Hex", POINT{-3, 40}));
    ASSERT_TRUE(m.SetPoint("P.Dec", POINT{7, -2}));
    ASSERT_TRUE(m.SetUInt64("Big", 0xFEDCBA9876543210ull));
    ASSERT_TRUE(m.SetWString("Wide", std::wstring(L"宽字符")));
    ASSERT_TRUE(m.SetWString("WideZ", L"z"));
    POINT p;
    EXPECT_TRUE(m.GetPointHex("p.hex", &p));
    EXPECT_EQ(p, (POINT{-3, 40}));
    EXPECT_TRUE(m.GetPoint("P.DEC", &p));
    EXPECT_EQ(p, (POINT{7, -2}));
    ULONGLONG big = 0;
    EXPECT_TRUE(m.GetUInt64("Big", &big));
    EXPECT_EQ(big, 0xFEDCBA9876543210ull);
    std::wstring wide;
    EXPECT_TRUE(m.GetWString("Wide", &wide));
    EXPECT_EQ(wide, L"宽字符");

    ASSERT_TRUE(m.SetString("NotHex", "zz"));
    DWORD u = 5;
    // "zz" is not hex, so the read fails and u keeps 5.
    EXPECT_FALSE(m.GetUInt32("NotHex", &u));
    EXPECT_EQ(u, 5u);
    EXPECT_FALSE(m.GetUInt32("Missing", &u));
    // A null key or a null value is rejected, and the last error is set to 1.
    EXPECT_FALSE(m.SetString("x", nullptr));
    EXPECT_FALSE(m.SetString(nullptr, "x"));
    EXPECT_EQ(GetLastError(), 1u);
}

TEST_F(IMEShareMemoryTest, OnlySuccessfulWritesSetTheChangeSignal) {
    CIMEShareMemory m(locations);
    ASSERT_TRUE(m.OpenShareMemory());
    // ChangeCount is the block's write counter, and each successful write moves it by one.
    const uint32_t start = m.Map().ChangeCount();
    EXPECT_TRUE(m.SetInt("A", 1));
    EXPECT_EQ(m.Map().ChangeCount(), start + 1);
    // Removing an absent key fails with error 13.
    EXPECT_FALSE(m.Remove("NoSuchKey"));
    EXPECT_EQ(GetLastError(), 13u);
    // A value as long as the whole block cannot fit, so the write fails with error 8 and the
    // counter stays.
    EXPECT_FALSE(m.SetString("Huge", std::string(kIMEShareBlockSize, 'h').c_str()));
    EXPECT_EQ(GetLastError(), 8u);
    EXPECT_EQ(m.Map().ChangeCount(), start + 1);
    // Remove finds "A" through a case-insensitive lookup, so this write counts.
    EXPECT_TRUE(m.Remove("a"));
    EXPECT_EQ(m.Map().ChangeCount(), start + 2);
}

TEST_F(IMEShareMemoryTest, ADamagedBlockFailsEveryOperationAndTheFlagStaysTrue) {
    CIMEShareMemory m(locations);
    ASSERT_TRUE(m.OpenShareMemory());
    ASSERT_TRUE(m.SetBool("FT.Enable", false));
    win32::SharedMemory raw;
    bool created = false;
    ASSERT_TRUE(raw.Create(locations.blockName, kIMEShareBlockSize, &created));
    ASSERT_TRUE(raw.Map());
    uint8_t* b = raw.Data();

    // A total beyond the mapping makes the block invalid. Reads fail and keep the caller's value,
    // and writes fail with error 1.
    const uint32_t total = 0x7FFFFFF0;  // claims far more than is mapped
    std::memcpy(b + 32, &total, 4);
    bool flag = true;
    EXPECT_FALSE(m.GetBool("FT.Enable", &flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(m.SetBool("FT.Enable", true));
    EXPECT_EQ(GetLastError(), 1u);

    // The total is restored so that only the slots are bad: each one points at offset 0xEEEEEEEE,
    // far past the data, and the search meets them.
    const uint32_t size = kIMEShareBlockSize;
    std::memcpy(b + 32, &size, 4);
    const uint32_t count = U32(b + 36);
    for (uint32_t i = 0; i < count; ++i) std::memset(b + 56 + 4 * i, 0xEE, 4);  // every slot points outside
    EXPECT_FALSE(m.GetBool("FT.Enable", &flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(m.SetInt("Other", 1));
}

TEST_F(IMEShareMemoryTest, WithoutItsLockFolderTheBlockStaysClosedAndFlagTrue) {
    testsupport::TempDir runtime;
    std::filesystem::create_directory(runtime.Path() / "zuno");
    // Mode 0755 lets other users enter the lock folder under XDG_RUNTIME_DIR, so the mutex is
    // refused and the block is never opened.
    chmod((runtime.Path() / "zuno").c_str(), 0755);  // others could enter: refused
    const std::string saved = std::getenv("XDG_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    testsupport::CapturedLog log;
    {
        CIMEShareMemory m(locations);
        EXPECT_FALSE(m.OpenShareMemory());
        EXPECT_FALSE(m.IsMapped());
        bool flag = true;
        EXPECT_FALSE(m.GetBool("FT.Enable", &flag));
        EXPECT_TRUE(flag);
        EXPECT_FALSE(m.SetBool("FT.Enable", false));
    }
    // The environment is restored right after the object is gone, before the remaining checks run.
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    // The log records the failed mutex name, built from the block name, with the error as eight
    // hex digits.
    EXPECT_TRUE(log.Contains(L"CreateMutex[" + locations.blockName +
                             L"_{1DD2F7F1-D9F9-422e-9AED-AAD4E5FC80DC}] Failed=00000005"))
        << log.Text();
    // Leaving the scope with the block closed writes no settings file.
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));  // nothing to save from a closed block
}

TEST_F(IMEShareMemoryTest, SavingWritesTheUsersSettingsAndLoadingReadsThemBack) {
    {
        CIMEShareMemory m(locations);
        ASSERT_TRUE(m.OpenShareMemory());
        ASSERT_TRUE(m.SetWString("SkinID", L"皮肤一"));
        ASSERT_TRUE(m.SetUInt32("CandidateColor", 0xFF0000FF));
        ASSERT_TRUE(m.SetInt("FontSize", 12));
        ASSERT_TRUE(m.SetBool("StartupTC", true));
        ASSERT_TRUE(m.SetString("StartupFull", "maybe"));  // not a boolean: left out of the file
        m.SaveData();
        // The file is UTF-8 with a mark and CRLF, with sections sorted so [Init] comes first.
        // EnglishMode and EnglishSymbol come from the defaults, and StartupFull is left out.
        // 0xFF0000FF is written as the signed decimal -16776961, which is 4278190335 - 4294967296.
        EXPECT_EQ(testsupport::ReadFileBytes(SettingsFile()),
                  "\xEF\xBB\xBF[Init]\r\nEnglishMode=false\r\nEnglishSymbol=false\r\nTCMode=true\r\n"
                  "[UI]\r\nCandidateColor=-16776961\r\nFontSize=12\r\nSkinID="
                  "\xE7\x9A\xAE\xE8\x82\xA4\xE4\xB8\x80\r\n");
    }
    // Removing the block objects forces the next object to create a new block, which loads the
    // file.
    imeshare_test::RemoveBlockObjects(locations.blockName);
    CIMEShareMemory again(locations);  // a fresh block loads the file
    ASSERT_TRUE(again.OpenShareMemory());
    ASSERT_TRUE(again.Map().IsCreated());
    EXPECT_EQ(Stored(again, "CandidateColor"), "FF0000FF");
    EXPECT_EQ(Stored(again, "FontSize"), "12");
    EXPECT_EQ(Stored(again, "StartupTC"), "true");
    std::wstring skin;
    EXPECT_TRUE(again.GetWString("SkinID", &skin));
    EXPECT_EQ(skin, L"皮肤一");
}

// FreeTypeEnabled reads the flag under the named mutex only when the block's change counter has
// moved since its last read. Otherwise it returns the cached answer. AcquiredCount counts mutex
// acquisitions, so a difference of zero means no lock was taken.
TEST_F(IMEShareMemoryTest, TheFreeTypeFlagTakesTheLockOnlyAfterTheBlockChanged) {
    CIMEShareMemory m(locations);
    ASSERT_TRUE(m.OpenShareMemory());
    // Another process of the input method, writing the same block.
    CIMEShareMemory other(locations);
    ASSERT_TRUE(other.OpenShareMemory());
    EXPECT_TRUE(m.FreeTypeEnabled());

    const auto locks = [] { return win32::NamedMutex::AcquiredCount(); };
    unsigned long before = locks();
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(m.FreeTypeEnabled());
    EXPECT_EQ(locks() - before, 0u);

    ASSERT_TRUE(other.SetBool("FT.Enable", false));
    before = locks();
    EXPECT_FALSE(m.FreeTypeEnabled());
    EXPECT_EQ(locks() - before, 1u);  // one read after the change
    before = locks();
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(m.FreeTypeEnabled());
    EXPECT_EQ(locks() - before, 0u);

    // A write of another key also moves the counter: read again, same answer.
    ASSERT_TRUE(other.SetInt("StatusType", 1));
    // The counter moved, so the flag is read again and gives the same false.
    EXPECT_FALSE(m.FreeTypeEnabled());
    ASSERT_TRUE(other.SetString("FT.Enable", "TRUE"));  // not a boolean: the default
    // "TRUE" is no boolean, so the read falls back to the default, true. A removed key does the
    // same.
    EXPECT_TRUE(m.FreeTypeEnabled());
    ASSERT_TRUE(other.Remove("FT.Enable"));
    EXPECT_TRUE(m.FreeTypeEnabled());
}
