#include "platform/log/log.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "platform/log/kxxlog_abi.h"
#include "platform/win32/kernel.h"

namespace {

constexpr const wchar_t* kLibraryName = L"kxxlog.dll";

// Process-wide binding of the logging library. While it is not loaded, calls try again once the retry
// interval since the last failed attempt has passed, measured on the tick count (which tests replace).
struct LibraryBinding {
    std::mutex mutex;
    std::atomic<bool> loaded{false};
    DWORD retryIntervalMs = 1000;
    bool failedBefore = false;
    DWORD lastFailure = 0;
    PFN_XLogV xlogv = nullptr;
    PFN_XLogAddIndent addIndent = nullptr;
    PFN_GetLogController2 getController = nullptr;
};

LibraryBinding& Binding() {
    static LibraryBinding* binding = new LibraryBinding();  // lives until exit; log calls may come late
    return *binding;
}

}  // namespace

void SetLogLibraryRetryInterval(std::chrono::milliseconds interval) {
    LibraryBinding& b = Binding();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.retryIntervalMs = static_cast<DWORD>(interval.count());
}

// Binds the library if needed; false when it could not be loaded. `force` tries even within the retry
// interval.
bool BindLogLibrary(bool force) {
    LibraryBinding& b = Binding();
    if (b.loaded.load(std::memory_order_acquire)) return true;
    std::lock_guard<std::mutex> lock(b.mutex);
    if (b.loaded.load(std::memory_order_relaxed)) return true;
    const DWORD now = GetTickCount();
    // Unsigned difference: right across the counter's wrap.
    if (!force && b.failedBefore && now - b.lastFailure < b.retryIntervalMs) return false;
    HMODULE module = LoadLibraryW(kLibraryName);
    if (module == nullptr) {
        b.failedBefore = true;
        b.lastFailure = now;
        DebugLog(LOG_LEVEL_SYSTEM_ERROR, L"LoadLibrary Failed[%s][%08X]", kLibraryName, GetLastError());
        return false;
    }
    b.xlogv = reinterpret_cast<PFN_XLogV>(GetProcAddress(module, "XLogV"));
    b.addIndent = reinterpret_cast<PFN_XLogAddIndent>(GetProcAddress(module, "XLogAddIndent"));
    b.getController = reinterpret_cast<PFN_GetLogController2>(GetProcAddress(module, "GetLogController2"));
    b.loaded.store(true, std::memory_order_release);
    return true;
}

PFN_GetLogController2 LogControllerEntry() {
    return BindLogLibrary(true) ? Binding().getController : nullptr;
}

void LogCategoryV(int level, const wchar_t* category, const wchar_t* format, va_list args) {
    // Logging a failure must not change what the caller then reports about it.
    const CPreserveLastError keep;
    if (!BindLogLibrary(false) || Binding().xlogv == nullptr) return;
    va_list copy;
    va_copy(copy, args);
    Binding().xlogv(level, category, format, copy);
    va_end(copy);
}

void Log(int level, const wchar_t* format, ...) {
    va_list ap;
    va_start(ap, format);
    LogCategoryV(level, L"UtilityLib", format, ap);
    va_end(ap);
}

void LogCategory(int level, const wchar_t* category, const wchar_t* format, ...) {
    va_list ap;
    va_start(ap, format);
    LogCategoryV(level, category, format, ap);
    va_end(ap);
}

void AddLogIndent(int delta) {
    const CPreserveLastError keep;
    if (!BindLogLibrary(false) || Binding().addIndent == nullptr) return;
    Binding().addIndent(delta);
}

void LogAssert(const wchar_t* category, const char* file, int line) {
    LogCategory(LOG_LEVEL_SYSTEM_ERROR, category, L"ASSERT @ %S(%d)", file, line);
}

TraceScope::TraceScope(const wchar_t* name) {
    LogCategory(LOG_LEVEL_TRACE, L"func", L"FUNCTION: %s", name);
    AddLogIndent(+1);
}

TraceScope::TraceScope(const wchar_t* category, const wchar_t* format, ...) {
    va_list ap;
    va_start(ap, format);
    LogCategoryV(LOG_LEVEL_TRACE, category, format, ap);
    va_end(ap);
    AddLogIndent(+1);
}

TraceScope::~TraceScope() { AddLogIndent(-1); }
