// The facade with no logging library anywhere: the program goes on and the built-in logger reports it.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/win32/kernel.h"
#include "support/test_clock.h"

namespace {

class CapturedDebugOutput {
public:
    CapturedDebugOutput() {
        previous_ = SetDebugOutputSink([this](const std::wstring& s) { lines.push_back(s); });
    }
    ~CapturedDebugOutput() { SetDebugOutputSink(previous_); }
    std::vector<std::wstring> lines;

private:
    DebugOutputSink previous_;
};

// The value of a JSON field of the built-in logger's object, as written.
std::wstring Field(const std::wstring& json, const std::wstring& name) {
    const std::wstring key = L"\"" + name + L"\" : ";
    const size_t at = json.find(key);
    if (at == std::wstring::npos) return L"<missing>";
    const size_t start = at + key.size();
    const size_t end = json.find(L",\n\t\t\t\"", start);
    return json.substr(start, end == std::wstring::npos ? json.find(L"\n", start) - start : end - start);
}

// Counts the built-in logger's lines about the failed load.
size_t LoadFailures(const CapturedDebugOutput& out) {
    size_t n = 0;
    for (const std::wstring& line : out.lines) n += line.find(L"LoadLibrary Failed") != std::wstring::npos;
    return n;
}

TEST(LogWithoutLibrary, EveryCallTriesToLoadAndReportsTheFailure) {
    SetLogLibraryRetryInterval(std::chrono::milliseconds(0));
    CapturedDebugOutput out;
    Log(LOG_LEVEL_INFO, L"first");
    TraceScope trace(L"Scope");
    ConfigureLogOutputs();
    // Log, TraceScope (line and indent), ConfigureLogOutputs: each tried again.
    ASSERT_GE(out.lines.size(), 4u);
    const std::wstring& line = out.lines[0];
    EXPECT_EQ(Field(line, L"class"), L"48");
    EXPECT_EQ(Field(line, L"content"), L"\"LoadLibrary Failed[kxxlog.dll][0000007E]\"");
    EXPECT_EQ(Field(line, L"pid"), std::to_wstring(GetCurrentProcessId()));
    EXPECT_EQ(Field(line, L"pname"), L"\"test_log_without_library\"");
    EXPECT_EQ(out.lines.back().find(L"GetLogController Failed") != std::wstring::npos, true);
    EXPECT_EQ(LoadFailures(out), 4u);
}

// A failure is logged before its caller reports why it failed: the failed load of the library must not
// replace the caller's last error (nor the C library's code behind it).
TEST(LogWithoutLibrary, LoggingKeepsTheCallersLastError) {
    SetLogLibraryRetryInterval(std::chrono::milliseconds(0));
    CapturedDebugOutput out;
    SetLastErrorFromErrno(EROFS);
    Log(LOG_LEVEL_SYSTEM_ERROR, L"cannot write");
    { TraceScope trace(L"Scope"); }
    ASSERT_GE(LoadFailures(out), 2u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(GetLastErrno(), EROFS);
}

TEST(LogWithoutLibrary, CallsWithinTheRetryIntervalDoNotTryAgain) {
    testsupport::TestClock clock;
    SetLogLibraryRetryInterval(std::chrono::milliseconds(200));
    CapturedDebugOutput out;
    // Start-up configuration always tries, whenever the last attempt was.
    ConfigureLogOutputs();
    EXPECT_EQ(LoadFailures(out), 1u);
    Log(LOG_LEVEL_INFO, L"first");
    {
        TraceScope trace(L"Scope");
        Log(LOG_LEVEL_INFO, L"inside");
    }
    EXPECT_EQ(LoadFailures(out), 1u);
    // One millisecond short of the interval: still no new attempt.
    clock.Advance(199);
    Log(LOG_LEVEL_INFO, L"almost");
    EXPECT_EQ(LoadFailures(out), 1u);
    // Once the interval has passed, the next call tries again, and the one after it does not.
    clock.Advance(1);
    Log(LOG_LEVEL_INFO, L"later");
    Log(LOG_LEVEL_INFO, L"later again");
    EXPECT_EQ(LoadFailures(out), 2u);
    SetLogLibraryRetryInterval(std::chrono::seconds(1));
}

TEST(LogWithoutLibrary, DebugLogHasTheExactJsonShape) {
    CapturedDebugOutput out;
    DebugLog(48, L"x");
    ASSERT_EQ(out.lines.size(), 1u);
    const std::wstring& s = out.lines[0];
    const std::wstring prefix = L"{\n\t\t\t\"class\" : 48,\n\t\t\t\"content\" : \"x\",\n\t\t\t\"pid\" : ";
    EXPECT_EQ(s.substr(0, prefix.size()), prefix);
    EXPECT_NE(s.find(L",\n\t\t\t\"tid\" : "), std::wstring::npos);
    EXPECT_EQ(s.substr(s.size() - 6), L"\"\n\t\t\t}");
    // The time has no leading zeros: "Y-M-D h:m:s.ms".
    const std::wstring time = Field(s, L"time");
    EXPECT_EQ(std::count(time.begin(), time.end(), L'-'), 2);
    EXPECT_EQ(std::count(time.begin(), time.end(), L':'), 2);
}

TEST(LogWithoutLibrary, ContentIsEscaped) {
    struct Case {
        const wchar_t* text;
        const wchar_t* content;
    } cases[] = {
        {L"line\nbreak \"quoted\"", L"\"line\\nbreak \\\"quoted\\\"\""},
        {L"tab\there\\back", L"\"tab\\there\\\\back\""},
        {L"\b\f\r", L"\"\\b\\f\\r\""},
        {L"bell\x07", L"\"bell\\u0007\""},
        {L"plain 中文", L"\"plain 中文\""},
    };
    for (const auto& c : cases) {
        CapturedDebugOutput out;
        DebugLog(32, L"%s", c.text);
        ASSERT_EQ(out.lines.size(), 1u);
        EXPECT_EQ(Field(out.lines[0], L"content"), c.content);
    }
}

TEST(LogWithoutLibrary, LongMessageIsCutBeforeEscaping) {
    CapturedDebugOutput out;
    const std::wstring message(1500, L'a');
    DebugLog(32, L"%s", message.c_str());
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(Field(out.lines[0], L"content"), L"\"" + std::wstring(1022, L'a') + L"\"");

    // Cutting comes first: 1500 quotes escape as 1022 of them.
    CapturedDebugOutput quotes;
    DebugLog(32, L"%s", std::wstring(1500, L'"').c_str());
    EXPECT_EQ(Field(quotes.lines.at(0), L"content").size(), 2u + 2 * 1022u);

    // The escaped text stops at 2047 characters, on a whole escape, and stays closed.
    CapturedDebugOutput controls;
    DebugLog(32, L"%s", std::wstring(1022, L'\x01').c_str());
    const std::wstring content = Field(controls.lines.at(0), L"content");
    EXPECT_EQ(content.size(), 2u + 6 * 340u);
    EXPECT_EQ(content.substr(content.size() - 7), L"\\u0001\"");
}

TEST(LogWithoutLibrary, EmptyTextsAreNotEmittedAndPlainModeSkipsJson) {
    CapturedDebugOutput out;
    DebugLog(32, L"%s", L"");
    EXPECT_TRUE(out.lines.empty());
    SetDebugLogJson(false);
    DebugLog(32, L"plain %d", 5);
    SetDebugLogJson(true);
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0], L"plain 5");
}

}  // namespace
