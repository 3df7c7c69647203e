// Composing a frame tree into a paint context: which frames take part, the opacity each is painted
// with (every ancestor but the root dims it), offscreen bitmaps for translucent frames, and the
// depth-first order that puts later siblings and descendants on top.
#pragma once

#include "platform/win32/gdi.h"
#include "platform/win32/types.h"

namespace uifw {

class CKXFrame;
class IPaintContext;

// Paints `root` and its subtree into `target` for the dirty rectangle `clip` (window coordinates).
// `windowDc` is the real window's context, whose clip follows each frame (none when painting only into
// the bitmap). `forced` paints every visible frame and window with `clip` as its clip.
HRESULT ComposeFrameTree(CKXFrame* root, IPaintContext* target, HDC windowDc, const RECT& clip, bool forced);

// True for a framework window (a CKXWindow or a class made from it).
bool IsWindowFrame(CKXFrame* frame);

}  // namespace uifw
