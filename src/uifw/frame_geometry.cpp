// CKXFrame: the stored geometry (rect, window rect, margins, anchors, alignment, auto size) and the
// notifications a change of rect sends. Arranging by anchors and aligning inside the parent are the
// layout's part and are not done here.
#include <deque>
#include <string_view>

#include "uifw/frame.h"
#include "uifw/message_route.h"

namespace uifw {

namespace {

template <class T, class V>
HRESULT Out(T* out, const V& v) {
    if (!out) return E_FAIL;
    *out = static_cast<T>(v);
    return S_OK;
}

}  // namespace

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
    const LONG ow = o.right - o.left, oh = o.bottom - o.top;
    const LONG nw = n.right - n.left, nh = n.bottom - n.top;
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
    return SetRectCore(RECT{x, y, x + s.cx, y + s.cy});
}

HRESULT CKXFrame::GetSize(SIZE* out) {
    if (!out) return E_FAIL;
    const RECT r = GetRectValue();
    *out = SIZE{r.right - r.left, r.bottom - r.top};
    return S_OK;
}

HRESULT CKXFrame::SetSize(int width, int height) {
    RECT r = rect_;
    if (!autoCalcWidth_) r.right = r.left + width;
    if (!autoCalcHeight_) r.bottom = r.top + height;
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
    return RECT{paintMargin_.left, paintMargin_.top, (r.right - r.left) - paintMargin_.right,
                (r.bottom - r.top) - paintMargin_.bottom};
}

HRESULT CKXFrame::GetLocalRect(RECT* out) {
    if (!out) return E_FAIL;
    *out = GetLocalRectValue();
    return S_OK;
}

RECT CKXFrame::GetLocalRectValue() {
    const RECT r = GetRectValue();
    return RECT{0, 0, r.right - r.left, r.bottom - r.top};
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
    if (notifyWindowRect_) {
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
    return SetWindowRect(
        RECT{rect_.left + p.left, rect_.top + p.top, rect_.right + p.left, rect_.bottom + p.top});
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
        if (autoCalcWidth_) r.right = r.left + s.cx;
        if (autoCalcHeight_) r.bottom = r.top + s.cy;
        SetRectCore(r);
    }
    return S_OK;
}

HRESULT CKXFrame::CalcAutoSize(SIZE* out) {
    if (!out) return E_FAIL;
    SIZE content{};
    const HRESULT hr = GetContentSize(&content);
    if (FAILED(hr)) return hr;
    out->cx = content.cx == -1 ? -1 : content.cx + paintMargin_.left + paintMargin_.right;
    out->cy = content.cy == -1 ? -1 : content.cy + paintMargin_.top + paintMargin_.bottom;
    return S_OK;
}

HRESULT CKXFrame::GetContentSize(SIZE*) { return E_NOTIMPL; }

// Anchors and alignment are computed by the layout; until it is in place a frame keeps the rect it was
// given.
HRESULT CKXFrame::ArrangeByAnchors(const RECT&) { return E_NOTIMPL; }

HRESULT CKXFrame::UpdateAutoAlign() {
    if (!parentFrame_) return E_INVALIDARG;
    return E_NOTIMPL;
}

}  // namespace uifw
