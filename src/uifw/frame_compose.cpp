#include "uifw/frame_compose.h"

#include <algorithm>
#include <cstdint>
#include <utility>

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
    void Visit(CKXFrame* frame, const RECT& parentClip, int alpha, const OpacityFactor& factor) {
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
            Visit(child, clip, factor.Apply(a), factor.Then(a));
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

BYTE OpacityFactor::Apply(BYTE alpha) const {
    return static_cast<BYTE>(static_cast<unsigned __int128>(alpha) * num / den);
}

OpacityFactor OpacityFactor::Then(BYTE alpha) const {
    unsigned __int128 n = static_cast<unsigned __int128>(num) * alpha;
    unsigned __int128 d = static_cast<unsigned __int128>(den) * 255;
    unsigned __int128 a = n, b = d;
    while (b != 0) a = std::exchange(b, a % b);
    if (a > 1) {
        n /= a;
        d /= a;
    }
    // Beyond about seven translucent generations the fraction may no longer fit; both parts are then
    // halved (rounding down), which moves the factor by far less than a byte can show.
    while (d > UINT64_MAX / 256) {
        n >>= 1;
        d >>= 1;
    }
    return OpacityFactor{static_cast<uint64_t>(n), static_cast<uint64_t>(d)};
}

bool IsWindowFrame(CKXFrame* frame) { return dynamic_cast<CKXWindow*>(frame) != nullptr; }

HRESULT ComposeFrameTree(CKXFrame* root, IPaintContext* target, HDC windowDc, const RECT& clip, bool forced) {
    if (!root || !target) return E_FAIL;
    Composer c{target, windowDc, clip, forced};
    BYTE a = 255;
    root->GetAlphaValue(&a);
    // The root's own value paints the root only; its children start from a factor of 1.
    c.Visit(root, clip, a, OpacityFactor{});
    return S_OK;
}

}  // namespace uifw
