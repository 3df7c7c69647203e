// The read interface of a skin package (a ZIP or compound-document file, or a folder) and the parser
// interfaces behind it. Entry names are wide strings, usually with a leading backslash ("\skin.xml").
#pragma once

#include <memory>
#include <mutex>
#include <string_view>

#include "platform/win32/ref_counted.h"
#include "platform/win32/types.h"

namespace zuno {

// ReadEntry hands out a buffer allocated with new[]; the caller frees it with delete[] (or holds it in an
// EntryBuffer).
using EntryBuffer = std::unique_ptr<BYTE[]>;

// A package as a set of named entries.
class IDBFile : public RefCounted<> {
public:
    ~IDBFile() override = default;
    // Reads a whole entry into a new buffer. S_OK, or E_FAIL / E_INVALIDARG / a storage error, in which case
    // *data stays null and *length 0.
    virtual HRESULT ReadEntry(std::wstring_view name, BYTE** data, DWORD* length) = 0;
    // Writes the entry `name` (an empty name: the whole package) as files below `targetFolder`.
    virtual HRESULT Extract2Dir(std::wstring_view name, std::wstring_view targetFolder) = 0;
    virtual bool IsOpen() = 0;

    // What a layer above keeps for as long as the package lives (the picture layer: the decoded pictures
    // its elements share and the memory they take). One kind per program: the first call makes it; it may
    // outlive the package in the hands of whoever holds it.
    class Attachment {
    public:
        virtual ~Attachment() = default;
    };
    template <class T>
    std::shared_ptr<T> Attached() {
        std::lock_guard<std::mutex> lock(attachmentMutex_);
        if (!attachment_) attachment_ = std::make_shared<T>();
        return std::static_pointer_cast<T>(attachment_);
    }

private:
    std::mutex attachmentMutex_;
    std::shared_ptr<Attachment> attachment_;
};

// Reads one container format held in memory (or, for the writeable parser, in a file).
class IDBParser : public RefCounted<> {
public:
    ~IDBParser() override = default;
    virtual HRESULT ReadEntry(std::wstring_view name, BYTE** data, DWORD* length) = 0;
    virtual HRESULT Extract2Dir(std::wstring_view name, std::wstring_view targetFolder) = 0;
    virtual bool IsOpen() = 0;
};

// A parser that can also replace or add one entry of its package file.
class IDBWriteableParser : public IDBParser {
public:
    // Rebuilds the package with `name` holding `data` (an entry of the same name, ignoring ASCII case, is
    // replaced and the new one is the last entry). The file is replaced only when the new archive is whole.
    virtual HRESULT WriteEntry(std::wstring_view name, const BYTE* data, DWORD length) = 0;
};

}  // namespace zuno
