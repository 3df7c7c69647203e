// A read-only reader of compound files (OLE structured storage, versions 3 and 4): header, DIFAT, FAT,
// mini FAT and mini stream, the directory tree. Every chain and size is checked against the file, so a
// damaged file gives a storage error and never a hang or a read outside the bytes; streams that share
// sectors are refused when the file is opened.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/com_storage.h"
#include "platform/win32/types.h"

namespace win32 {

struct CfbEntry {
    std::wstring name;
    uint8_t type = 0;  // 0 unused, 1 storage, 2 stream, 5 root storage
    uint32_t left = 0xFFFFFFFFu;
    uint32_t right = 0xFFFFFFFFu;
    uint32_t child = 0xFFFFFFFFu;
    uint32_t start = 0;
    uint64_t size = 0;
    CLSID clsid;
    FILETIME ctime;
    FILETIME mtime;
};

// Where a stream's bytes are: one file offset per unit (a sector, or a mini sector of 64 bytes).
struct CfbStreamLayout {
    uint64_t size = 0;
    uint32_t unit = 0;
    std::vector<uint64_t> offsets;
};

// Shared by the storages, streams and enumerators opened from it.
class CfbDocument : public zuno::RefCounted<> {
public:
    static constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
    static constexpr uint32_t kRootId = 0;

    // Reads the header, the allocation tables and the directory through `bytes` (which the document keeps
    // a reference to).
    static HRESULT Open(ILockBytes* bytes, zuno::RefPtr<CfbDocument>* document);
    // Use Open.
    explicit CfbDocument(ILockBytes* bytes);

    const CfbEntry& Entry(uint32_t id) const { return entries_[id]; }
    size_t EntryCount() const { return entries_.size(); }
    // The children of a storage in the directory's order; STG_E_DOCFILECORRUPT when the tree is damaged.
    HRESULT Children(uint32_t storage, std::vector<uint32_t>* children) const;
    // Finds a child by name, ignoring case as the file format does; STG_E_FILENOTFOUND when absent.
    HRESULT FindChild(uint32_t storage, std::wstring_view name, uint32_t* child) const;
    // The layout of a stream's bytes; STG_E_DOCFILECORRUPT when its chain is damaged or too short.
    HRESULT StreamLayout(uint32_t stream, CfbStreamLayout* layout) const;
    // Reads bytes of a stream laid out by StreamLayout; a layout that does not cover its size is refused.
    HRESULT ReadStream(const CfbStreamLayout& layout, uint64_t position, void* buffer, ULONG count,
                       ULONG* read) const;

private:
    HRESULT Load();
    HRESULT BuildTree();
    HRESULT ReadBytes(uint64_t offset, void* buffer, uint32_t count) const;
    HRESULT SectorChain(uint32_t start, std::vector<uint32_t>* chain) const;
    HRESULT CheckNoSharedSectors() const;
    static uint64_t UnitsFor(uint64_t size, uint32_t unit);
    uint64_t SectorOffset(uint32_t sector) const {
        return (static_cast<uint64_t>(sector) + 1) << sectorShift_;
    }

    zuno::RefPtr<ILockBytes> bytes_;
    uint64_t fileSize_ = 0;
    uint32_t sectorShift_ = 9;
    uint32_t sectorSize_ = 512;
    uint32_t sectorCount_ = 0;
    uint32_t miniCutoff_ = 4096;
    std::vector<uint32_t> fat_;
    std::vector<uint32_t> miniFat_;
    std::vector<uint32_t> miniStreamChain_;
    uint64_t miniStreamSize_ = 0;
    std::vector<CfbEntry> entries_;
    std::vector<std::vector<uint32_t>> children_;
    std::vector<bool> reachable_;  // entries found from the root
};

}  // namespace win32
