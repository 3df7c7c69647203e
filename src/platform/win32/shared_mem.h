// A named file mapping backed by memory: a POSIX shared-memory object of the user (mode 0600), mapped
// read/write. Its contents are written by other processes and must be treated as outside input.
// As on Windows, the object lives while some process has it open: every holder keeps a shared lock on a
// companion lock file, the last one to close removes the name, and a name left behind by processes that
// died is replaced by a fresh object at the next create.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/types.h"

namespace win32 {

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates the object with `size` zero bytes, or opens the one another live process holds (`created`
    // tells which). False with the last error set; an object that belongs to another user is refused.
    bool Create(std::wstring_view name, size_t size, bool* created);
    // Maps the object read/write: `size` bytes, or fewer when the existing object is smaller.
    bool Map();
    // Unmaps and drops this process's hold; the last holder removes the name. (A child made by fork only
    // drops its copies: the hold is its parent's.)
    void Close();

    bool IsMapped() const { return data_ != nullptr; }
    uint8_t* Data() const { return data_; }
    size_t Size() const { return mappedSize_; }

    // Deletes the name at once; processes that have it mapped keep their view.
    static bool Remove(std::wstring_view name);

private:
    bool CreateHeld(const std::string& shmName, size_t size, bool* created);

    std::string shmName_;
    int holdFd_ = -1;
    int holder_ = 0;  // the process that took the hold
    int fd_ = -1;
    size_t size_ = 0;
    size_t objectSize_ = 0;
    uint8_t* data_ = nullptr;
    size_t mappedSize_ = 0;
};

}  // namespace win32
