// The built-in logger: formats a line, wraps it as a JSON object and sends it to the debugger output.
#include <cstdarg>
#include <string>

#include "platform/log/log.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/format.h"
#include "platform/win32/kernel.h"

namespace {

constexpr size_t kMaxMessage = 1022;
constexpr size_t kMaxEscaped = 2047;
constexpr size_t kMaxLine = 4095;

struct BuiltInLogger {
    CRITICAL_SECTION cs;
    unsigned mask = 0xFFFFFFFFu;
    bool json = true;
    DWORD pid = GetCurrentProcessId();
    std::wstring programName;

    BuiltInLogger() {
        std::wstring path = GetProgramPath();
        const size_t slash = path.find_last_of(L'/');
        programName = slash == std::wstring::npos ? path : path.substr(slash + 1);
        if (programName.size() > MAX_PATH - 1) programName.resize(MAX_PATH - 1);
    }
};

BuiltInLogger& Logger() {
    static BuiltInLogger* logger = new BuiltInLogger();  // lives until exit; log calls may come late
    return *logger;
}

// Quotes and escapes a text as a JSON string of at most kMaxEscaped characters; an escape that would
// not fit whole is left out so that the string stays closed.
std::wstring EscapeJson(const std::wstring& text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        std::wstring piece;
        switch (c) {
            case L'\b':
                piece = L"\\b";
                break;
            case L'\t':
                piece = L"\\t";
                break;
            case L'\n':
                piece = L"\\n";
                break;
            case L'\f':
                piece = L"\\f";
                break;
            case L'\r':
                piece = L"\\r";
                break;
            case L'"':
                piece = L"\\\"";
                break;
            case L'\\':
                piece = L"\\\\";
                break;
            default:
                if (c < 32) {
                    piece = win32::FormatWide(L"\\u%04X", static_cast<unsigned>(c));
                } else {
                    piece.assign(1, c);
                }
        }
        if (out.size() + piece.size() + 1 > kMaxEscaped) break;
        out += piece;
    }
    out += L'"';
    return out;
}

}  // namespace

void SetDebugLogJson(bool json) {
    BuiltInLogger& logger = Logger();
    CCritSecLock lock(logger.cs);
    logger.json = json;
}

void DebugLog(int level, const wchar_t* format, ...) {
    // Nobody listening: skip the formatting (the time, the thread and the JSON cost more than the call).
    if (!IsDebugOutputWanted()) return;
    BuiltInLogger& logger = Logger();
    CCritSecLock lock(logger.cs);
    if ((static_cast<unsigned>(level) & logger.mask) == 0) return;

    va_list ap;
    va_start(ap, format);
    std::wstring message = win32::FormatWideV(format, ap);
    va_end(ap);
    if (message.size() > kMaxMessage) message.resize(kMaxMessage);
    if (message.empty()) return;

    std::wstring line;
    if (logger.json) {
        SYSTEMTIME t;
        GetLocalTime(&t);
        line = win32::FormatWide(
            L"{\n\t\t\t\"class\" : %d,\n\t\t\t\"content\" : %s,\n\t\t\t\"pid\" : %d,\n\t\t\t\"pname\" : "
            L"\"%s\","
            L"\n\t\t\t\"tid\" : %d,\n\t\t\t\"time\" : \"%d-%d-%d %d:%d:%d.%d\"\n\t\t\t}",
            level, EscapeJson(message).c_str(), static_cast<int>(logger.pid), logger.programName.c_str(),
            static_cast<int>(GetCurrentThreadId()), t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
            t.wMilliseconds);
        if (line.size() > kMaxLine) line.resize(kMaxLine);
    } else {
        line = message;
    }
    OutputDebugStringW(line.c_str());
}
