// CKXFrame: the general frame of the skin UI framework. It has a rectangle in its parent, visibility and
// enabled switches that follow its ancestors, pictures, the attribute vocabulary of every frame, child
// frames in painting order, message listeners and frame-event observers.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/ref_counted.h"
#include "platform/win32/types.h"
#include "platform/win32/user32.h"
#include "uifw/element.h"
#include "uifw/events.h"
#include "uifw/message_listener.h"
#include "uifw/msg_arg.h"

namespace uifw {

class CKXImage;

// ncHitTest values.
constexpr int KX_NCHITTEST_SELF = 1;
// With SELF, the default, FindFrameAt stops at the frame; with ASK it sends KXM_HITTEST and stops
// only when it is handled; any other value passes the question on to the parent.
constexpr int KX_NCHITTEST_ASK = 2;

// anchorPoints bits.
constexpr UINT KX_ANCHOR_TOPLEFT = 1;
constexpr UINT KX_ANCHOR_TOPRIGHT = 2;
constexpr UINT KX_ANCHOR_BOTTOMLEFT = 4;
constexpr UINT KX_ANCHOR_BOTTOMRIGHT = 8;
constexpr UINT KX_ANCHOR_TOPCENTER = 16;
constexpr UINT KX_ANCHOR_BOTTOMCENTER = 32;
constexpr UINT KX_ANCHOR_LEFTMIDDLE = 64;
constexpr UINT KX_ANCHOR_RIGHTMIDDLE = 128;
constexpr UINT KX_ANCHOR_CENTER = 256;

// Parent and child frames are linked through SetParentFrame, driven by AddChildFrame and
// RemoveChildFrame; each attached child also has its own listener stub in the parent's
// childListeners_. Visibility and enabled state are each split into own switches and a copy of the
// parent's combined state, which SetUnseen and SetEnable push down the tree.
class CKXFrame : public CKXElement {
public:
    CKXFrame();
    ~CKXFrame() override;

    // Element operations overridden by frames.
    HRESULT Destroy() override;
    HRESULT ClearChildren() override;
    HRESULT SetProperties(const PropertyMap& map) override;
    HRESULT GetProperties(PropertyMap& map) override;
    HRESULT ClearProperty(const char* name) override;
    HRESULT AddChild(CKXElement* child) override;
    HRESULT RemoveChild(CKXElement* child) override;
    const char* GetTypeName() const override;

    // 1-14
    virtual HRESULT GetMargin(RECT* out);
    virtual HRESULT SetMargin(const RECT& margin);
    virtual HRESULT GetRect(RECT* out);
    virtual HRESULT SetRect(const RECT& rect);
    virtual HRESULT GetPaintMargin(RECT* out);
    virtual HRESULT SetPaintMargin(const RECT& margin);
    virtual HRESULT GetAnchorPoints(UINT* out);
    virtual HRESULT SetAnchorPoints(UINT bits);
    virtual HRESULT SetPosition(int x, int y);
    virtual HRESULT GetPosition(POINT* out);
    virtual HRESULT SetSize(int width, int height);
    virtual HRESULT GetSize(SIZE* out);
    virtual HRESULT GetUnseen(BOOL* out);
    virtual HRESULT SetUnseen(BOOL unseen);
    // 15-34
    virtual HRESULT IsUpdateLocked(BOOL* out);
    virtual HRESULT LockUpdate(BOOL lock);
    virtual HRESULT GetEnableArrange(BOOL* out);
    virtual HRESULT SetEnableArrange(BOOL v);
    virtual HRESULT GetEnableMsg(BOOL* out);
    virtual HRESULT SetEnableMsg(BOOL v);
    virtual HRESULT GetAutoCalcHeight(BOOL* out);
    virtual HRESULT SetAutoCalcHeight(BOOL v);
    virtual HRESULT GetAutoCalcWidth(BOOL* out);
    virtual HRESULT SetAutoCalcWidth(BOOL v);
    virtual HRESULT GetAutoAlign(BOOL* out);
    virtual HRESULT SetAutoAlign(BOOL v);
    virtual HRESULT GetAutoAlignType(int* out);
    virtual HRESULT SetAutoAlignType(int type);
    virtual HRESULT GetAutoAlignOffset(POINT* out);
    virtual HRESULT SetAutoAlignOffset(int x, int y);
    virtual HRESULT GetZOrder(int* out);
    virtual HRESULT SetZOrder(int z);
    virtual HRESULT GetSizeAsParent(BOOL* out);
    virtual HRESULT SetSizeAsParent(BOOL v);
    // 35-54
    virtual HRESULT SetBkground(CKXImage* image);
    virtual HRESULT GetBkground(CKXImage** out);
    virtual HRESULT GetDoubleClickMsg(BOOL* out);
    virtual HRESULT SetDoubleClickMsg(BOOL v);
    virtual HRESULT SetEnable(BOOL enable);
    virtual HRESULT GetEnable(BOOL* out);
    virtual HRESULT GetAlphaValue(BYTE* out);
    virtual HRESULT SetAlphaValue(BYTE alpha);
    virtual bool IsEnabled();
    virtual HRESULT GetNotifyWindowRect(BOOL* out);
    virtual HRESULT SetNotifyWindowRect(BOOL v);
    virtual HRESULT GetSupportRgn(BOOL* out);
    virtual HRESULT SetSupportRgn(BOOL v);
    virtual HRESULT GetNcHitTest(int* out);
    virtual HRESULT SetNcHitTest(int v);
    virtual HRESULT GetWindowRect(RECT* out);
    virtual HRESULT GetScreenRect(RECT* out);
    // True only when shown_, not unseen_ and parentVisible_ all hold.
    virtual bool IsVisible();
    virtual HRESULT GetHostWindow(HWND* out);
    virtual HRESULT SetHostWindow(HWND hwnd);
    // 55-76
    virtual HRESULT GetTabOrder(int* out);
    virtual HRESULT SetTabOrder(int v);
    virtual HRESULT GetToolText(std::wstring* out);
    virtual HRESULT SetToolText(const std::wstring& text);
    virtual HRESULT GetEnableForeground(BOOL* out);
    virtual HRESULT SetEnableForeground(BOOL v);
    virtual HRESULT GetForeground(CKXImage** out);
    virtual HRESULT SetForeground(CKXImage* image);
    virtual HRESULT GetForeground2(CKXImage** out);
    virtual HRESULT SetForeground2(CKXImage* image);
    virtual HRESULT GetForegroundAlpha(BYTE* out);
    virtual HRESULT SetForegroundAlpha(BYTE v);
    virtual HRESULT GetKeptFlag(BOOL* out);
    virtual HRESULT SetKeptFlag(BOOL v);
    virtual HRESULT GetTextColorize(BOOL* out);
    virtual HRESULT SetTextColorize(BOOL v);
    virtual HRESULT GetTextChangeLight(BOOL* out);
    virtual HRESULT SetTextChangeLight(BOOL v);
    virtual HRESULT GetNoBubbleGeometry(BOOL* out);
    virtual HRESULT SetNoBubbleGeometry(BOOL v);
    virtual HRESULT GetAlphaHitTest(BOOL* out);
    virtual HRESULT SetAlphaHitTest(BOOL v);
    // 77-96
    virtual HRESULT SetParentEnabled(BOOL v);
    virtual HRESULT GetParentEnabled(BOOL* out);
    virtual HRESULT SetParentVisible(BOOL v);
    virtual HRESULT GetParentVisible(BOOL* out);
    virtual HRESULT ArrangeByAnchors(const RECT& parentRect);
    virtual HRESULT MarkAutoSizeDirty();
    virtual HRESULT UpdateAutoSize();
    virtual HRESULT UpdateAutoAlign();
    // When frame is this frame, rect is in its local coordinates (null for the whole frame);
    // otherwise it is already in window coordinates.
    virtual HRESULT Invalidate(CKXFrame* frame, const RECT* rect);
    virtual HRESULT RedrawOrDefer();
    // Tests the screen rect, with the right and bottom edges excluded.
    virtual bool HitTest(int x, int y);
    virtual HRESULT FindFrameAt(int x, int y, CKXFrame** out);
    virtual bool IsHitTestable();
    virtual HRESULT GetFramesAtPoint(int x, int y, std::vector<CKXFrame*>* out);
    // Fails for a frame that already has a parent; RemoveChildFrame it from that parent first.
    virtual HRESULT AddChildFrame(CKXFrame* child);
    virtual HRESULT RemoveChildFrame(CKXFrame* child);
    virtual HRESULT GetChildFrame(int index, CKXFrame** out);
    virtual int GetChildFrameCount();
    virtual HRESULT GetParentFrame(CKXFrame** out);
    virtual void NoOp(intptr_t);
    // 97-110
    virtual HRESULT SetCursorType(const std::wstring& type);
    virtual HRESULT GetCursorType(std::wstring* out);
    virtual HRESULT GetRootFrame(CKXFrame** out);
    virtual HRESULT BringToTop(CKXFrame* child);
    virtual HRESULT GetClientRect(RECT* out);
    virtual HRESULT GetLocalRect(RECT* out);
    virtual HRESULT GetRectCopy(RECT* out);
    virtual HRESULT UpdateWindowRect();
    virtual HRESULT CalcAutoSize(SIZE* out);
    virtual HRESULT GetContentSize(SIZE* out);
    virtual HRESULT OnPreMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                                 bool& continueFlag);
    virtual HRESULT OnMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                              bool& continueFlag);
    virtual HRESULT PaintBackground(intptr_t paintView);
    virtual HRESULT OnParentMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                                    bool& continueFlag, bool& stepFlag);
    // 111-123
    virtual HRESULT ToolTipInitial(CKXFrame* frame, POINT point, const std::wstring& text);
    virtual HRESULT ToolTipDestroy(CKXFrame* frame);
    virtual HRESULT InvalidFrame(CKXFrame* frame);
    // shown_ is the third visibility switch; unlike unseen_, it is not pushed down to the
    // children.
    virtual HRESULT SetShown(BOOL shown);
    virtual HRESULT OnReceiveEvent(const std::wstring& name, intptr_t parameter);
    virtual RECT GetRectValue();
    virtual HRESULT SetRectCore(const RECT& rect);
    virtual RECT GetWindowRectValue();
    virtual HRESULT SetWindowRect(const RECT& rect);
    virtual RECT GetClientRectValue();
    virtual RECT GetLocalRectValue();
    virtual RECT GetPaintMarginValue();
    virtual HRESULT SetPaintMarginRaw(const RECT& margin);

    // Non-virtual operations.
    HRESULT SetParentFrame(CKXFrame* parent);
    // Null for a root frame.
    CKXFrame* ParentFrame() const { return parentFrame_; }
    const std::vector<CKXFrame*>& ChildFrames() const { return childFrames_; }
    bool GetShown() const { return shown_; }
    bool IsHovered() const { return hover_; }
    bool IsPressed() const { return pressed_; }
    // The handle is stored and returned as given.
    HCURSOR GetCursorHandle() const { return cursor_; }
    void SetCursorHandle(HCURSOR cursor) { cursor_ = cursor; }

    HRESULT AddMessageListener(IKXMessageListener* listener);
    HRESULT RemoveMessageListener(IKXMessageListener* listener);
    const std::vector<zuno::RefPtr<IKXMessageListener>>& MessageListeners() const { return listeners_; }
    // The own listeners of the child frames, in the order they were attached. They hear only this frame's
    // own messages (a message of another frame passing through concerns no child), so they are kept apart
    // from the listeners above: routing a child's message through this frame does not visit its siblings.
    const std::list<zuno::RefPtr<IKXMessageListener>>& ChildListeners() const { return childListeners_; }

    // Observers are matched by identity: removal needs the same FrameEventObserver or a copy of
    // it, not a new wrapper around an equal callable.
    HRESULT AddFrameEventObserver(int id, const FrameEventObserver& observer);
    HRESULT AddAnyFrameEventObserver(const FrameEventObserver& observer);
    HRESULT RemoveFrameEventObserver(int id, const FrameEventObserver& observer);
    HRESULT RemoveFrameEventObserverEverywhere(const FrameEventObserver& observer);
    HRESULT RemoveAnyFrameEventObserver(const FrameEventObserver& observer);
    // Destroy fires KXEVENT_DESTROYING through this before the base teardown.
    HRESULT FireFrameEvent(int id, intptr_t parameter);

    // The stub that pictures taken by this frame notify.
    IEvent* GetEventStub() const { return eventAgent_.GetStub(); }
    // This stub is what SetParentFrame puts into the parent's childListeners_; its calls go to
    // OnParentMessage.
    IKXMessageListener* GetOwnListenerStub() const { return ownListener_.GetStub(); }

protected:
    // Takes this frame's own listener out of its parent's list.
    void DetachFromParentListeners();
    // Sends 1101/1102 for a change of rect (route 7, or 6 with noBubbleGeometry).
    void OnRectChanged(const RECT& oldRect, const RECT& newRect);
    // Re-inserts a child whose zOrder changed at the place the insertion rule gives it.
    void ResortChildFrame(CKXFrame* child);
    // Keeps childFrames_ in non-increasing zOrder, with equal zOrders in arrival order.
    void InsertChildFrameByZOrder(CKXFrame* child);
    // Recomputes the window rects of this frame and its descendants (not below inner windows).
    void UpdateWindowRectsOfSubtree();
    // Takes a counted reference to a picture and subscribes this frame to its events.
    void TakePicture(zuno::RefPtr<CKXImage>& slot, CKXImage* image);
    // relayoutPending_ is set by SetParentFrame for a sizeAsParent frame while updates are locked,
    // and repaintPending_ by RedrawOrDefer while locked.
    bool IsRelayoutPending() const { return relayoutPending_; }
    bool IsRepaintPending() const { return repaintPending_; }
    // Gives subclasses direct write access to rect_, with no message sent.
    RECT& RectStorage() { return rect_; }

private:
    // Set only through SetParentFrame; null for a root.
    CKXFrame* parentFrame_ = nullptr;
    // Non-increasing zOrder by the insertion rule, except that BringToTop moves a child to the
    // end; FindFrameAt tries them from the end.
    std::vector<CKXFrame*> childFrames_;
    RECT rect_{0, 0, -1, -1};
    RECT windowRect_{0, 0, -1, -1};
    RECT margin_{0, 0, 0, 0};
    RECT paintMargin_{0, 0, 0, 0};
    // The default combines TOPLEFT and BOTTOMRIGHT, giving 9.
    UINT anchorPoints_ = KX_ANCHOR_TOPLEFT | KX_ANCHOR_BOTTOMRIGHT;
    // IsVisible combines these three; parentVisible_ is written only through SetParentVisible,
    // where only 1 means true.
    bool unseen_ = false;
    bool parentVisible_ = true;
    bool shown_ = true;
    // IsEnabled combines these two in the same way.
    bool enable_ = true;
    bool parentEnabled_ = true;
    // Copied down the whole subtree by their setters, and reset to true when a frame is removed
    // from its parent.
    bool enableArrange_ = true;
    bool enableMsg_ = true;
    bool sizeAsParent_ = false;
    bool autoCalcWidth_ = false;
    bool autoCalcHeight_ = false;
    bool autoSizeDirty_ = true;
    bool autoAlign_ = false;
    int autoAlignType_ = 0;
    std::optional<POINT> autoAlignOffset_;
    int zOrder_ = 0;
    int ncHitTest_ = KX_NCHITTEST_SELF;
    bool doubleClickMsg_ = false;
    BYTE alphaValue_ = 255;
    // Counted references taken through TakePicture; Destroy resets all three at once.
    zuno::RefPtr<CKXImage> bkground_;
    zuno::RefPtr<CKXImage> foreground_;
    zuno::RefPtr<CKXImage> foreground2_;
    std::wstring toolText_;
    bool enableForeground_ = true;
    BYTE foregroundAlpha_ = 64;
    int tabOrder_ = 65535;
    bool textColorize_ = true;
    bool textChangeLight_ = false;
    bool supportRgn_ = false;
    // While set, relayout and repaint requests are only recorded in the two flags below.
    bool updateLocked_ = false;
    bool relayoutPending_ = false;
    bool repaintPending_ = false;
    bool notifyWindowRect_ = false;
    bool noBubbleGeometry_ = false;
    bool alphaHitTest_ = true;
    bool keptFlag_ = true;
    HCURSOR cursor_ = nullptr;
    std::vector<zuno::RefPtr<IKXMessageListener>> listeners_;
    // A std::list, so the iterator each child keeps in listenerInParent_ survives insertions and
    // erasures of its siblings.
    std::list<zuno::RefPtr<IKXMessageListener>> childListeners_;
    // Where this frame's own listener stands in its parent's childListeners_ (while it has a parent), so
    // that leaving takes constant time however many siblings there are.
    std::list<zuno::RefPtr<IKXMessageListener>>::iterator listenerInParent_;
    // Keyed by event id; the observers in anyEventObservers_ are kept apart from them, and
    // ClearChildren empties both.
    std::map<int, std::vector<FrameEventObserver>> eventObservers_;
    std::vector<FrameEventObserver> anyEventObservers_;
    // Its stub sits in the parent's childListeners_ while this frame has a parent.
    TKXMessageListener ownListener_;
    // Declared after the picture slots, so it is destroyed before them; from then on its stub
    // answers E_ACCESSDENIED.
    CEventAgent eventAgent_;
    // A cache filled by GetHostWindow or SetHostWindow and cleared by SetParentFrame.
    HWND hostWindow_ = nullptr;
    bool hover_ = false;
    bool pressed_ = false;
};

// True for the attribute names every frame reads itself (and "name").
bool IsFrameAttribute(const std::string& name);

// Frame identity as the framework compares it.
inline bool SameElement(CKXElement* a, CKXElement* b) { return a && b && a->GetElement() == b->GetElement(); }

}  // namespace uifw
