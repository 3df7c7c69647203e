// What the font and colour page decides without a widget: its fixed lists (font sizes, preview candidate
// counts), the installed faces it offers, which list entry shows a value, the texts of the font and colour
// attributes it writes, and the edits it makes of the candidate window and of the preview settings.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win32/types.h"
#include "skin/skin_edit.h"

namespace preview {
class CCandidateWin;
}

namespace skinedit {

// The sizes of both size lists (the skin's size and the preview's), in list order.
inline constexpr int kFontSizes[] = {12, 14, 16, 18, 20, 24, 28, 32, 36, 40, 44, 48};
// The preview's candidate counts, and the one a new page shows.
inline constexpr int kCandidateCounts[] = {3, 4, 5, 6, 7, 8, 9};
inline constexpr int kDefaultCandidateCount = 5;

// The installed TrueType families of a character set (GB2312_CHARSET: the Chinese faces, ANSI_CHARSET:
// the Latin ones) through the GDI font enumeration the previews resolve faces with: no empty names, no
// vertical "@" variants, each name once, ordered as a sorted list box orders them (ignoring case).
std::vector<std::wstring> InstalledFaces(BYTE charSet);

// The first entry that begins with `text`, ignoring ASCII case, or -1 (also for an empty text).
int FindEntryByPrefix(const std::vector<std::wstring>& entries, std::wstring_view text);

// A font attribute's three fields: face, size and the third number, which is carried through unchanged.
struct FontAttribute {
    std::wstring face;
    int size = 0;
    int third = 0;
};
FontAttribute ParseFontAttribute(std::wstring_view text);
// "face,size,third".
std::wstring FontAttributeText(const FontAttribute& font);

// A colour picked for a swatch (0x00BBGGRR) as a colour attribute: red, green, blue and full opacity.
std::wstring OpaqueColorText(COLORREF colour);

// Sets attributes of the candidate window in one step, keeping the preview's drawing size (writing a
// font attribute resets it to the skin's size) unless `previewSize` gives the size to draw at afterwards.
// Reverting puts back the window's whole text state and the drawing size it had. With `merges`, the next
// edit of the same attributes under the same label merges into it (a run of choices in a list is one
// step); without, every edit is a step of its own (a colour picked in a dialog, a click).
std::unique_ptr<CSkinEdit> MakeSetCandidateAttributes(
    preview::CCandidateWin* window, std::vector<std::pair<std::string, std::wstring>> values,
    std::optional<LONG> previewSize, std::wstring label, bool merges);

// The skin's font size: "fontCand", "fontComp" and "fontNum" carry `size` with the faces and third fields
// the window has, and the preview draws at that size.
std::unique_ptr<CSkinEdit> MakeSetSkinFontSize(preview::CCandidateWin* window, int size);
// The Chinese face ("fontCand" and "fontNum") or the Latin face ("fontComp"); sizes and the preview's
// drawing size stay.
std::unique_ptr<CSkinEdit> MakeSetChineseFace(preview::CCandidateWin* window, const std::wstring& face);
std::unique_ptr<CSkinEdit> MakeSetEnglishFace(preview::CCandidateWin* window, const std::wstring& face);

// The preview settings, which no skin file holds: the size the candidate window draws its text at, and
// the number of sample candidates. Each is a step of its own; repeated changes merge.
std::unique_ptr<CSkinEdit> MakeSetPreviewFontSize(preview::CCandidateWin* window, LONG size);
std::unique_ptr<CSkinEdit> MakeSetPreviewCandidateCount(int count);

}  // namespace skinedit
