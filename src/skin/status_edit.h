// The rules of editing the buttons of a window (the status bar, and the candidate windows' buttons): the
// nine alignments and the offsets they take, the position a dragged button gets, what typed coordinates
// and a new alignment change, how coordinate text is taken while it is typed, the check that tells a
// button that leaves its window, and the selection a preview panel drags. No widget is needed for any of
// them; the pages and panels call them with what they show.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/types.h"
#include "skin/skin_edit.h"

namespace uifw {
class CKXButton;
class CKXFrame;
}  // namespace uifw

namespace skinedit {

// One entry of the alignment list: its label and the `autoAlignType` it stands for.
struct AlignmentRow {
    const wchar_t* label;
    int type;
};
// "左上" 0, "中上" 1, "右上" 2, "右中" 3, "右下" 4, "中下" 5, "左下" 6, "左中" 7, "中中" 8, in list order.
const std::vector<AlignmentRow>& AlignmentRows();
// The list index of `type`; -1 when no entry has it.
int AlignmentIndex(int type);

// The offset under alignment `type` inside the parent rectangle `parent` that puts a frame of `size`
// with its top-left corner at `topLeft` (halves truncate toward zero). Type 0 and unknown types: `topLeft`.
POINT AlignmentOffsetFor(int type, SIZE size, const RECT& parent, POINT topLeft);

// What dropping `frame` with its top-left corner at (x, y) of its window changes: with a parent frame and
// auto-align on, the alignment offset that keeps it there; otherwise its position. E_INVALIDARG without a
// frame.
HRESULT DraggedPositionChange(uifw::CKXFrame* frame, int x, int y, AttributeValue* out);
// Makes that change on the frame.
HRESULT ApplyDraggedPosition(uifw::CKXFrame* frame, int x, int y);

// The coordinates a page shows for a button: its alignment offset while auto-align is on and an offset is
// set, else the left and top of its rectangle.
POINT ShownCoordinates(uifw::CKXFrame* frame);
// What typing the coordinates (x, y) changes: auto-align on (when it is off) and the offset (when it
// differs). Typed coordinates are offsets from the alignment's anchor.
std::vector<AttributeValue> TypedCoordinateChanges(uifw::CKXFrame* frame, int x, int y);
// What choosing alignment `type` changes: auto-align on (when off), the type (when it differs), and the
// offset taken from the coordinates shown (when it differs), so that the shown coordinates count from the
// new anchor.
std::vector<AttributeValue> AlignmentChanges(uifw::CKXFrame* frame, int type);

// Replaces the picture of `button` (picture set `kind`, mouse state `state`) with a copy of `sourcePath`,
// as one step named "更换按钮图片". A normal-state picture also gives the button the picture's size (an
// aligned button aligns again with it). `parts`: the window the button belongs to.
std::unique_ptr<CSkinEdit> MakeSetButtonPicture(uifw::CKXButton* button, int kind, int state,
                                                std::wstring sourcePath, unsigned parts);

// How a coordinate field takes its text while it is typed.
struct CoordinateTyping {
    enum Action {
        // Empty, only "-", or the text last taken: nothing to do yet.
        Wait,
        // An integer: `text` is what the field shows ("%d" of the value clamped to ±limit) and `value` is
        // taken.
        Accept,
        // Anything else: "Enter an integer." and the last taken text goes back.
        Reject,
    };
    Action action = Wait;
    int value = 0;
    std::wstring text;
};
constexpr int kCoordinateLimit = 1000;
CoordinateTyping CheckCoordinateText(const std::wstring& text, const std::wstring& lastAccepted,
                                     int limit = kCoordinateLimit);

// Whether a button drawn at `drawn` (its window rectangle, after alignment) leaves a window of `window` size.
bool LeavesWindow(const RECT& drawn, SIZE window);
// The tips a button shows while it leaves its window (none for buttons without), from the button catalog.
struct BoundsTip {
    int key;
    std::wstring text;
};
std::vector<BoundsTip> BoundsTipsOf(const std::wstring& buttonName);

// The click events a custom button may carry, sorted: the functions of the status bar's own buttons
// (named after them, from the button catalog), and `current` (a value the skin carries) when it is none
// of them, so that showing it never needs a substitute.
std::vector<std::wstring> ClickEventChoices(const std::wstring& current);

// The selection a preview panel shows and drags, in the panel's coordinates. What a point grabs: within
// kHitBand pixels of the left edge's line (whatever the height), of the top's, the right's, the bottom's,
// else inside, else nothing; tested in that order. The candidate pages' stretch editor hit-tests its lines
// the same way with a band of its own.
enum SelectionGrip : int {
    kGripNone = -1,
    kGripMove = 0,
    kGripLeft = 1,
    kGripTop = 2,
    kGripRight = 3,
    kGripBottom = 4,
};
constexpr int kHitBand = 3;
int HitTestSelection(const RECT& selection, POINT point, int band = kHitBand);
// The selection after dragging `grip` by (dx, dy): the whole rectangle moves, or one edge, which stays at
// least one pixel from the opposite edge.
RECT DragSelection(const RECT& selection, int grip, int dx, int dy);

}  // namespace skinedit
