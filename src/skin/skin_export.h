// The headless skin-info export: from a package, one PNG preview sized to a requested box and an INI
// file with the skin's identity, for example for a skin gallery.
#pragma once

#include <string>
#include <string_view>

#include "package/storage/file_helpers.h"
#include "platform/win32/gdi.h"

// What a run of the export produced, for the command line to report.
struct ExportReport {
    // Empty when the PNG and the INI were written; otherwise one line saying what went wrong.
    std::wstring error;
    // Set when the files were written but the preview could not be drawn in full.
    std::wstring warning;
};

// Writes the PNG to `target` (or beside the package when empty) and the INI beside it. `type` 1 gives the
// candidate window with the status bar below it at its own size; any other type the candidate window
// with 3, 5 or 9 candidates, whichever is closest in shape to the width × height box, fitted into it.
// Both outputs are refused before anything is written when one is the package itself, a folder, not a
// regular file or a file the user may not write; they are written to temporary files and put in place
// together. 1 when both files were written, 0 otherwise (`report` says why; no file was changed then).
// With `shared`, the outputs join that set and stay temporary until its owner commits it.
int ExportSkinInfo(int type, std::wstring_view skinFile, std::wstring_view target, int width, int height,
                   ExportReport* report = nullptr, zuno::OutputFileSet* shared = nullptr);

// Draws the previews of the program's built-in skin in memory and throws them away: the fonts, faces and
// decoders an export uses are then open, so that processes forked from this one (the batch's workers) start
// their exports warm. Writes nothing. False when the program carries no built-in skin.
bool WarmUpExport();

// Adds the export's outputs for `skinFile` and `target` to `outputs` (the PNG, then the INI), receiving
// their indices; false with `why` when one is refused. Nothing is opened or written.
bool AddExportOutputs(zuno::OutputFileSet& outputs, std::wstring_view skinFile, std::wstring_view target,
                      int* png, int* ini, std::wstring* why);

// Which of the 3-, 5- and 9-candidate pictures (sizes in that order; a zero size marks a picture that
// could not be made) is closest in shape to `box`: aspect values width × 1000 / height in integers (a
// height below 1 counts as 1), the smallest difference wins; on equal differences the 3-candidate
// picture wins over the others and the 9-candidate one over the 5-candidate one. -1 when none exists.
int ChooseByAspect(SIZE box, const SIZE pictures[3]);

// The size the preview is scaled to: with a box of at least 2 × 2 the picture's size fitted into the box
// shrunk by one pixel on each side, plus 2; otherwise the picture's own size plus 2.
SIZE ExportOutputSize(SIZE box, SIZE picture);

// A copy of a 32-bit premultiplied bitmap resampled (bicubic, Catmull-Rom) to exactly width × height;
// none when the bitmap is not a 32-bit section or a side is below 1.
HBITMAP ScaleBitmapHighQuality(HBITMAP bitmap, int width, int height);
