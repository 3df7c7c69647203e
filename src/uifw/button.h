// CKXButton: the frame of the status bar's buttons. It shows a picture per visual state from one of
// three picture sets (plain colours when a picture is missing), follows the mouse through a small state
// machine, hit-tests on the visible pixels of its normal picture and reports clicks to its observers.
#pragma once

#include <memory>

#include "uifw/frame.h"
#include "uifw/image.h"

namespace uifw {

// These are only declared here. hitSurface_ holds a CWin32PaintContext through unique_ptr, which
// needs the complete type only where ~CKXButton is defined.
class CWin32PaintContext;
struct CKXPaintView;

// Visual states.
constexpr int KXBTN_NORMAL = 0;
// The states run 0 to 5 in the same order as Kind, so a state number and a picture kind share one
// value: KXBTN_OVER and kOver are both 1.
constexpr int KXBTN_OVER = 1;
constexpr int KXBTN_DOWN = 2;
constexpr int KXBTN_DISABLED = 3;
// The mouse-in and mouse-out states have pictures of their own, but they have no colour accessors
// and no background accessors.
constexpr int KXBTN_MOUSEIN = 4;
constexpr int KXBTN_MOUSEOUT = 5;

// The picture accessors come in three groups of six kinds: unsuffixed, suffix 2 and suffix 3.
// Colours and backgrounds belong to the unsuffixed group only.
class CKXButton : public CKXFrame {
public:
    CKXButton();
    ~CKXButton() override;

    HRESULT Create(CKXElement* parent) override;
    HRESULT Destroy() override;
    HRESULT SetProperties(const PropertyMap& map) override;
    HRESULT GetProperties(PropertyMap& map) override;
    const char* GetTypeName() const override;
    bool HitTest(int x, int y) override;
    HRESULT OnMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                      bool& continueFlag) override;
    HRESULT OnParentMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                            bool& continueFlag, bool& stepFlag) override;
    HRESULT ToolTipInitial(CKXFrame* frame, POINT point, const std::wstring& text) override;
    HRESULT ToolTipDestroy(CKXFrame* frame) override;
    HRESULT InvalidFrame(CKXFrame* frame) override;
    HRESULT OnReceiveEvent(const std::wstring& name, intptr_t parameter) override;

    // There are background accessors only for normal, down and over, which matches the used
    // entries of backgrounds_.
    virtual HRESULT GetNormalBkg(CKXImage** out);
    virtual HRESULT SetNormalBkg(CKXImage* image);
    virtual HRESULT GetDownBkg(CKXImage** out);
    virtual HRESULT SetDownBkg(CKXImage* image);
    virtual HRESULT GetOverBkg(CKXImage** out);
    virtual HRESULT SetOverBkg(CKXImage* image);
    virtual HRESULT GetNormalImg(CKXImage** out);
    virtual HRESULT SetNormalImg(CKXImage* image);
    virtual HRESULT GetNormalColor(DWORD* out);
    virtual HRESULT SetNormalColor(DWORD colour);
    virtual HRESULT GetDownImg(CKXImage** out);
    virtual HRESULT SetDownImg(CKXImage* image);
    virtual HRESULT GetDownColor(DWORD* out);
    virtual HRESULT SetDownColor(DWORD colour);
    virtual HRESULT GetOverImg(CKXImage** out);
    virtual HRESULT SetOverImg(CKXImage* image);
    virtual HRESULT GetOverColor(DWORD* out);
    virtual HRESULT SetOverColor(DWORD colour);
    virtual HRESULT GetDisableImg(CKXImage** out);
    virtual HRESULT SetDisableImg(CKXImage* image);
    virtual HRESULT GetDisableColor(DWORD* out);
    virtual HRESULT SetDisableColor(DWORD colour);
    virtual HRESULT GetMouseInImg(CKXImage** out);
    virtual HRESULT SetMouseInImg(CKXImage* image);
    virtual HRESULT GetMouseOutImg(CKXImage** out);
    virtual HRESULT SetMouseOutImg(CKXImage* image);
    virtual HRESULT GetNormalImg2(CKXImage** out);
    virtual HRESULT SetNormalImg2(CKXImage* image);
    virtual HRESULT GetDownImg2(CKXImage** out);
    virtual HRESULT SetDownImg2(CKXImage* image);
    virtual HRESULT GetOverImg2(CKXImage** out);
    virtual HRESULT SetOverImg2(CKXImage* image);
    virtual HRESULT GetDisableImg2(CKXImage** out);
    virtual HRESULT SetDisableImg2(CKXImage* image);
    virtual HRESULT GetMouseInImg2(CKXImage** out);
    virtual HRESULT SetMouseInImg2(CKXImage* image);
    virtual HRESULT GetMouseOutImg2(CKXImage** out);
    virtual HRESULT SetMouseOutImg2(CKXImage* image);
    virtual HRESULT GetNormalImg3(CKXImage** out);
    virtual HRESULT SetNormalImg3(CKXImage* image);
    virtual HRESULT GetDownImg3(CKXImage** out);
    virtual HRESULT SetDownImg3(CKXImage* image);
    virtual HRESULT GetOverImg3(CKXImage** out);
    virtual HRESULT SetOverImg3(CKXImage* image);
    virtual HRESULT GetDisableImg3(CKXImage** out);
    virtual HRESULT SetDisableImg3(CKXImage* image);
    virtual HRESULT GetMouseInImg3(CKXImage** out);
    virtual HRESULT SetMouseInImg3(CKXImage* image);
    virtual HRESULT GetMouseOutImg3(CKXImage** out);
    virtual HRESULT SetMouseOutImg3(CKXImage* image);
    virtual HRESULT GetClickEvent(std::wstring* out);
    virtual HRESULT SetClickEvent(const std::wstring& text);
    // Set numbers start at 1, like imageSet_'s default, and Current reads the set chosen here.
    virtual HRESULT SetImageSet(int set);
    virtual int GetImageSet();

    HRESULT SetState(int state);
    int GetState() const { return state_; }
    void LockState(bool locked) { stateLocked_ = locked; }
    bool IsStateLocked() const { return stateLocked_; }
    // Whether the surface the hit test reads has been made (first paint in state 0 with a picture).
    bool HasHitTestSurface() const { return hitSurface_ != nullptr; }

    // Picture kinds of a set, in their slot order.
    enum Kind { kNormal = 0, kOver, kDown, kDisable, kMouseIn, kMouseOut, kKinds };

private:
    // The picture of `kind` in the current set; none for a set other than 1, 2 or 3.
    CKXImage* Current(Kind kind) const;
    // The set and kind arguments name one slot of sets_.
    HRESULT SetPicture(int set, Kind kind, CKXImage* image, bool invalidates);
    HRESULT GetPicture(int set, Kind kind, CKXImage** out) const;
    // The index follows the state numbers, so index 2 (KXBTN_DOWN) is the down background.
    HRESULT SetBackground(int index, CKXImage* image, bool invalidates);
    void PaintBackgroundPicture(CKXPaintView* view);
    void PaintState(CKXPaintView* view);
    // The kinds come as a braced list, for example StopPictures({kOver, kDown}), so one call
    // covers several kinds.
    void StopPictures(std::initializer_list<Kind> kinds);
    bool DrawPicture(CKXImage* image, CKXPaintView* view);
    void Fill(CKXPaintView* view, DWORD colour);
    void SetLooping(CKXImage* image, bool looping);

    // The button starts in the normal state, and GetState returns this raw value.
    int state_ = KXBTN_NORMAL;
    bool stateLocked_ = false;
    // This defaults to set 1, the first of the three sets.
    int imageSet_ = 1;
    // Each of the three rows holds one picture set, with kKinds (6) slots in Kind order. The slots
    // are RefPtr because pictures are shared elements.
    zuno::RefPtr<CKXImage> sets_[3][kKinds];
    zuno::RefPtr<CKXImage> backgrounds_[5];  // normal, over, down; states 4 and 5 have none
    DWORD normalColor_;
    DWORD overColor_;
    DWORD downColor_;
    DWORD disableColor_;
    std::wstring clickEvent_;
    // The button owns this surface. Until it is made, HasHitTestSurface is false, so the hit test
    // has no pixels to read yet.
    std::unique_ptr<CWin32PaintContext> hitSurface_;
};

}  // namespace uifw
