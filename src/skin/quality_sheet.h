// The quality sheet: the six quality-check scenes of a skin package written as PNG pictures, for skin
// designers' build pipelines, without a window.
#pragma once

#include <string>

#include "package/storage/file_helpers.h"
#include "platform/win32/gdi.h"
#include "platform/win32/types.h"

class CSkin;

// White space left around a scene's content in its picture, on every side.
constexpr int kSheetMargin = 20;

// A new 32-bit bitmap of scene `scene` of the open skin on an opaque white background: the scene's
// measured extent with kSheetMargin pixels around it. Its pixel (x, y) is what the editor's quality-check
// view shows at (x + left - kSheetMargin, y + top - kSheetMargin) of the content, where left and top are
// the extent's (40 and 20), for the same skin in its white scenes. None when the picture would be too
// large (`why` says so) or cannot be made.
HBITMAP RenderQualityScene(CSkin& skin, int scene, std::wstring* why);

// Opens the package and writes scene1.png ... scene6.png (8-bit RGBA) into `folder`, which is created
// when missing. The pictures go to temporary files first and are renamed into place only when all six
// were written, so a failure leaves no new or half-written scene file. E_FAIL with one line in `why`.
// Every scene file is checked before anything is drawn (see zuno::CheckOutputPath). With `shared`, the
// pictures join that set and stay temporary until its owner commits it.
HRESULT WriteQualitySheet(const std::wstring& package, const std::wstring& folder, std::wstring* why,
                          zuno::OutputFileSet* shared = nullptr);

// Adds the six scene files in `folder` to `outputs`, receiving the index of scene1.png (the others follow
// it); false with `why` when the folder is not one or a scene file is refused. Nothing is written.
bool AddQualitySheetOutputs(zuno::OutputFileSet& outputs, const std::wstring& package,
                            const std::wstring& folder, int* first, std::wstring* why);
