// The facade bound to a test double of the logging library (found on LD_LIBRARY_PATH).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "kxxlog_double.h"
#include "platform/log/log.h"
#include "support/temp_dir.h"

namespace {

// Looks up the library the facade already holds with RTLD_NOLOAD, so it never loads a second copy,
// and throws if nothing is loaded yet. It returns a reference into the test double, so clearing it
// here empties the same vector that later facade calls append to.
std::vector<KxxlogRecord>& Records() {
    void* h = dlopen("libkxxlog.so", RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) throw std::runtime_error("the test double is not loaded");
    auto fn = reinterpret_cast<PFN_KxxlogDoubleRecords>(dlsym(h, "KxxlogDoubleRecords"));
    return *fn();
}

// This is the same lookup as Records but without the null check, so it relies on SetUp having
// bound the library first. It returns the test double's current indent depth.
int Indent() {
    void* h = dlopen("libkxxlog.so", RTLD_NOW | RTLD_NOLOAD);
    auto fn = reinterpret_cast<PFN_KxxlogDoubleIndent>(dlsym(h, "KxxlogDoubleIndent"));
    return fn();
}

class LogWithLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // This call has to come before Records(), which throws until the facade has loaded the
        // library. Clearing afterwards drops the record this binding call left, so each test sees
        // only its own records.
        Log(LOG_LEVEL_INFO, L"bind");  // the first call loads the library
        Records().clear();
    }
};

void ReturnsEarly(bool early, int* reached) {
    TraceScope trace(L"ReturnsEarly");
    if (early) return;
    *reached = 1;
}

void Throws() {
    TraceScope trace(L"Throws");
    throw std::runtime_error("out");
}

TEST_F(LogWithLibrary, TraceScopeAddsAndRemovesOneIndentOnEveryExitPath) {
    // The test compares against the starting depth rather than zero, so any indent that earlier
    // calls left behind does not affect the checks.
    const int before = Indent();
    int reached = 0;
    ReturnsEarly(true, &reached);
    EXPECT_EQ(Indent(), before);
    ReturnsEarly(false, &reached);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(Indent(), before);
    EXPECT_THROW(Throws(), std::runtime_error);
    EXPECT_EQ(Indent(), before);
    {
        TraceScope outer(L"Outer");
        TraceScope inner(L"Inner");
        // Two scopes are alive here, so the depth is the baseline plus 2. Leaving the block pops
        // both, in reverse order.
        EXPECT_EQ(Indent(), before + 2);
    }
    EXPECT_EQ(Indent(), before);

    // Each scope: one trace line at level 16 in "func", then +1, and -1 on exit.
    const auto& r = Records();
    // Only the first three records are checked: those of the early-return call, whose return still
    // produces the closing -1.
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(r[0].kind, "log");
    EXPECT_EQ(r[0].level, 16);
    EXPECT_EQ(r[0].category, L"func");
    EXPECT_EQ(r[0].format, L"FUNCTION: %s");
    EXPECT_EQ(r[0].text, L"FUNCTION: ReturnsEarly");
    EXPECT_EQ(r[1].kind, "indent");
    EXPECT_EQ(r[1].level, 1);
    EXPECT_EQ(r[2].kind, "indent");
    EXPECT_EQ(r[2].level, -1);
}

TEST_F(LogWithLibrary, FormattedTraceScopeUsesItsCategoryAndArguments) {
    {
        TraceScope trace(L"UtilityLib;func", L"FUNCTION: %s( pszSkinFile=%s , nWidth=%d )", L"Export",
                         L"a.qsk", 5);
    }
    const auto& r = Records();
    // Exactly three records: the formatted line, the +1 and the -1.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].category, L"UtilityLib;func");
    EXPECT_EQ(r[0].text, L"FUNCTION: Export( pszSkinFile=a.qsk , nWidth=5 )");
}

TEST_F(LogWithLibrary, LinesCarryLevelAndCategory) {
    Log(LOG_LEVEL_ERROR, L"failed %d", 7);
    LogCategory(LOG_LEVEL_INFO, L"custom", L"hello %s", L"世界");
    LogAssert(L"assert", "frame.cpp", 42);
    const auto& r = Records();
    ASSERT_EQ(r.size(), 3u);
    // Error-level lines reach the library as level 64. Plain Log uses the "UtilityLib" category,
    // while LogAssert sends level 48 with file and line formatted into the text.
    EXPECT_EQ(r[0].level, 64);
    EXPECT_EQ(r[0].category, L"UtilityLib");
    EXPECT_EQ(r[0].text, L"failed 7");
    EXPECT_EQ(r[1].category, L"custom");
    EXPECT_EQ(r[1].text, L"hello 世界");
    EXPECT_EQ(r[2].level, 48);
    EXPECT_EQ(r[2].category, L"assert");
    EXPECT_EQ(r[2].text, L"ASSERT @ frame.cpp(42)");
}

TEST_F(LogWithLibrary, ConfigureLogOutputsInitialisesThenSetsFourOutputsInOrder) {
    testsupport::TempDir data;
    // The value is copied into a std::string because a later setenv may invalidate the pointer
    // getenv returned.
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string savedData = saved ? saved : "";
    // Pointing the data directory at a fresh temporary directory makes the init path predictable.
    // It is restored straight after the call so the environment change does not leak into other
    // tests.
    setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    ConfigureLogOutputs();
    if (saved) {
        setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    const auto& r = Records();
    // One init record followed by the four output records.
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].kind, "init");
    EXPECT_EQ(r[0].text, data.WPath() + L"/Brimo/BrimoPinyin");
    EXPECT_EQ(r[0].arg1, 5000);
    EXPECT_EQ(r[0].arg2, 1);
    struct Expected {
        const wchar_t* name;
        int number;
        const wchar_t* settings;
    } expected[] = {
        {L"file", 0, L"enable:false path:%temp%\\Brimo\\BrimoPinyin\\log\\ime_${T}_${PF}.xlog"},
        {L"pipe", 3, L"enable:false"},
        {L"sharingmemory", 5, L"enable:true outlvl:0 "},
        {L"debugoutput", 2, L"enable:false"},
    };
    // Record i + 1 must match entry i, so the check covers the order of the outputs as well as
    // their values.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i + 1].kind, "output");
        EXPECT_EQ(r[i + 1].name, expected[i].name);
        EXPECT_EQ(r[i + 1].level, expected[i].number);
        EXPECT_EQ(r[i + 1].text, expected[i].settings);
    }
}

}  // namespace
