// The FreeType text engine: face requester over GetFontData (sharing the GDI stand-in's faces), the three
// cache levels, font linking, measuring and rendering.
#include "text/freetype_engine.h"

#include FT_OUTLINE_H
#include FT_BITMAP_H
#include FT_LCD_FILTER_H
#include FT_MODULE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TAGS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include "imaging/bitmap32.h"
#include "platform/log/log.h"
#include "platform/win32/font_data_view.h"
#include "platform/win32/shared_font_face.h"
#include "platform/win32/text.h"
#include "text/font_data_readers.h"
#include "text/vertical_table.h"

using CCriticalSectionLock = CCritSecLock;

namespace {

// The process's engine. Start and end are serialised by `life`; users copy the pointer under `slot` and
// keep their copy for the call, so an engine ended on one thread lives until a measure on another returns.
struct EngineSingleton {
    // Held across a whole start or end, including the warm-up measure, so two starts cannot both
    // build an engine.
    std::mutex life;
    // Guards only the pointer copy, so measuring callers never wait for a start or an end to
    // finish.
    std::mutex slot;
    zuno::RefPtr<CFreeTypeFontEngine> engine;
};

EngineSingleton& Singleton() {
    static EngineSingleton* singleton = new EngineSingleton();  // lives to the end of the process
    return *singleton;
}

// Cache limits: descriptions are swept after more than 100 new ones, down to the 10 most recent; a
// description keeps at most 5 sized faces; a sized face's glyphs are swept every 6000 new glyphs
// and trimmed to 4096 once 6145 or more are cached.
constexpr uint32_t kDescriptionSweepAt = 100;
constexpr size_t kDescriptionsKept = 10;
constexpr size_t kSizedFacesKept = 5;
constexpr uint32_t kGlyphSweepAfter = 5999;
constexpr size_t kGlyphTrimAt = 6145;
constexpr size_t kGlyphsKept = 4096;

// Bits of the glyph flags, which also form the high half of a glyph's cache key, so the vertical
// and monochrome forms of one glyph are cached apart.
constexpr uint32_t kFlagVertical = 1;
constexpr uint32_t kFlagMono = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;

// The bytes of a face as FreeType reads them: those GetFontData gives on a private context holding the face's
// font, read in place from the mapped font file (no copy of every frame FreeType reads). The mapping lives
// as long as the process, so a face opened on the bytes needs nothing of the source once it is open.
struct FaceSource {
    // The memory context and font that keep the face selected; the destructor frees them,
    // including when MakeSource gives up part way.
    HDC dc = nullptr;
    HFONT font = nullptr;
    // kTtcfTag when the font sits in a collection file, otherwise 0, which GetFontData takes as
    // the whole file.
    DWORD table = 0;
    const BYTE* bytes = nullptr;
    DWORD size = 0;

    ~FaceSource() {
        if (dc) DeleteDC(dc);
        if (font) DeleteObject(font);
    }
};

std::unique_ptr<FaceSource> MakeSource(const std::wstring& face, LONG weight, bool italic) {
    auto source = std::make_unique<FaceSource>();
    LOGFONTW log;
    log.lfHeight = -16;
    log.lfWeight = weight;
    log.lfItalic = italic ? 1 : 0;
    log.lfCharSet = DEFAULT_CHARSET;
    std::wcsncpy(log.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    source->font = CreateFontIndirectW(&log);
    source->dc = CreateCompatibleDC(nullptr);
    SelectObject(source->dc, source->font);
    // The collection tag query succeeds only for a font inside a collection; FreeType must then
    // see the whole collection, with the member index chosen in OpenFace.
    const DWORD collection = GetFontData(source->dc, kTtcfTag, 0, nullptr, 0);
    source->table = collection != GDI_ERROR ? kTtcfTag : 0;
    const DWORD size = GetFontData(source->dc, source->table, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0) return nullptr;
    DWORD viewSize = 0;
    const BYTE* view = GetFontDataView(source->dc, source->table, &viewSize);
    // The view must cover exactly the bytes GetFontData reports, or FreeType would read a
    // different extent.
    if (!view || viewSize != size) return nullptr;
    source->bytes = view;
    source->size = size;
    return source;
}

// Empty when the font has no name table or the read comes up short; MembersNamed then matches no
// member, because ReadCollection refuses zero-length reads.
std::vector<uint8_t> NameTable(HDC dc) {
    const DWORD tag = MakeTableTag('n', 'a', 'm', 'e');
    const DWORD size = GetFontData(dc, tag, 0, nullptr, 0);
    std::vector<uint8_t> bytes;
    if (size == GDI_ERROR || size == 0) return bytes;
    bytes.resize(size);
    if (GetFontData(dc, tag, 0, bytes.data(), size) != size) bytes.clear();
    return bytes;
}

uint32_t ReadBe32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Reads `size` bytes at `offset` of the collection file through GetFontData.
bool ReadCollection(HDC dc, uint64_t offset, size_t size, std::vector<uint8_t>* out) {
    // Resized before the checks, so the buffer has `size` bytes even on failure; offsets that do
    // not fit a DWORD and empty reads fail.
    out->resize(size);
    if (offset > 0xFFFFFFFEu || size == 0) return false;
    return GetFontData(dc, kTtcfTag, static_cast<DWORD>(offset), out->data(), static_cast<DWORD>(size)) ==
           size;
}

// The members of the collection whose name table holds exactly `wanted`, in member order, read from the
// collection's own directory: the header's member offsets, each member's table records and its "name"
// table. These are the bytes FreeType gives for a member's name table, without opening each member as a
// face (which parses every member's outline tables). Empty when the header cannot be read.
std::vector<FT_Long> MembersNamed(HDC dc, const std::vector<uint8_t>& wanted) {
    std::vector<FT_Long> members;
    std::vector<uint8_t> header;
    // Offset 8 of the collection header holds the member count; one 32-bit offset per member
    // follows from 12.
    if (!ReadCollection(dc, 0, 12, &header) || ReadBe32(header.data()) != 0x74746366u) return members;
    const uint32_t count = ReadBe32(header.data() + 8);
    // A collection's member offsets must fit into the file; a count beyond that is not a collection.
    const DWORD fileSize = GetFontData(dc, kTtcfTag, 0, nullptr, 0);
    // Example: a 1000-byte file holds at most (1000 - 12) / 4 = 247 offsets; a larger count stops
    // here, before a huge read is attempted.
    if (fileSize == GDI_ERROR || count == 0 || count > (fileSize - 12) / 4) return members;
    std::vector<uint8_t> offsets, directory, table;
    if (!ReadCollection(dc, 12, size_t{count} * 4, &offsets)) return members;
    const uint32_t nameTag = 0x6E616D65u;  // "name"
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t member = ReadBe32(offsets.data() + 4 * i);
        if (!ReadCollection(dc, member, 12, &directory)) continue;
        // The member's offset table holds its table count at bytes 4 and 5; the 16-byte table
        // records follow from byte 12, tag first, the table's offset at 8 and its length at 12.
        const uint32_t tables = (uint32_t{directory[4]} << 8) | directory[5];
        if (!ReadCollection(dc, member + 12, size_t{tables} * 16, &directory)) continue;
        for (uint32_t t = 0; t < tables; ++t) {
            const uint8_t* record = directory.data() + 16 * t;
            if (ReadBe32(record) != nameTag) continue;
            // Only the first name record of a member is considered, and the length is compared
            // first, so a table of another length is never read.
            const uint32_t length = ReadBe32(record + 12);
            if (length == wanted.size() && ReadCollection(dc, ReadBe32(record + 8), length, &table) &&
                table == wanted) {
                members.push_back(static_cast<FT_Long>(i));
            }
            break;
        }
    }
    return members;
}

// Joins each high surrogate followed by a low one into one code point, e.g. 0xD83D 0xDE00 gives
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; an unpaired surrogate passes through as its own value.
std::u32string CodePoints(LPCWSTR text, int length) {
    std::u32string out;
    for (int i = 0; i < length; ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length) {
            const char32_t low = static_cast<char32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        out.push_back(c);
    }
    return out;
}

// Rounds a 26.6 advance to the nearest whole pixel: 100 (about 1.56 px) gives 132 & ~63 = 128, two
// pixels.
FT_Pos RoundAdvance(FT_Pos advance) { return (advance + 32) & ~FT_Pos{63}; }

}  // namespace

// FreeType's cache manager calls this for a face it does not hold; `data` is the engine handed to
// FTC_Manager_New.
FT_Error FaceRequester(FTC_FaceID id, FT_Library, FT_Pointer data, FT_Face* face) {
    return static_cast<CFreeTypeFontEngine*>(data)->OpenFace(id, face);
}

CFreeTypeCharData::~CFreeTypeCharData() {
    if (glyph) FT_Done_Glyph(glyph);
}

CFreeTypeFontInfo::~CFreeTypeFontInfo() { FreeVerticalTable(vertical); }

struct CFreeTypeFontEngine::FaceRun {
    CFreeTypeFontInfo* info = nullptr;  // held by the layout
    zuno::RefPtr<CFreeTypeFontCache> cache;
    bool failed = false;  // the face could not be opened
};

struct CFreeTypeFontEngine::Layout {
    struct Item {
        zuno::RefPtr<CFreeTypeCharData> glyph;  // null: drawn by no face
        LONG x = 0;                             // pen position in pixels
    };
    std::vector<Item> items;
    LONG width = 0;
    LONG height = 0;
    TEXTMETRICW tm;
    std::vector<zuno::RefPtr<CFreeTypeFontInfo>> held;  // the descriptions of the run's faces
};

CFreeTypeFontEngine::CFreeTypeFontEngine() {
    InitializeCriticalSection(&lock_);
    // Each correction table starts as the identity, index i mapping to value i.
    for (auto& table : correction_) {
        for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    }
}

CFreeTypeFontEngine::~CFreeTypeFontEngine() {
    {
        // Both locks are held while FreeType objects go away: the manager first, which closes
        // every face it opened, including shared ones, then the descriptions, then the engine's
        // reference to the library.
        CCriticalSectionLock lock(lock_);
        const auto faces = win32::gdi::LockFontFaces();
        if (manager_) FTC_Manager_Done(manager_);
        descriptions_.clear();
        if (library_) FT_Done_Library(library_);
    }
    DeleteCriticalSection(&lock_);
}

void CFreeTypeFontEngine::FontLInit() {
    CCriticalSectionLock lock(lock_);
    const auto faces = win32::gdi::LockFontFaces();
    TraceScope trace(L"CFreeTypeFontEngine::FontLInit");
    // The GDI stand-in's library: the engine opens its faces there and shares the stand-in's own.
    library_ = win32::gdi::SharedFreeTypeLibrary();
    if (!library_ || FT_Reference_Library(library_) != 0) {
        library_ = nullptr;
        return;
    }
    // At most 10 faces and 10 sizes stay open in the manager; 0 leaves the byte limit at
    // FreeType's default.
    if (FTC_Manager_New(library_, 10, 10, 0, FaceRequester, this, &manager_) != 0 ||
        FTC_CMapCache_New(manager_, &cmapCache_) != 0 || FTC_ImageCache_New(manager_, &imageCache_) != 0) {
        if (manager_) FTC_Manager_Done(manager_);
        manager_ = nullptr;
        FT_Done_Library(library_);
        library_ = nullptr;
        return;
    }
    // Values outside 1 to 16 leave the library's filter untouched.
    if (lcdFilter_ >= 1 && lcdFilter_ <= 16)
        FT_Library_SetLcdFilter(library_, static_cast<FT_LcdFilter>(lcdFilter_));
    // Set only after every step above has succeeded; Qualifies and the public calls check it
    // before touching the manager.
    enabled_ = true;
    links_.Init();
    substitutes_.Init();
}

FT_Error CFreeTypeFontEngine::OpenFace(FTC_FaceID id, FT_Face* face) {
    CFreeTypeFontInfo* info = nullptr;
    // The cache face ID is the description's id cast to a pointer; an id whose description was
    // swept is refused, since nothing is left to name the font.
    for (const auto& d : descriptions_) {
        if (reinterpret_cast<FTC_FaceID>(static_cast<uintptr_t>(d->id)) == id) info = d.Get();
    }
    if (!info) {
        Log(LOG_LEVEL_ERROR, L"[FT] 字体id不存在链表中");
        return FT_Err_Invalid_Argument;
    }
    std::unique_ptr<FaceSource> source = MakeSource(info->faceName, info->weight, info->italic);
    if (!source) return FT_Err_Cannot_Open_Resource;
    // FreeType reads the bytes where they are, through a memory stream of its own.
    FT_Open_Args args{};
    args.flags = FT_OPEN_MEMORY;
    args.memory_base = source->bytes;
    args.memory_size = static_cast<FT_Long>(source->size);
    // A single-font file has one face at index 0; a collection's candidates are the members whose
    // name table equals the selected font's, tried in member order.
    std::vector<FT_Long> candidates{0};
    if (source->table == kTtcfTag) {
        // The member of the collection whose name table is the one of the selected font; a member that
        // FreeType cannot open gives way to the next one with the same name table.
        const std::vector<uint8_t> wanted = NameTable(source->dc);
        candidates = MembersNamed(source->dc, wanted);
        if (candidates.empty()) return FT_Err_Cannot_Open_Resource;
    }
    // The stand-in has the font's own member open already, parsed from these same bytes: that member is
    // shared instead of being parsed a second time.
    FT_Long sharedIndex = -1;
    FT_Face shared = win32::gdi::SharedFontFace(source->dc, &sharedIndex);
    DWORD fileSize = 0;
    if (GetFontDataView(source->dc, 0, &fileSize) != source->bytes || fileSize != source->size)
        shared = nullptr;
    FT_Error error = FT_Err_Cannot_Open_Resource;
    for (const FT_Long index : candidates) {
        if (shared && index == sharedIndex) {
            // The cache manager drops the active size of a face it is given (a freshly opened face's
            // default size): it gets one of its own here, never a size the stand-in holds.
            FT_Size initial = nullptr;
            // The size is made before the face reference, so a failure at either step leaves the
            // shared face as it was.
            if ((error = FT_New_Size(shared, &initial)) != 0) return error;
            if ((error = FT_Reference_Face(shared)) != 0) {
                FT_Done_Size(initial);
                return error;
            }
            FT_Activate_Size(initial);
            *face = shared;
            return 0;
        }
        // The arguments point into the process-long mapping, so the face stays valid after
        // `source` frees its context on return.
        error = FT_Open_Face(library_, &args, index, face);
        if (error == 0) break;
    }
    return error;
}

bool CFreeTypeFontEngine::Qualifies(HDC hdc) {
    // Only raster displays qualify; other devices go through GDI.
    if (GetDeviceCaps(hdc, TECHNOLOGY) != DT_RASDISPLAY) return false;
    wchar_t face[LF_FACESIZE];
    if (GetTextFaceW(hdc, LF_FACESIZE, face) <= 0) return false;
    OUTLINETEXTMETRICW otm;
    TEXTMETRICW tm;
    // Fails only when neither the outline nor the plain metrics can be read.
    if (GetOutlineTextMetricsW(hdc, sizeof(otm), &otm) == 0 && !GetTextMetricsW(hdc, &tm)) return false;
    if (!enabled_) return false;
    // Vertical faces carry a leading '@'; exclusions are matched on the name without it, ignoring
    // ASCII case.
    const wchar_t* name = face[0] == L'@' ? face + 1 : face;
    for (const std::wstring& excluded : excludedFaces) {
        if (win32::EqualsNoCaseAscii(excluded, name)) return false;
    }
    return true;
}

bool CFreeTypeFontEngine::EnglishName(HDC hdc, const std::wstring& face, std::wstring* english) {
    // Names are cached per local face, a failed lookup included as an empty name, so a missing
    // font is looked up and logged once.
    auto it = englishNames_.find(face);
    if (it == englishNames_.end()) {
        std::wstring name = ReadEnglishFamilyName(hdc);
        if (name.empty()) {
            Log(LOG_LEVEL_ERROR, L"找不到对应的英文字体名称, 可能这个字体本机不存在 %s", face.c_str());
        }
        it = englishNames_.emplace(face, name).first;
    }
    *english = it->second;
    return !english->empty();
}

CFreeTypeFontInfo* CFreeTypeFontEngine::FindDescription(const std::wstring& face, LONG weight, bool italic) {
    for (const zuno::RefPtr<CFreeTypeFontInfo>& info : descriptions_) {
        if (info->faceName == face && info->weight == weight && info->italic == italic) {
            // Finding a description bumps its stamp, which the sweep below uses to keep the most
            // recent ones.
            info->mru = ++descriptionStamp_;
            return info.Get();
        }
    }
    zuno::RefPtr<CFreeTypeFontInfo> info = zuno::MakeRef<CFreeTypeFontInfo>();
    // nextId_ is shared with sized faces, so no id repeats among descriptions and sized faces
    // while the engine lives.
    info->id = nextId_++;
    info->mru = ++descriptionStamp_;
    info->faceName = face;
    info->weight = weight;
    info->italic = italic;
    {
        // The metrics block of the face at a reference size.
        LOGFONTW log;
        // The font is realised at 16 pixels only to read its metrics; if the face has no outline
        // metrics, the block is left as constructed.
        log.lfHeight = -16;
        log.lfWeight = weight;
        log.lfItalic = italic ? 1 : 0;
        std::wcsncpy(log.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT font = CreateFontIndirectW(&log);
        SelectObject(dc, font);
        OUTLINETEXTMETRICW otm;
        if (GetOutlineTextMetricsW(dc, sizeof(otm), &otm) != 0) {
            std::memcpy(info->metrics, &otm, std::min(sizeof(otm), sizeof(info->metrics)));
        }
        DeleteDC(dc);
        DeleteObject(font);
    }
    int32_t word3 = 0;
    std::memcpy(&word3, info->metrics + 12, 4);
    // Synthetic bold grows with weight above 400 plus four times the 32-bit value at byte 12 of
    // the metrics block: weight 700 with that value at 0 gives 300 / 8 = 37 in 26.6 units; weights
    // up to 400 get none.
    info->boldStrength = weight > FW_NORMAL ? (weight - FW_NORMAL) / 8 + 4 * word3 : 0;
    descriptions_.push_back(info);
    // The sweep runs after more than 100 new descriptions, not on every call; it keeps the 10 with
    // the highest stamps, then restarts stamps at 0 with the new description at 1.
    if (++descriptionCounter_ > kDescriptionSweepAt) {
        std::sort(descriptions_.begin(), descriptions_.end(),
                  [](const auto& a, const auto& b) { return a->mru > b->mru; });
        while (descriptions_.size() > kDescriptionsKept) {
            // Drops the manager's faces and sizes for the evicted id, so nothing cached refers to
            // a description no longer listed.
            FTC_Manager_RemoveFaceID(
                manager_, reinterpret_cast<FTC_FaceID>(static_cast<uintptr_t>(descriptions_.back()->id)));
            descriptions_.pop_back();
        }
        for (const auto& d : descriptions_) d->mru = 0;
        descriptionCounter_ = 0;
        descriptionStamp_ = 0;
        info->mru = ++descriptionStamp_;
    }
    // Borrowed: the caller retains it before the next call can sweep it.
    return info.Get();
}

CFreeTypeFontCache* CFreeTypeFontEngine::FindSizedFace(CFreeTypeFontInfo* info, FT_F26Dot6 size,
                                                       bool italic) {
    const FTC_FaceID faceId = reinterpret_cast<FTC_FaceID>(static_cast<uintptr_t>(info->id));
    uint32_t stamp = 0;
    // Sized-face stamps are per description: the found or new one gets one above the highest, e.g.
    // stamps 3, 7 and 5 make it 8.
    for (const auto& c : info->caches) stamp = std::max(stamp, c->mru);
    for (const auto& c : info->caches) {
        if (c->size == size && c->faceId == faceId && c->italic == italic) {
            c->mru = stamp + 1;
            return c.Get();
        }
    }
    zuno::RefPtr<CFreeTypeFontCache> cache = zuno::MakeRef<CFreeTypeFontCache>();
    cache->id = nextId_++;
    cache->mru = stamp + 1;
    cache->size = size;
    cache->faceId = faceId;
    cache->italic = italic;
    info->caches.push_back(cache);
    // Above 5 sized faces the lowest stamps go; the one just asked for has the highest stamp and
    // sorts first.
    if (info->caches.size() > kSizedFacesKept) {
        std::sort(info->caches.begin(), info->caches.end(),
                  [](const auto& a, const auto& b) { return a->mru > b->mru; });
        while (info->caches.size() > kSizedFacesKept) {
            zuno::RefPtr<CFreeTypeFontCache> old = std::move(info->caches.back());
            info->caches.pop_back();
            if (old == cache) {  // never the one just asked for
                info->caches.insert(info->caches.begin(), std::move(old));
                continue;
            }
        }
        // Stamps restart after a trim, with the requested sized face at 1 and the rest at 0.
        for (const auto& c : info->caches) c->mru = 0;
        cache->mru = 1;
    }
    return cache.Get();
}

zuno::RefPtr<CFreeTypeCharData> CFreeTypeFontEngine::FindGlyph(CFreeTypeFontInfo* info,
                                                               CFreeTypeFontCache* cache, FT_Face face,
                                                               uint32_t code, uint32_t index,
                                                               uint32_t flags) {
    // Flags fill the high 32 bits and the glyph index the low ones, so one index loaded with
    // different flags gives separate entries.
    const uint64_t key = (uint64_t{flags} << 32) | index;
    if (auto it = cache->glyphs.find(key); it != cache->glyphs.end()) {
        // The per-size counter stamps each use; the trim below keeps the highest stamps.
        it->second->mru = ++cache->FreeTypeMruCounter;
        return it->second;
    }
    const bool vertical = flags & kFlagVertical;
    // Embedded bitmaps are skipped so that a font with outlines gives an outline the shear and
    // emboldening below can change.
    FT_Int32 load = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;
    if (vertical) load |= FT_LOAD_VERTICAL_LAYOUT;
    // Italic is synthesised only when the face itself is not italic.
    const bool synthItalic = cache->italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
    if (FT_Load_Glyph(face, index, load) != 0) return nullptr;
    FT_GlyphSlot slot = face->glyph;
    FT_Pos advance = vertical ? slot->advance.y : slot->advance.x;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (synthItalic) {
            // A 16.16 matrix adding 5 * 4096 / 65536 = 0.3125 of y to x, which slants the outline
            // to the right.
            FT_Matrix shear{0x10000, 5 * 4096, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
        // Bold is synthesised only when the description has a strength and the face is not already
        // bold; the advance grows by the same 26.6 strength.
        const bool synthBold = info->boldStrength > 0 && !(face->style_flags & FT_STYLE_FLAG_BOLD);
        if (synthBold) {
            const FT_Pos strength = info->boldStrength;
            if (boldMode == 1) {
                FT_Outline_Embolden(&slot->outline, strength / 2);
            } else if (boldMode == 2) {
                FT_Outline_Embolden(&slot->outline, strength);
            } else {
                FT_Outline_EmboldenXY(&slot->outline, strength, strength);
            }
            advance += strength;
        }
    }
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(slot, &glyph) != 0) return nullptr;
    const FT_Render_Mode mode = (flags & kFlagMono) ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
    // With the last argument set, the conversion replaces the glyph with its bitmap; when it
    // fails, the glyph is still owned here and freed.
    if (glyph->format != FT_GLYPH_FORMAT_BITMAP && FT_Glyph_To_Bitmap(&glyph, mode, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    zuno::RefPtr<CFreeTypeCharData> data = zuno::MakeRef<CFreeTypeCharData>();
    data->code = code;
    data->index = index;
    data->faceData = flags;
    data->glyph = glyph;
    const FT_Bitmap& bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph)->bitmap;
    data->bytes = static_cast<size_t>(std::abs(bitmap.pitch)) * bitmap.rows + 52;
    data->advance = RoundAdvance(advance);
    data->mru = ++cache->FreeTypeMruCounter;
    // With caching off, the glyph belongs to the caller alone and is never swept.
    if (!cache->caching) return data;
    cache->glyphs.emplace(key, data);
    // Each 6000th newly cached glyph restarts the counters; only a cache of 6145 or more glyphs is
    // trimmed, keeping the 4096 with the highest stamps (nth_element on descending stamps puts
    // them first), whose stamps then restart at 0.
    if (++cache->FreeTypeGCCounter > kGlyphSweepAfter) {
        cache->FreeTypeGCCounter = 0;
        cache->FreeTypeMruCounter = 0;
        if (cache->glyphs.size() >= kGlyphTrimAt) {
            std::vector<std::pair<uint64_t, uint32_t>> all;  // key, stamp
            all.reserve(cache->glyphs.size());
            for (const auto& [k, g] : cache->glyphs) all.emplace_back(k, g->mru);
            std::nth_element(all.begin(), all.begin() + kGlyphsKept, all.end(),
                             [](const auto& a, const auto& b) { return a.second > b.second; });
            for (size_t i = kGlyphsKept; i < all.size(); ++i) cache->glyphs.erase(all[i].first);
            for (auto& [k, g] : cache->glyphs) g->mru = 0;
        }
    }
    return data;
}

bool CFreeTypeFontEngine::LayoutText(HDC hdc, const std::u32string& chars, bool render, Layout* out) {
    wchar_t faceName[LF_FACESIZE] = {};
    GetTextFaceW(hdc, LF_FACESIZE, faceName);
    // A leading '@' selects vertical layout; the rest is the local face name.
    const bool vertical = faceName[0] == L'@';
    const std::wstring localName = vertical ? faceName + 1 : faceName;
    LOGFONTW log;
    HGDIOBJ current = GetCurrentObject(hdc, OBJ_FONT);
    if (!current) current = GetStockObject(SYSTEM_FONT);
    if (GetObjectW(current, sizeof(log), &log) == 0) return false;
    if (!GetTextMetricsW(hdc, &out->tm)) return false;

    std::wstring english;
    if (!EnglishName(hdc, localName, &english)) return false;
    // The English family name, after the substitutes map, is the key of the description cache.
    english = substitutes_.Map(english);
    const LONG weight = log.lfWeight > 0 ? log.lfWeight : FW_NORMAL;
    const bool italic = log.lfItalic != 0;
    // The em of the selected font as the GDI stand-in sizes it.
    FT_F26Dot6 em = 0;
    {
        OUTLINETEXTMETRICW otm;
        if (GetOutlineTextMetricsW(hdc, sizeof(otm), &otm) == 0) return false;
        // Em in 26.6 units at 72 dpi, where one point is one pixel: lfHeight -16 gives 1024; a
        // positive lfHeight is a cell height, so the internal leading comes off; 0 means 16
        // pixels.
        em = log.lfHeight < 0 ? FT_F26Dot6{-log.lfHeight} * 64
                              : FT_F26Dot6{out->tm.tmHeight - out->tm.tmInternalLeading} * 64;
        if (log.lfHeight == 0) em = 16 * 64;
    }
    uint32_t flags = vertical ? kFlagVertical : 0;
    if (log.lfQuality == NONANTIALIASED_QUALITY) flags |= kFlagMono;

    // The faces of the run: the font's own, then its link list.
    std::vector<FaceRun> faces;
    // Each face's description is retained in the layout, since a later FindDescription in the same
    // run may sweep it from the engine's list.
    auto addFace = [&](const std::wstring& name) {
        CFreeTypeFontInfo* info = FindDescription(name, weight, italic);
        out->held.push_back(zuno::RefPtr<CFreeTypeFontInfo>::Retain(info));
        faces.push_back(FaceRun{info, nullptr});
    };
    addFace(english);
    bool linksAdded = false;

    lastRunFaces_.clear();
    const int extra = GetTextCharacterExtra(hdc);
    LONG pen = 0;
    for (char32_t c : chars) {
        zuno::RefPtr<CFreeTypeCharData> glyph;
        std::wstring usedFace;
        for (size_t f = 0;; ++f) {
            // The link list is fetched only when no face so far has the character, and only once
            // per layout; an empty list ends the search.
            if (f == faces.size()) {
                if (linksAdded) break;
                linksAdded = true;
                for (const std::wstring& link : links_.Get(english, log.lfCharSet)) addFace(link);
                if (f == faces.size()) break;
            }
            FaceRun& run = faces[f];
            const FTC_FaceID id = reinterpret_cast<FTC_FaceID>(static_cast<uintptr_t>(run.info->id));
            // A face that failed to open stays skipped for the rest of the layout.
            if (run.failed) continue;
            if (!run.cache) {
                FT_Face face = nullptr;
                if (const FT_Error error = FTC_Manager_LookupFace(manager_, id, &face)) {
                    Log(LOG_LEVEL_ERROR, L"[FT] FTC_Manager_LookupFace失败 %d", error);
                    run.failed = true;  // once per layout, not once per character
                    continue;
                }
            }
            // With -1 the cmap cache uses the face's own charmap; index 0 means this face lacks
            // the character and the next face is tried.
            FT_UInt index = FTC_CMapCache_Lookup(cmapCache_, id, -1, c);
            if (index == 0) continue;
            FTC_ScalerRec scaler{};
            scaler.face_id = id;
            scaler.width = 0;
            scaler.height = static_cast<FT_UInt>(em);
            scaler.pixel = 0;
            // With pixel 0 and a resolution of 72, the 26.6 height in points equals pixels.
            scaler.x_res = scaler.y_res = 72;
            FT_Size size = nullptr;
            const FT_Error error = FTC_Manager_LookupSize(manager_, &scaler, &size);
            if (error != 0) {
                Log(LOG_LEVEL_ERROR, L"[FT] FTC_Manager_LookupSize失败 %d", error);
                continue;
            }
            // The sized-face entry is fetched once per face per layout and retained for it.
            if (!run.cache) {
                run.cache = zuno::RefPtr<CFreeTypeFontCache>::Retain(FindSizedFace(run.info, em, italic));
            }
            uint32_t glyphFlags = flags;
            // Only characters from 0x80 to 0xFFFF, outside the halfwidth range 0xFF61 to 0xFF9F,
            // turn upright in vertical layout; the others keep horizontal flags and glyphs.
            const bool verticalChar = vertical && c >= 0x80 && c <= 0xFFFF && !(c >= 0xFF61 && c <= 0xFF9F);
            if (!verticalChar) glyphFlags &= ~kFlagVertical;
            if (verticalChar) {
                // The vertical substitution table is loaded once per description and marked loaded
                // whatever LoadVerticalTable returns.
                if (!run.info->verticalLoaded) {
                    run.info->vertical = LoadVerticalTable(size->face);
                    run.info->verticalLoaded = true;
                }
                if (const uint32_t alternate = GetVerticalGlyph(run.info->vertical, index)) index = alternate;
            }
            // A failed glyph load also falls through to the next face.
            glyph = FindGlyph(run.info, run.cache.Get(), size->face, c, index, glyphFlags);
            if (glyph) {
                usedFace = run.info->faceName;
                break;
            }
        }
        Layout::Item item;
        item.x = pen;
        if (glyph) {
            pen += static_cast<LONG>(glyph->advance >> 6);
            item.glyph = std::move(glyph);
        } else {
            // No face covers it: nothing drawn, the pen moves by the GDI width.
            ABC abc;
            // The GDI widths are tried in turn: ABC widths, plain width, then text extent; if all
            // three fail, only the character extra moves the pen.
            INT width = 0;
            SIZE extent;
            const wchar_t w = static_cast<wchar_t>(c);
            if (GetCharABCWidthsW(hdc, c, c, &abc)) {
                pen += abc.abcA + static_cast<LONG>(abc.abcB) + abc.abcC;
            } else if (GetCharWidth32W(hdc, c, c, &width)) {
                pen += width;
            } else if (GetTextExtentPoint32W(hdc, &w, 1, &extent)) {
                pen += extent.cx;
            }
        }
        // The DC's character extra is added after every character, covered or not.
        pen += extra;
        out->items.push_back(std::move(item));
        // lastRunFaces_ gets one entry per code point, empty for a character that no face covered.
        lastRunFaces_.push_back(usedFace);
    }
    (void)render;
    out->width = pen;
    // Underlined text gets two extra pixels of height.
    out->height = out->tm.tmHeight + (log.lfUnderline ? 2 : 0);
    return true;
}

BOOL CFreeTypeFontEngine::GetTextExtentPoint32(HDC hdc, LPCWSTR text, int length, SIZE* size) {
    CCriticalSectionLock lock(lock_);
    const auto faces = win32::gdi::LockFontFaces();
    // Disqualified or empty input goes straight to GDI's own measure; the null size check comes
    // after, so GDI sees such calls unchanged.
    if (!enabled_ || !text || length <= 0 || !Qualifies(hdc))
        return GetTextExtentPoint32W(hdc, text, length, size);
    if (!size) return FALSE;
    Layout layout;
    if (!LayoutText(hdc, CodePoints(text, length), false, &layout)) return FALSE;
    *size = SIZE{layout.width, layout.height};
    return TRUE;
}

HBITMAP CFreeTypeFontEngine::GetTextRender(HDC hdc, LPCWSTR text, int length, RECT* margins) {
    CCriticalSectionLock lock(lock_);
    const auto faces = win32::gdi::LockFontFaces();
    if (!enabled_ || !text || !Qualifies(hdc)) return nullptr;
    // A non-positive length means the text is null-terminated.
    if (length < 1) length = static_cast<int>(std::wcslen(text));
    if (length < 1) return nullptr;
    Layout layout;
    if (!LayoutText(hdc, CodePoints(text, length), true, &layout)) return nullptr;
    const LONG h = layout.tm.tmHeight, m = layout.tm.tmMaxCharWidth;
    // Left and right margins are an eighth of the cell height, top and bottom an eighth of the
    // widest character: a height of 16 gives 2 pixels on each side.
    const RECT margin{h / 8, m / 8, h / 8, m / 8};
    if (margins) *margins = margin;
    const LONG width = layout.width + margin.left + margin.right;
    const LONG height = layout.height + margin.top + margin.bottom;
    void* bits = nullptr;
    // A 32-bit bottom-up section; none for an empty size.
    HBITMAP bitmap = Bmp32_Create(hdc, width, height, &bits);
    if (!bitmap) {
        Log(LOG_LEVEL_ERROR, L"GetOutLineInteral-CreateDIBSection faild %08X, size=%d-%d", GetLastError(),
            width, height);
        return nullptr;
    }
    const COLORREF colour = GetTextColor(hdc);
    const uint32_t cr = GetRValue(colour), cg = GetGValue(colour), cb = GetBValue(colour);
    const LONG stride = width * 4;
    // The section is bottom-up, so layout row y lives at memory row height - 1 - y.
    auto row = [&](LONG y) {
        return static_cast<uint8_t*>(bits) + static_cast<ptrdiff_t>(height - 1 - y) * stride;
    };
    // Glyph rows are placed from the baseline: a bitmap's top is its distance above it, so row 0
    // of a glyph with top 12 lands 12 rows above the baseline.
    const LONG baseline = margin.top + layout.tm.tmAscent;
    for (const Layout::Item& item : layout.items) {
        if (!item.glyph) continue;
        const auto* bg = reinterpret_cast<FT_BitmapGlyph>(item.glyph->glyph);
        const FT_Bitmap& b = bg->bitmap;
        const LONG left = margin.left + item.x + bg->left;
        const LONG top = baseline - bg->top;
        for (unsigned gy = 0; gy < b.rows; ++gy) {
            const LONG y = top + static_cast<LONG>(gy);
            if (y < 0 || y >= height) continue;
            const uint8_t* src = b.buffer + static_cast<ptrdiff_t>(gy) * b.pitch;
            uint8_t* dst = row(y);
            for (unsigned gx = 0; gx < b.width; ++gx) {
                const LONG x = left + static_cast<LONG>(gx);
                if (x < 0 || x >= width) continue;
                uint8_t* p = dst + 4 * x;
                if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
                    // Monochrome rows pack 8 pixels per byte, most significant bit first; set bits
                    // take the text colour at full alpha.
                    if (!(src[gx >> 3] & (0x80 >> (gx & 7)))) continue;
                    p[0] = static_cast<uint8_t>(cb);
                    p[1] = static_cast<uint8_t>(cg);
                    p[2] = static_cast<uint8_t>(cr);
                    p[3] = 255;
                    continue;
                }
                const uint32_t t = src[gx];
                if (t == 0) continue;
                // Grey pixels blend the text colour over what the section holds, weighted by
                // coverage t out of 256; the alpha byte takes the latest coverage, not a sum.
                p[0] = static_cast<uint8_t>(std::min<uint32_t>(255, (p[0] * (255 - t) + cb * t) / 256));
                p[1] = static_cast<uint8_t>(std::min<uint32_t>(255, (p[1] * (255 - t) + cg * t) / 256));
                p[2] = static_cast<uint8_t>(std::min<uint32_t>(255, (p[2] * (255 - t) + cr * t) / 256));
                p[3] = static_cast<uint8_t>(t);
            }
        }
    }
    return bitmap;
}

size_t CFreeTypeFontEngine::DescriptionCount() {
    CCriticalSectionLock lock(lock_);
    return descriptions_.size();
}

size_t CFreeTypeFontEngine::GlyphCount(HDC hdc) {
    CCriticalSectionLock lock(lock_);
    wchar_t face[LF_FACESIZE] = {};
    if (GetTextFaceW(hdc, LF_FACESIZE, face) <= 0) return 0;
    std::wstring english;
    if (!EnglishName(hdc, face[0] == L'@' ? face + 1 : face, &english)) return 0;
    LOGFONTW log;
    GetObjectW(GetCurrentObject(hdc, OBJ_FONT), sizeof(log), &log);
    const LONG weight = log.lfWeight > 0 ? log.lfWeight : FW_NORMAL;
    for (const auto& info : descriptions_) {
        if (info->faceName != english || info->weight != weight || info->italic != (log.lfItalic != 0))
            continue;
        // Recomputes the em as LayoutText does for negative heights only; any other height is
        // looked up as 16 pixels.
        const FT_F26Dot6 em = FT_F26Dot6{log.lfHeight < 0 ? -log.lfHeight : 16} * 64;
        for (const auto& c : info->caches) {
            if (c->size == em) return c->glyphs.size();
        }
    }
    return 0;
}

std::vector<std::wstring> CFreeTypeFontEngine::LastRunFaces() {
    CCriticalSectionLock lock(lock_);
    return lastRunFaces_;
}

namespace {

int StartEngine(bool warm) {
    TraceScope trace(L"FTEnigne_Initialize");
    EngineSingleton& s = Singleton();
    std::lock_guard<std::mutex> life(s.life);
    // Starting twice does nothing and still returns 0.
    if (FTEngine_Get()) return 0;
    zuno::RefPtr<CFreeTypeFontEngine> engine = zuno::MakeRef<CFreeTypeFontEngine>();
    // The engine is set up before it is published, so a caller copying the pointer never sees one
    // half initialised, even when FontLInit left it disabled.
    engine->FontLInit();
    {
        std::lock_guard<std::mutex> slot(s.slot);
        s.engine = std::move(engine);
    }
    // The warm-up runs after the slot lock is released, since the measure below takes it to copy
    // the pointer.
    if (!warm) return 0;
    // Warm the caches with a two-character sample.
    LOGFONTW log;
    log.lfHeight = -16;
    log.lfWeight = FW_NORMAL;
    log.lfCharSet = DEFAULT_CHARSET;
    std::wcscpy(log.lfFaceName, L"simsun");
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectW(&log);
    SelectObject(dc, font);
    SIZE size;
    FTEngine_GetTextExtentPoint32(dc, L"中A", 2, &size);
    DeleteDC(dc);
    DeleteObject(font);
    return 0;
}

}  // namespace

int FTEnigne_Initialize() { return StartEngine(true); }

int FTEngine_InitializeWithoutWarmUp() { return StartEngine(false); }

void FTEngine_Uninitialize() {
    TraceScope trace(L"FTEngine_Uninitialize");
    EngineSingleton& s = Singleton();
    std::lock_guard<std::mutex> life(s.life);
    // The engine is moved out under the slot lock and released when `ended` goes out of scope; its
    // destructor runs here only if no measure still holds a copy.
    zuno::RefPtr<CFreeTypeFontEngine> ended;
    {
        std::lock_guard<std::mutex> slot(s.slot);
        ended = std::move(s.engine);
    }
}

zuno::RefPtr<CFreeTypeFontEngine> FTEngine_Get() {
    EngineSingleton& s = Singleton();
    std::lock_guard<std::mutex> slot(s.slot);
    return s.engine;
}

BOOL FTEngine_GetTextExtentPoint32(HDC hdc, LPCWSTR text, int length, SIZE* size) {
    const zuno::RefPtr<CFreeTypeFontEngine> engine = FTEngine_Get();
    // Without a started engine this returns FALSE rather than measuring with GDI.
    if (!engine) return FALSE;
    try {
        return engine->GetTextExtentPoint32(hdc, text, length, size);
    } catch (const std::exception&) {
        Log(LOG_LEVEL_ERROR, L"FTEngine_GetTextExtentPoint32异常");
        return FALSE;
    }
}

HBITMAP FTEngine_GetTextRender(HDC hdc, LPCWSTR text, int length, RECT* margins) {
    const zuno::RefPtr<CFreeTypeFontEngine> engine = FTEngine_Get();
    if (!engine) return nullptr;
    try {
        return engine->GetTextRender(hdc, text, length, margins);
    } catch (const std::exception&) {
        Log(LOG_LEVEL_ERROR, L"FTEngine_GetTextRender异常");
        return nullptr;
    }
}
