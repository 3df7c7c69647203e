/*
 * Gives processes a named shared-memory object that is removed when its last holder closes it.
 * Each name has a POSIX shared-memory object and a companion lock file in the user's private
 * folder. Create and Close take that file's gate byte in turn, and each holder keeps a read lock
 * on its holders byte. Create clears a stale object, joins the holders and opens or makes the
 * object; Map maps it; Close unmaps and unlinks the name when nobody else holds it.
 */
#include "platform/win32/shared_mem.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/win32/kernel.h"
#include "platform/win32/named_object.h"

namespace win32 {

namespace {

// Byte ranges of the companion lock file: the gate serialises create and close, the holders share the
// other byte.
constexpr off_t kGateByte = 0;
constexpr off_t kHoldersByte = 1;

// One byte, the gate or the holders byte; 0 or an errno.
int RangeLock(int fd, short type, off_t start, bool wait) { return LockFileRange(fd, type, start, 1, wait); }

}  // namespace

SharedMemory::~SharedMemory() { Close(); }

bool SharedMemory::Create(std::wstring_view name, size_t size, bool* created) {
    // Releases any hold this instance already has before a new one is taken.
    Close();
    if (size == 0 || created == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *created = false;
    std::string folder;
    if (!NamedObjectFolder(&folder)) return false;
    const std::string holdPath = folder + "/" + NamedObjectComponent(name) + ".holders";
    // O_NOFOLLOW refuses a symbolic link in the lock file's place.
    const int hold = open(holdPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (hold < 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    // Waits for the gate, so no other process's create or close runs between the stale check and
    // joining the holders.
    if (const int err = RangeLock(hold, F_WRLCK, kGateByte, true); err != 0) {
        SetLastErrorFromErrno(err);
        close(hold);
        return false;
    }
    holdFd_ = hold;
    holder_ = static_cast<int>(getpid());
    shmName_ = SharedObjectName(name);
    const bool ok = CreateHeld(shmName_, size, created);
    // Saved across the unlock and cleanup, then restored, so the caller sees CreateHeld's error.
    const DWORD error = GetLastError();
    RangeLock(hold, F_UNLCK, kGateByte, false);
    if (!ok) {
        close(hold);
        holdFd_ = -1;
        shmName_.clear();
    }
    SetLastError(error);
    return ok;
}

bool SharedMemory::CreateHeld(const std::string& shmName, size_t size, bool* created) {
    // Nobody alive holds the object: whatever is left under the name belongs to processes that ended.
    if (RangeLock(holdFd_, F_WRLCK, kHoldersByte, false) == 0) {
        const int old = shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0600);
        if (old >= 0) {
            struct stat st {};
            // A leftover object of another user is neither unlinked nor used.
            const bool ours = fstat(old, &st) == 0 && st.st_uid == geteuid();
            close(old);
            if (!ours) {
                SetLastError(ERROR_ACCESS_DENIED);
                return false;
            }
            shm_unlink(shmName.c_str());
        }
    }
    // From here on this process is one of the holders.
    if (const int err = RangeLock(holdFd_, F_RDLCK, kHoldersByte, false); err != 0) {
        SetLastErrorFromErrno(err);
        return false;
    }

    // O_EXCL tells whether this call made the object: only a fresh object is sized, and an
    // existing one keeps the size its maker gave it.
    int fd = shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool fresh = fd >= 0;
    if (fd < 0) {
        if (errno != EEXIST) {
            SetLastErrorFromErrno(errno);
            return false;
        }
        fd = shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            SetLastErrorFromErrno(errno);
            return false;
        }
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        SetLastErrorFromErrno(errno);
        close(fd);
        return false;
    }
    if (st.st_uid != geteuid()) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // A fresh object that cannot be sized is unlinked, so no zero-length object stays under the
    // name.
    if (fresh && ftruncate(fd, static_cast<off_t>(size)) != 0) {
        SetLastErrorFromErrno(errno);
        close(fd);
        shm_unlink(shmName.c_str());
        return false;
    }
    fd_ = fd;
    size_ = size;
    // Example: asked for 4096 when the existing object has 1024, size_ is 4096, objectSize_ 1024,
    // and Map maps 1024 bytes.
    objectSize_ = fresh ? size : static_cast<size_t>(st.st_size);
    *created = fresh;
    SetLastError(fresh ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return true;
}

bool SharedMemory::Map() {
    if (fd_ < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // A second Map keeps the existing mapping.
    if (data_ != nullptr) return true;
    const size_t length = std::min(size_, objectSize_);
    if (length == 0) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    data_ = static_cast<uint8_t*>(p);
    mappedSize_ = length;
    return true;
}

void SharedMemory::Close() {
    if (data_ != nullptr) munmap(data_, mappedSize_);
    data_ = nullptr;
    mappedSize_ = 0;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    size_ = objectSize_ = 0;
    if (holdFd_ >= 0) {
        // The last holder removes the name, as Windows drops an object with its last handle.
        if (holder_ == static_cast<int>(getpid()) && RangeLock(holdFd_, F_WRLCK, kGateByte, true) == 0) {
            // This description's read lock converts, so the write lock is granted only when no
            // other holder is left.
            if (RangeLock(holdFd_, F_WRLCK, kHoldersByte, false) == 0) shm_unlink(shmName_.c_str());
            RangeLock(holdFd_, F_UNLCK, kGateByte, false);
        }
        close(holdFd_);
    }
    holdFd_ = -1;
    shmName_.clear();
}

bool SharedMemory::Remove(std::wstring_view name) {
    // Unlinks only the name: processes that mapped the object keep their mappings, and the lock
    // file stays.
    if (shm_unlink(SharedObjectName(name).c_str()) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

}  // namespace win32
