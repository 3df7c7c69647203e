#include "uifw/frame_compose.h"

#include <algorithm>

#include "imaging/utility/hdc.h"
#include "uifw/coord_math.h"
#include "uifw/frame.h"
#include "uifw/message_route.h"
#include "uifw/paint_context.h"
#include "uifw/win32_paint_context.h"
#include "uifw/window.h"

namespace uifw {

namespace {

bool Intersect(const RECT& a, const RECT& b, RECT* out) {
    const RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return false;
    *out = r;
    return true;
}

// A window paints its tree only while its "ownerDraw" switch is on (the default).
bool IsOwnerDraw(CKXFrame* window) {
    PropertyMap map;
    window->GetProperties(map);
    const std::wstring* t = FindPropertyText(map, "ownerDraw");
    return !t || ParseBool(*t);
}

void SendPaint(CKXFrame* frame, CKXPaintView* view, int routeOfSecondPass) {
    const intptr_t v = reinterpret_cast<intptr_t>(view);
    SendFrameMessage(frame, KXM_PREPAINT, {v}, KXROUTE_SELF);
    SendFrameMessage(frame, KXM_PAINT, {v}, routeOfSecondPass);
    SendFrameMessage(frame, KXM_POSTPAINT, {v}, KXROUTE_SELF);
}

struct Composer {
    IPaintContext* target;
    HDC windowDc;
    RECT forcedClip;
    bool forced;

    // Paints `frame` with opacity `alpha` when it takes part, then its children with `factor`.
    void Visit(CKXFrame* frame, const RECT& parentClip, int alpha, double factor) {
        VisitWithFactor(frame, parentClip, alpha, factor);
    }
    void VisitRoot(CKXFrame* root, const RECT& clip, int alpha) { VisitWithFactor(root, clip, alpha, 1.0); }

    void VisitWithFactor(CKXFrame* frame, const RECT& parentClip, int alpha, double factor) {
        const bool window = IsWindowFrame(frame);
        if (!frame->IsVisible() && !window) return;
        const RECT wr = frame->GetWindowRectValue();
        RECT clip = forcedClip;
        if (!forced) {
            if (!Intersect(wr, parentClip, &clip)) return;
            if (window && !IsOwnerDraw(frame)) return;
        }
        PaintOne(frame, wr, clip, alpha, window);
        // Children are painted over this frame in child-frame order; a child may leave the tree while
        // painting, so walk a copy.
        const std::vector<CKXFrame*> children = frame->ChildFrames();
        for (CKXFrame* child : children) {
            BYTE a = 255;
            child->GetAlphaValue(&a);
            const double effective = a * factor;
            Visit(child, clip, static_cast<int>(effective), effective / 255.0);
        }
    }

    void PaintOne(CKXFrame* frame, const RECT& wr, const RECT& clip, int alpha, bool window) {
        int saved = 0;
        if (windowDc) {
            saved = SaveDC(windowDc);
            IntersectClipRect(windowDc, clip.left, clip.top, clip.right, clip.bottom);
        }
        if (alpha >= 255 || window) {
            CKXPaintView view{windowDc, target, wr};
            SendPaint(frame, &view, KXROUTE_SELF_PRE);
        } else {
            const LONG w = RectWidth(wr), h = RectHeight(wr);
            CWin32PaintContext offscreen(w, h);
            if (offscreen.GetBitmap()) {
                const RECT local{0, 0, w, h};
                offscreen.CopyContext(local, target, wr);
                CKXPaintView view{nullptr, &offscreen, local};
                SendPaint(frame, &view, KXROUTE_SELF);
                target->DrawContext(wr, &offscreen, local, static_cast<BYTE>(alpha));
            }
        }
        if (windowDc) RestoreDC(windowDc, saved);
    }
};

}  // namespace

bool IsWindowFrame(CKXFrame* frame) { return dynamic_cast<CKXWindow*>(frame) != nullptr; }

HRESULT ComposeFrameTree(CKXFrame* root, IPaintContext* target, HDC windowDc, const RECT& clip, bool forced) {
    if (!root || !target) return E_FAIL;
    Composer c{target, windowDc, clip, forced};
    BYTE a = 255;
    root->GetAlphaValue(&a);
    // The root's own value paints the root only; its children start from a factor of 1.
    c.VisitRoot(root, clip, a);
    return S_OK;
}

}  // namespace uifw
