// Composing a frame tree into a paint context: which frames take part, the opacity each is painted
// with (every ancestor but the root dims it), offscreen bitmaps for translucent frames, and the
// depth-first order that puts later siblings and descendants on top.
#pragma once

#include <cstdint>

#include "platform/win32/gdi.h"
#include "platform/win32/types.h"

namespace uifw {

// The opacity factor a frame hands down to its children: the alphaValues of the frames from below the root
// to it, each over 255, kept as an exact fraction so that a child's byte is the true product truncated
// (a factor divided out first would come out one step low for some pairs, e.g. 85 under 147 gives 49).
struct OpacityFactor {
    uint64_t num = 1;
    uint64_t den = 1;

    // The byte a child with this alphaValue is painted with: alpha x factor, truncated.
    BYTE Apply(BYTE alpha) const;
    // The factor that child hands down to its own children: alpha x factor / 255.
    OpacityFactor Then(BYTE alpha) const;
};

class CKXFrame;
class IPaintContext;

// Paints `root` and its subtree into `target` for the dirty rectangle `clip` (window coordinates).
// `windowDc` is the real window's context, whose clip follows each frame (none when painting only into
// the bitmap). `forced` paints every visible frame and window with `clip` as its clip.
HRESULT ComposeFrameTree(CKXFrame* root, IPaintContext* target, HDC windowDc, const RECT& clip, bool forced);

// True for a framework window (a CKXWindow or a class made from it).
bool IsWindowFrame(CKXFrame* frame);

}  // namespace uifw
