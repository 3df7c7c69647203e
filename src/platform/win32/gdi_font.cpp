// Fonts of the GDI stand-in: face resolution through fontconfig, metrics and raw tables of the resolved
// face through FreeType, and grey-level text output.
#include "platform/win32/gdi_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// With AddressSanitizer, leak checking is suspended between these two calls, so blocks allocated
// meanwhile are never reported as leaks; other builds expand both macros to nothing.
#define ZUNO_LSAN_DISABLE() __lsan_disable()
#define ZUNO_LSAN_ENABLE() __lsan_enable()
#else
#define ZUNO_LSAN_DISABLE()
#define ZUNO_LSAN_ENABLE()
#endif

#include "platform/win32/file.h"
#include "platform/win32/font_data_view.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/kernel.h"
#include "platform/win32/shared_font_face.h"
#include "platform/win32/text.h"

#ifndef ZUNO_RESOURCE_DIR
#define ZUNO_RESOURCE_DIR ""
#endif

// One opened font face, shared by every logical font that resolves to it. Faces stay open for the life of
// the process: a program uses a handful of them and reopening a CJK collection is slow.
struct GdiFontFace {
    // File path as fontconfig reported it; together with `index` it is the key of
    // `FontSystem::faces`, so one path and index is opened at most once.
    std::string path;
    // Face index inside a collection file; 0 for a single-face file.
    int index = 0;
    std::wstring family;  // the installed family name fontconfig reports first
    // Taken from FreeType's style flags: a face that is already bold or italic gets no synthetic
    // bold or slant in LoadChar.
    bool bold = false;
    bool italic = false;
    // Memory mapping that FreeType reads the face from and that FindFontBytes serves raw tables
    // from; it must stay mapped as long as `face` exists.
    win32::MappedFile file;
    FT_Face face = nullptr;
    // One FreeType size object per em size in 26.6 units, so switching between fonts of the same
    // face only reactivates a size instead of rescaling.
    std::map<FT_F26Dot6, FT_Size> sizes;
    // True when the file starts with a 'ttcf' header; GetFontData then also serves the whole file
    // for the collection tag.
    bool collection = false;
    uint32_t directoryOffset = 0;  // of this face's table directory inside the file
    // Advances already measured, by (em size, synthetic bold, character): measuring a text loads no
    // glyph twice.
    std::unordered_map<uint64_t, LONG> advances;
};

namespace win32::gdi {
namespace {

// Process-wide font state; every member is read and changed under `mutex`.
struct FontSystem {
    // Recursive because a locked call can re-enter another locked one, such as DrawTextGlyphs
    // calling GetTextExtentPoint32W while its FontUse holds the lock.
    std::recursive_mutex mutex;
    // The fonts faces are resolved among: the font folders and their caches with the program's aliases.
    FcConfig* config = nullptr;
    // The system's whole configuration (its rules order the fallback faces), loaded on first need; the
    // same as `config` where the configuration is shared with the window toolkit.
    FcConfig* system = nullptr;
    // Set before the load is tried, so a failed system load is not retried and `system` stays
    // null.
    bool systemLoaded = false;
    // Only the program's aliases: the system configuration appends whole generic families to every
    // name, which would make every unknown face look installed.
    FcConfig* aliases = nullptr;
    // Path of the alias file, empty when neither the environment variable nor the program data
    // folder gives one.
    std::string aliasFile;
    // Null when FreeType failed to start; OpenFace then opens no face, so every font resolves to
    // null.
    FT_Library library = nullptr;
    // Owns every opened face; faces are never erased, which keeps the raw pointers held by fonts
    // and by `resolved` valid.
    std::map<std::pair<std::string, int>, std::unique_ptr<GdiFontFace>> faces;
    // (face name lower-cased, weight class, italic, Chinese) → resolved face or null.
    std::map<std::tuple<std::wstring, int, bool, bool>, GdiFontFace*> resolved;
};

// Set before the font system starts: use fontconfig's current configuration, the one the window toolkit
// loads too, instead of configurations of our own.
bool g_shareConfiguration = false;

// $ZUNO_FONTCONFIG_ALIASES, else the file among the program's data files.
std::string AliasFilePath() {
    // A set but empty variable counts as unset and falls through to the data folder.
    if (const char* env = std::getenv("ZUNO_FONTCONFIG_ALIASES"); env && *env) return env;
    const std::wstring data = GetProgramDataFolder();
    // No data folder gives an empty path, which Fonts() reports in its warning as having no
    // program folder.
    if (data.empty()) return {};
    return ToNativePath(data) + "/fontconfig/zuno-aliases.conf";
}

// The places fontconfig keeps fonts and their caches on a standard installation: reading them needs none
// of the system's dozens of rule files, which only the fallback order uses.
constexpr const char kFontFolders[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <cachedir>~/.fontconfig</cachedir>
</fontconfig>
)";

// A configuration of the font folders with the program's aliases, or the system's whole configuration
// when the user chose another one through fontconfig's own variables.
FcConfig* LoadFontFolders(const std::string& aliases) {
    // Either of fontconfig's own variables makes this return null, and Fonts() then loads the
    // system configuration, which follows those variables.
    if ((std::getenv("FONTCONFIG_FILE") && *std::getenv("FONTCONFIG_FILE")) ||
        (std::getenv("FONTCONFIG_PATH") && *std::getenv("FONTCONFIG_PATH"))) {
        return nullptr;
    }
    // Complaints are switched off for both parses, so a missing alias file loads as nothing
    // instead of failing here; the failure checks only catch parse errors and a failed font scan.
    FcConfig* config = FcConfigCreate();
    if (!config) return nullptr;
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontFolders), FcFalse) ||
        (!aliases.empty() &&
         !FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(aliases.c_str()), FcFalse)) ||
        !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

// The system configuration with the program's aliases on top.
FcConfig* LoadSystemConfiguration(const std::string& aliases) {
    FcConfig* config = nullptr;
    if (g_shareConfiguration) {
        // Shared mode uses fontconfig's current configuration instead of creating one, so the
        // window toolkit and this code see the same fonts.
        if (!FcInit()) return nullptr;
        config = FcConfigGetCurrent();
    } else {
        config = FcInitLoadConfigAndFonts();
    }
    // A failed alias parse is ignored: the system configuration is still returned without the
    // aliases.
    if (config && !aliases.empty())
        FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(aliases.c_str()), FcFalse);
    return config;
}

// Builds the font system on first call; the static initialisation runs once even with several
// threads, and the object is never freed, so it stays valid until process exit.
FontSystem& Fonts() {
    static FontSystem* system = [] {
        auto* s = new FontSystem;
        // fontconfig's configuration parser keeps a few blocks it never frees; they are made once per
        // process and are not ours to release.
        ZUNO_LSAN_DISABLE();
        s->aliasFile = AliasFilePath();
        // Shared mode uses the system configuration for resolving too. Otherwise the light folder
        // configuration is tried first, and the system one is loaded only when that yields
        // nothing.
        if (g_shareConfiguration) {
            s->config = s->system = LoadSystemConfiguration(s->aliasFile);
            s->systemLoaded = true;
        } else {
            s->config = LoadFontFolders(s->aliasFile);
            if (!s->config) {
                s->config = s->system = LoadSystemConfiguration(s->aliasFile);
                s->systemLoaded = true;
            }
        }
        // The alias-only configuration is built only when there is a resolving configuration and a
        // named alias file; without it AliasChain applies no substitutions.
        if (s->config && !s->aliasFile.empty()) {
            s->aliases = FcConfigCreate();
            if (s->aliases &&
                !FcConfigParseAndLoad(s->aliases, reinterpret_cast<const FcChar8*>(s->aliasFile.c_str()),
                                      FcFalse)) {
                FcConfigDestroy(s->aliases);
                s->aliases = nullptr;
            }
        }
        ZUNO_LSAN_ENABLE();
        const std::string& aliases = s->aliasFile;
        // fontconfig takes a missing file (told not to complain) as an empty configuration.
        if (!s->aliases || aliases.empty() || ::access(aliases.c_str(), R_OK) != 0) {
            // Every picture with text changes without the file: say so once, where the user sees it.
            std::fprintf(stderr,
                         "zuno-skin-editor: warning: the font-alias file %s cannot be read; the Windows face "
                         "names of skins (宋体, 微软雅黑, ...) fall back to other fonts, so text looks "
                         "different\n",
                         aliases.empty() ? "(no program folder)" : aliases.c_str());
        }
        // FreeType is started after the configurations; its failure leaves `library` null rather
        // than stopping font setup.
        if (FT_Init_FreeType(&s->library) != 0) s->library = nullptr;
        return s;
    }();
    return *system;
}

// The system configuration, loaded at the first call. Caller holds the font-system lock.
FcConfig* SystemConfiguration(FontSystem& fs) {
    // Loaded lazily because only FallbackFamilies needs the system rules; when Fonts() already
    // loaded it, `systemLoaded` is true and this returns the same pointer as `config`.
    if (!fs.systemLoaded) {
        fs.systemLoaded = true;
        ZUNO_LSAN_DISABLE();
        fs.system = LoadSystemConfiguration(fs.aliasFile);
        ZUNO_LSAN_ENABLE();
    }
    return fs.system;
}

// sfnt headers and table directories are stored big-endian; these read 32 and 16 bits from
// unaligned bytes.
uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Case-insensitive ASCII match against generic family names; AliasChain stops at the first one it
// meets.
bool IsGeneric(const std::string& family) {
    static const char* const kGeneric[] = {"sans-serif", "serif",     "monospace", "cursive",
                                           "fantasy",    "system-ui", "emoji",     "math"};
    for (const char* g : kGeneric) {
        if (EqualsNoCaseAscii(family, g)) return true;
    }
    return false;
}

// A weight of zero or less means FW_NORMAL (400); others are clamped to 1..1000 and mapped to
// fontconfig's scale, so 700 maps to FC_WEIGHT_BOLD.
int FcWeightFor(LONG weight) {
    if (weight <= 0) weight = FW_NORMAL;
    return FcWeightFromOpenType(std::clamp<int>(weight, 1, 1000));
}

// Opens the face of a font file (sfnt fonts only: the program reads their tables).
GdiFontFace* OpenFace(FontSystem& fs, const std::string& path, int index, const std::wstring& family) {
    // A cached face is returned at once; a failed open is not cached, so the next call with the
    // same key tries again.
    auto key = std::make_pair(path, index);
    if (auto it = fs.faces.find(key); it != fs.faces.end()) return it->second.get();
    auto face = std::make_unique<GdiFontFace>();
    face->path = path;
    face->index = index;
    face->family = family;
    // Twelve bytes is the size of both the 'ttcf' header and an sfnt table-directory header, which
    // are read next.
    if (!fs.library || !face->file.Map(Utf8ToWide(path)) || face->file.Size() < 12) return nullptr;
    const uint8_t* data = face->file.Data();
    const uint64_t size = face->file.Size();
    // A collection stores its face count at byte 8 and one 32-bit directory offset per face from
    // byte 12; the check rejects an index beyond the count or whose offset entry would lie past
    // the file end.
    if (std::memcmp(data, "ttcf", 4) == 0) {
        const uint32_t count = Be32(data + 8);
        if (index < 0 || static_cast<uint32_t>(index) >= count || 12 + 4ull * (index + 1) > size)
            return nullptr;
        face->collection = true;
        face->directoryOffset = Be32(data + 12 + 4 * index);
    }
    // For a single-face file the directory is at offset 0; either way its 12-byte header must lie
    // inside the file before FindFontBytes reads table counts from it.
    if (face->directoryOffset + 12ull > size) return nullptr;
    // FreeType reads straight from the mapping, so the mapping in `face->file` is what keeps this
    // face usable.
    if (FT_New_Memory_Face(fs.library, data, static_cast<FT_Long>(size), index, &face->face) != 0)
        return nullptr;
    face->bold = (face->face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    face->italic = (face->face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    GdiFontFace* result = face.get();
    fs.faces.emplace(key, std::move(face));
    return result;
}

// One installed face fontconfig listed for a family, with the style values Resolve ranks it by;
// values fontconfig does not report keep these defaults.
struct Candidate {
    std::string file;
    int index = 0;
    std::wstring family;
    int weight = 0;
    int slant = 0;
    int width = FC_WIDTH_NORMAL;
    bool chinese = false;
};

// The installed sfnt fonts of one family (any of its names, any language).
std::vector<Candidate> FontsOfFamily(FontSystem& fs, const std::string& family) {
    // Lists without matching rules, so only faces that really carry the family name come back,
    // with no substituted fallbacks.
    std::vector<Candidate> out;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH,
                                            FC_LANG, FC_FONTFORMAT, nullptr);
    FcFontSet* set = FcFontList(fs.config, pattern, objects);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* f = set->fonts[i];
        FcChar8 *file = nullptr, *format = nullptr, *name = nullptr;
        if (FcPatternGetString(f, FC_FILE, 0, &file) != FcResultMatch) continue;
        if (FcPatternGetString(f, FC_FONTFORMAT, 0, &format) != FcResultMatch) continue;
        const std::string fmt = reinterpret_cast<const char*>(format);
        // Only TrueType and CFF formats are kept, because the faces are read as sfnt files with
        // table directories.
        if (fmt != "TrueType" && fmt != "CFF") continue;
        Candidate c;
        c.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(f, FC_INDEX, 0, &c.index);
        if (FcPatternGetString(f, FC_FAMILY, 0, &name) == FcResultMatch)
            c.family = Utf8ToWide(reinterpret_cast<const char*>(name));
        FcPatternGetInteger(f, FC_WEIGHT, 0, &c.weight);
        FcPatternGetInteger(f, FC_SLANT, 0, &c.slant);
        FcPatternGetInteger(f, FC_WIDTH, 0, &c.width);
        FcLangSet* langs = nullptr;
        if (FcPatternGetLangSet(f, FC_LANG, 0, &langs) == FcResultMatch)
            c.chinese = FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("zh-cn")) == FcLangEqual;
        out.push_back(std::move(c));
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return out;
}

// The families tried for a name: the name itself and the program's aliases around it.
std::vector<std::string> AliasChain(FontSystem& fs, const std::string& name, bool chinese) {
    // The pattern is run through the alias-only configuration, and its family list becomes the
    // chain: the name, then the program's substitutes, in fontconfig's order.
    std::vector<std::string> out;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    if (chinese) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    if (fs.aliases) FcConfigSubstitute(fs.aliases, pattern, FcMatchPattern);
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        std::string f = reinterpret_cast<const char*>(family);
        // Walking stops at the first generic name, so the aliases' own generic fallbacks never
        // enter the chain.
        if (IsGeneric(f)) break;
        if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(std::move(f));
    }
    FcPatternDestroy(pattern);
    // Without aliases the pattern still holds the name, but if the first family is generic the
    // chain would be empty; the name itself is then the only family tried.
    if (out.empty()) out.push_back(name);
    return out;
}

// Maps a logical font to an opened face: cache lookup, then each family of the alias chain in
// order, taking the best-ranked face that opens; the result, null included, is cached.
GdiFontFace* Resolve(const LOGFONTW& log) {
    FontSystem& fs = Fonts();
    std::lock_guard lock(fs.mutex);
    if (!fs.config) return nullptr;
    std::wstring name(log.lfFaceName, wcsnlen(log.lfFaceName, LF_FACESIZE));
    // A leading '@' is dropped, so such a name resolves as the plain family.
    if (!name.empty() && name[0] == L'@') name.erase(0, 1);
    const bool chinese = log.lfCharSet == GB2312_CHARSET;
    // An empty face name falls back to SimSun for the GB2312 character set and to Arial otherwise.
    if (name.empty()) name = chinese ? L"SimSun" : L"Arial";
    const int weight = FcWeightFor(log.lfWeight);
    const bool italic = log.lfItalic != 0;
    std::wstring lowered;
    // Only ASCII letters are lower-cased, so names differing just in ASCII case share one cache
    // entry while other names stay distinct.
    for (wchar_t c : name) lowered.push_back(AsciiToLower(c));
    const auto key = std::make_tuple(lowered, weight, italic, chinese);
    if (auto it = fs.resolved.find(key); it != fs.resolved.end()) return it->second;

    GdiFontFace* found = nullptr;
    for (const std::string& family : AliasChain(fs, WideToUtf8(name), chinese)) {
        std::vector<Candidate> fonts = FontsOfFamily(fs, family);
        if (fonts.empty()) continue;
        // Closest style: slant first, then weight and normal width, then the simplified-Chinese coverage the
        // character set asks for, then file and collection index for a stable choice.
        auto score = [&](const Candidate& c) {
            const bool slanted = c.slant != FC_SLANT_ROMAN;
            return std::make_tuple(slanted != italic, std::abs(c.weight - weight),
                                   std::abs(c.width - FC_WIDTH_NORMAL), chinese && !c.chinese, c.file,
                                   c.index);
        };
        std::sort(fonts.begin(), fonts.end(),
                  [&](const Candidate& a, const Candidate& b) { return score(a) < score(b); });
        for (const Candidate& c : fonts) {
            // Candidates that fail to open (not mappable, too short, rejected by FreeType) are
            // skipped for the next best; a family with none opening moves on to the next alias.
            if ((found = OpenFace(fs, c.file, c.index, c.family)) != nullptr) break;
        }
        if (found) break;
    }
    // Null is cached too, so an unresolvable name is not searched again for the life of the
    // process.
    fs.resolved.emplace(key, found);
    return found;
}

GdiFont* StockFont() {
    // Created once through CreateFontIndirectW, so it resolves like any other font; `stock` marks
    // it as the shared default font.
    static GdiFont* font = [] {
        LOGFONTW log;
        log.lfHeight = -12;
        log.lfWeight = FW_NORMAL;
        log.lfCharSet = DEFAULT_CHARSET;
        std::wcscpy(log.lfFaceName, L"MS Shell Dlg");
        GdiFont* f = CreateFontIndirectW(&log);
        f->stock = true;
        return f;
    }();
    return font;
}

// A dead context sets ERROR_INVALID_HANDLE, which callers of this helper return as their failure.
bool LiveDc(HDC dc) {
    if (IsLiveDc(dc)) return true;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

// The font a context draws with: the selected one or the stock font.
GdiFont* FontOf(HDC dc) {
    GdiObject* f = dc->state.font;
    // A selected object of another kind, or none, draws with the stock font, so the result is
    // never null.
    return f && f->kind == GdiObjectKind::Font ? static_cast<GdiFont*>(f) : StockFont();
}

// Em size in 26.6 units, where one pixel is 64 since sizes are set at 72 dpi. A negative height is
// the em itself: -12 gives 768. Zero gives a 16-pixel em.
FT_F26Dot6 EmSize(const GdiFont* font) {
    const LONG h = font->log.lfHeight;
    if (h < 0) return static_cast<FT_F26Dot6>(-static_cast<int64_t>(h)) * 64;
    FT_Face face = font->face->face;
    if (h == 0) return 16 * 64;
    // A positive height is the cell height: scale the em so that ascent plus descent fill it.
    const TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    int cell = os2 && os2->version != 0xFFFF ? os2->usWinAscent + os2->usWinDescent
                                             : face->ascender - face->descender;
    if (cell <= 0) cell = face->units_per_EM;
    // Example: height 16, 2048 units per em, win ascent plus descent 2400 gives 16 * 64 * 2048 /
    // 2400 = 873, about 13.6 pixels; the floor keeps at least one pixel.
    return std::max<FT_F26Dot6>(64, static_cast<FT_F26Dot6>(int64_t{h} * 64 * face->units_per_EM / cell));
}

// The em size a font is drawn at.
FT_F26Dot6 UsedEmSize(const GdiFont* font) { return std::min<FT_F26Dot6>(EmSize(font), 2000 * 64); }

// Makes the font's size current on its face. Caller holds the font-system lock.
bool ActivateSize(GdiFont* font) {
    GdiFontFace* f = font->face;
    if (!f) return false;
    const FT_F26Dot6 em = UsedEmSize(font);
    auto it = f->sizes.find(em);
    // FT_Set_Char_Size scales the face's active size, so the new size is activated before it is
    // set; otherwise the scale of the previously active cached size would be overwritten.
    if (it == f->sizes.end()) {
        FT_Size size = nullptr;
        if (FT_New_Size(f->face, &size) != 0) return false;
        FT_Activate_Size(size);
        if (FT_Set_Char_Size(f->face, 0, em, 72, 72) != 0) {
            FT_Done_Size(size);
            return false;
        }
        it = f->sizes.emplace(em, size).first;
    }
    // Both a new and a cached size are activated here, so the face draws and measures at this
    // font's size until another font activates its own.
    return FT_Activate_Size(it->second) == 0;
}

// Synthetic bold starts at weight 600 and only for a face that is not bold itself.
bool WantsBold(const GdiFont* font) { return font->log.lfWeight >= 600 && !font->face->bold; }
bool WantsItalic(const GdiFont* font) { return font->log.lfItalic && !font->face->italic; }

// Loads the glyph of a character with the synthetic styles the font asks for; the glyph slot holds it.
bool LoadChar(GdiFont* font, uint32_t ch, bool render) {
    FT_Face face = font->face->face;
    const FT_UInt index = FT_Get_Char_Index(face, ch);
    // Bitmap strikes are skipped so the glyph arrives as an outline the synthetic styles below can
    // transform.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (WantsItalic(font)) {
            // Fixed-point shear of 0x5000/0x10000 = 0.3125: each point moves right by 0.3125 times
            // its height above the baseline, leaving the advance unchanged.
            FT_Matrix shear{0x10000, 0x5000, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (WantsBold(font)) {
            // Widens the outline by 64 units, one pixel, horizontally only, and grows the advance
            // by the same pixel.
            FT_Outline_EmboldenXY(&slot->outline, 64, 0);
            slot->advance.x += 64;
        }
    }
    if (render && slot->format != FT_GLYPH_FORMAT_BITMAP) {
        // Normal render mode gives an 8-bit grey coverage bitmap, the only format BlendCoverage
        // blends.
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    }
    return true;
}

// Rounds the 26.6 advance to the nearest pixel: 448 + 32 = 480, shifted by 6 gives 7.
LONG Advance(const FT_GlyphSlot slot) { return static_cast<LONG>((slot->advance.x + 32) >> 6); }

// The advance of a character at the font's size, which the caller made current (holding the font-system
// lock). A slanted synthetic italic advances as the upright glyph; a synthetic bold one pixel more.
bool CharAdvance(GdiFont* font, uint32_t ch, LONG* advance) {
    GdiFontFace* f = font->face;
    // Key layout: em size from bit 33 up, synthetic bold at bit 32, character in the low 32 bits;
    // italic is left out because the shear does not change the advance.
    const uint64_t key =
        (static_cast<uint64_t>(UsedEmSize(font)) << 33) | (static_cast<uint64_t>(WantsBold(font)) << 32) | ch;
    if (const auto it = f->advances.find(key); it != f->advances.end()) {
        *advance = it->second;
        return true;
    }
    // Only misses load a glyph, without rendering, at whatever size is active.
    if (!LoadChar(font, ch, false)) return false;
    *advance = Advance(f->face->glyph);
    // Bounded: a text of every character in many sizes starts the table over.
    if (f->advances.size() >= 1u << 16) f->advances.clear();
    // Once 65536 entries are held the whole table is dropped before this entry goes in, so it
    // never grows past that count.
    f->advances.emplace(key, *advance);
    return true;
}

// Both metric structures are computed together because the outline metrics embed the text metrics.
struct Metrics {
    TEXTMETRICW tm;
    OUTLINETEXTMETRICW otm;
};

// Activates the font's size, then derives GDI metrics in pixels from the scaled OS/2 table when
// present and FreeType's size metrics otherwise; an OS/2 version of 0xFFFF counts as no table.
bool ComputeMetrics(GdiFont* font, Metrics* out) {
    if (!ActivateSize(font)) return false;
    FT_Face face = font->face->face;
    const FT_Size_Metrics& sm = face->size->metrics;
    const TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const bool hasOs2 = os2 && os2->version != 0xFFFF;
    // Scales font units by the size's y scale and rounds to whole pixels.
    auto scaleUp = [&](FT_Long units) { return static_cast<LONG>((FT_MulFix(units, sm.y_scale) + 32) >> 6); };
    TEXTMETRICW& tm = out->tm;
    tm = TEXTMETRICW{};
    // OS/2 win metrics are rounded to nearest; FreeType's 26.6 size metrics are rounded up
    // instead.
    tm.tmAscent = hasOs2 ? scaleUp(os2->usWinAscent) : static_cast<LONG>((sm.ascender + 63) >> 6);
    tm.tmDescent = hasOs2 ? scaleUp(os2->usWinDescent) : static_cast<LONG>((-sm.descender + 63) >> 6);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    const LONG em = static_cast<LONG>((EmSize(font) + 32) >> 6);
    // Internal leading is the cell height above the em: ascent 11 and descent 3 on a 12-pixel em
    // give height 14 and leading 2, clamped at 0.
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - em);
    const LONG lineHeight = static_cast<LONG>((sm.height + 63) >> 6);
    tm.tmExternalLeading = std::max<LONG>(0, lineHeight - tm.tmHeight);
    tm.tmAveCharWidth = hasOs2 && os2->xAvgCharWidth > 0
                            ? static_cast<LONG>((FT_MulFix(os2->xAvgCharWidth, sm.x_scale) + 32) >> 6)
                            : static_cast<LONG>((sm.max_advance + 32) >> 6) / 2;
    tm.tmMaxCharWidth = static_cast<LONG>((sm.max_advance + 63) >> 6);
    // An explicit weight is reported as asked; weight 0 reports bold or normal from the face's own
    // style.
    tm.tmWeight = font->log.lfWeight > 0 ? font->log.lfWeight : (font->face->bold ? FW_BOLD : FW_NORMAL);
    tm.tmItalic = font->log.lfItalic ? 1 : 0;
    tm.tmUnderlined = font->log.lfUnderline ? 1 : 0;
    tm.tmStruckOut = font->log.lfStrikeOut ? 1 : 0;
    tm.tmFirstChar = hasOs2 ? os2->usFirstCharIndex : 0x20;
    tm.tmLastChar = hasOs2 ? os2->usLastCharIndex : 0xFFFF;
    tm.tmDefaultChar = hasOs2 && os2->version >= 2 ? os2->usDefaultChar : 0x1F;
    tm.tmBreakChar = hasOs2 && os2->version >= 2 ? os2->usBreakChar : 0x20;
    tm.tmPitchAndFamily =
        static_cast<BYTE>(TMPF_VECTOR | TMPF_TRUETYPE | (FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH));
    // DEFAULT_CHARSET is reported as ANSI_CHARSET; other sets are reported as requested.
    tm.tmCharSet = font->log.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : font->log.lfCharSet;

    OUTLINETEXTMETRICW& otm = out->otm;
    otm = OUTLINETEXTMETRICW{};
    otm.otmSize = sizeof(OUTLINETEXTMETRICW);
    otm.otmTextMetrics = tm;
    otm.otmEMSquare = face->units_per_EM;
    otm.otmfsSelection = hasOs2 ? os2->fsSelection : 0;
    otm.otmfsType = hasOs2 ? os2->fsType : 0;
    auto scale = [&](FT_Long units) { return static_cast<INT>((FT_MulFix(units, sm.y_scale) + 32) >> 6); };
    otm.otmAscent = hasOs2 ? scale(os2->sTypoAscender) : scale(face->ascender);
    otm.otmDescent = hasOs2 ? scale(os2->sTypoDescender) : scale(face->descender);
    otm.otmLineGap = static_cast<UINT>(std::max(0, hasOs2 ? scale(os2->sTypoLineGap) : 0));
    otm.otmMacAscent = scale(face->ascender);
    otm.otmMacDescent = scale(face->descender);
    otm.otmMacLineGap =
        static_cast<UINT>(std::max(0, scale(face->height - face->ascender + face->descender)));
    // GDI's box has y growing upward here: top is the maximum y, bottom the minimum.
    otm.otmrcFontBox =
        RECT{scale(face->bbox.xMin), scale(face->bbox.yMax), scale(face->bbox.xMax), scale(face->bbox.yMin)};
    // The underline is at least one pixel thick even when the face's thickness scales to zero.
    otm.otmsUnderscoreSize = std::max(1, scale(face->underline_thickness));
    otm.otmsUnderscorePosition = scale(face->underline_position);
    return true;
}

// Locks the font system and gives the context's installed font with its size active, or null.
class FontUse {
public:
    // The lock is a member declared before `font_`, so it is taken first and held for the object's
    // whole life, even when the font is null.
    explicit FontUse(HDC dc) : lock_(Fonts().mutex) {
        if (!LiveDc(dc)) return;
        GdiFont* f = FontOf(dc);
        // A font whose face never resolved, or whose size cannot be set, fails with
        // ERROR_INVALID_PARAMETER; a dead context already set ERROR_INVALID_HANDLE.
        if (!f->face || !ActivateSize(f)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return;
        }
        font_ = f;
    }
    GdiFont* font() const { return font_; }

private:
    std::lock_guard<std::recursive_mutex> lock_;
    GdiFont* font_ = nullptr;
};

// Code points of wide text; surrogate pairs (text that came from UTF-16) count as one character.
std::vector<uint32_t> CodePoints(LPCWSTR text, int count) {
    std::vector<uint32_t> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        // A high surrogate followed by a low one combines: D800 DC00 gives 0x10000. An unpaired
        // surrogate is passed on as its own code unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count) {
            const uint32_t low = static_cast<uint32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        out.push_back(c);
    }
    return out;
}

// Blends a grey coverage bitmap onto the region of a 32-bit bitmap (device coordinates): source-over of
// the text colour with the coverage as its opacity.
void BlendCoverage(GdiBitmap* bitmap, const pixman_region32_t* region, const FT_Bitmap& glyph, int left,
                   int top, COLORREF colour) {
    // Only 32-bit targets and grey coverage are handled; anything else is left untouched.
    if (bitmap->bitsPerPixel != 32 || glyph.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(region), &n);
    const int right = left + static_cast<int>(glyph.width), bottom = top + static_cast<int>(glyph.rows);
    const uint32_t cr = GetRValue(colour), cg = GetGValue(colour), cb = GetBValue(colour);
    for (int i = 0; i < n; ++i) {
        // Each clip box is intersected with the glyph's rectangle, so only covered pixels inside
        // the drawable region are written.
        const int x1 = std::max(left, boxes[i].x1), x2 = std::min(right, boxes[i].x2);
        const int y1 = std::max(top, boxes[i].y1), y2 = std::min(bottom, boxes[i].y2);
        for (int y = y1; y < y2; ++y) {
            const uint8_t* src = glyph.buffer + static_cast<ptrdiff_t>(y - top) * glyph.pitch;
            uint8_t* row = bitmap->Row(y);
            for (int x = x1; x < x2; ++x) {
                const uint32_t t = src[x - left];
                if (t == 0) continue;
                uint8_t* p = row + 4 * x;
                // Each channel becomes (dst * (255 - t) + colour * t + 127) / 255, rounded:
                // coverage 128 of white over black gives 32767 / 255 = 128.
                const uint32_t keep = 255 - t;
                // Byte 0 is blue, 1 green, 2 red and 3 alpha; alpha moves toward opaque by the
                // same coverage.
                p[0] = static_cast<uint8_t>((p[0] * keep + cb * t + 127) / 255);
                p[1] = static_cast<uint8_t>((p[1] * keep + cg * t + 127) / 255);
                p[2] = static_cast<uint8_t>((p[2] * keep + cr * t + 127) / 255);
                p[3] = static_cast<uint8_t>((p[3] * keep + 255 * t + 127) / 255);
            }
        }
    }
}

}  // namespace

// Fails for dead handles, non-font objects and fonts whose face did not resolve; either output
// pointer may be null.
bool GetFontFile(HFONT font, std::string* path, int* faceIndex) {
    if (!IsLiveObject(font) || font->kind != GdiObjectKind::Font || !font->face) return false;
    if (path) *path = font->face->path;
    if (faceIndex) *faceIndex = font->face->index;
    return true;
}

// Families the system configuration's sort order offers after a face, minus the face's own alias
// chain, without repeats and at most `limit` of them.
std::vector<std::wstring> FallbackFamilies(const std::wstring& face, BYTE charSet, size_t limit) {
    FontSystem& fs = Fonts();
    std::lock_guard lock(fs.mutex);
    std::vector<std::wstring> out;
    FcConfig* system = SystemConfiguration(fs);
    if (!system) return out;
    std::wstring name = face;
    if (!name.empty() && name[0] == L'@') name.erase(0, 1);
    const std::string utf8 = WideToUtf8(name);
    std::set<std::string> own;
    // The name's own chain is collected first so the fallback list excludes families the face
    // already resolves through.
    for (const std::string& f : AliasChain(fs, utf8, charSet == GB2312_CHARSET)) own.insert(f);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
    if (charSet == GB2312_CHARSET)
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcConfigSubstitute(system, pattern, FcMatchPattern);
    // Default substitutions fill in style values the sort needs; the sort trims fonts that add no
    // new coverage.
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcFontSet* set = FcFontSort(system, pattern, FcTrue, nullptr, &result);
    for (int i = 0; set && i < set->nfont && out.size() < limit; ++i) {
        FcChar8 *family = nullptr, *format = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
        if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch) continue;
        const std::string fmt = reinterpret_cast<const char*>(format);
        if (fmt != "TrueType" && fmt != "CFF") continue;
        const std::string f = reinterpret_cast<const char*>(family);
        if (own.count(f)) continue;
        std::wstring w = Utf8ToWide(f);
        if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(std::move(w));
    }
    if (set) FcFontSetDestroy(set);
    FcPatternDestroy(pattern);
    return out;
}

// Draws text for ExtTextOutW: glyphs at the pen from (x, y) as the top of the cell, clipped to `clip`
// (logical coordinates) when given.
BOOL DrawTextGlyphs(HDC dc, int x, int y, const RECT* clip, LPCWSTR text, UINT count, const INT* dx) {
    // The FontUse lock is held for the whole draw, including the nested extent measurement below.
    FontUse use(dc);
    GdiFont* font = use.font();
    if (!font || !text) return FALSE;
    Metrics m;
    if (!ComputeMetrics(font, &m)) return FALSE;
    // The viewport origin turns logical coordinates into device coordinates for the clip, the pen
    // and the baseline.
    const POINT o = dc->state.viewport;
    Region32 region;
    DrawableRegion(dc, region.get());
    if (clip) {
        Region32 r(RECT{clip->left + o.x, clip->top + o.y, clip->right + o.x, clip->bottom + o.y});
        pixman_region32_intersect(region.get(), region.get(), r.get());
    }
    const std::vector<uint32_t> chars = CodePoints(text, static_cast<int>(std::min<UINT>(count, 0x7FFFFFFF)));
    int penX = x + o.x;
    // `y` is the top of the cell, so the baseline is the ascent below it.
    const int baseline = y + o.y + m.tm.tmAscent;
    const int startX = penX;
    // In opaque mode the background is filled over the text extent first, clipped like the glyphs,
    // so the glyphs blend over it.
    if (dc->state.bkMode == OPAQUE) {
        SIZE extent;
        GetTextExtentPoint32W(dc, text, static_cast<int>(count), &extent);
        Region32 box(RECT{penX, y + o.y, penX + extent.cx, y + o.y + extent.cy});
        pixman_region32_intersect(box.get(), box.get(), region.get());
        FillRegion(dc->state.bitmap, box.get(), dc->state.bkColor);
    }
    const int extra = dc->state.charExtra;
    for (size_t i = 0; i < chars.size(); ++i) {
        // A character whose glyph fails to load or render is skipped without moving the pen.
        if (!LoadChar(font, chars[i], true)) continue;
        FT_GlyphSlot slot = font->face->face->glyph;
        BlendCoverage(dc->state.bitmap, region.get(), slot->bitmap, penX + slot->bitmap_left,
                      baseline - slot->bitmap_top, dc->state.textColor);
        // A caller's dx array replaces both the glyph's advance and the character extra; it is
        // indexed per code point.
        penX += dx ? dx[i] : Advance(slot) + extra;
    }
    if (font->log.lfUnderline || font->log.lfStrikeOut) {
        const int thickness = std::max(1, m.otm.otmsUnderscoreSize);
        auto line = [&](int top) {
            // Lines run from the starting pen to the final one, so they cover the advances of
            // every character including the extra spacing.
            Region32 bar(RECT{startX, top, penX, top + thickness});
            pixman_region32_intersect(bar.get(), bar.get(), region.get());
            FillRegion(dc->state.bitmap, bar.get(), dc->state.textColor);
        };
        // The underscore position is negative below the baseline, so subtracting it moves the bar
        // down.
        if (font->log.lfUnderline) line(baseline - m.otm.otmsUnderscorePosition);
        // The strike-out bar sits a third of the ascent above the baseline.
        if (font->log.lfStrikeOut) line(baseline - m.tm.tmAscent / 3);
    }
    return TRUE;
}

HGDIOBJ StockFontObject() { return StockFont(); }

// A null output asks for the size; a buffer smaller than a LOGFONTW gets nothing and returns 0.
int GetFontObject(const GdiObject* object, int size, void* out) {
    const auto* font = static_cast<const GdiFont*>(object);
    if (!out) return sizeof(LOGFONTW);
    if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
    std::memcpy(out, &font->log, sizeof(LOGFONTW));
    return sizeof(LOGFONTW);
}

}  // namespace win32::gdi

using namespace win32::gdi;

GdiFont::~GdiFont() = default;

// Serialises the logical font little-endian: five 32-bit fields, the eight byte fields, then the
// face name in UTF-16LE, at most 31 units; unwritten bytes stay zero.
LogFontBytes LogFontToBytes(const LOGFONTW& font) {
    LogFontBytes bytes{};
    uint8_t* p = bytes.data();
    auto put32 = [&](LONG v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(u >> (8 * i));
    };
    put32(font.lfHeight);
    put32(font.lfWidth);
    put32(font.lfEscapement);
    put32(font.lfOrientation);
    put32(font.lfWeight);
    for (BYTE b : {font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet, font.lfOutPrecision,
                   font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily})
        *p++ = b;
    const std::u16string name =
        win32::WideToUtf16(std::wstring_view(font.lfFaceName, wcsnlen(font.lfFaceName, LF_FACESIZE)));
    for (size_t i = 0; i < name.size() && i < LF_FACESIZE - 1; ++i) {
        *p++ = static_cast<uint8_t>(name[i] & 0xFF);
        *p++ = static_cast<uint8_t>(name[i] >> 8);
    }
    return bytes;
}

// The font keeps a copy with the face name terminated; a face that cannot be resolved still gives
// a registered font whose face is null, which metrics and drawing calls then reject.
HFONT CreateFontIndirectW(const LOGFONTW* log) {
    if (!log) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* font = new GdiFont;
    font->log = *log;
    font->log.lfFaceName[LF_FACESIZE - 1] = 0;
    font->face = Resolve(font->log);
    RegisterObject(font);
    return font;
}

int GetTextFaceW(HDC dc, int count, LPWSTR name) {
    if (!LiveDc(dc)) return 0;
    const GdiFont* font = FontOf(dc);
    if (!font->face) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Reports the requested face name, not the installed family it resolved to.
    const LPCWSTR face = font->log.lfFaceName;
    const int length = static_cast<int>(wcsnlen(face, LF_FACESIZE));
    // A null buffer asks for the length with its terminator; otherwise the return counts copied
    // characters without it, truncating to `count - 1`.
    if (!name) return length + 1;
    if (count <= 0) return 0;
    const int copied = std::min(length, count - 1);
    std::wmemcpy(name, face, static_cast<size_t>(copied));
    name[copied] = 0;
    return copied;
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
    FontUse use(dc);
    Metrics m;
    if (!metrics || !use.font() || !ComputeMetrics(use.font(), &m)) return FALSE;
    *metrics = m.tm;
    return TRUE;
}

UINT GetOutlineTextMetricsW(HDC dc, UINT size, OUTLINETEXTMETRICW* metrics) {
    FontUse use(dc);
    Metrics m;
    if (!use.font() || !ComputeMetrics(use.font(), &m)) return 0;
    if (!metrics) return sizeof(OUTLINETEXTMETRICW);
    if (size < sizeof(OUTLINETEXTMETRICW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    *metrics = m.otm;
    return sizeof(OUTLINETEXTMETRICW);
}

BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* widths) {
    FontUse use(dc);
    if (!use.font() || !widths || last < first) return FALSE;
    for (UINT c = first; c <= last; ++c) {
        // Example: bearing 64, width 320 and advance 448 in 26.6 give A = 1, right edge (64 + 320
        // + 63) >> 6 = 6, B = 5 and C = 7 - 1 - 5 = 1.
        ABC& abc = widths[c - first];
        if (!LoadChar(use.font(), c, false)) return FALSE;
        const FT_Glyph_Metrics& gm = use.font()->face->face->glyph->metrics;
        const LONG advance = Advance(use.font()->face->face->glyph);
        const LONG a = static_cast<LONG>(gm.horiBearingX >> 6);
        const LONG right = static_cast<LONG>((gm.horiBearingX + gm.width + 63) >> 6);
        abc.abcA = a;
        abc.abcB = static_cast<UINT>(std::max<LONG>(0, right - a));
        abc.abcC = advance - a - static_cast<LONG>(abc.abcB);
        // Stops at the largest value because `++c` would wrap to 0 and the loop would never end.
        if (c == UINT_MAX) break;
    }
    return TRUE;
}

BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, INT* widths) {
    FontUse use(dc);
    if (!use.font() || !widths || last < first) return FALSE;
    for (UINT c = first; c <= last; ++c) {
        LONG advance = 0;
        // Goes through the advance cache, so repeated ranges load no glyph twice; any failing
        // character fails the whole call.
        if (!CharAdvance(use.font(), c, &advance)) return FALSE;
        widths[c - first] = advance;
        if (c == UINT_MAX) break;
    }
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
    FontUse use(dc);
    // Invalid arguments set ERROR_INVALID_PARAMETER only when the font is usable; otherwise
    // FontUse already set an error.
    if (!use.font() || !size || count < 0 || (count > 0 && !text)) {
        if (use.font()) SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Metrics m;
    if (!ComputeMetrics(use.font(), &m)) return FALSE;
    LONG width = 0;
    const int extra = dc->state.charExtra;
    for (uint32_t c : CodePoints(text, count)) {
        LONG advance = 0;
        // A character whose advance cannot be measured adds nothing, but the character extra is
        // still added for it.
        if (CharAdvance(use.font(), c, &advance)) width += advance;
        width += extra;
    }
    *size = SIZE{width, m.tm.tmHeight};
    return TRUE;
}

int GetTextCharacterExtra(HDC dc) {
    // 0x80000000 is the error return, since any other int can be a valid extra.
    if (!LiveDc(dc)) return static_cast<int>(0x80000000);
    return dc->state.charExtra;
}

int SetTextCharacterExtra(HDC dc, int extra) {
    if (!LiveDc(dc)) return static_cast<int>(0x80000000);
    // Returns the previous extra.
    return std::exchange(dc->state.charExtra, extra);
}

namespace {

// Where the bytes GetFontData reads for `table` lie in the font file of the context's font. Caller holds
// the font-system lock.
bool FindFontBytes(HDC dc, DWORD table, const uint8_t** bytes, uint64_t* length) {
    if (!LiveDc(dc)) return false;
    GdiFontFace* face = FontOf(dc)->face;
    if (!face) return false;
    const uint8_t* data = face->file.Data();
    const uint64_t fileSize = face->file.Size();
    uint64_t start = 0, size = fileSize;
    // Table 0 means the whole file. The collection tag also means the whole file, but only for a
    // face from a collection.
    if (table == kTtcfTag) {
        if (!face->collection) return false;
    } else if (table != 0) {
        const uint8_t* dir = data + face->directoryOffset;
        // The table count is the 16-bit field at byte 4 of the directory; 16-byte records start at
        // byte 12, with the offset at +8 and the length at +12, both from the file start.
        const uint32_t tables = Be16(dir + 4);
        bool found = false;
        for (uint32_t i = 0; i < tables; ++i) {
            const uint64_t record = face->directoryOffset + 12ull + 16ull * i;
            // A record running past the file end stops the search, leaving the table not found.
            if (record + 16 > fileSize) break;
            const uint8_t* r = data + record;
            // The tag is compared as the four bytes of `table` in memory against the record's tag
            // bytes.
            if (std::memcmp(r, &table, 4) != 0) continue;
            start = Be32(r + 8);
            size = Be32(r + 12);
            // A matching table counts only if it lies wholly inside the file; the search ends at
            // the first match either way.
            found = start + size <= fileSize;
            break;
        }
        if (!found) return false;
    }
    *bytes = data + start;
    *length = size;
    return true;
}

}  // namespace

DWORD GetFontData(HDC dc, DWORD table, DWORD offset, void* buffer, DWORD size) {
    FontSystem& fs = Fonts();
    std::lock_guard lock(fs.mutex);
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    if (!FindFontBytes(dc, table, &bytes, &length)) return GDI_ERROR;
    // An offset equal to the length is allowed and yields zero bytes.
    if (offset > length) return GDI_ERROR;
    const uint64_t available = length - offset;
    // A size query is capped at 0xFFFFFFFE so it can never equal GDI_ERROR.
    if (!buffer || size == 0) return static_cast<DWORD>(std::min<uint64_t>(available, 0xFFFFFFFEu));
    const uint64_t n = std::min<uint64_t>(available, size);
    std::memcpy(buffer, bytes + offset, n);
    return static_cast<DWORD>(n);
}

namespace win32::gdi {

// Fonts() reads this flag once when it builds the font system; setting it later still affects a
// system configuration not yet loaded.
void ShareFontConfiguration() { g_shareConfiguration = true; }

FT_Library SharedFreeTypeLibrary() { return Fonts().library; }

// Lets callers hold the font lock across several uses of shared faces, since the faces' active
// sizes and glyph slots change under that lock.
std::unique_lock<std::recursive_mutex> LockFontFaces() { return std::unique_lock(Fonts().mutex); }

// The lock covers only the lookup; the returned face stays open because faces are never closed.
FT_Face SharedFontFace(HDC dc, FT_Long* index) {
    FontSystem& fs = Fonts();
    std::lock_guard lock(fs.mutex);
    if (!LiveDc(dc)) return nullptr;
    const GdiFontFace* face = FontOf(dc)->face;
    if (!face) return nullptr;
    if (index) *index = face->index;
    return face->face;
}

}  // namespace win32::gdi

// Points into the mapping instead of copying; it stays valid because faces are never closed.
// Tables too long for a DWORD size return null.
const BYTE* GetFontDataView(HDC dc, DWORD table, DWORD* size) {
    FontSystem& fs = Fonts();
    std::lock_guard lock(fs.mutex);
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    if (!size || !FindFontBytes(dc, table, &bytes, &length) || length > 0xFFFFFFFEu) return nullptr;
    *size = static_cast<DWORD>(length);
    return bytes;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
    // Negative counts are rejected before the conversion to UINT.
    if (count < 0) return FALSE;
    return ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

// Only the DISPLAY and WINSPOOL drivers are accepted; the other arguments are ignored and the
// result is a memory context tagged with its technology.
HDC CreateDCW(LPCWSTR driver, LPCWSTR, LPCWSTR, const void*) {
    if (!driver) return nullptr;
    int technology = 0;
    if (win32::EqualsNoCaseAscii(driver, L"DISPLAY")) {
        technology = DT_RASDISPLAY;
    } else if (win32::EqualsNoCaseAscii(driver, L"WINSPOOL")) {
        technology = DT_RASPRINTER;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    dc->technology = technology;
    return dc;
}

int GetDeviceCaps(HDC dc, int index) {
    if (!LiveDc(dc)) return 0;
    // TECHNOLOGY is the only capability answered; every other index returns 0.
    if (index == TECHNOLOGY) return dc->technology;
    return 0;
}

int EnumFontFamiliesExW(HDC dc, const LOGFONTW* filter, FONTENUMPROCW proc, intptr_t param, DWORD) {
    if (!LiveDc(dc) || !filter || !proc) return 0;
    std::vector<std::pair<std::wstring, bool>> families;
    {
        FontSystem& fs = Fonts();
        std::lock_guard lock(fs.mutex);
        if (!fs.config) return 1;
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_LANG, FC_FONTFORMAT, nullptr);
        FcFontSet* set = FcFontList(fs.config, pattern, objects);
        std::map<std::wstring, bool> seen;
        for (int i = 0; set && i < set->nfont; ++i) {
            FcChar8 *family = nullptr, *format = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
            if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch) continue;
            const std::string fmt = reinterpret_cast<const char*>(format);
            if (fmt != "TrueType" && fmt != "CFF") continue;
            FcLangSet* langs = nullptr;
            const bool chinese =
                FcPatternGetLangSet(set->fonts[i], FC_LANG, 0, &langs) == FcResultMatch &&
                FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("zh-cn")) == FcLangEqual;
            // The map sorts families by name and merges duplicate faces: a family is Chinese if
            // any of its faces covers simplified Chinese.
            seen[win32::Utf8ToWide(reinterpret_cast<const char*>(family))] |= chinese;
        }
        if (set) FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        families.assign(seen.begin(), seen.end());
    }
    const std::wstring only(filter->lfFaceName, wcsnlen(filter->lfFaceName, LF_FACESIZE));
    int result = 1;
    for (const auto& [name, chinese] : families) {
        // Names beginning with '@' and names too long for lfFaceName with its terminator are not
        // reported.
        if (name.empty() || name[0] == L'@' || name.size() >= LF_FACESIZE) continue;
        // GB2312 asks for Chinese families only and ANSI for non-Chinese only; other character
        // sets get every family.
        if (filter->lfCharSet == GB2312_CHARSET && !chinese) continue;
        if (filter->lfCharSet == ANSI_CHARSET && chinese) continue;
        // A non-empty filter name must match the family ASCII case-insensitively.
        if (!only.empty() && !win32::EqualsNoCaseAscii(only, name)) continue;
        LOGFONTW log;
        log.lfWeight = FW_NORMAL;
        log.lfCharSet = chinese ? GB2312_CHARSET : ANSI_CHARSET;
        std::wmemcpy(log.lfFaceName, name.c_str(), name.size());
        TEXTMETRICW tm;
        tm.tmCharSet = log.lfCharSet;
        result = proc(&log, &tm, TRUETYPE_FONTTYPE, param);
        // A callback returning 0 stops the enumeration; the last callback result, or 1 when none
        // ran, is returned.
        if (result == 0) break;
    }
    return result;
}
