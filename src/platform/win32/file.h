// Files by wide path: a thin RAII handle (open, read, write, size, flush) and a read-only mapping of a
// whole file. Failures set the last error and report false or an empty object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/types.h"

namespace win32 {

// The file-system form of a wide path: UTF-8 with '\' turned into '/'; U+DC80..U+DCFF become the single
// bytes 0x80..0xFF they stand for (see NativeToWide).
std::string ToNativePath(std::wstring_view path);

// A file-system name as a wide string: UTF-8 is decoded, and every byte that is not part of valid UTF-8 is
// kept as U+DC00 + byte (the "surrogate escape"), so ToNativePath gives back the very same bytes.
std::wstring NativeToWide(std::string_view native);
// UTF-8 of a wide text with escaped bytes given back as themselves (ToNativePath without the separators).
std::string WideToNativeBytes(std::wstring_view path);

class File {
public:
    enum class Mode { Read, CreateAlways, ReadWrite };

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(std::wstring_view path, Mode mode);
    bool IsOpen() const { return fd_ >= 0; }
    // Reads up to `size` bytes; `read` receives how many arrived (0 at the end).
    bool Read(void* buffer, size_t size, size_t* read);
    // Writes all bytes or fails.
    bool Write(const void* buffer, size_t size);
    bool Size(uint64_t* size) const;
    bool Flush();
    bool Close();
    int Descriptor() const { return fd_; }

private:
    int fd_ = -1;
};

// A read-only view of a whole file. An empty file maps to no bytes (Data() is null, Size() 0).
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool Map(std::wstring_view path);
    void Unmap();
    bool IsMapped() const { return mapped_; }
    const uint8_t* Data() const { return data_; }
    uint64_t Size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    bool mapped_ = false;
};

// Opens a new temporary file in the folder of `target` (a file-system path) for writing it whole and
// renaming it over the target. The name is short and fixed in length, so it fits wherever the target's
// name fits; the file gets the target's permissions when the target exists, else the usual ones for the
// user's umask. The descriptor, or -1 with the last error set; `temporary` receives the path.
int CreateTemporaryBeside(const std::string& target, std::string* temporary);

}  // namespace win32
