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

SharedMemory::~SharedMemory() { Close(); }

bool SharedMemory::Create(std::wstring_view name, size_t size, bool* created) {
    Close();
    if (size == 0 || created == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *created = false;
    const std::string shmName = SharedObjectName(name);
    int fd = shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool exclusive = fd >= 0;
    bool fresh = exclusive;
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
    if (st.st_size == 0) fresh = true;
    if (fresh && ftruncate(fd, static_cast<off_t>(size)) != 0) {
        SetLastErrorFromErrno(errno);
        close(fd);
        if (exclusive) shm_unlink(shmName.c_str());
        return false;
    }
    fd_ = fd;
    size_ = size;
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
    if (data_ != nullptr) return true;
    const size_t length = std::min(size_, objectSize_);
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
}

bool SharedMemory::Remove(std::wstring_view name) {
    if (shm_unlink(SharedObjectName(name).c_str()) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

}  // namespace win32
