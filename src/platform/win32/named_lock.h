// A named mutex shared by all processes of the user, with the Windows ownership rules: the owner is a
// thread, which may take the mutex again (it is released after as many releases), and a process that dies
// while owning it loses it. Across processes it is an open-file-description lock on a file in the user's
// runtime folder (the kernel drops it with the process); inside a process a per-name state lets threads
// wait for one another.
#pragma once

#include <memory>
#include <string_view>

#include "platform/win32/types.h"

namespace win32 {

struct NamedMutexState;

class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(NamedMutex&&) noexcept = default;
    NamedMutex& operator=(NamedMutex&&) noexcept = default;
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates the mutex or opens the existing one of that name; false with the last error set.
    bool Create(std::wstring_view name);
    // Drops this handle; the mutex lives on while other handles or processes use it.
    void Close();
    bool IsValid() const { return state_ != nullptr; }

    // WAIT_OBJECT_0 when the calling thread now owns the mutex, WAIT_TIMEOUT, or WAIT_FAILED (last error
    // set). A timeout of 0 only tries; INFINITE waits without limit.
    DWORD Wait(DWORD timeoutMs);
    // False (ERROR_NOT_OWNER) unless the calling thread owns the mutex.
    bool Release();

    // How many Wait calls of this process, on any named mutex, found it owned by another thread or
    // process and waited for it. A timeout of 0 never waits, so it never counts.
    static unsigned long BlockedWaitCount();
    // How many Wait calls of this process, on any named mutex, ended owning it.
    static unsigned long AcquiredCount();

private:
    std::shared_ptr<NamedMutexState> state_;
};

// Owns a named mutex for the life of the scope (waiting without limit).
class NamedMutexLock {
public:
    explicit NamedMutexLock(NamedMutex& mutex)
        : mutex_(mutex), held_(mutex.Wait(INFINITE) == WAIT_OBJECT_0) {}
    ~NamedMutexLock() {
        if (held_) mutex_.Release();
    }
    NamedMutexLock(const NamedMutexLock&) = delete;
    NamedMutexLock& operator=(const NamedMutexLock&) = delete;
    bool Held() const { return held_; }

private:
    NamedMutex& mutex_;
    bool held_;
};

}  // namespace win32
