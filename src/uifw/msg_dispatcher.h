// CMsgDispatcher: runs a framework window. It takes the requests the real window's messages become and
// delivers them to the frame tree: mouse messages to the frame under the pointer (with enter, leave and
// press tracking), painting through the tree's composition, size and move changes into the root frame.
#pragma once

#include "uifw/element.h"
#include "uifw/msg_receiver.h"

namespace uifw {

class CKXFrame;
class CKXWindow;

// A window that is its own root derives from CKXWindow first and CMsgDispatcher second, so that the
// dispatcher part, which lets go of the root, is destroyed while the root part still exists.
class CMsgDispatcher : public IElementDestroyListener, public CMsgReceiver {
public:
    CMsgDispatcher() = default;
    ~CMsgDispatcher() override;

    // The root of the tree this window runs (none to let go of it).
    HRESULT SetMsgSrc(CKXWindow* root);
    CKXWindow* GetMsgSrc() const { return root_; }

    HRESULT HandleRequest(CKXFrame* target, tagKXMsgArg* arg, BOOL* handled, intptr_t* result) override;
    // Forgets every remembered frame that is `element` or lies inside it.
    void OnElementDestroyed(CKXElement* element) override;

    // The frames the dispatcher remembers.
    CKXFrame* GetHoverFrame() const { return hover_; }
    CKXFrame* GetMouseHolder() const { return holder_; }
    CKXFrame* GetLeftPressed() const { return leftPressed_; }
    CKXFrame* GetRightPressed() const { return rightPressed_; }
    // The previous and the latest left-press points (screen coordinates), and the latest press's tick
    // count (0 once released).
    const POINT* GetLeftPressPoints() const { return leftPoints_; }
    DWORD GetLeftPressTick() const { return leftTick_; }

private:
    // A remembered frame slot: the dispatcher listens for the frame's destruction while it holds it.
    void Remember(CKXFrame*& slot, CKXFrame* frame);
    void Forget(CKXFrame*& slot) { Remember(slot, nullptr); }
    bool IsRemembered(CKXFrame* frame) const;
    CKXFrame* FrameAt(int x, int y);
    HRESULT OnMouseMoveRequest(tagKXMsgArg* arg, BOOL* handled, intptr_t* result);
    HRESULT OnPress(tagKXMsgArg* arg, BOOL* handled, intptr_t* result, bool left);
    HRESULT OnRelease(tagKXMsgArg* arg, BOOL* handled, intptr_t* result, bool left);
    HRESULT OnPaintRequest(BOOL* handled);
    HRESULT OnPrint(tagKXMsgArg* arg, BOOL* handled);
    HRESULT OnSizeRequest(tagKXMsgArg* arg, BOOL* handled, intptr_t* result);
    HRESULT OnMoveRequest();

    CKXWindow* root_ = nullptr;
    CKXFrame* hover_ = nullptr;
    CKXFrame* holder_ = nullptr;
    CKXFrame* leftPressed_ = nullptr;
    CKXFrame* rightPressed_ = nullptr;
    POINT leftPoints_[2] = {};
    POINT rightPoints_[2] = {};
    DWORD leftTick_ = 0;
    DWORD rightTick_ = 0;
};

}  // namespace uifw
