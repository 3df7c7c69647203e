// The rules of the candidate window pages that need no widget: the two orientations' names and ranges, the
// stretch modes of a background and its draw style, the fixed edges of a background and its stretch area,
// the clamp on typed margins, the dragging of stretch-area lines and of a button's rectangle, the bands of
// a background that stretching would smear, and the edits the pages and panels push for these.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/types.h"
#include "skin/skin_edit.h"
#include "skin/status_edit.h"

enum class SkinBackground;
namespace uifw {
class CKXFrame;
class CKXImage;
}  // namespace uifw
namespace preview {
class CCandidateWin;
}

namespace candedit {

// What differs between the horizontal and the vertical candidate page.
struct CandidateOrientation {
    bool vertical;
    // The candidate window's layout mode for this orientation (1 horizontal, 2 vertical).
    int layoutMode;
    // The prefix of the orientation's button names: "H_" or "V_".
    const wchar_t* prefix;
    const char* backgroundAttribute;  // "bkgroundH"
    const char* compMarginAttribute;  // "compMarginH"
    const char* marginAttribute;      // "marginH"
    SkinBackground background;
    // Upper end of the split line's margin spins.
    int splitMarginMax;
};
const CandidateOrientation& Orientation(bool vertical);

// ---- stretch modes and draw style ----

// The entries of the two stretch-mode lists, in list order.
enum StretchMode : int { kTile = 0, kStretch = 1 };
struct StretchModes {
    int horizontal;
    int vertical;
    bool operator==(const StretchModes&) const = default;
};
// The lists' selections that show `drawStyle`; none for a style they cannot show (0, 5 and others).
std::optional<StretchModes> ModesFromDrawStyle(int drawStyle);
// The draw style the two selections give (−1: no selection): tile/tile 2, tile/stretch 3, stretch/tile 4,
// anything else 1.
int DrawStyleFromModes(int horizontal, int vertical);

// ---- fixed edges and stretch area ----

// How many pixels at each side of a background stay unstretched.
struct FixedEdges {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const FixedEdges&) const = default;
};
// The upper ends of the fixed edges' spins (their lower ends are 0).
struct FixedRanges {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const FixedRanges&) const = default;
};
// A picture of `size` with stretch area `area`: fixed edges left, top, W − right, H − bottom.
FixedEdges FixedFromArea(SIZE size, const RECT& area);
// Left up to right − 1, right up to W − left − 1, top up to bottom − 1, bottom up to H − top − 1 (never
// below 0).
FixedRanges RangesFromArea(SIZE size, const RECT& area);
// The stretch area the fixed edges give, each edge first held within its range.
RECT AreaFromFixed(SIZE size, const FixedEdges& fixed, const FixedRanges& ranges);

// Typed margins stop at 500; values a skin already holds are shown as they are.
constexpr int kMarginLimit = 500;
int ClampTypedMargin(int value);

// ---- dragging ----

// What a press on a panel grabbed: a line of the rectangle, the inside, or nothing.
// The same values as the button panels' grips (skinedit::SelectionGrip): both hit-test alike.
enum DragMode : int {
    kDragNone = skinedit::kGripNone,
    kDragMove = skinedit::kGripMove,
    kDragLeft = skinedit::kGripLeft,
    kDragTop = skinedit::kGripTop,
    kDragRight = skinedit::kGripRight,
    kDragBottom = skinedit::kGripBottom,
};
// The line within `band` pixels of `p` (left, top, right, bottom, in this order; each line spans the whole
// panel), else the inside of `r`, else nothing.
int HitTestLines(const RECT& r, POINT p, int band = 3);
// A stretch area inside a picture of `size`, dragged by (dx, dy): the whole area moves and is pushed back
// inside the picture; a line moves and stops one pixel before the opposite line and at the picture's edge.
RECT DragStretchArea(const RECT& area, SIZE size, int mode, int dx, int dy);
// A button's rectangle is dragged and its drop turned into an offset by the button rules shared with the
// status bar (skinedit::DragSelection, skinedit::DraggedPositionChange).

// ---- bands that stretching would smear ----

// Whether the stretched middle column (horizontal) and middle row (vertical) of a picture change along the
// direction they are stretched in: a gradient or a pattern there is smeared by stretching. Only the
// directions `drawStyle` stretches are judged (1 both, 3 vertical, 4 horizontal). `pixels` are rows of
// 32-bit pixels, `stride` pixels apart; channels differing by at most `tolerance` count as equal.
struct BadBands {
    bool horizontal = false;
    bool vertical = false;
    bool operator==(const BadBands&) const = default;
};
BadBands FindBadBands(const uint32_t* pixels, int width, int height, int stride, const RECT& area,
                      int drawStyle, int tolerance = 2);

// ---- edits ----

// Several edits as one step: applied in order, reverted in reverse order. Empty or failing parts make the
// whole apply fail (and what was applied is reverted).
std::unique_ptr<skinedit::CSkinEdit> MakeGroup(std::vector<std::unique_ptr<skinedit::CSkinEdit>> edits,
                                               std::wstring label);
// `edit` marked as part of the run `run` (one drag, one run of typing in one field, one series of arrow-key
// nudges): consecutive edits of one run merge when the edits themselves would; edits of different runs
// stay separate steps.
std::unique_ptr<skinedit::CSkinEdit> MakeRun(std::unique_ptr<skinedit::CSkinEdit> edit, uint64_t run);
// A new run number, never given before in this process.
uint64_t NewRun();

// The stretch area of a background picture.
std::unique_ptr<skinedit::CSkinEdit> MakeSetStretchArea(uifw::CKXImage* picture, const RECT& area);
std::unique_ptr<skinedit::CSkinEdit> MakeSetDrawStyle(uifw::CKXImage* picture, int drawStyle);
// A margin attribute of the candidate window ("compMarginH", "marginV" …).
std::unique_ptr<skinedit::CSkinEdit> MakeSetWindowMargin(preview::CCandidateWin* window,
                                                         const char* attribute, const RECT& margin);
// The split line shown or hidden, its left and right margin (top and bottom kept), its colour (normal,
// hover and pressed, made opaque).
std::unique_ptr<skinedit::CSkinEdit> MakeSetSplitVisible(uifw::CKXFrame* line, bool visible);
std::unique_ptr<skinedit::CSkinEdit> MakeSetSplitMargin(uifw::CKXFrame* line, int left, int right);
std::unique_ptr<skinedit::CSkinEdit> MakeSetSplitColor(uifw::CKXFrame* line, uint32_t rgb);
// A button group shown or hidden (the tree's check boxes).
std::unique_ptr<skinedit::CSkinEdit> MakeSetButtonVisible(uifw::CKXFrame* button, bool visible);
// A button dropped with its top-left at (x, y) of its window: with an aligned button and a parent, the
// alignment offset that puts it there; otherwise its position (skinedit::DraggedPositionChange). None
// without a button.
std::unique_ptr<skinedit::CSkinEdit> MakeDraggedPosition(uifw::CKXFrame* button, int x, int y);

}  // namespace candedit
