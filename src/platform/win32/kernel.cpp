/*
 * Implements the Windows-named kernel calls on POSIX: a per-thread last error together with the
 * errno behind it, critical sections as recursive mutexes, a replaceable tick source, local time,
 * program and temporary paths, dlopen-based libraries and a debug output that goes to an installed
 * sink or to standard error. The tick source and the sink are function-local statics, each guarded
 * by its own mutex, so they can be swapped from any thread while others read them.
 */
#include "platform/win32/kernel.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/win32/debug_output.h"
#include "platform/win32/text.h"

namespace {
// Each thread keeps its own last error, starting at 0.
thread_local DWORD t_lastError = 0;
// The C library's code behind the last error, when it came from one: several codes share one Windows
// code (EACCES and EROFS are both "access denied"), and a message to the user tells them apart.
thread_local int t_lastErrno = 0;

// Function-local statics are built on first use, so the tick and sink state exist whenever these
// functions are first called.
std::mutex& TickMutex() {
    static std::mutex m;
    return m;
}
std::function<DWORD()>& TickSource() {
    static std::function<DWORD()> source;
    return source;
}

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}
DebugOutputSink& Sink() {
    static DebugOutputSink sink;
    return sink;
}
}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) {
    // Code that saves and restores the last error around its own calls keeps the errno behind it too.
    if (error != t_lastError) t_lastErrno = 0;
    t_lastError = error;
}
int GetLastErrno() { return t_lastErrno; }

// Both values are captured here and written straight back in the destructor, bypassing
// SetLastError so the errno is restored together with its code.
CPreserveLastError::CPreserveLastError() : error_(t_lastError), errno_(t_lastErrno) {}
CPreserveLastError::~CPreserveLastError() {
    t_lastError = error_;
    t_lastErrno = errno_;
}

DWORD SetLastErrorFromErrno(int err) {
    // Any errno not listed maps to ERROR_INVALID_PARAMETER, but the raw value is stored as well:
    // EROFS gives ERROR_ACCESS_DENIED with GetLastErrno() returning EROFS.
    DWORD e = ERROR_INVALID_PARAMETER;
    switch (err) {
        case 0:
            e = ERROR_SUCCESS;
            break;
        case ENOENT:
            e = ERROR_FILE_NOT_FOUND;
            break;
        case ENOTDIR:
            e = ERROR_PATH_NOT_FOUND;
            break;
        case EACCES:
        case EPERM:
        case EROFS:
            e = ERROR_ACCESS_DENIED;
            break;
        case EBADF:
            e = ERROR_INVALID_HANDLE;
            break;
        case ENOMEM:
            e = ERROR_NOT_ENOUGH_MEMORY;
            break;
        case ENOSPC:
        case EDQUOT:
            e = ERROR_DISK_FULL;
            break;
        case EEXIST:
            e = ERROR_ALREADY_EXISTS;
            break;
        default:
            break;
    }
    // Written directly rather than through SetLastError, which would clear the errno whenever the
    // code changes.
    t_lastError = e;
    t_lastErrno = err;
    return e;
}

// Nothing to set up or tear down: the recursive mutex inside CRITICAL_SECTION is built and
// destroyed with the struct.
void InitializeCriticalSection(CRITICAL_SECTION*) {}
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.unlock(); }

DWORD GetTickCount() {
    {
        std::lock_guard<std::mutex> lock(TickMutex());
        // The installed source runs with the tick mutex held, so it must not call GetTickCount or
        // SetTickCountSource itself.
        if (TickSource()) return TickSource()();
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Converting to DWORD keeps the low bits of the millisecond count, so the value wraps around.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetTickCountSource(std::function<DWORD()> source) {
    std::lock_guard<std::mutex> lock(TickMutex());
    TickSource() = std::move(source);
}

void GetLocalTime(SYSTEMTIME* t) {
    if (t == nullptr) return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    t->wYear = static_cast<WORD>(local.tm_year + 1900);
    t->wMonth = static_cast<WORD>(local.tm_mon + 1);
    t->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    t->wDay = static_cast<WORD>(local.tm_mday);
    t->wHour = static_cast<WORD>(local.tm_hour);
    t->wMinute = static_cast<WORD>(local.tm_min);
    t->wSecond = static_cast<WORD>(local.tm_sec);
    // Nanoseconds are truncated to whole milliseconds, 0 to 999.
    t->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::wstring GetTempPathW() {
    const char* dir = std::getenv("TMPDIR");
    std::wstring path = (dir && *dir) ? win32::Utf8ToWide(dir) : std::wstring(L"/tmp");
    // A separator is added only when missing, so TMPDIR=/var/tmp and TMPDIR=/var/tmp/ both give
    // /var/tmp/.
    if (path.back() != L'/') path.push_back(L'/');
    return path;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

std::wstring GetProgramPath() {
    char buf[4096];
    // readlink does not terminate the buffer, so the returned length bounds the string; a failure
    // or empty result gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return {};
    return win32::Utf8ToWide(std::string_view(buf, static_cast<size_t>(n)));
}

std::wstring GetProgramDataFolder() {
    const std::wstring program = GetProgramPath();
    const size_t slash = program.find_last_of(L'/');
    if (slash == std::wstring::npos) return {};
    // The program folder keeps its trailing slash, and the build-time relative path is appended to
    // it.
    return program.substr(0, slash + 1) + win32::Utf8ToWide(ZUNO_DATA_FROM_PROGRAM);
}

std::string LibraryFileNameFor(const wchar_t* name) {
    std::string n = win32::WideToUtf8(name ? name : L"");
    // A name with a slash is used as given; otherwise a case-insensitive .dll suffix is replaced,
    // so Foo.DLL becomes libFoo.so, while the size test leaves a bare .dll unchanged.
    if (n.find('/') != std::string::npos) return n;
    if (n.size() > 4 && win32::EqualsNoCaseAscii(std::string_view(n).substr(n.size() - 4), ".dll")) {
        n = "lib" + n.substr(0, n.size() - 4) + ".so";
    }
    return n;
}

HMODULE LoadLibraryW(const wchar_t* name) {
    const std::string file = LibraryFileNameFor(name);
    // RTLD_NOW resolves all symbols at load, so unresolved ones fail here; RTLD_LOCAL keeps the
    // library's symbols from serving later loads.
    void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HMODULE>(h);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (module == nullptr || name == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* p = dlsym(static_cast<void*>(module), name);
    if (p == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
    return p;
}

// A null module gives FALSE without calling dlclose.
BOOL FreeLibrary(HMODULE module) { return module != nullptr && dlclose(static_cast<void*>(module)) == 0; }

namespace {
bool DebugLogToStandardError() {
    // The environment is read once, on the first call; later changes to the variable have no
    // effect.
    static const bool enabled = [] {
        const char* v = std::getenv("ZUNO_DEBUG_LOG");
        return v != nullptr && std::string(v) == "1";
    }();
    return enabled;
}
}  // namespace

bool IsDebugOutputWanted() {
    if (DebugLogToStandardError()) return true;
    std::lock_guard<std::mutex> lock(SinkMutex());
    return static_cast<bool>(Sink());
}

void OutputDebugStringW(const wchar_t* text) {
    if (text == nullptr) return;
    std::lock_guard<std::mutex> lock(SinkMutex());
    // An installed sink takes the text instead of standard error; it runs under the sink mutex, so
    // it must not call OutputDebugStringW or SetDebugOutputSink.
    if (Sink()) {
        Sink()(text);
        return;
    }
    if (DebugLogToStandardError()) {
        const std::string s = win32::WideToUtf8(text);
        std::fprintf(stderr, "%s\n", s.c_str());
    }
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    // The swap happens entirely under the sink mutex, so a concurrent OutputDebugStringW sees
    // either the old sink or the new one.
    DebugOutputSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}
