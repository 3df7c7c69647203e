/*
 * Converts Windows-style wide paths to file-system byte paths and back, and wraps POSIX
 * descriptors and mmap in File and MappedFile. WideToNativeBytes and NativeToWide use a surrogate
 * escape so that a name made of any bytes comes back unchanged after a round trip. File::Open goes
 * through ToNativePath, and MappedFile::Map uses a File only long enough to size and map the file.
 * Failures set the last error before returning false or -1.
 */
#include "platform/win32/file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/win32/kernel.h"
#include "platform/win32/text.h"

namespace win32 {

std::string ToNativePath(std::wstring_view path) {
    std::string s = WideToNativeBytes(path);
    for (auto& c : s) {
        if (c == '\\') c = '/';
    }
    return s;
}

std::string WideToNativeBytes(std::wstring_view path) {
    // Bytes that were not UTF-8 in a file name travel as U+DC80..U+DCFF (see NativeToWide) and go back to
    // the file system as the bytes they were; valid text never holds such lone surrogates.
    std::string s;
    s.reserve(path.size());
    size_t start = 0;
    // The loop runs one step past the end so that the last unescaped run is still flushed, and
    // each escaped unit ends a run. For L"a\xDCE9b" it appends "a", then the byte 0xE9, then "b".
    for (size_t i = 0; i <= path.size(); ++i) {
        const bool escaped = i < path.size() && path[i] >= 0xDC80 && path[i] <= 0xDCFF;
        if (!escaped && i < path.size()) continue;
        s += WideToUtf8(path.substr(start, i - start));
        if (escaped) s.push_back(static_cast<char>(path[i] - 0xDC00));
        start = i + 1;
    }
    return s;
}

std::wstring NativeToWide(std::string_view native) {
    std::wstring out;
    out.reserve(native.size());
    size_t i = 0;
    while (i < native.size()) {
        // The longest valid UTF-8 sequence here, else one byte escaped.
        const unsigned char c = static_cast<unsigned char>(native[i]);
        // The lead byte gives the sequence length. A value of 0 marks a continuation byte or a
        // byte of 0xF8 or above, and such a byte is always escaped.
        size_t len = c < 0x80             ? 1
                     : (c & 0xE0) == 0xC0 ? 2
                     : (c & 0xF0) == 0xE0 ? 3
                     : (c & 0xF8) == 0xF0 ? 4
                                          : 0;
        if (len > 1 && i + len <= native.size()) {
            const std::wstring decoded = Utf8ToWide(native.substr(i, len));
            // Re-encoding must give back the same bytes, so an invalid or overlong sequence
            // escapes only its first byte and decoding restarts at the next byte. For example,
            // "\xC3\xA9" becomes U+00E9, while "\xC3" alone at the end becomes U+DCC3.
            if (decoded.size() == 1 && WideToUtf8(decoded) == native.substr(i, len)) {
                out += decoded;
                i += len;
                continue;
            }
        } else if (len == 1) {
            out.push_back(static_cast<wchar_t>(c));
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(0xDC00 + c));
        ++i;
    }
    return out;
}

File::~File() { Close(); }

// The moved-from object gets -1, so its destructor closes nothing.
File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool File::Open(std::wstring_view path, Mode mode) {
    // Opening again first closes any descriptor this object already holds.
    Close();
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Read:
            // A FIFO would block the open until a writer comes; such files are refused below anyway.
            flags |= O_RDONLY | O_NONBLOCK;
            break;
        case Mode::CreateAlways:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case Mode::ReadWrite:
            flags |= O_RDWR | O_CREAT;
            break;
    }
    const std::string native = ToNativePath(path);
    // The 0644 mode applies only when O_CREAT makes a new file, and the process umask still
    // narrows it.
    fd_ = ::open(native.c_str(), flags, 0644);
    if (fd_ < 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    // Directories are refused in every mode, and other non-regular files only when reading. If
    // fstat itself fails, the descriptor is kept.
    struct stat st {};
    // Only regular files are read: a FIFO, device or socket is no file of this program's.
    if (fstat(fd_, &st) == 0 && (S_ISDIR(st.st_mode) || (mode == Mode::Read && !S_ISREG(st.st_mode)))) {
        ::close(fd_);
        fd_ = -1;
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // O_NONBLOCK was needed only for the open itself, so it is cleared and later reads block
    // normally.
    if (mode == Mode::Read) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return true;
}

bool File::Read(void* buffer, size_t size, size_t* read) {
    if (read) *read = 0;
    if (fd_ < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    size_t total = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    // Reading continues until `size` bytes have arrived or the file ends, so a short count means
    // end of file. EINTR is retried, and on an error `read` still reports the bytes already
    // stored.
    while (total < size) {
        const ssize_t n = ::read(fd_, p + total, size - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastErrorFromErrno(errno);
            if (read) *read = total;
            return false;
        }
        if (n == 0) break;
        total += static_cast<size_t>(n);
    }
    if (read) *read = total;
    return true;
}

bool File::Write(const void* buffer, size_t size) {
    if (fd_ < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const auto* p = static_cast<const uint8_t*>(buffer);
    size_t total = 0;
    // Short writes resume where they stopped and EINTR is retried, so true means every byte was
    // written.
    while (total < size) {
        const ssize_t n = ::write(fd_, p + total, size - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastErrorFromErrno(errno);
            return false;
        }
        total += static_cast<size_t>(n);
    }
    return true;
}

bool File::Size(uint64_t* size) const {
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool File::Flush() {
    if (fd_ < 0) return false;
    // EINVAL means the descriptor does not support syncing, and that counts as success. A closed
    // handle returns false without setting an error.
    if (::fsync(fd_) != 0 && errno != EINVAL) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

bool File::Close() {
    if (fd_ < 0) return true;
    const int rc = ::close(fd_);
    // The descriptor is dropped even when close fails, so it is never closed twice.
    fd_ = -1;
    if (rc != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

MappedFile::~MappedFile() { Unmap(); }

bool MappedFile::Map(std::wstring_view path) {
    Unmap();
    // The File closes when Map returns, and the mapping stays valid after its descriptor is
    // closed.
    File f;
    if (!f.Open(path, File::Mode::Read)) return false;
    uint64_t size = 0;
    if (!f.Size(&size)) return false;
    // mmap cannot map zero bytes, so an empty file counts as mapped with no data.
    if (size == 0) {
        mapped_ = true;
        return true;
    }
    void* p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, f.Descriptor(), 0);
    if (p == MAP_FAILED) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    data_ = static_cast<const uint8_t*>(p);
    size_ = size;
    mapped_ = true;
    return true;
}

void MappedFile::Unmap() {
    if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_));
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

int CreateTemporaryBeside(const std::string& target, std::string* temporary) {
    const size_t slash = target.rfind('/');
    // The temporary file goes in the target's folder, or the current folder when the path has no
    // slash, so renaming it onto the target stays within one file system. mkostemp replaces the
    // six X's.
    std::string name =
        (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".~zuno-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return -1;
    }
    struct stat old {};
    mode_t mode;
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is set to 0 and put straight back.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // On failure the new temporary file is removed and `temporary` is left untouched.
    if (::fchmod(fd, mode) != 0) {
        SetLastErrorFromErrno(errno);
        ::close(fd);
        ::unlink(name.c_str());
        return -1;
    }
    *temporary = name;
    return fd;
}

}  // namespace win32
