// The logging facade: ordinary lines and function traces go to the input method's logging library, loaded
// at run time; messages about the library itself and low-level failures go to the built-in logger
// (the debugger output). No operation depends on a log call succeeding.
#pragma once

#include <chrono>
#include <cstdarg>
#include <string>

// Levels in use.
constexpr int LOG_LEVEL_TRACE = 16;
constexpr int LOG_LEVEL_INFO = 32;
constexpr int LOG_LEVEL_SYSTEM_ERROR = 48;
constexpr int LOG_LEVEL_ERROR = 64;

// A line with category "UtilityLib".
void Log(int level, const wchar_t* format, ...);
void LogCategory(int level, const wchar_t* category, const wchar_t* format, ...);
void LogCategoryV(int level, const wchar_t* category, const wchar_t* format, va_list args);
void AddLogIndent(int delta);
// "ASSERT @ %S(%d)" at level 48; `file` is 8-bit text.
void LogAssert(const wchar_t* category, const char* file, int line);

// The built-in logger: one JSON object per line on the debugger output.
void DebugLog(int level, const wchar_t* format, ...);
// Switches the built-in logger between JSON objects and plain text (JSON is the default).
void SetDebugLogJson(bool json);

// Binds the logging library and sets up its outputs; run once at start-up. It always tries to load the
// library, whenever the last attempt was.
void ConfigureLogOutputs();
// While the logging library is missing, log calls try to load it again at most once per interval (one
// second by default): a failed load costs about half a millisecond, and rendering logs on every layout.
// Zero tries on every call.
void SetLogLibraryRetryInterval(std::chrono::milliseconds interval);
// The folder handed to the library's controller: $XDG_DATA_HOME/Brimo/BrimoPinyin, by default
// ~/.local/share/Brimo/BrimoPinyin; empty when the user has no home folder.
std::wstring LogConfigurationFolder();

// Logs the entry of a function and raises the indentation by one until the scope ends.
class TraceScope {
public:
    // LogCategory(16, "func", "FUNCTION: %s", name).
    explicit TraceScope(const wchar_t* name);
    // A trace line with its own category and format, e.g. "FUNCTION: %s( pszSkinFile=%s )".
    TraceScope(const wchar_t* category, const wchar_t* format, ...);
    ~TraceScope();
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;
};

#define ZUNO_LOG_ASSERT(category, cond)                       \
    do {                                                      \
        if (!(cond)) LogAssert(category, __FILE__, __LINE__); \
    } while (0)
