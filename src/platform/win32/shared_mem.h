// A named file mapping backed by memory: a POSIX shared-memory object of the user (mode 0600), mapped
// read/write. Its contents are written by other processes and must be treated as outside input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/win32/types.h"

namespace win32 {

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates the object with `size` zero bytes, or opens the existing one (`created` tells which).
    // An existing object left empty by a creator that died is sized and counts as created. False with the
    // last error set; an object that belongs to another user is refused.
    bool Create(std::wstring_view name, size_t size, bool* created);
    // Maps the object read/write: `size` bytes, or fewer when the existing object is smaller.
    bool Map();
    void Close();

    bool IsMapped() const { return data_ != nullptr; }
    uint8_t* Data() const { return data_; }
    size_t Size() const { return mappedSize_; }

    // Deletes the name; processes that have it mapped keep their view.
    static bool Remove(std::wstring_view name);

private:
    int fd_ = -1;
    size_t size_ = 0;
    size_t objectSize_ = 0;
    uint8_t* data_ = nullptr;
    size_t mappedSize_ = 0;
};

}  // namespace win32
