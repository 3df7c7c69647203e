#include "platform/win32/named_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32/kernel.h"
#include "platform/win32/named_object.h"

namespace win32 {

struct NamedMutexState {
    std::string path;
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id owner;
    int count = 0;
    int fd = -1;
    pid_t fdProcess = 0;

    ~NamedMutexState() {
        if (fd >= 0) close(fd);  // also drops the file lock if this process still held it
    }
};

namespace {

// One state per lock file and process, shared by every handle of that name.
std::mutex& TableMutex() {
    static std::mutex* m = new std::mutex();
    return *m;
}
std::map<std::string, std::weak_ptr<NamedMutexState>>& Table() {
    static auto* table = new std::map<std::string, std::weak_ptr<NamedMutexState>>();
    return *table;
}

// The descriptor this process locks with. A child made by fork shares its parent's open file description,
// and a lock taken through a shared description would not keep the two apart: it gets its own.
int LockDescriptor(NamedMutexState& s) {
    const pid_t self = getpid();
    if (s.fd >= 0 && s.fdProcess == self) return s.fd;
    if (s.fd >= 0) close(s.fd);
    s.fd = open(s.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (s.fd < 0) SetLastErrorFromErrno(errno);
    s.fdProcess = self;
    return s.fd;
}

// The whole lock file is the mutex.
int FileLock(int fd, short type, bool wait) { return LockFileRange(fd, type, 0, 0, wait); }

bool Busy(int err) { return err == EAGAIN || err == EACCES; }

std::atomic<unsigned long>& BlockedWaits() {
    static std::atomic<unsigned long> n{0};
    return n;
}

std::atomic<unsigned long>& Acquisitions() {
    static std::atomic<unsigned long> n{0};
    return n;
}

}  // namespace

NamedMutex::~NamedMutex() { Close(); }

bool NamedMutex::Create(std::wstring_view name) {
    Close();
    std::string folder;
    if (!NamedObjectFolder(&folder)) return false;
    const std::string path = folder + "/" + NamedObjectComponent(name) + ".lock";

    std::lock_guard<std::mutex> lock(TableMutex());
    auto& table = Table();
    std::shared_ptr<NamedMutexState> state = table[path].lock();
    if (!state) {
        state = std::make_shared<NamedMutexState>();
        state->path = path;
        // Opening the file now reports a folder or permission problem at creation, as Windows does.
        if (LockDescriptor(*state) < 0) {
            table.erase(path);
            return false;
        }
        table[path] = state;
    }
    state_ = std::move(state);
    return true;
}

void NamedMutex::Close() {
    if (!state_) return;
    std::lock_guard<std::mutex> lock(TableMutex());
    const std::string path = state_->path;
    state_.reset();
    auto it = Table().find(path);
    if (it != Table().end() && it->second.expired()) Table().erase(it);
}

DWORD NamedMutex::Wait(DWORD timeoutMs) {
    if (!state_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    NamedMutexState& s = *state_;
    const auto me = std::this_thread::get_id();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);

    std::unique_lock<std::mutex> lk(s.mutex);
    if (s.count > 0 && s.owner == me) {
        ++s.count;
        Acquisitions().fetch_add(1, std::memory_order_relaxed);
        return WAIT_OBJECT_0;
    }
    auto free = [&] { return s.count == 0; };
    if (!free() && timeoutMs != 0) BlockedWaits().fetch_add(1, std::memory_order_relaxed);
    if (timeoutMs == INFINITE) {
        s.released.wait(lk, free);
    } else if (!s.released.wait_until(lk, deadline, free)) {
        return WAIT_TIMEOUT;
    }
    // Reserve the mutex inside the process, then take the file lock without holding the state's mutex.
    s.owner = me;
    s.count = 1;
    const int fd = LockDescriptor(s);
    lk.unlock();

    DWORD result = WAIT_OBJECT_0;
    if (fd < 0) {
        result = WAIT_FAILED;
    } else if (timeoutMs == INFINITE) {
        // Trying first tells whether another process holds the mutex and this call has to block.
        int err = FileLock(fd, F_WRLCK, false);
        if (Busy(err)) {
            BlockedWaits().fetch_add(1, std::memory_order_relaxed);
            err = FileLock(fd, F_WRLCK, true);
        }
        if (err != 0) {
            SetLastErrorFromErrno(err);
            result = WAIT_FAILED;
        }
    } else {
        for (bool counted = false;;) {
            const int err = FileLock(fd, F_WRLCK, false);
            if (err == 0) break;
            if (!Busy(err)) {
                SetLastErrorFromErrno(err);
                result = WAIT_FAILED;
                break;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                result = WAIT_TIMEOUT;
                break;
            }
            if (!counted) BlockedWaits().fetch_add(1, std::memory_order_relaxed);
            counted = true;
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(1), deadline - now));
        }
    }
    if (result == WAIT_OBJECT_0) Acquisitions().fetch_add(1, std::memory_order_relaxed);
    if (result != WAIT_OBJECT_0) {
        lk.lock();
        s.count = 0;
        s.owner = {};
        s.released.notify_all();
    }
    return result;
}

unsigned long NamedMutex::BlockedWaitCount() { return BlockedWaits().load(std::memory_order_relaxed); }

unsigned long NamedMutex::AcquiredCount() { return Acquisitions().load(std::memory_order_relaxed); }

bool NamedMutex::Release() {
    if (!state_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    NamedMutexState& s = *state_;
    std::lock_guard<std::mutex> lk(s.mutex);
    if (s.count == 0 || s.owner != std::this_thread::get_id()) {
        SetLastError(ERROR_NOT_OWNER);
        return false;
    }
    if (--s.count == 0) {
        if (s.fd >= 0) FileLock(s.fd, F_UNLCK, false);
        s.owner = {};
        s.released.notify_all();
    }
    return true;
}

}  // namespace win32
