// Preview pictures of a skin for the exports: the candidate window with sample candidates, the candidate
// window with the status bar below it, and the canvas of the editor's "导出预览图" command.
#pragma once

#include "package/storage/db_interfaces.h"
#include "platform/win32/gdi.h"
#include "platform/win32/user32.h"

// A candidate window loaded from the package and drawn with the standard sample and `count` candidates
// (3 below 4, 9 from 9 on), its previous-page button disabled and its next-page button normal. A new
// 32-bit bitmap, or none when nothing could be drawn.
HBITMAP MakeCandidatePreview(HINSTANCE module, zuno::RefPtr<zuno::IDBFile> file, int count);

// The pictures `MakeCandidatePreview` gives for each of the `n` counts, made from one window loaded once:
// out[i] for counts[i], none where nothing could be drawn. Returns how many pictures were made.
int MakeCandidatePreviews(HINSTANCE module, zuno::RefPtr<zuno::IDBFile> file, const int* counts, HBITMAP* out,
                          int n);

// Of the pictures `MakeCandidatePreview` gives for 3, 5 and 9 candidates, the one whose shape `choose`
// picks from their sizes (-1: none), drawn alone: the window is laid out for each count and only the chosen
// count is drawn. None when nothing could be drawn.
HBITMAP MakeChosenCandidatePreview(HINSTANCE module, zuno::RefPtr<zuno::IDBFile> file,
                                   int (*choose)(SIZE box, const SIZE sizes[3]), SIZE box);

// The candidate window with five sample candidates (page buttons as the skin has them) at the top left and
// the status bar 10 pixels below it; the status bar's own "preview" picture stands for the bar when the
// skin has one. A part that cannot be drawn is left out; none when neither can.
HBITMAP MakeCombinedPreview(HINSTANCE module, zuno::RefPtr<zuno::IDBFile> file);

class CSkin;

// The canvas of the editor's "导出预览图" on an open skin: the status bar, the horizontal and the vertical
// candidate window one below the other, 20 pixels apart and 20 pixels from the edges, on a transparent
// canvas. The caret is hidden while drawing; the page buttons are drawn with the previous page disabled
// and the next page normal and get their own looks back. The candidate window is left vertical. None
// without a candidate window model.
HBITMAP ComposePreviewCanvas(CSkin& skin);
