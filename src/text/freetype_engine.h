// The FreeType text engine: takes the font selected into a device context, finds the same face through
// FreeType (opened from the bytes GetFontData gives), lays a string out glyph by glyph with font linking,
// and measures it or renders it into a 32-bit bitmap. Three cache levels (font descriptions, sized faces,
// glyphs) keep most-recently-used stamps and are swept when they grow.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/ref_counted.h"
#include "text/font_link_info.h"

struct VerticalTable;

// The cache objects are counted: a layout in progress keeps the descriptions and glyphs it uses alive
// while a sweep drops them from the caches.
class CFreeTypeCharData : public zuno::RefCounted<> {
public:
    ~CFreeTypeCharData() override;
    uint32_t mru = 0;
    uint32_t code = 0;
    uint32_t index = 0;
    uint32_t faceData = 0;     // the layout flags the glyph was made with
    FT_Glyph glyph = nullptr;  // a bitmap glyph owned by the entry
    size_t bytes = 0;          // pitch × rows + 52
    FT_Pos advance = 0;        // 26.6, along the line
};

class CFreeTypeFontCache : public zuno::RefCounted<> {
public:
    uint32_t id = 0;
    uint32_t mru = 0;
    FT_F26Dot6 size = 0;  // em, 26.6 pixels
    FTC_FaceID faceId = nullptr;
    bool italic = false;
    bool inUse = false;
    std::unordered_map<uint64_t, zuno::RefPtr<CFreeTypeCharData>> glyphs;
    uint32_t FreeTypeMruCounter = 0;
    uint32_t FreeTypeGCCounter = 0;
    bool caching = true;
};

class CFreeTypeFontInfo : public zuno::RefCounted<> {
public:
    ~CFreeTypeFontInfo() override;
    uint32_t id = 0;
    uint32_t mru = 0;
    std::wstring faceName;
    LONG weight = FW_NORMAL;
    bool italic = false;
    uint8_t metrics[256] = {};
    std::vector<zuno::RefPtr<CFreeTypeFontCache>> caches;
    FT_Pos boldStrength = 0;
    VerticalTable* vertical = nullptr;  // read on the first vertical layout
    bool verticalLoaded = false;
};

class CFreeTypeFontEngine : public zuno::RefCounted<> {
public:
    CFreeTypeFontEngine();
    ~CFreeTypeFontEngine() override;
    CFreeTypeFontEngine(const CFreeTypeFontEngine&) = delete;
    CFreeTypeFontEngine& operator=(const CFreeTypeFontEngine&) = delete;

    void FontLInit();
    BOOL GetTextExtentPoint32(HDC hdc, LPCWSTR text, int length, SIZE* size);
    HBITMAP GetTextRender(HDC hdc, LPCWSTR text, int length, RECT* margins);
    bool Qualifies(HDC hdc);

    // Inspection for tests and diagnostics.
    size_t DescriptionCount();
    // Glyphs cached for the primary face of the context's font at its size, or 0.
    size_t GlyphCount(HDC hdc);
    // The face used for each character of the last layout ("" for a character no face covers).
    std::vector<std::wstring> LastRunFaces();

    int boldMode = 0;
    std::vector<std::wstring> excludedFaces;

private:
    struct Layout;
    struct FaceRun;
    friend FT_Error FaceRequester(FTC_FaceID, FT_Library, FT_Pointer, FT_Face*);

    bool LayoutText(HDC hdc, const std::u32string& chars, bool render, Layout* out);
    CFreeTypeFontInfo* FindDescription(const std::wstring& face, LONG weight, bool italic);
    CFreeTypeFontCache* FindSizedFace(CFreeTypeFontInfo* info, FT_F26Dot6 size, bool italic);
    // The glyph with a count for the caller (the cache keeps its own unless caching is off or it was swept).
    zuno::RefPtr<CFreeTypeCharData> FindGlyph(CFreeTypeFontInfo* info, CFreeTypeFontCache* cache,
                                              FT_Face face, uint32_t code, uint32_t index, uint32_t flags);
    bool EnglishName(HDC hdc, const std::wstring& face, std::wstring* english);
    FT_Error OpenFace(FTC_FaceID id, FT_Face* face);

    CRITICAL_SECTION lock_;
    FT_Library library_ = nullptr;
    FTC_Manager manager_ = nullptr;
    FTC_CMapCache cmapCache_ = nullptr;
    FTC_ImageCache imageCache_ = nullptr;
    int lcdFilter_ = 0;
    bool enabled_ = false;
    CFontLinkInfo links_;
    CFontSubstitutesInfo substitutes_;
    std::map<std::wstring, std::wstring> englishNames_;
    std::vector<zuno::RefPtr<CFreeTypeFontInfo>> descriptions_;
    uint32_t descriptionCounter_ = 0;
    uint32_t descriptionStamp_ = 0;
    uint32_t nextId_ = 1;
    uint8_t correction_[4][256];
    std::vector<std::wstring> lastRunFaces_;
};

int FTEnigne_Initialize();
// FTEnigne_Initialize without its warm-up measure, for a run that does one job and ends (the command-line
// modes): the warm-up only fills the caches for text to come, and opens its sample's face to do so.
int FTEngine_InitializeWithoutWarmUp();
void FTEngine_Uninitialize();
// GetTextExtentPoint32W's contract, through the engine when it can.
BOOL FTEngine_GetTextExtentPoint32(HDC hdc, LPCWSTR text, int length, SIZE* size);
// A new 32-bit bitmap with the text in the context's text colour on transparency, or null; `margins`
// receives (left, top, right, bottom) between the bitmap edge and the text box.
HBITMAP FTEngine_GetTextRender(HDC hdc, LPCWSTR text, int length, RECT* margins);
// The engine, or null before FTEnigne_Initialize and after FTEngine_Uninitialize. Start, end and use are safe
// from any thread: a caller's pointer keeps the engine alive while it works.
zuno::RefPtr<CFreeTypeFontEngine> FTEngine_Get();
