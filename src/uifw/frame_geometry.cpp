// CKXFrame: geometry and layout. The rect and the rectangles derived from it (client, local, window,
// screen), margins, arranging by anchors, alignment inside the parent, the lazy auto size, the update lock
// and the notifications a change of rect sends through the tree.
#include <deque>
#include <string_view>

#include "uifw/anchor_calc.h"
#include "uifw/coord_math.h"
#include "uifw/frame.h"
#include "uifw/message_route.h"
#include "uifw/out_param.h"

namespace uifw {

HRESULT CKXFrame::GetRect(RECT* out) {
    if (!out) return E_FAIL;
    *out = GetRectValue();
    return S_OK;
}

RECT CKXFrame::GetRectValue() {
    UpdateAutoSize();
    return rect_;
}

HRESULT CKXFrame::GetRectCopy(RECT* out) { return Out(out, rect_); }

HRESULT CKXFrame::SetRect(const RECT& rect) { return SetRectCore(rect); }

HRESULT CKXFrame::SetRectCore(const RECT& rect) {
    if (!enableArrange_) return E_FAIL;
    if (rect == rect_) return S_OK;
    const RECT old = rect_;
    rect_ = rect;
    UpdateWindowRect();
    OnRectChanged(old, rect);
    Invalidate(this, nullptr);
    return S_OK;
}

void CKXFrame::OnRectChanged(const RECT& o, const RECT& n) {
    const int route = noBubbleGeometry_ ? KXROUTE_SELF_PRE : KXROUTE_ALL;
    const LONG ow = RectWidth(o), oh = RectHeight(o);
    const LONG nw = RectWidth(n), nh = RectHeight(n);
    if (ow != nw || oh != nh) {
        if ((ow != nw && autoCalcWidth_) || (oh != nh && autoCalcHeight_)) MarkAutoSizeDirty();
        SendFrameMessage(this, KXM_SIZECHANGED, {ow, oh, nw, nh}, route);
    }
    if (o.left != n.left || o.top != n.top) {
        SendFrameMessage(this, KXM_POSITIONCHANGED, {o.left, o.top, n.left, n.top}, route);
    }
}

HRESULT CKXFrame::GetPosition(POINT* out) { return Out(out, POINT{rect_.left, rect_.top}); }

HRESULT CKXFrame::SetPosition(int x, int y) {
    SIZE s{};
    GetSize(&s);
    return SetRectCore(RECT{x, y, AddCoord(x, s.cx), AddCoord(y, s.cy)});
}

HRESULT CKXFrame::GetSize(SIZE* out) {
    if (!out) return E_FAIL;
    const RECT r = GetRectValue();
    *out = SIZE{RectWidth(r), RectHeight(r)};
    return S_OK;
}

HRESULT CKXFrame::SetSize(int width, int height) {
    RECT r = rect_;
    if (!autoCalcWidth_) r.right = AddCoord(r.left, width);
    if (!autoCalcHeight_) r.bottom = AddCoord(r.top, height);
    return SetRectCore(r);
}

HRESULT CKXFrame::GetMargin(RECT* out) { return Out(out, margin_); }

HRESULT CKXFrame::SetMargin(const RECT& margin) {
    margin_ = margin;
    if (updateLocked_) {
        relayoutPending_ = true;
    } else if (parentFrame_ && sizeAsParent_) {
        ArrangeByAnchors(parentFrame_->GetClientRectValue());
    }
    return S_OK;
}

HRESULT CKXFrame::GetPaintMargin(RECT* out) { return Out(out, paintMargin_); }

HRESULT CKXFrame::SetPaintMargin(const RECT& margin) {
    paintMargin_ = margin;
    repaintPending_ = true;
    return S_OK;
}

HRESULT CKXFrame::SetPaintMarginRaw(const RECT& margin) {
    paintMargin_ = margin;
    return S_OK;
}

RECT CKXFrame::GetPaintMarginValue() { return paintMargin_; }

HRESULT CKXFrame::GetAnchorPoints(UINT* out) { return Out(out, anchorPoints_); }

HRESULT CKXFrame::SetAnchorPoints(UINT bits) {
    anchorPoints_ = bits;
    if (updateLocked_) relayoutPending_ = true;
    return S_OK;
}

HRESULT CKXFrame::GetSizeAsParent(BOOL* out) { return Out(out, sizeAsParent_); }

HRESULT CKXFrame::SetSizeAsParent(BOOL v) {
    sizeAsParent_ = v == 1;
    if (sizeAsParent_ && parentFrame_) ArrangeByAnchors(parentFrame_->GetClientRectValue());
    return S_OK;
}

HRESULT CKXFrame::GetAutoCalcWidth(BOOL* out) { return Out(out, autoCalcWidth_); }
HRESULT CKXFrame::SetAutoCalcWidth(BOOL v) {
    autoCalcWidth_ = v == 1;
    if (autoCalcWidth_) MarkAutoSizeDirty();
    return S_OK;
}
HRESULT CKXFrame::GetAutoCalcHeight(BOOL* out) { return Out(out, autoCalcHeight_); }
HRESULT CKXFrame::SetAutoCalcHeight(BOOL v) {
    autoCalcHeight_ = v == 1;
    if (autoCalcHeight_) MarkAutoSizeDirty();
    return S_OK;
}

// The auto-align getters answer E_INVALIDARG for a null out-parameter.
HRESULT CKXFrame::GetAutoAlign(BOOL* out) {
    if (!out) return E_INVALIDARG;
    *out = autoAlign_;
    return S_OK;
}
HRESULT CKXFrame::SetAutoAlign(BOOL v) {
    autoAlign_ = v != 0;
    UpdateAutoAlign();
    return S_OK;
}
HRESULT CKXFrame::GetAutoAlignType(int* out) {
    if (!out) return E_INVALIDARG;
    *out = autoAlignType_;
    return S_OK;
}
HRESULT CKXFrame::SetAutoAlignType(int type) {
    autoAlignType_ = type;
    UpdateAutoAlign();
    return S_OK;
}
HRESULT CKXFrame::GetAutoAlignOffset(POINT* out) {
    if (!out) return E_INVALIDARG;
    if (!autoAlignOffset_) return E_ACCESSDENIED;
    *out = *autoAlignOffset_;
    return S_OK;
}
HRESULT CKXFrame::SetAutoAlignOffset(int x, int y) {
    autoAlignOffset_ = POINT{x, y};
    UpdateAutoAlign();
    return S_OK;
}

HRESULT CKXFrame::IsUpdateLocked(BOOL* out) { return Out(out, updateLocked_); }

HRESULT CKXFrame::LockUpdate(BOOL lock) {
    if ((lock != 0) == updateLocked_) return S_OK;
    updateLocked_ = lock == 1;
    SendFrameMessage(this, KXM_LOCKCHANGED, {lock}, KXROUTE_SELF);
    if (!updateLocked_) {
        if (repaintPending_) {
            repaintPending_ = false;
            InvalidFrame(this);
        }
        relayoutPending_ = false;
    }
    return S_OK;
}

HRESULT CKXFrame::GetClientRect(RECT* out) {
    if (!out) return E_FAIL;
    *out = GetClientRectValue();
    return S_OK;
}

RECT CKXFrame::GetClientRectValue() {
    const RECT r = GetRectValue();
    return RECT{paintMargin_.left, paintMargin_.top, SubCoord(RectWidth(r), paintMargin_.right),
                SubCoord(RectHeight(r), paintMargin_.bottom)};
}

HRESULT CKXFrame::GetLocalRect(RECT* out) {
    if (!out) return E_FAIL;
    *out = GetLocalRectValue();
    return S_OK;
}

RECT CKXFrame::GetLocalRectValue() {
    const RECT r = GetRectValue();
    return RECT{0, 0, RectWidth(r), RectHeight(r)};
}

HRESULT CKXFrame::GetWindowRect(RECT* out) {
    if (!out) return E_FAIL;
    *out = GetWindowRectValue();
    return S_OK;
}

RECT CKXFrame::GetWindowRectValue() {
    UpdateAutoSize();
    return windowRect_;
}

HRESULT CKXFrame::SetWindowRect(const RECT& rect) {
    const RECT old = windowRect_;
    windowRect_ = rect;
    // A subtree walk recomputes window rects that did not move; only a real change is reported.
    if (notifyWindowRect_ && old != rect) {
        SendFrameMessage(
            this, KXM_WINDOWRECTCHANGED,
            {old.left, old.top, old.right, old.bottom, rect.left, rect.top, rect.right, rect.bottom},
            KXROUTE_ALL);
    }
    return S_OK;
}

HRESULT CKXFrame::UpdateWindowRect() {
    if (!parentFrame_) return S_FALSE;
    const RECT p = parentFrame_->GetWindowRectValue();
    return SetWindowRect(OffsetRectBy(rect_, p.left, p.top));
}

void CKXFrame::UpdateWindowRectsOfSubtree() {
    UpdateWindowRect();
    std::deque<CKXFrame*> queue(childFrames_.begin(), childFrames_.end());
    while (!queue.empty()) {
        CKXFrame* f = queue.front();
        queue.pop_front();
        f->UpdateWindowRect();
        // An inner window keeps its own coordinate system.
        if (std::string_view(f->GetTypeName()) == "CKXWindow") continue;
        queue.insert(queue.end(), f->childFrames_.begin(), f->childFrames_.end());
    }
}

HRESULT CKXFrame::MarkAutoSizeDirty() {
    if (autoCalcWidth_ || autoCalcHeight_) autoSizeDirty_ = true;
    return S_OK;
}

HRESULT CKXFrame::UpdateAutoSize() {
    if (!enableArrange_) return E_FAIL;
    if (!autoSizeDirty_ || !(autoCalcWidth_ || autoCalcHeight_)) return S_FALSE;
    autoSizeDirty_ = false;
    SIZE s{};
    if (SUCCEEDED(CalcAutoSize(&s))) {
        RECT r = rect_;
        if (autoCalcWidth_) r.right = AddCoord(r.left, s.cx);
        if (autoCalcHeight_) r.bottom = AddCoord(r.top, s.cy);
        SetRectCore(r);
    }
    return S_OK;
}

HRESULT CKXFrame::CalcAutoSize(SIZE* out) {
    if (!out) return E_FAIL;
    SIZE content{};
    const HRESULT hr = GetContentSize(&content);
    if (FAILED(hr)) return hr;
    out->cx = content.cx == -1 ? -1 : AddCoord(AddCoord(content.cx, paintMargin_.left), paintMargin_.right);
    out->cy = content.cy == -1 ? -1 : AddCoord(AddCoord(content.cy, paintMargin_.top), paintMargin_.bottom);
    return S_OK;
}

HRESULT CKXFrame::GetContentSize(SIZE*) { return E_NOTIMPL; }

// Pins each anchored point of the frame to the same point of the parent rectangle less the margin. The
// calculation starts from the current rect, so with no anchor bit at all (anchorPoints 0) nothing is pinned
// and the frame keeps its rect; the equal rect is then filtered by SetRectCore.
HRESULT CKXFrame::ArrangeByAnchors(const RECT& parentRect) {
    const RECT p{AddCoord(parentRect.left, margin_.left), AddCoord(parentRect.top, margin_.top),
                 SubCoord(parentRect.right, margin_.right), SubCoord(parentRect.bottom, margin_.bottom)};
    SIZE size{};
    GetSize(&size);
    RECT result = rect_;
    Help::BG::CKxAnchorCalc calc(&result, p, size.cx, size.cy);
    // Corners first, then the edge middles, then the centre: the first pins that fix all four edges win.
    static constexpr UINT kOrder[] = {KX_ANCHOR_TOPLEFT,     KX_ANCHOR_TOPRIGHT,     KX_ANCHOR_BOTTOMLEFT,
                                      KX_ANCHOR_BOTTOMRIGHT, KX_ANCHOR_TOPCENTER,    KX_ANCHOR_LEFTMIDDLE,
                                      KX_ANCHOR_RIGHTMIDDLE, KX_ANCHOR_BOTTOMCENTER, KX_ANCHOR_CENTER};
    for (UINT bit : kOrder) {
        if (anchorPoints_ & bit) calc.AddAnchor(bit, bit);
    }
    calc.Calc();
    return SetRect(result);
}

namespace {

// The rectangle of a w x h frame aligned inside p by an auto-align type; false for an unknown type.
bool AlignedRect(int type, const RECT& p, LONG w, LONG h, RECT* out) {
    const LONG cx = AddCoord(p.left, p.right) / 2;
    const LONG cy = AddCoord(p.top, p.bottom) / 2;
    const LONG hw = w / 2, hh = h / 2;
    // Horizontal and vertical spans: start (0), centre (1), end (2).
    const LONG xs[3][2] = {
        {p.left, AddCoord(p.left, w)}, {SubCoord(cx, hw), AddCoord(cx, hw)}, {SubCoord(p.right, w), p.right}};
    const LONG ys[3][2] = {
        {p.top, AddCoord(p.top, h)}, {SubCoord(cy, hh), AddCoord(cy, hh)}, {SubCoord(p.bottom, h), p.bottom}};
    // Types walk clockwise from the top-left corner; 8 is the centre.
    static constexpr int kSpans[9][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2},
                                         {1, 2}, {0, 2}, {0, 1}, {1, 1}};
    if (type < 0 || type > 8) return false;
    const int x = kSpans[type][0], y = kSpans[type][1];
    *out = RECT{xs[x][0], ys[y][0], xs[x][1], ys[y][1]};
    return true;
}

}  // namespace

HRESULT CKXFrame::UpdateAutoAlign() {
    if (!parentFrame_) return E_INVALIDARG;
    const RECT p = parentFrame_->GetClientRectValue();
    if (sizeAsParent_) return ArrangeByAnchors(p);
    int type = 0;
    POINT offset{};
    if (!autoAlign_ || FAILED(GetAutoAlignType(&type)) || FAILED(GetAutoAlignOffset(&offset))) return S_OK;
    SIZE size{};
    GetSize(&size);
    RECT r{};
    // An unknown type leaves the frame where it is; moving it by the offset alone would push it further
    // on every alignment.
    if (!AlignedRect(type, p, size.cx, size.cy, &r)) return S_FALSE;
    return SetRect(OffsetRectBy(r, offset.x, offset.y));
}

}  // namespace uifw
