// CKXFrame: construction, the child-frame list, visibility and enabled state, switches and getters.
#include "uifw/frame.h"

#include <algorithm>
#include <deque>

#include "platform/log/log.h"
#include "uifw/coord_math.h"
#include "uifw/image.h"
#include "uifw/message_route.h"
#include "uifw/out_param.h"

namespace uifw {

namespace {

// Frame pointers travel in message arguments as intptr_t; KXM_PARENTCHANGED carries the new parent
// this way, or 0 when the frame leaves its parent.
intptr_t Ptr(CKXFrame* f) { return reinterpret_cast<intptr_t>(f); }

}  // namespace

// Both lambdas capture this, which stays valid because ownListener_ and eventAgent_ are members
// and die with the frame; once the agent is destroyed its stub answers E_ACCESSDENIED, so an event
// fired through it afterwards never reaches a dead frame.
CKXFrame::CKXFrame() {
    ownListener_.BindOnMessage([this](CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                                      bool& continueFlag, bool& stepFlag) {
        return OnParentMessage(source, arg, handled, result, continueFlag, stepFlag);
    });
    eventAgent_.SetHandler(
        [this](const std::wstring& name, intptr_t parameter) { return OnReceiveEvent(name, parameter); });
}

// DetachFromParentListeners touches the parent only while parentFrame_ is set, so a root frame is
// deleted without touching any other frame.
CKXFrame::~CKXFrame() {
    // A frame deleted without Destroy still must not stay registered with its parent.
    DetachFromParentListeners();
}

const char* CKXFrame::GetTypeName() const { return "CKXFrame"; }

// Returns S_FALSE for a frame that is not created. The destroying event goes out before the base
// Destroy, while the frame is still created.
HRESULT CKXFrame::Destroy() {
    if (!IsCreated()) return S_FALSE;
    FireFrameEvent(KXEVENT_DESTROYING, 0);
    const HRESULT hr = CKXElement::Destroy();
    // A destroyed frame may stay allocated for a while (its owner deletes it); its pictures go now.
    bkground_.Reset();
    foreground_.Reset();
    foreground2_.Reset();
    return hr;
}

// DetachFromParentListeners must run before parentFrame_ is cleared, because it reaches the
// parent's list through parentFrame_; in the other order the own listener would stay in the
// parent's childListeners_.
HRESULT CKXFrame::ClearChildren() {
    CKXElement::ClearChildren();
    childFrames_.clear();
    eventObservers_.clear();
    anyEventObservers_.clear();
    DetachFromParentListeners();
    parentFrame_ = nullptr;
    SetElementParent(nullptr);
    return S_OK;
}

// Frames go through AddChildFrame, so they also enter childFrames_ and take this frame's switches
// and visibility; other elements only join the element child list.
HRESULT CKXFrame::AddChild(CKXElement* child) {
    if (auto* frame = dynamic_cast<CKXFrame*>(child)) return AddChildFrame(frame);
    return CKXElement::AddChild(child);
}

HRESULT CKXFrame::RemoveChild(CKXElement* child) {
    if (auto* frame = dynamic_cast<CKXFrame*>(child)) return RemoveChildFrame(frame);
    return CKXElement::RemoveChild(child);
}

// ---- child frames ----

void CKXFrame::InsertChildFrameByZOrder(CKXFrame* child) {
    // Children mostly come in painting order: at or below the last one's zOrder the place is the end.
    if (childFrames_.empty() || childFrames_.back()->zOrder_ >= child->zOrder_) {
        childFrames_.push_back(child);
        return;
    }
    // Otherwise the child goes before the first frame of lower zOrder, after any of equal zOrder.
    // Example with zOrders [5,3,3]: adding 3 appends, giving [5,3,3,3]; adding 4 stops at the
    // first value below 4, giving [5,4,3,3,3]; adding 1 appends.
    auto it = std::find_if(childFrames_.begin(), childFrames_.end(),
                           [&](CKXFrame* c) { return c->zOrder_ < child->zOrder_; });
    childFrames_.insert(it, child);
}

// A frame that is not a child is left alone. A child is taken out and put back by the insertion
// rule, so it lands after any others of its new zOrder.
void CKXFrame::ResortChildFrame(CKXFrame* child) {
    auto it = std::find(childFrames_.begin(), childFrames_.end(), child);
    if (it == childFrames_.end()) return;
    childFrames_.erase(it);
    InsertChildFrameByZOrder(child);
}

// Each of these gives E_FAIL: null, this frame itself, a frame that already has a parent (it must
// be removed first), an ancestor of this frame, and a name already taken among the children.
HRESULT CKXFrame::AddChildFrame(CKXFrame* child) {
    if (!child || child == this || child->parentFrame_) return E_FAIL;
    // A frame that holds this one would make the tree a loop.
    if (child->Contains(this)) return E_FAIL;
    if (HasChildNamed(child->Name())) return E_FAIL;
    InsertChildFrameByZOrder(child);
    AppendChild(child);
    // The switches and the combined visible and enabled state are handed down before the
    // parent-changed message, so handlers of KXM_PARENTCHANGED already see the child consistent
    // with its new parent.
    child->SetEnableArrange(enableArrange_);
    child->SetEnableMsg(enableMsg_);
    child->SetParentFrame(this);
    child->SetParentVisible(IsVisible());
    child->SetParentEnabled(IsEnabled());
    SendFrameMessage(child, KXM_PARENTCHANGED, {Ptr(this)}, KXROUTE_ALL);
    return S_OK;
}

// Removing a frame that is not a child is a quiet S_OK. The switches go back to TRUE because the
// child inherited them from this frame.
HRESULT CKXFrame::RemoveChildFrame(CKXFrame* child) {
    auto it = std::find(childFrames_.begin(), childFrames_.end(), child);
    if (it == childFrames_.end()) return S_OK;
    child->SetEnableArrange(TRUE);
    child->SetEnableMsg(TRUE);
    // Read before the child leaves. Its rect is in this frame's coordinates, so it is passed to
    // Invalidate as this frame's own local rect to repaint the area the child uncovers.
    const RECT removed = child->GetRectValue();
    child->SetParentFrame(nullptr);
    childFrames_.erase(std::find(childFrames_.begin(), childFrames_.end(), child));
    EraseChild(child);
    SendFrameMessage(child, KXM_PARENTCHANGED, {0}, KXROUTE_ALL);
    HWND host = nullptr;
    // Repaints only while this frame is created and its host window still exists.
    if (IsCreated() && SUCCEEDED(GetHostWindow(&host)) && IsWindow(host)) Invalidate(this, &removed);
    return S_OK;
}

// listenerInParent_ is meaningful only while parentFrame_ is set; erasing through it removes
// exactly this frame's stub, however many siblings the list holds.
void CKXFrame::DetachFromParentListeners() {
    if (parentFrame_) parentFrame_->childListeners_.erase(listenerInParent_);
}

// Moving a frame straight from one parent to another is refused; it must first be detached with
// nullptr. Passing nullptr to a root frame returns S_OK.
HRESULT CKXFrame::SetParentFrame(CKXFrame* parent) {
    if (parentFrame_ && parent) return E_FAIL;
    DetachFromParentListeners();
    parentFrame_ = parent;
    SetElementParent(parent);
    // The cached host window was found through the old ancestors, so it is dropped and looked up
    // again on the next GetHostWindow.
    hostWindow_ = nullptr;
    if (!parent) return S_OK;
    // A sizeAsParent frame is arranged to the new parent's client rect at once, or, while updates
    // are locked, only marks relayoutPending_.
    if (sizeAsParent_) {
        if (!updateLocked_) {
            ArrangeByAnchors(parent->GetClientRectValue());
        } else {
            relayoutPending_ = true;
        }
    }
    // The stub is retained, so the parent's list keeps it alive by itself; the stored iterator
    // stays valid while siblings come and go because childListeners_ is a std::list.
    listenerInParent_ = parent->childListeners_.insert(
        parent->childListeners_.end(), zuno::RefPtr<IKXMessageListener>::Retain(ownListener_.GetStub()));
    return S_OK;
}

// Out-of-range indexes give E_FAIL, which the child loops in SetUnseen and SetEnable use as their
// end.
HRESULT CKXFrame::GetChildFrame(int index, CKXFrame** out) {
    if (!out) return E_FAIL;
    if (index < 0 || static_cast<size_t>(index) >= childFrames_.size()) return E_FAIL;
    *out = childFrames_[static_cast<size_t>(index)];
    return S_OK;
}

int CKXFrame::GetChildFrameCount() { return static_cast<int>(childFrames_.size()); }

// *out is written even for a root (nullptr), with E_FAIL to mark that there is no parent.
HRESULT CKXFrame::GetParentFrame(CKXFrame** out) {
    if (!out) return E_FAIL;
    *out = parentFrame_;
    return parentFrame_ ? S_OK : E_FAIL;
}

HRESULT CKXFrame::GetRootFrame(CKXFrame** out) {
    if (!out) return E_FAIL;
    CKXFrame* f = this;
    while (f->parentFrame_) f = f->parentFrame_;
    *out = f;
    return S_OK;
}

// A frame that is not a child is ignored with S_OK. The child gets zOrder 100 and is moved to the
// end of childFrames_ whatever the insertion rule would give, so FindFrameAt tries it first.
HRESULT CKXFrame::BringToTop(CKXFrame* child) {
    if (!child) return E_FAIL;
    if (std::find(childFrames_.begin(), childFrames_.end(), child) == childFrames_.end()) return S_OK;
    child->SetZOrder(100);
    // Looked up again because SetZOrder sends KXM_ZORDERCHANGED, and its handlers may change the
    // list.
    auto it = std::find(childFrames_.begin(), childFrames_.end(), child);
    if (it != childFrames_.end()) childFrames_.erase(it);
    childFrames_.push_back(child);
    SendFrameMessage(child, KXM_PARENTCHANGED, {Ptr(this)}, KXROUTE_ALL);
    return S_OK;
}

HRESULT CKXFrame::GetZOrder(int* out) { return Out(out, zOrder_); }

// Only the message goes out; childFrames_ is not re-sorted here.
HRESULT CKXFrame::SetZOrder(int z) {
    if (z == zOrder_) return S_OK;
    zOrder_ = z;
    SendFrameMessage(this, KXM_ZORDERCHANGED, {Ptr(this)}, KXROUTE_ALL);
    return S_OK;
}

// ---- visibility and enabled state ----

bool CKXFrame::IsVisible() { return shown_ && !unseen_ && parentVisible_; }
// Enabled only when both the own switch and the state handed down by the parent are on.
bool CKXFrame::IsEnabled() { return enable_ && parentEnabled_; }
// Frames hidden or disabled, by their own switches or an ancestor's, are skipped by FindFrameAt
// and GetFramesAtPoint.
bool CKXFrame::IsHitTestable() { return IsVisible() && IsEnabled(); }

HRESULT CKXFrame::GetUnseen(BOOL* out) { return Out(out, unseen_); }

// Only 1 counts as true: SetUnseen(2) on a seen frame keeps it false. The walk is breadth-first,
// giving each child its parent's IsVisible as parentVisible; a child is queued only if its own
// visibility flipped, so subtrees kept hidden by their own shown_ or unseen_ are not walked.
HRESULT CKXFrame::SetUnseen(BOOL v) {
    if (v == (unseen_ ? 1 : 0)) return S_OK;
    unseen_ = v == 1;
    std::deque<CKXFrame*> queue{this};
    while (!queue.empty()) {
        CKXFrame* q = queue.front();
        queue.pop_front();
        const bool vis = q->IsVisible();
        CKXFrame* c = nullptr;
        for (int i = 0; SUCCEEDED(q->GetChildFrame(i, &c)); ++i) {
            BOOL pv = FALSE;
            c->GetParentVisible(&pv);
            if ((pv != 0) == vis) continue;
            const bool before = c->IsVisible();
            c->SetParentVisible(vis ? TRUE : FALSE);
            if (c->IsVisible() != before) queue.push_back(c);
        }
    }
    // The message and the repaint go out only after every descendant's parentVisible_ is up to
    // date.
    SendFrameMessage(this, KXM_UNSEENCHANGED, {unseen_ ? 1 : 0}, KXROUTE_ALL);
    Invalidate(this, nullptr);
    return S_OK;
}

// Only 1 means visible. The message stays with this frame (KXROUTE_SELF); the walk in SetUnseen
// reaches the descendants by itself.
HRESULT CKXFrame::SetParentVisible(BOOL v) {
    parentVisible_ = v == 1;
    SendFrameMessage(this, KXM_PARENTVISIBLECHANGED, {v}, KXROUTE_SELF);
    return S_OK;
}

HRESULT CKXFrame::GetParentVisible(BOOL* out) { return Out(out, parentVisible_); }

// Any nonzero value means shown. Children's parentVisible_ is not updated here and no message is
// sent; only InvalidFrame runs.
HRESULT CKXFrame::SetShown(BOOL shown) {
    const bool v = shown != 0;
    if (v == shown_) return S_OK;
    shown_ = v;
    InvalidFrame(this);
    return S_OK;
}

HRESULT CKXFrame::GetEnable(BOOL* out) { return Out(out, enable_); }

// The same walk as SetUnseen, for parentEnabled_. InvalidFrame runs even when the value did not
// change.
HRESULT CKXFrame::SetEnable(BOOL v) {
    if (v != (enable_ ? 1 : 0)) {
        enable_ = v == 1;
        std::deque<CKXFrame*> queue{this};
        while (!queue.empty()) {
            CKXFrame* q = queue.front();
            queue.pop_front();
            const bool en = q->IsEnabled();
            CKXFrame* c = nullptr;
            for (int i = 0; SUCCEEDED(q->GetChildFrame(i, &c)); ++i) {
                BOOL pe = FALSE;
                c->GetParentEnabled(&pe);
                if ((pe != 0) == en) continue;
                const bool before = c->IsEnabled();
                c->SetParentEnabled(en ? TRUE : FALSE);
                if (c->IsEnabled() != before) queue.push_back(c);
            }
        }
        SendFrameMessage(this, KXM_ENABLECHANGED, {enable_ ? 1 : 0}, KXROUTE_ALL);
    }
    InvalidFrame(this);
    return S_OK;
}

HRESULT CKXFrame::SetParentEnabled(BOOL v) {
    parentEnabled_ = v == 1;
    SendFrameMessage(this, KXM_PARENTENABLEDCHANGED, {v}, KXROUTE_SELF);
    return S_OK;
}

HRESULT CKXFrame::GetParentEnabled(BOOL* out) { return Out(out, parentEnabled_); }

// ---- propagated switches ----

HRESULT CKXFrame::GetEnableArrange(BOOL* out) { return Out(out, enableArrange_); }
// Sets the whole subtree depth-first, overriding any value a descendant had; AddChildFrame and
// RemoveChildFrame use it to hand the switch down or reset it.
HRESULT CKXFrame::SetEnableArrange(BOOL v) {
    enableArrange_ = v != 0;
    for (CKXFrame* c : childFrames_) c->SetEnableArrange(v);
    return S_OK;
}
HRESULT CKXFrame::GetEnableMsg(BOOL* out) { return Out(out, enableMsg_); }
HRESULT CKXFrame::SetEnableMsg(BOOL v) {
    enableMsg_ = v != 0;
    for (CKXFrame* c : childFrames_) c->SetEnableMsg(v);
    return S_OK;
}

// ---- pictures ----

void CKXFrame::TakePicture(zuno::RefPtr<CKXImage>& slot, CKXImage* image) {
    // Take the new reference before dropping the old one: the two may be the same picture.
    auto taken = zuno::RefPtr<CKXImage>::Retain(image);
    // The picture notifies this frame's event stub, so its events reach OnReceiveEvent through the
    // event agent.
    if (taken) taken->SetSubscriber(eventAgent_.GetStub());
    slot = std::move(taken);
}

// Only the background announces the change and asks for a repaint; the foreground setters just
// store the picture.
HRESULT CKXFrame::SetBkground(CKXImage* image) {
    TakePicture(bkground_, image);
    SendFrameMessage(this, KXM_BKGROUNDCHANGED, {}, KXROUTE_ALL);
    InvalidFrame(this);
    return S_OK;
}
HRESULT CKXFrame::GetBkground(CKXImage** out) { return Out(out, bkground_.Get()); }
HRESULT CKXFrame::SetForeground(CKXImage* image) {
    TakePicture(foreground_, image);
    return S_OK;
}
HRESULT CKXFrame::GetForeground(CKXImage** out) { return Out(out, foreground_.Get()); }
HRESULT CKXFrame::SetForeground2(CKXImage* image) {
    TakePicture(foreground2_, image);
    return S_OK;
}
HRESULT CKXFrame::GetForeground2(CKXImage** out) { return Out(out, foreground2_.Get()); }

// ---- plain attributes ----

HRESULT CKXFrame::GetDoubleClickMsg(BOOL* out) { return Out(out, doubleClickMsg_); }
HRESULT CKXFrame::SetDoubleClickMsg(BOOL v) {
    doubleClickMsg_ = v != 0;
    return S_OK;
}
HRESULT CKXFrame::GetAlphaValue(BYTE* out) { return Out(out, alphaValue_); }
// KXM_ALPHACHANGED carries the new alpha and is sent only on a real change.
HRESULT CKXFrame::SetAlphaValue(BYTE alpha) {
    if (alpha == alphaValue_) return S_OK;
    alphaValue_ = alpha;
    SendFrameMessage(this, KXM_ALPHACHANGED, {alpha}, KXROUTE_ALL);
    return S_OK;
}
HRESULT CKXFrame::GetNotifyWindowRect(BOOL* out) { return Out(out, notifyWindowRect_); }
HRESULT CKXFrame::SetNotifyWindowRect(BOOL v) {
    notifyWindowRect_ = v != 0;
    return S_OK;
}
HRESULT CKXFrame::GetSupportRgn(BOOL* out) { return Out(out, supportRgn_); }
HRESULT CKXFrame::SetSupportRgn(BOOL v) {
    supportRgn_ = v != 0;
    return S_OK;
}
HRESULT CKXFrame::GetNcHitTest(int* out) { return Out(out, ncHitTest_); }
HRESULT CKXFrame::SetNcHitTest(int v) {
    ncHitTest_ = v;
    return S_OK;
}
HRESULT CKXFrame::GetTabOrder(int* out) { return Out(out, tabOrder_); }
HRESULT CKXFrame::SetTabOrder(int v) {
    tabOrder_ = v;
    return S_OK;
}
HRESULT CKXFrame::GetToolText(std::wstring* out) { return Out(out, toolText_); }
HRESULT CKXFrame::SetToolText(const std::wstring& text) {
    toolText_ = text;
    return S_OK;
}
HRESULT CKXFrame::GetEnableForeground(BOOL* out) { return Out(out, enableForeground_); }
HRESULT CKXFrame::SetEnableForeground(BOOL v) {
    enableForeground_ = v != 0;
    return S_OK;
}
HRESULT CKXFrame::GetForegroundAlpha(BYTE* out) { return Out(out, foregroundAlpha_); }
HRESULT CKXFrame::SetForegroundAlpha(BYTE v) {
    foregroundAlpha_ = v;
    return S_OK;
}
HRESULT CKXFrame::GetKeptFlag(BOOL* out) { return Out(out, keptFlag_); }
HRESULT CKXFrame::SetKeptFlag(BOOL v) {
    keptFlag_ = v != 0;
    return S_OK;
}
HRESULT CKXFrame::GetTextColorize(BOOL* out) { return Out(out, textColorize_); }
HRESULT CKXFrame::SetTextColorize(BOOL v) {
    textColorize_ = v != 0;
    return S_OK;
}
HRESULT CKXFrame::GetTextChangeLight(BOOL* out) { return Out(out, textChangeLight_); }
HRESULT CKXFrame::SetTextChangeLight(BOOL v) {
    textChangeLight_ = v != 0;
    return S_OK;
}
HRESULT CKXFrame::GetNoBubbleGeometry(BOOL* out) { return Out(out, noBubbleGeometry_); }
HRESULT CKXFrame::SetNoBubbleGeometry(BOOL v) {
    noBubbleGeometry_ = v != 0;
    return S_OK;
}
HRESULT CKXFrame::GetAlphaHitTest(BOOL* out) { return Out(out, alphaHitTest_); }
HRESULT CKXFrame::SetAlphaHitTest(BOOL v) {
    alphaHitTest_ = v != 0;
    return S_OK;
}

// SetCursorType calls this and otherwise discards the type, while GetCursorType answers E_NOTIMPL.
void CKXFrame::NoOp(intptr_t) {}

HRESULT CKXFrame::SetCursorType(const std::wstring&) {
    NoOp(0);
    return S_OK;
}
HRESULT CKXFrame::GetCursorType(std::wstring*) { return E_NOTIMPL; }

// ---- host window and hit testing ----

HRESULT CKXFrame::GetHostWindow(HWND* out) {
    // The host window is cached. Without one, the nearest ancestor whose type name is exactly
    // "CKXWindow" is asked; its failure returns E_FAIL with nothing cached, as does a tree with no
    // such ancestor and no SetHostWindow.
    if (!out) return E_FAIL;
    if (!hostWindow_) {
        for (CKXFrame* p = parentFrame_; p; p = p->parentFrame_) {
            if (std::string_view(p->GetTypeName()) != "CKXWindow") continue;
            HWND h = nullptr;
            if (FAILED(p->GetHostWindow(&h))) return E_FAIL;
            hostWindow_ = h;
            break;
        }
    }
    if (!hostWindow_) return E_FAIL;
    *out = hostWindow_;
    return S_OK;
}

HRESULT CKXFrame::SetHostWindow(HWND hwnd) {
    hostWindow_ = hwnd;
    return S_OK;
}

// The window rect is in the host's client coordinates, and both corners are moved to the screen.
// Without a host, or if a conversion fails, the window rect itself is returned with S_OK.
HRESULT CKXFrame::GetScreenRect(RECT* out) {
    if (!out) return E_FAIL;
    RECT r = GetWindowRectValue();
    HWND host = nullptr;
    if (SUCCEEDED(GetHostWindow(&host)) && host) {
        POINT a{r.left, r.top};
        POINT b{r.right, r.bottom};
        if (ClientToScreen(host, &a) && ClientToScreen(host, &b)) r = RECT{a.x, a.y, b.x, b.y};
    }
    *out = r;
    return S_OK;
}

bool CKXFrame::HitTest(int x, int y) {
    // A plain frame keeps no region of its own, so with supportRgn set it is still hit on its screen
    // rectangle (a fixed shape unrelated to the frame would make it unreachable); buttons test the pixels
    // they painted.
    RECT r{};
    GetScreenRect(&r);
    // Half-open: for a screen rect {10,10,20,20} the point (19,19) hits and (20,19) does not.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// First descends: at each level the last hit-testable child of childFrames_ holding the point
// wins. Then walks up from that deepest frame to the first whose ncHitTest is SELF, or ASK with a
// KXM_HITTEST handler marking it handled; other values pass the question on. The walk does not
// stop at this frame: with no taker it ends at the root.
HRESULT CKXFrame::FindFrameAt(int x, int y, CKXFrame** out) {
    if (!out) return E_FAIL;
    *out = nullptr;
    if (!HitTest(x, y) || !IsHitTestable()) return S_FALSE;
    CKXFrame* current = this;
    for (bool descended = true; descended;) {
        descended = false;
        for (auto it = current->childFrames_.rbegin(); it != current->childFrames_.rend(); ++it) {
            if ((*it)->HitTest(x, y) && (*it)->IsHitTestable()) {
                current = *it;
                descended = true;
                break;
            }
        }
    }
    for (CKXFrame* f = current; f;) {
        const int mode = f->ncHitTest_;
        if (mode == KX_NCHITTEST_SELF) {
            *out = f;
            return S_OK;
        }
        if (mode == KX_NCHITTEST_ASK) {
            tagKXMsgArg arg = MakeMsgArg(KXM_HITTEST, {x, y});
            BOOL handled = FALSE;
            intptr_t result = 2;
            SendFrameMessage(f, &arg, &handled, &result, KXROUTE_SELF);
            if (handled) {
                *out = f;
                return S_OK;
            }
        }
        if (!f->parentFrame_) {
            *out = f;
            return S_OK;
        }
        f = f->parentFrame_;
    }
    return S_FALSE;
}

// Appends without clearing *out. This frame is listed if its screen rect holds the point, whatever
// its state; descendants follow in pre-order and childFrames_ order, because the stack is seeded
// reversed. A frame that is not hit-testable drops out with its whole subtree, but a child is
// still examined when the point lies outside its parent.
HRESULT CKXFrame::GetFramesAtPoint(int x, int y, std::vector<CKXFrame*>* out) {
    if (!out) return E_FAIL;
    if (!IsCreated()) return E_FAIL;
    auto contains = [&](CKXFrame* f) {
        RECT r{};
        f->GetScreenRect(&r);
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    };
    if (contains(this)) out->push_back(this);
    std::vector<CKXFrame*> stack(childFrames_.rbegin(), childFrames_.rend());
    while (!stack.empty()) {
        CKXFrame* f = stack.back();
        stack.pop_back();
        if (!f->IsHitTestable()) continue;
        if (contains(f)) out->push_back(f);
        stack.insert(stack.end(), f->childFrames_.rbegin(), f->childFrames_.rend());
    }
    return S_OK;
}

// ---- painting hooks of the base frame ----

HRESULT CKXFrame::Invalidate(CKXFrame* frame, const RECT* rect) {
    // A root frame answers E_NOTIMPL. Requests climb the parent chain with the requesting frame
    // kept; only its own hop converts a local rect, e.g. local {0,0,30,10} with window rect at
    // (100,50) becomes {100,50,130,60}, and later hops find window coordinates already.
    if (!parentFrame_) return E_NOTIMPL;
    RECT r;
    if (frame == this) {
        // Our own request: local coordinates (or the whole frame) become window coordinates.
        const RECT local = rect ? *rect : GetLocalRectValue();
        const RECT w = GetWindowRectValue();
        r = OffsetRectBy(local, w.left, w.top);
    } else {
        r = rect ? *rect : GetWindowRectValue();
    }
    return parentFrame_->Invalidate(frame, &r);
}

HRESULT CKXFrame::RedrawOrDefer() {
    // While updates are locked the repaint is only recorded in repaintPending_ and S_OK is
    // returned; otherwise a hidden frame or one without a host gives E_FAIL.
    if (updateLocked_) {
        repaintPending_ = true;
        return S_OK;
    }
    HWND host = nullptr;
    if (!IsVisible() || FAILED(GetHostWindow(&host)) || !host) return E_FAIL;
    return Invalidate(this, nullptr);
}

// The base frame's tooltip hooks only log a trace line and return E_NOTIMPL.
HRESULT CKXFrame::ToolTipInitial(CKXFrame*, POINT, const std::wstring&) {
    DebugLog(LOG_LEVEL_TRACE, L"CKXFrame::ToolTipInitial");
    return E_NOTIMPL;
}

HRESULT CKXFrame::ToolTipDestroy(CKXFrame*) {
    DebugLog(LOG_LEVEL_TRACE, L"CKXFrame::ToolTipDestroy");
    return E_NOTIMPL;
}

// Called by SetShown, SetEnable and SetBkground; the base frame only logs here.
HRESULT CKXFrame::InvalidFrame(CKXFrame*) {
    DebugLog(LOG_LEVEL_TRACE, L"CKXFrame::InvalidFrame");
    return E_NOTIMPL;
}

}  // namespace uifw
