// The font part of the GDI stand-in: logical fonts resolved to installed font files through fontconfig
// (with the program's own aliases for the Windows family names skins use), their metrics, raw table
// access (GetFontData) and grey-level text output with FreeType.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/gdi.h"

constexpr int LF_FACESIZE = 32;

struct LOGFONTW {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    WCHAR lfFaceName[LF_FACESIZE] = {};
};

// The 92 bytes a Windows LOGFONTW occupies (face name as UTF-16 little-endian), for code that hashes or
// compares the record byte by byte independently of this platform's wchar_t.
using LogFontBytes = std::array<uint8_t, 92>;
LogFontBytes LogFontToBytes(const LOGFONTW& font);

struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 96;
    LONG tmDigitizedAspectY = 96;
    WCHAR tmFirstChar = 0;
    WCHAR tmLastChar = 0;
    WCHAR tmDefaultChar = 0;
    WCHAR tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

// The outline metrics the program reads; the name strings of the Windows record are not provided.
struct OUTLINETEXTMETRICW {
    UINT otmSize = 0;
    TEXTMETRICW otmTextMetrics;
    UINT otmfsSelection = 0;
    UINT otmfsType = 0;
    UINT otmEMSquare = 0;
    INT otmAscent = 0;
    INT otmDescent = 0;
    UINT otmLineGap = 0;
    RECT otmrcFontBox;
    INT otmMacAscent = 0;
    INT otmMacDescent = 0;
    UINT otmMacLineGap = 0;
    INT otmsUnderscoreSize = 0;
    INT otmsUnderscorePosition = 0;
};

struct ABC {
    int abcA = 0;
    UINT abcB = 0;
    int abcC = 0;
};

struct GdiFontFace;  // the resolved face, shared by the fonts that resolve to it

struct GdiFont : GdiObject {
    GdiFont() : GdiObject(GdiObjectKind::Font) {}
    ~GdiFont() override;
    LOGFONTW log;
    GdiFontFace* face = nullptr;  // null: the face is not installed
};
using HFONT = GdiFont*;

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE GB2312_CHARSET = 134;

constexpr BYTE TMPF_FIXED_PITCH = 0x01;  // set for variable pitch, as in Windows
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

constexpr DWORD GDI_ERROR = 0xFFFFFFFFu;

constexpr int TECHNOLOGY = 2;
constexpr int DT_PLOTTER = 0;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int DT_METAFILE = 5;

// A table tag as GetFontData takes it: the four tag bytes in memory order.
constexpr DWORD MakeTableTag(char a, char b, char c, char d) {
    return static_cast<DWORD>(static_cast<uint8_t>(a)) | (static_cast<DWORD>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<DWORD>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<DWORD>(static_cast<uint8_t>(d)) << 24);
}
constexpr DWORD kTtcfTag = MakeTableTag('t', 't', 'c', 'f');

// ---- Fonts ---------------------------------------------------------------------------------------------

// Always makes a font (null only without a record); whether its face is installed shows in
// GetTextFaceW and the metrics calls, which fail for a face that resolves to nothing. A leading "@" (the
// vertical variant) resolves as the face without it and is kept in the name.
HFONT CreateFontIndirectW(const LOGFONTW* font);
// The face name of the selected font (the stock font when none is selected); returns the characters
// copied without the terminator, or the length needed with the terminator when `name` is null.
int GetTextFaceW(HDC dc, int count, LPWSTR name);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
// Returns the bytes written (or needed when `metrics` is null), 0 on failure.
UINT GetOutlineTextMetricsW(HDC dc, UINT size, OUTLINETEXTMETRICW* metrics);
BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* widths);
BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, INT* widths);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
int GetTextCharacterExtra(HDC dc);
int SetTextCharacterExtra(HDC dc, int extra);
// Table bytes of the selected font's face: `table` 0 is the whole font file, kTtcfTag the whole collection
// (GDI_ERROR when the face is not in one), otherwise the named table of the face. With no buffer or a
// size of 0 it returns the bytes available from `offset`; otherwise the bytes copied.
DWORD GetFontData(HDC dc, DWORD table, DWORD offset, void* buffer, DWORD size);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);

// ---- Device capabilities -------------------------------------------------------------------------------

// A context for a device: "DISPLAY" gives a display memory context, "WINSPOOL" a printer context (it
// draws into memory like the others but reports itself as a printer). Other drivers are refused.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const void* mode);
int GetDeviceCaps(HDC dc, int index);

// ---- Enumeration ---------------------------------------------------------------------------------------

using FONTENUMPROCW = int (*)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, intptr_t param);
constexpr DWORD TRUETYPE_FONTTYPE = 4;
// Calls `proc` once per installed family for the character set of `filter` (GB2312_CHARSET: families that
// cover simplified Chinese; ANSI_CHARSET: the others; DEFAULT_CHARSET: all); a face name in `filter`
// limits it to that family. Stops when `proc` returns 0 and returns that value.
int EnumFontFamiliesExW(HDC dc, const LOGFONTW* filter, FONTENUMPROCW proc, intptr_t param, DWORD flags);

namespace win32::gdi {

// Where a font's face lives, for code that opens it with FreeType itself. False when not installed.
bool GetFontFile(HFONT font, std::string* path, int* faceIndex);
// The face names fontconfig falls back to for a face (best first, the face itself excluded), as the
// font-link lists of the text engine use them.
std::vector<std::wstring> FallbackFamilies(const std::wstring& face, BYTE charSet, size_t limit);
// Called before any font is used: the fonts come from fontconfig's current configuration, which the window
// toolkit uses as well, so that the process loads one configuration, not two. Without the call, faces are
// resolved among the font folders with the program's aliases alone and the system's rules are loaded only
// when a fallback list is first asked for.
void ShareFontConfiguration();

}  // namespace win32::gdi
