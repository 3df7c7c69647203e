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
