// A stand-in for a skin package's entries: serves bytes by entry name to the pictures and elements that
// read them through the framework's resource reader, and counts the reads.
#pragma once

#include <map>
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
    }
    ~FakeResources() { uifw::SetResourceEntryReader(previous_); }
    FakeResources(const FakeResources&) = delete;
    FakeResources& operator=(const FakeResources&) = delete;
    const zuno::RefPtr<IDBFile>& File() const { return file_; }

    std::map<std::wstring, std::string> entries;
    std::map<std::wstring, int> reads;

private:
    // The reader above answers for this file; the file itself reads nothing.
    class NoEntries : public IDBFile {
    public:
        HRESULT ReadEntry(std::wstring_view, BYTE**, DWORD*) override { return E_FAIL; }
        HRESULT Extract2Dir(std::wstring_view, std::wstring_view) override { return E_FAIL; }
        bool IsOpen() override { return true; }
    };
    IDBFile* Handle() const { return file_.Get(); }
    zuno::RefPtr<IDBFile> file_ = zuno::MakeRef<NoEntries>();
    uifw::ResourceEntryReader previous_;
};

}  // namespace testsupport
