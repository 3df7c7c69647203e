// Kernel services the program calls by their Windows names: last error, critical sections, interlocked
// counters, tick count, local time, temporary folder, dynamic libraries, the debugger output, process ids.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "platform/win32/types.h"

// Last error, kept per thread.
DWORD GetLastError();
void SetLastError(DWORD error);
// Sets the last error from the C library's errno and returns it.
DWORD SetLastErrorFromErrno(int err);
// The errno given to the last SetLastErrorFromErrno of this thread; 0 once SetLastError changed the last
// error (setting it to the value it has keeps the errno), or when the last error did not come from the C
// library.
int GetLastErrno();

// Keeps the calling thread's last error, and the errno behind it, across calls that may change them
// (logging: a failure is logged before its caller reads why it failed).
class CPreserveLastError {
public:
    CPreserveLastError();
    ~CPreserveLastError();
    CPreserveLastError(const CPreserveLastError&) = delete;
    CPreserveLastError& operator=(const CPreserveLastError&) = delete;

private:
    DWORD error_;
    int errno_;
};

// A critical section is a recursive mutex.
struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
};
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);

// Holds a critical section for the life of the scope.
class CCritSecLock {
public:
    explicit CCritSecLock(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
    ~CCritSecLock() { LeaveCriticalSection(&cs_); }
    CCritSecLock(const CCritSecLock&) = delete;
    CCritSecLock& operator=(const CCritSecLock&) = delete;

private:
    CRITICAL_SECTION& cs_;
};

// Interlocked counters return the new value, as their Windows namesakes do.
inline LONG InterlockedIncrement(std::atomic<LONG>* v) {
    return v->fetch_add(1, std::memory_order_acq_rel) + 1;
}
inline LONG InterlockedDecrement(std::atomic<LONG>* v) {
    return v->fetch_sub(1, std::memory_order_acq_rel) - 1;
}
inline LONG InterlockedExchange(std::atomic<LONG>* v, LONG value) { return v->exchange(value); }
inline LONG InterlockedCompareExchange(std::atomic<LONG>* v, LONG exchange, LONG comparand) {
    v->compare_exchange_strong(comparand, exchange);
    return comparand;
}

// Milliseconds of a monotonic clock, wrapping like the Windows counter. Tests may replace the clock;
// an empty function restores the real one.
DWORD GetTickCount();
void SetTickCountSource(std::function<DWORD()> source);

void GetLocalTime(SYSTEMTIME* time);
void Sleep(DWORD milliseconds);

// The temporary folder with a trailing separator: $TMPDIR, else "/tmp/".
std::wstring GetTempPathW();

DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
// Full path of the running program.
std::wstring GetProgramPath();
// The folder of the files the program reads at run time (its fontconfig aliases, …), found from the
// program's own location, never from where it was built: the installation puts it at the same place
// relative to the program folder as the build tree does, so a moved installation still finds it.
// Without a trailing separator; empty when the program's path is unknown.
std::wstring GetProgramDataFolder();

// Dynamic libraries. A Windows name "name.dll" is looked up as "libname.so" on the normal search path;
// a name with a folder is used as it is.
struct ModuleTag;
using HMODULE = ModuleTag*;
using FARPROC = void*;
HMODULE LoadLibraryW(const wchar_t* name);
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);
std::string LibraryFileNameFor(const wchar_t* name);

// The debugger output. Silent unless ZUNO_DEBUG_LOG=1 (then standard error); tests install their own sink.
void OutputDebugStringW(const wchar_t* text);
using DebugOutputSink = std::function<void(const std::wstring&)>;
// Installs a sink (an empty one restores the default) and returns the previous one.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);
