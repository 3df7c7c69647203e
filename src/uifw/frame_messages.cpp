// CKXFrame: the base handlers of framework messages, the frame's message listeners, its frame-event
// observers and its reaction to named events.
#include <algorithm>

#include "platform/win32/text.h"
#include "uifw/frame.h"
#include "uifw/message_route.h"

namespace uifw {

// For a message about another frame, only a child's zOrder change is acted on. Every other message
// from elsewhere returns S_OK untouched. For the frame's own messages it keeps hover and pressed
// state, the tooltip, the cursor, background painting and layout on attachment. Only a null arg
// gives E_FAIL.
HRESULT CKXFrame::OnMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t*, bool&) {
    if (!arg) return E_FAIL;
    if (!SameElement(source, this)) {
        // The one message a frame takes from another: a child's zOrder changed, so it moves in the list.
        if (arg->id == KXM_ZORDERCHANGED && source && source->ParentFrame() == this) ResortChildFrame(source);
        return S_OK;
    }
    switch (arg->id) {
        case KXM_MOUSEENTER:
            // The tooltip is shown only when tool text is set; param[0] and param[1] carry the
            // point it is placed at.
            if (!toolText_.empty()) {
                ToolTipInitial(this,
                               POINT{static_cast<LONG>(arg->param[0]), static_cast<LONG>(arg->param[1])},
                               toolText_);
            }
            hover_ = true;
            break;
        case KXM_MOUSELEAVE:
            ToolTipDestroy(this);
            hover_ = false;
            break;
        case KXM_LBUTTONDOWN:
            ToolTipDestroy(this);
            pressed_ = true;
            break;
        case KXM_CLICK:
        case KXM_UNSEENCHANGED:
            ToolTipDestroy(this);
            break;
        case KXM_SETCURSOR:
            // Without a cursor, handled is left as it was, so the message is not marked as taken.
            if (cursor_) {
                SetCursor(cursor_);
                if (handled) *handled = TRUE;
            }
            break;
        case KXM_PREPAINT:
            // param[0] is the paint view pointer that SendPaint in the composer passes as an
            // integer, so the background is painted into the same view as the paint passes.
            PaintBackground(arg->param[0]);
            break;
        case KXM_PARENTCHANGED: {
            UpdateWindowRect();
            // A nonzero first parameter means the frame now has a parent; children below receive
            // this frame's pointer, so they always see nonzero here.
            if (arg->param[0] != 0 && sizeAsParent_ && parentFrame_) {
                // A locked frame is not arranged on attachment; whoever holds the lock arranges it.
                if (updateLocked_) {
                    relayoutPending_ = true;
                } else {
                    ArrangeByAnchors(parentFrame_->GetClientRectValue());
                }
            }
            // The loop walks a copy because a handler reached by SendFrameMessage may add or
            // remove children while it runs.
            const std::vector<CKXFrame*> children = childFrames_;
            for (CKXFrame* c : children) {
                SendFrameMessage(c, KXM_PARENTCHANGED, {reinterpret_cast<intptr_t>(this)}, KXROUTE_ALL);
            }
            break;
        }
        case KXM_ALPHACHANGED:
            InvalidFrame(this);
            break;
        case KXM_POSITIONCHANGED:
            // Window rects are each parent's window origin plus the frame's rect, so a move must
            // recompute the whole subtree; inner windows stop the walk.
            UpdateWindowRectsOfSubtree();
            break;
        default:
            break;
    }
    return S_OK;
}

HRESULT CKXFrame::OnPreMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL*, intptr_t*, bool&) {
    if (!arg) return E_FAIL;
    // A button press on any descendant (not the frame itself, which OnMessage handles) closes this
    // frame's tooltip before the message reaches the target.
    if (arg->id == KXM_LBUTTONDOWN && source && !SameElement(source, this) && Contains(source)) {
        ToolTipDestroy(this);
    }
    return S_OK;
}

HRESULT CKXFrame::OnParentMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL*, intptr_t*, bool&, bool&) {
    // A parent resize realigns the frame inside the parent's new client rect, or rearranges it by
    // anchors when sizeAsParent is on.
    if (arg && arg->id == KXM_SIZECHANGED && SameElement(source, parentFrame_)) UpdateAutoAlign();
    return S_OK;
}

HRESULT CKXFrame::OnReceiveEvent(const std::wstring& name, intptr_t) {
    // Event names match case-insensitively in ASCII; any other event is ignored with S_OK.
    if (win32::EqualsNoCaseAscii(name, kEventImageUpdate)) return InvalidFrame(this);
    return S_OK;
}

// ---- listeners ----

HRESULT CKXFrame::AddMessageListener(IKXMessageListener* listener) {
    if (!listener) return E_FAIL;
    // A listener already present is refused with E_FAIL; the list holds a retained reference,
    // which erasing in RemoveMessageListener drops.
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return E_FAIL;
    listeners_.push_back(zuno::RefPtr<IKXMessageListener>::Retain(listener));
    return S_OK;
}

HRESULT CKXFrame::RemoveMessageListener(IKXMessageListener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return S_FALSE;
    listeners_.erase(it);
    return S_OK;
}

// ---- frame events ----

HRESULT CKXFrame::AddFrameEventObserver(int id, const FrameEventObserver& observer) {
    if (!observer) return E_FAIL;
    auto& set = eventObservers_[id];
    // An observer already in this id's set is not added twice, and that case still returns S_OK.
    if (std::find(set.begin(), set.end(), observer) == set.end()) set.push_back(observer);
    return S_OK;
}

HRESULT CKXFrame::AddAnyFrameEventObserver(const FrameEventObserver& observer) {
    if (!observer) return E_FAIL;
    if (std::find(anyEventObservers_.begin(), anyEventObservers_.end(), observer) ==
        anyEventObservers_.end()) {
        anyEventObservers_.push_back(observer);
    }
    return S_OK;
}

HRESULT CKXFrame::RemoveFrameEventObserver(int id, const FrameEventObserver& observer) {
    auto it = eventObservers_.find(id);
    if (it == eventObservers_.end()) return S_FALSE;
    auto& set = it->second;
    set.erase(std::remove(set.begin(), set.end(), observer), set.end());
    // Empty sets are erased so the map holds only ids that still have observers.
    if (set.empty()) eventObservers_.erase(it);
    return S_OK;
}

HRESULT CKXFrame::RemoveFrameEventObserverEverywhere(const FrameEventObserver& observer) {
    for (auto it = eventObservers_.begin(); it != eventObservers_.end();) {
        auto& set = it->second;
        set.erase(std::remove(set.begin(), set.end(), observer), set.end());
        // erase returns the next entry, so the iterator is advanced only when the set is kept.
        it = set.empty() ? eventObservers_.erase(it) : std::next(it);
    }
    return S_OK;
}

HRESULT CKXFrame::RemoveAnyFrameEventObserver(const FrameEventObserver& observer) {
    // Removing an observer that was never added is not an error and still returns S_OK.
    if (!observer) return E_FAIL;
    anyEventObservers_.erase(std::remove(anyEventObservers_.begin(), anyEventObservers_.end(), observer),
                             anyEventObservers_.end());
    return S_OK;
}

HRESULT CKXFrame::FireFrameEvent(int id, intptr_t parameter) {
    // Observers may add or remove observers (or destroy the frame's observer sets) while being told.
    std::vector<FrameEventObserver> forId;
    if (auto it = eventObservers_.find(id); it != eventObservers_.end()) forId = it->second;
    const std::vector<FrameEventObserver> forAll = anyEventObservers_;
    // Observers for the id are told first, then the observers for any event; each copy is checked
    // for null before the call.
    for (const FrameEventObserver& o : forId) {
        if (o) o(id, this, parameter);
    }
    for (const FrameEventObserver& o : forAll) {
        if (o) o(id, this, parameter);
    }
    return S_OK;
}

}  // namespace uifw
