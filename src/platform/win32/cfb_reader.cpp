/*
 * Parses a compound file reached through an ILockBytes into tables held in memory, then serves
 * stream bytes from them. Open builds a document and runs Load, which reads the header, gathers
 * the list of FAT sectors from the header and the DIFAT chain, loads the FAT, reads the directory,
 * links it into per-storage child lists with BuildTree, loads the mini stream chain and the mini
 * FAT, and ends with CheckNoSharedSectors; any failure leaves the caller with no document. After
 * loading, the tables are only read: StreamLayout turns one stream's chain into file offsets, and
 * ReadStream copies bytes through those offsets with ReadBytes, which checks each range against
 * the file size.
 */
#include "platform/win32/cfb_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/text.h"

namespace win32 {

namespace {

// Compared with the first eight bytes of the header; a mismatch means the bytes are not a compound
// file at all.
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Sector ids from kMaxRegularSector upward are markers rather than sectors; this one ends a chain.
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFAu;
constexpr uint32_t kHeaderDifatCount = 109;
constexpr uint32_t kEntrySize = 128;
// Mini sectors are 64 bytes; Load refuses a header that gives any other mini sector shift.
constexpr uint32_t kMiniSectorShift = 6;
constexpr uint32_t kMiniSectorSize = 1u << kMiniSectorShift;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// All multi-byte fields in the file are little-endian, assembled byte by byte so the host's byte
// order does not matter.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Le64(const uint8_t* p) { return Le32(p) | (static_cast<uint64_t>(Le32(p + 4)) << 32); }

FILETIME ReadFileTime(const uint8_t* p) {
    FILETIME t;
    t.dwLowDateTime = Le32(p);
    t.dwHighDateTime = Le32(p + 4);
    return t;
}

// The first three GUID fields are stored little-endian; the last eight bytes are copied as they
// lie.
CLSID ReadGuid(const uint8_t* p) {
    CLSID g;
    g.Data1 = Le32(p);
    g.Data2 = Le16(p + 4);
    g.Data3 = Le16(p + 6);
    std::memcpy(g.Data4, p + 8, 8);
    return g;
}

}  // namespace

CfbDocument::CfbDocument(ILockBytes* bytes) : bytes_(zuno::RefPtr<ILockBytes>::Retain(bytes)) {}

// The output is emptied first and filled only after Load succeeds, so on any failure the caller
// holds no document.
HRESULT CfbDocument::Open(ILockBytes* bytes, zuno::RefPtr<CfbDocument>* document) {
    if (bytes == nullptr || document == nullptr) return STG_E_INVALIDPOINTER;
    document->Reset();
    zuno::RefPtr<CfbDocument> doc = zuno::MakeRef<CfbDocument>(bytes);
    const HRESULT hr = doc->Load();
    if (FAILED(hr)) return hr;
    *document = std::move(doc);
    return S_OK;
}

HRESULT CfbDocument::ReadBytes(uint64_t offset, void* buffer, uint32_t count) const {
    // Written as count > fileSize_ - offset rather than offset + count > fileSize_, so a huge
    // offset or count cannot wrap the sum; the first test makes the subtraction safe.
    if (offset > fileSize_ || count > fileSize_ - offset) return STG_E_READFAULT;
    ULONG read = 0;
    ULARGE_INTEGER at;
    at.QuadPart = offset;
    const HRESULT hr = bytes_->ReadAt(at, buffer, count, &read);
    if (FAILED(hr)) return hr;
    // A short read from the byte source counts as a failure, so callers never see a half-filled
    // buffer reported as success.
    return read == count ? S_OK : STG_E_READFAULT;
}

HRESULT CfbDocument::Load() {
    STATSTG stat;
    HRESULT hr = bytes_->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    fileSize_ = stat.cbSize.QuadPart;

    uint8_t header[512];
    // A file shorter than the 512-byte header is reported the same way as a wrong signature: not a
    // compound file, rather than a damaged one.
    if (fileSize_ < sizeof(header)) return STG_E_FILEALREADYEXISTS;
    hr = ReadBytes(0, header, sizeof(header));
    if (FAILED(hr)) return hr;
    if (std::memcmp(header, kSignature, sizeof(kSignature)) != 0) return STG_E_FILEALREADYEXISTS;

    const uint16_t major = Le16(header + 26);
    if (Le16(header + 28) != 0xFFFE) return STG_E_INVALIDHEADER;
    sectorShift_ = Le16(header + 30);
    // Version 3 uses 512-byte sectors and version 4 uses 4096-byte sectors; any other pairing is
    // refused.
    if (!((major == 3 && sectorShift_ == 9) || (major == 4 && sectorShift_ == 12)))
        return STG_E_INVALIDHEADER;
    if (Le16(header + 32) != kMiniSectorShift) return STG_E_INVALIDHEADER;
    sectorSize_ = 1u << sectorShift_;
    miniCutoff_ = Le32(header + 56);
    if (miniCutoff_ != 4096) return STG_E_INVALIDHEADER;

    // Sectors follow the header, which takes the room of one sector; a short last sector is allowed.
    const uint64_t sectors = fileSize_ <= sectorSize_ ? 0 : (fileSize_ - 1) / sectorSize_;
    // Example: a version 3 file of 2048 bytes gives (2047) / 512 = 3 sectors, ids 0 to 2 at
    // offsets 512, 1024 and 1536; a file of 2000 bytes also gives 3, the last one short, and
    // ReadBytes refuses any read past 2000. The cap keeps every valid sector id below the marker
    // values.
    sectorCount_ = static_cast<uint32_t>(std::min<uint64_t>(sectors, kMaxRegularSector));

    const uint32_t fatSectorCount = Le32(header + 44);
    const uint32_t firstDirSector = Le32(header + 48);
    const uint32_t firstMiniFatSector = Le32(header + 60);
    const uint32_t firstDifatSector = Le32(header + 68);
    const uint32_t difatSectorCount = Le32(header + 72);
    // Each FAT sector must itself be a sector of the file, so a count larger than the sector count
    // cannot be honest; this also bounds the reserve below.
    if (fatSectorCount > sectorCount_) return STG_E_DOCFILECORRUPT;

    // The list of FAT sectors: 109 in the header, the rest in the DIFAT chain.
    std::vector<uint32_t> fatSectors;
    fatSectors.reserve(fatSectorCount);
    for (uint32_t i = 0; i < kHeaderDifatCount && fatSectors.size() < fatSectorCount; ++i) {
        // The header's 109 DIFAT slots start at offset 76 and run to the end of the 512-byte
        // header (76 + 109 × 4 = 512).
        fatSectors.push_back(Le32(header + 76 + 4 * i));
    }
    if (fatSectors.size() < fatSectorCount) {
        // A DIFAT sector holds sectorSize_ / 4 - 1 FAT sector ids and, in its last slot, the id of
        // the next DIFAT sector: 127 ids per 512-byte sector.
        const uint32_t perSector = sectorSize_ / 4 - 1;
        std::vector<uint8_t> buffer(sectorSize_);
        uint32_t sector = firstDifatSector;
        uint32_t visited = 0;
        while (fatSectors.size() < fatSectorCount) {
            // Both the header's DIFAT count and the file's sector count bound the walk, so a DIFAT
            // chain that loops or runs past the file ends here instead of spinning.
            if (sector >= sectorCount_ || visited++ > difatSectorCount || visited > sectorCount_) {
                return STG_E_DOCFILECORRUPT;
            }
            hr = ReadBytes(SectorOffset(sector), buffer.data(), sectorSize_);
            if (FAILED(hr)) return hr;
            for (uint32_t i = 0; i < perSector && fatSectors.size() < fatSectorCount; ++i) {
                fatSectors.push_back(Le32(buffer.data() + 4 * i));
            }
            sector = Le32(buffer.data() + 4 * perSector);
        }
    }

    const uint32_t perFatSector = sectorSize_ / 4;
    // fat_[s] is the sector that follows sector s in its chain; each FAT sector contributes
    // sectorSize_ / 4 entries, 128 for 512-byte sectors.
    fat_.resize(static_cast<size_t>(fatSectorCount) * perFatSector);
    std::vector<uint8_t> buffer(sectorSize_);
    for (uint32_t i = 0; i < fatSectorCount; ++i) {
        if (fatSectors[i] >= sectorCount_) return STG_E_DOCFILECORRUPT;
        hr = ReadBytes(SectorOffset(fatSectors[i]), buffer.data(), sectorSize_);
        if (FAILED(hr)) return hr;
        for (uint32_t j = 0; j < perFatSector; ++j) fat_[i * perFatSector + j] = Le32(buffer.data() + 4 * j);
    }

    // The directory.
    std::vector<uint32_t> chain;
    hr = SectorChain(firstDirSector, &chain);
    if (FAILED(hr)) return hr;
    // An empty directory chain would leave no root entry, which is read at kRootId below.
    if (chain.empty()) return STG_E_DOCFILECORRUPT;
    // Directory entries are 128 bytes: four per 512-byte sector, thirty-two per 4096-byte sector.
    const uint32_t perDirSector = sectorSize_ / kEntrySize;
    entries_.reserve(chain.size() * perDirSector);
    for (uint32_t sector : chain) {
        hr = ReadBytes(SectorOffset(sector), buffer.data(), sectorSize_);
        if (FAILED(hr)) return hr;
        for (uint32_t j = 0; j < perDirSector; ++j) {
            const uint8_t* p = buffer.data() + j * kEntrySize;
            CfbEntry e;
            const uint16_t nameBytes = Le16(p + 64);
            // The stored length counts bytes including the terminating zero, at most 64 (32 UTF-16
            // units); an entry outside that range keeps an empty name.
            if (nameBytes >= 2 && nameBytes <= 64 && nameBytes % 2 == 0) {
                std::u16string name;
                // k + 1 < nameBytes / 2 leaves out the last unit, the terminator: a length of 12
                // bytes gives 6 units and reads at most 5 characters.
                for (uint32_t k = 0; k + 1 < nameBytes / 2u; ++k) {
                    const char16_t c = static_cast<char16_t>(Le16(p + 2 * k));
                    if (c == 0) break;
                    name.push_back(c);
                }
                e.name = Utf16ToWide(name);
            }
            e.type = p[66];
            e.left = Le32(p + 68);
            e.right = Le32(p + 72);
            e.child = Le32(p + 76);
            e.clsid = ReadGuid(p + 80);
            e.ctime = ReadFileTime(p + 100);
            e.mtime = ReadFileTime(p + 108);
            e.start = Le32(p + 116);
            e.size = Le64(p + 120);
            // Version 3 files may leave garbage in the high half of the size.
            if (sectorShift_ == 9) e.size &= 0xFFFFFFFFu;
            entries_.push_back(std::move(e));
        }
    }
    // Entry 0 must be the root storage; the tree walk and the mini stream both start from it.
    if (entries_[kRootId].type != 5) return STG_E_DOCFILECORRUPT;
    hr = BuildTree();
    if (FAILED(hr)) return hr;

    // The mini stream lives in the root entry's chain; the mini FAT has its own chain.
    miniStreamSize_ = entries_[kRootId].size;
    if (miniStreamSize_ > 0) {
        hr = SectorChain(entries_[kRootId].start, &miniStreamChain_);
        if (FAILED(hr)) return hr;
        // The chain must hold the whole mini stream: a size of 5000 with 512-byte sectors needs at
        // least 10 sectors in the chain.
        if ((static_cast<uint64_t>(miniStreamChain_.size()) << sectorShift_) < miniStreamSize_) {
            return STG_E_DOCFILECORRUPT;
        }
    }
    // The mini FAT has its own chain in the regular FAT; a file with no mini streams may mark it
    // as ended at once, giving an empty table. SectorChain clears the reused vector first.
    hr = SectorChain(firstMiniFatSector, &chain);
    if (FAILED(hr)) return hr;
    miniFat_.reserve(chain.size() * perFatSector);
    for (uint32_t sector : chain) {
        hr = ReadBytes(SectorOffset(sector), buffer.data(), sectorSize_);
        if (FAILED(hr)) return hr;
        for (uint32_t j = 0; j < perFatSector; ++j) miniFat_.push_back(Le32(buffer.data() + 4 * j));
    }
    // Runs last because it needs the FAT, the mini FAT, the mini stream size and the reachable
    // flags set by BuildTree.
    return CheckNoSharedSectors();
}

HRESULT CfbDocument::SectorChain(uint32_t start, std::vector<uint32_t>* chain) const {
    chain->clear();
    uint32_t sector = start;
    while (sector != kEndOfChain) {
        // A chain longer than the file has sectors must revisit one: it loops.
        if (sector >= sectorCount_ || sector >= fat_.size() || chain->size() >= sectorCount_) {
            return STG_E_DOCFILECORRUPT;
        }
        chain->push_back(sector);
        sector = fat_[sector];
    }
    return S_OK;
}

HRESULT CfbDocument::Children(uint32_t storage, std::vector<uint32_t>* children) const {
    children->clear();
    // Child lists come from BuildTree at load time, so this only checks the id and that the entry
    // is a storage or the root, then copies the list.
    if (storage >= entries_.size()) return STG_E_INVALIDHANDLE;
    if (entries_[storage].type != 1 && entries_[storage].type != 5) return STG_E_INVALIDFUNCTION;
    *children = children_[storage];
    return S_OK;
}

HRESULT CfbDocument::BuildTree() {
    // Every entry may be reached once from the root: a sibling cycle, or a storage that holds one of its
    // ancestors, is a damaged file. In-order walks with explicit stacks, so deep trees cost no recursion.
    children_.assign(entries_.size(), {});
    reachable_.assign(entries_.size(), false);
    std::vector<bool>& seen = reachable_;
    // seen is shared across the whole walk, not reset per storage, so an entry linked from two
    // places, in the same storage or in different ones, fails on its second visit.
    seen[kRootId] = true;
    // Storages still to be walked; a storage found among the children is pushed here and walked
    // after the current one's siblings are done.
    std::vector<uint32_t> storages{kRootId};
    std::vector<uint32_t> stack;
    while (!storages.empty()) {
        const uint32_t storage = storages.back();
        storages.pop_back();
        std::vector<uint32_t>& list = children_[storage];
        uint32_t node = entries_[storage].child;
        // The siblings of a storage form a binary tree through left and right, rooted at the
        // storage's child; this in-order walk emits them in the tree's order, and the inner stack
        // is empty again when the loop ends.
        while (node != kNoEntry || !stack.empty()) {
            while (node != kNoEntry) {
                if (node >= entries_.size() || seen[node]) return STG_E_DOCFILECORRUPT;
                const uint8_t type = entries_[node].type;
                // Only storages and streams may hang below a storage; an unused entry or a second
                // root is damage.
                if (type != 1 && type != 2) return STG_E_DOCFILECORRUPT;
                seen[node] = true;
                stack.push_back(node);
                node = entries_[node].left;
            }
            node = stack.back();
            stack.pop_back();
            list.push_back(node);
            if (entries_[node].type == 1) storages.push_back(node);
            node = entries_[node].right;
        }
    }
    return S_OK;
}

HRESULT CfbDocument::FindChild(uint32_t storage, std::wstring_view name, uint32_t* child) const {
    std::vector<uint32_t> children;
    const HRESULT hr = Children(storage, &children);
    if (FAILED(hr)) return hr;
    for (uint32_t id : children) {
        // Only ASCII letters are folded; the first matching child in the tree's order is returned.
        if (EqualsNoCaseAscii(entries_[id].name, name)) {
            *child = id;
            return S_OK;
        }
    }
    return STG_E_FILENOTFOUND;
}

uint64_t CfbDocument::UnitsFor(uint64_t size, uint32_t unit) {
    // Rounded up without forming size + unit - 1, which wraps for sizes near 2^64.
    return size / unit + (size % unit != 0 ? 1 : 0);
}

HRESULT CfbDocument::StreamLayout(uint32_t stream, CfbStreamLayout* layout) const {
    *layout = CfbStreamLayout();
    if (stream >= entries_.size() || entries_[stream].type != 2) return STG_E_INVALIDFUNCTION;
    const CfbEntry& e = entries_[stream];
    if (e.size == 0) return S_OK;
    // Streams below the cutoff (4096, checked at load) live in the mini stream and are counted in
    // 64-byte mini sectors; larger ones use whole sectors through the FAT.
    const bool mini = e.size < miniCutoff_;
    const uint32_t unit = mini ? kMiniSectorSize : sectorSize_;
    const uint64_t needed = UnitsFor(e.size, unit);
    const std::vector<uint32_t>& table = mini ? miniFat_ : fat_;
    // A mini sector must lie within the mini stream's size, a regular sector within the file.
    const uint64_t limit = mini ? UnitsFor(miniStreamSize_, kMiniSectorSize) : sectorCount_;
    if (needed > limit || needed > table.size()) return STG_E_DOCFILECORRUPT;
    std::vector<uint64_t> offsets;
    offsets.reserve(static_cast<size_t>(needed));
    // Marks each unit once, so a chain that loops back within the stream's length is refused
    // instead of yielding repeated offsets. Only the first `needed` links are followed; what the
    // chain holds after them is not looked at.
    std::vector<bool> seen(table.size(), false);
    uint32_t at = e.start;
    for (uint64_t i = 0; i < needed; ++i) {
        if (at >= table.size() || at >= limit || seen[at]) return STG_E_DOCFILECORRUPT;
        seen[at] = true;
        if (mini) {
            const uint64_t inMini = static_cast<uint64_t>(at) << kMiniSectorShift;
            // Maps a mini sector to a place in the mini stream's chain. Example with 512-byte
            // sectors: mini sector 10 is at byte 640 of the mini stream, so in chain entry 640 >>
            // 9 = 1, at 640 & 511 = 128 bytes into that sector.
            const uint64_t index = inMini >> sectorShift_;
            if (index >= miniStreamChain_.size()) return STG_E_DOCFILECORRUPT;
            offsets.push_back(SectorOffset(miniStreamChain_[index]) + (inMini & (sectorSize_ - 1)));
        } else {
            offsets.push_back(SectorOffset(at));
        }
        at = table[at];
    }
    layout->size = e.size;
    layout->unit = unit;
    layout->offsets = std::move(offsets);
    return S_OK;
}

HRESULT CfbDocument::ReadStream(const CfbStreamLayout& layout, uint64_t position, void* buffer, ULONG count,
                                ULONG* read) const {
    if (read) *read = 0;
    if (count > 0 && buffer == nullptr) return STG_E_INVALIDPOINTER;
    // A layout that does not cover its size (not made by StreamLayout, or damaged since) reads nothing.
    if (layout.size > 0 && (layout.unit == 0 || layout.offsets.size() < UnitsFor(layout.size, layout.unit))) {
        return STG_E_DOCFILECORRUPT;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    ULONG done = 0;
    // Each pass copies at most to the end of one unit, since the next unit may lie anywhere in the
    // file. Example: unit 512, position 1000, size 1500, count 2000 reads 24 bytes from unit 1 at
    // 488, then up to 476 from unit 2 until the size is reached. A position at or past the size
    // reads nothing and still succeeds.
    while (done < count && position < layout.size) {
        const uint64_t index = position / layout.unit;
        const uint32_t within = static_cast<uint32_t>(position % layout.unit);
        uint64_t piece = std::min<uint64_t>(layout.unit - within, layout.size - position);
        piece = std::min<uint64_t>(piece, count - done);
        const HRESULT hr = index < layout.offsets.size() ? ReadBytes(layout.offsets[index] + within,
                                                                     out + done, static_cast<uint32_t>(piece))
                                                         : STG_E_DOCFILECORRUPT;
        if (FAILED(hr)) {
            // On failure the bytes already copied are still reported, so the caller can advance by
            // them.
            if (read) *read = done;
            return hr;
        }
        done += static_cast<ULONG>(piece);
        position += piece;
    }
    if (read) *read = done;
    return S_OK;
}

HRESULT CfbDocument::CheckNoSharedSectors() const {
    // Two streams claiming one sector would let a small file stand for many times its size (each stream
    // read in full); no writer of compound files shares sectors, so such a file is refused as damaged.
    // Chains that are damaged are left for reading to refuse; this walk only looks for sharing, and stops
    // at the first sector claimed twice, so it costs at most one step per sector.
    std::vector<uint32_t> owner(fat_.size(), 0);  // 1 + the id of the claiming entry; 0 unclaimed
    std::vector<uint32_t> miniOwner(miniFat_.size(), 0);
    auto claim = [](std::vector<uint32_t>& owners, const std::vector<uint32_t>& table, uint32_t id,
                    uint32_t at, uint64_t units, uint64_t limit) {
        // Stops after the units the size needs, or on leaving the table or the limit; such damage
        // is refused later when the stream is laid out.
        for (uint64_t i = 0; i < units && at < table.size() && at < limit; ++i) {
            // Met again within the same chain is a loop, which reading refuses; from another entry, sharing.
            if (owners[at] != 0) return owners[at] == id + 1;
            owners[at] = id + 1;
            at = table[at];
        }
        return true;
    };
    // The root's chain holds the mini stream: it belongs to no stream of its own.
    if (!claim(owner, fat_, kRootId, entries_[kRootId].start, UnitsFor(miniStreamSize_, sectorSize_),
               sectorCount_)) {
        return STG_E_DOCFILECORRUPT;
    }
    for (uint32_t id = 0; id < entries_.size(); ++id) {
        const CfbEntry& e = entries_[id];
        // Entries not reached from the root are never opened, so their chains are not counted.
        if (e.type != 2 || e.size == 0 || !reachable_[id]) continue;
        const bool ok = e.size < miniCutoff_
                            ? claim(miniOwner, miniFat_, id, e.start, UnitsFor(e.size, kMiniSectorSize),
                                    UnitsFor(miniStreamSize_, kMiniSectorSize))
                            : claim(owner, fat_, id, e.start, UnitsFor(e.size, sectorSize_), sectorCount_);
        if (!ok) return STG_E_DOCFILECORRUPT;
    }
    return S_OK;
}

}  // namespace win32
