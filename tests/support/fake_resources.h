// A stand-in for a skin package's entries: serves bytes by entry name to the pictures and elements that
// read them through the framework's resource reader, and counts the reads.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "uifw/resource_entry.h"

namespace testsupport {

// Serves entries by name while it lives; elements read it through ResourceFile().
class FakeResources {
public:
    FakeResources() {
        previous_ = uifw::SetResourceEntryReader(
            [this](IDBFile* file, const std::wstring& name, std::vector<BYTE>* out) -> HRESULT {
                if (file != Handle()) return E_FAIL;
                ++reads[name];
                auto it = entries.find(name);
                if (it == entries.end()) return E_FAIL;
                out->assign(it->second.begin(), it->second.end());
                return S_OK;
            });
        // The package layer's file type is not needed here: the reader only compares the pointer.
        file_ = std::shared_ptr<IDBFile>(Handle(), [](IDBFile*) {});
    }
    ~FakeResources() { uifw::SetResourceEntryReader(previous_); }
    FakeResources(const FakeResources&) = delete;
    FakeResources& operator=(const FakeResources&) = delete;
    const std::shared_ptr<IDBFile>& File() const { return file_; }

    std::map<std::wstring, std::string> entries;
    std::map<std::wstring, int> reads;

private:
    IDBFile* Handle() { return reinterpret_cast<IDBFile*>(&token_); }
    int token_ = 0;
    std::shared_ptr<IDBFile> file_;
    uifw::ResourceEntryReader previous_;
};

}  // namespace testsupport
