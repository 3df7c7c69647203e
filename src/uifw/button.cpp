/*
 * Implements a frame that behaves as a button. Mouse and enable messages move state_ between
 * normal, over, down, mouse-in, mouse-out and disabled, and each change forwards a repaint request
 * to the parent frame. Painting takes two messages: pre-paint draws the background picture indexed
 * by the state, and paint draws the state's picture from the chosen set (imageSet_, 1 to 3),
 * falling back to another picture and then to a fill colour. Animated pictures of other states are
 * rewound, and the end of a one-shot animation moves the state on. Hit testing can use the opacity
 * of a cached copy of the normal picture.
 */
#include "uifw/button.h"

#include <algorithm>

#include "platform/win32/sys_colors.h"
#include "platform/win32/text.h"
#include "uifw/coord_math.h"
#include "uifw/out_param.h"
#include "uifw/paint_context.h"
#include "uifw/win32_aimage.h"
#include "uifw/win32_paint_context.h"

namespace uifw {

namespace {

// dynamic_cast gives null when the attribute's element is not a picture, so such an attribute
// reaches the setter as null.
CKXImage* PictureOf(const PropertyValue& v) { return dynamic_cast<CKXImage*>(v.element); }

using Kind = CKXButton::Kind;

// Attribute names of the picture sets, in reading order, with the setters that repaint.
struct PictureAttribute {
    const char* name;
    int set;   // 0 for the background pictures
    int kind;  // picture kind, or background index
    // Whether setting this attribute asks for a repaint. Each value matches the individual setter
    // of the same name below.
    bool invalidates;
};

// One table drives both SetProperties and GetProperties, so adding a row adds both the reading and
// the writing of that attribute. Its 21 rows are 3 backgrounds plus 6 kinds in each of 3 sets.
constexpr PictureAttribute kPictureAttributes[] = {
    {"downBkg", 0, KXBTN_DOWN, true},
    {"overBkg", 0, KXBTN_OVER, false},
    {"normalBkg", 0, KXBTN_NORMAL, true},
    {"downImg", 1, Kind::kDown, true},
    {"overImg", 1, Kind::kOver, true},
    {"normalImg", 1, Kind::kNormal, true},
    {"disableImg", 1, Kind::kDisable, false},
    {"mouseInImg", 1, Kind::kMouseIn, true},
    {"mouseOutImg", 1, Kind::kMouseOut, true},
    {"downImg2", 2, Kind::kDown, true},
    {"overImg2", 2, Kind::kOver, false},
    {"normalImg2", 2, Kind::kNormal, true},
    {"disableImg2", 2, Kind::kDisable, false},
    {"mouseInImg2", 2, Kind::kMouseIn, false},
    {"mouseOutImg2", 2, Kind::kMouseOut, false},
    {"downImg3", 3, Kind::kDown, true},
    {"overImg3", 3, Kind::kOver, false},
    {"normalImg3", 3, Kind::kNormal, true},
    {"disableImg3", 3, Kind::kDisable, false},
    {"mouseInImg3", 3, Kind::kMouseIn, false},
    {"mouseOutImg3", 3, Kind::kMouseOut, false},
};

}  // namespace

// Default fill colours come from the system button colours, with normal, down and disabled sharing
// the face colour.
CKXButton::CKXButton()
    : normalColor_(GetSysColor(COLOR_BTNFACE)),
      overColor_(GetSysColor(COLOR_BTNHIGHLIGHT)),
      downColor_(GetSysColor(COLOR_BTNFACE)),
      disableColor_(GetSysColor(COLOR_BTNFACE)) {}

CKXButton::~CKXButton() = default;

const char* CKXButton::GetTypeName() const { return "CKXButton"; }

HRESULT CKXButton::Create(CKXElement* parent) {
    // The self hit-test mode is set whatever the base class returns, and the base result is passed
    // back.
    const HRESULT hr = CKXFrame::Create(parent);
    SetNcHitTest(KX_NCHITTEST_SELF);
    return hr;
}

HRESULT CKXButton::Destroy() {
    const HRESULT hr = CKXFrame::Destroy();
    // Pictures are released after the base teardown. Dropping hitSurface_ makes the next normal
    // paint build it again.
    for (auto& set : sets_) {
        for (auto& p : set) p.Reset();
    }
    for (auto& p : backgrounds_) p.Reset();
    hitSurface_.reset();
    return hr;
}

// ---- attributes ----

HRESULT CKXButton::SetProperties(const PropertyMap& map) {
    // Pictures are read first, in table order, then the click event and colours, then the base
    // attributes. Keys not in the map leave their current values.
    for (const PictureAttribute& a : kPictureAttributes) {
        auto it = map.find(a.name);
        if (it == map.end()) continue;
        if (a.set == 0) {
            SetBackground(a.kind, PictureOf(it->second), a.invalidates);
        } else {
            SetPicture(a.set, static_cast<Kind>(a.kind), PictureOf(it->second), a.invalidates);
        }
    }
    if (const std::wstring* t = FindPropertyText(map, "clickEvent")) SetClickEvent(*t);
    if (const std::wstring* t = FindPropertyText(map, "normalColor")) SetNormalColor(ParseColor(*t));
    if (const std::wstring* t = FindPropertyText(map, "overColor")) SetOverColor(ParseColor(*t));
    if (const std::wstring* t = FindPropertyText(map, "downColor")) SetDownColor(ParseColor(*t));
    if (const std::wstring* t = FindPropertyText(map, "disableColor")) SetDisableColor(ParseColor(*t));
    return CKXFrame::SetProperties(map);
}

HRESULT CKXButton::GetProperties(PropertyMap& map) {
    for (const PictureAttribute& a : kPictureAttributes) {
        // Every picture attribute is written, with a null element for an empty slot, so the map
        // always gains all 21 picture keys. A background row's kind indexes backgrounds_; a set
        // row's set minus one indexes sets_.
        CKXImage* image = a.set == 0 ? backgrounds_[a.kind].Get() : sets_[a.set - 1][a.kind].Get();
        map[a.name] = PropertyValue{L"", image};
    }
    // The click event is left out when it is empty, which matches GetClickEvent failing for an
    // empty event.
    if (!clickEvent_.empty()) map["clickEvent"] = PropertyValue{clickEvent_, nullptr};
    map["normalColor"] = PropertyValue{FormatColor(normalColor_), nullptr};
    map["overColor"] = PropertyValue{FormatColor(overColor_), nullptr};
    map["downColor"] = PropertyValue{FormatColor(downColor_), nullptr};
    map["disableColor"] = PropertyValue{FormatColor(disableColor_), nullptr};
    return CKXFrame::GetProperties(map);
}

// set must be 1 to 3 and kind a valid picture kind. Neither is checked here, and every shown
// caller passes constants.
HRESULT CKXButton::SetPicture(int set, Kind kind, CKXImage* image, bool invalidates) {
    // Take the new reference before dropping the old one: the two may be the same picture.
    TakePicture(sets_[set - 1][kind], image);
    // InvalidFrame forwards to the parent frame when there is one.
    if (invalidates) InvalidFrame(this);
    return S_OK;
}

HRESULT CKXButton::GetPicture(int set, Kind kind, CKXImage** out) const {
    return Out(out, sets_[set - 1][kind].Get());
}

HRESULT CKXButton::SetBackground(int index, CKXImage* image, bool invalidates) {
    TakePicture(backgrounds_[index], image);
    if (invalidates) InvalidFrame(this);
    return S_OK;
}

HRESULT CKXButton::GetNormalBkg(CKXImage** out) { return Out(out, backgrounds_[KXBTN_NORMAL].Get()); }
HRESULT CKXButton::SetNormalBkg(CKXImage* image) { return SetBackground(KXBTN_NORMAL, image, true); }
HRESULT CKXButton::GetDownBkg(CKXImage** out) { return Out(out, backgrounds_[KXBTN_DOWN].Get()); }
HRESULT CKXButton::SetDownBkg(CKXImage* image) { return SetBackground(KXBTN_DOWN, image, true); }
HRESULT CKXButton::GetOverBkg(CKXImage** out) { return Out(out, backgrounds_[KXBTN_OVER].Get()); }
// The over background does not ask for a repaint; the new picture appears at the frame's next
// paint.
HRESULT CKXButton::SetOverBkg(CKXImage* image) { return SetBackground(KXBTN_OVER, image, false); }

HRESULT CKXButton::GetNormalImg(CKXImage** out) { return GetPicture(1, kNormal, out); }
HRESULT CKXButton::SetNormalImg(CKXImage* image) { return SetPicture(1, kNormal, image, true); }
HRESULT CKXButton::GetDownImg(CKXImage** out) { return GetPicture(1, kDown, out); }
HRESULT CKXButton::SetDownImg(CKXImage* image) { return SetPicture(1, kDown, image, true); }
HRESULT CKXButton::GetOverImg(CKXImage** out) { return GetPicture(1, kOver, out); }
HRESULT CKXButton::SetOverImg(CKXImage* image) { return SetPicture(1, kOver, image, true); }
HRESULT CKXButton::GetDisableImg(CKXImage** out) { return GetPicture(1, kDisable, out); }
// The disable setter does not repaint either, and neither do the over, disable and mouse-in/out
// setters of the second and third sets.
HRESULT CKXButton::SetDisableImg(CKXImage* image) { return SetPicture(1, kDisable, image, false); }
HRESULT CKXButton::GetMouseInImg(CKXImage** out) { return GetPicture(1, kMouseIn, out); }
HRESULT CKXButton::SetMouseInImg(CKXImage* image) { return SetPicture(1, kMouseIn, image, true); }
HRESULT CKXButton::GetMouseOutImg(CKXImage** out) { return GetPicture(1, kMouseOut, out); }
HRESULT CKXButton::SetMouseOutImg(CKXImage* image) { return SetPicture(1, kMouseOut, image, true); }

HRESULT CKXButton::GetNormalImg2(CKXImage** out) { return GetPicture(2, kNormal, out); }
HRESULT CKXButton::SetNormalImg2(CKXImage* image) { return SetPicture(2, kNormal, image, true); }
HRESULT CKXButton::GetDownImg2(CKXImage** out) { return GetPicture(2, kDown, out); }
HRESULT CKXButton::SetDownImg2(CKXImage* image) { return SetPicture(2, kDown, image, true); }
HRESULT CKXButton::GetOverImg2(CKXImage** out) { return GetPicture(2, kOver, out); }
HRESULT CKXButton::SetOverImg2(CKXImage* image) { return SetPicture(2, kOver, image, false); }
HRESULT CKXButton::GetDisableImg2(CKXImage** out) { return GetPicture(2, kDisable, out); }
HRESULT CKXButton::SetDisableImg2(CKXImage* image) { return SetPicture(2, kDisable, image, false); }
HRESULT CKXButton::GetMouseInImg2(CKXImage** out) { return GetPicture(2, kMouseIn, out); }
HRESULT CKXButton::SetMouseInImg2(CKXImage* image) { return SetPicture(2, kMouseIn, image, false); }
HRESULT CKXButton::GetMouseOutImg2(CKXImage** out) { return GetPicture(2, kMouseOut, out); }
HRESULT CKXButton::SetMouseOutImg2(CKXImage* image) { return SetPicture(2, kMouseOut, image, false); }

HRESULT CKXButton::GetNormalImg3(CKXImage** out) { return GetPicture(3, kNormal, out); }
HRESULT CKXButton::SetNormalImg3(CKXImage* image) { return SetPicture(3, kNormal, image, true); }
HRESULT CKXButton::GetDownImg3(CKXImage** out) { return GetPicture(3, kDown, out); }
HRESULT CKXButton::SetDownImg3(CKXImage* image) { return SetPicture(3, kDown, image, true); }
HRESULT CKXButton::GetOverImg3(CKXImage** out) { return GetPicture(3, kOver, out); }
HRESULT CKXButton::SetOverImg3(CKXImage* image) { return SetPicture(3, kOver, image, false); }
HRESULT CKXButton::GetDisableImg3(CKXImage** out) { return GetPicture(3, kDisable, out); }
HRESULT CKXButton::SetDisableImg3(CKXImage* image) { return SetPicture(3, kDisable, image, false); }
HRESULT CKXButton::GetMouseInImg3(CKXImage** out) { return GetPicture(3, kMouseIn, out); }
HRESULT CKXButton::SetMouseInImg3(CKXImage* image) { return SetPicture(3, kMouseIn, image, false); }
HRESULT CKXButton::GetMouseOutImg3(CKXImage** out) { return GetPicture(3, kMouseOut, out); }
HRESULT CKXButton::SetMouseOutImg3(CKXImage* image) { return SetPicture(3, kMouseOut, image, false); }

HRESULT CKXButton::GetNormalColor(DWORD* out) { return Out(out, normalColor_); }
// Colour setters never repaint. A new colour is used from the next paint that falls back to a
// fill.
HRESULT CKXButton::SetNormalColor(DWORD colour) {
    normalColor_ = colour;
    return S_OK;
}
HRESULT CKXButton::GetDownColor(DWORD* out) { return Out(out, downColor_); }
HRESULT CKXButton::SetDownColor(DWORD colour) {
    downColor_ = colour;
    return S_OK;
}
HRESULT CKXButton::GetOverColor(DWORD* out) { return Out(out, overColor_); }
HRESULT CKXButton::SetOverColor(DWORD colour) {
    overColor_ = colour;
    return S_OK;
}
HRESULT CKXButton::GetDisableColor(DWORD* out) { return Out(out, disableColor_); }
HRESULT CKXButton::SetDisableColor(DWORD colour) {
    disableColor_ = colour;
    return S_OK;
}

HRESULT CKXButton::GetClickEvent(std::wstring* out) {
    // E_FAIL covers both a null out pointer and an empty click event.
    if (!out || clickEvent_.empty()) return E_FAIL;
    *out = clickEvent_;
    return S_OK;
}

HRESULT CKXButton::SetClickEvent(const std::wstring& text) {
    clickEvent_ = text;
    return S_OK;
}

// Any number is stored, but Current returns null outside 1 to 3, so such a set paints with fill
// colours only. A repaint is asked for only when the set changes.
HRESULT CKXButton::SetImageSet(int set) {
    if (set == imageSet_) return S_OK;
    imageSet_ = set;
    InvalidFrame(this);
    return S_OK;
}

int CKXButton::GetImageSet() { return imageSet_; }

HRESULT CKXButton::SetState(int state) {
    // While the state is locked, every change is refused with E_FAIL. An unchanged state returns
    // S_OK without a repaint.
    if (stateLocked_) return E_FAIL;
    if (state != state_) {
        state_ = state;
        InvalidFrame(this);
    }
    return S_OK;
}

CKXImage* CKXButton::Current(Kind kind) const {
    // This range check guards the set index for every picture lookup made by painting, messages
    // and events.
    if (imageSet_ < 1 || imageSet_ > 3) return nullptr;
    return sets_[imageSet_ - 1][kind].Get();
}

// ---- forwarding to the parent frame ----

HRESULT CKXButton::ToolTipInitial(CKXFrame* frame, POINT point, const std::wstring& text) {
    // Tooltips and repaint requests are handed to the parent frame, so the base behaviour runs
    // only for a button without a parent.
    if (CKXFrame* p = ParentFrame()) return p->ToolTipInitial(frame, point, text);
    return CKXFrame::ToolTipInitial(frame, point, text);
}

HRESULT CKXButton::ToolTipDestroy(CKXFrame* frame) {
    if (CKXFrame* p = ParentFrame()) return p->ToolTipDestroy(frame);
    return CKXFrame::ToolTipDestroy(frame);
}

HRESULT CKXButton::InvalidFrame(CKXFrame* frame) {
    if (CKXFrame* p = ParentFrame()) return p->InvalidFrame(frame);
    return CKXFrame::InvalidFrame(frame);
}

// ---- messages and events ----

HRESULT CKXButton::OnMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                             bool& continueFlag) {
    // Messages about another element go to the base class unchanged; only the button's own
    // messages change its state.
    if (!arg) return E_FAIL;
    if (!SameElement(source, this)) return CKXFrame::OnMessage(source, arg, handled, result, continueFlag);
    switch (arg->id) {
        case KXM_MOUSEENTER:
            // Entering prefers the mouse-in picture, then the over picture. With neither, the
            // state stays as it was.
            if (Current(kMouseIn)) {
                SetState(KXBTN_MOUSEIN);
            } else if (Current(kOver)) {
                SetState(KXBTN_OVER);
            }
            break;
        case KXM_MOUSELEAVE:
            SetState(Current(kMouseOut) ? KXBTN_MOUSEOUT : KXBTN_NORMAL);
            break;
        case KXM_LBUTTONDOWN:
            SetState(KXBTN_DOWN);
            break;
        case KXM_LBUTTONUP:
            // Release returns to over or normal depending on hover, marks the message handled and
            // skips the base class.
            SetState(IsHovered() ? KXBTN_OVER : KXBTN_NORMAL);
            if (handled) *handled = TRUE;
            return S_OK;
        case KXM_CLICK:
            // Observers get a pointer to the message's first two values.
            FireFrameEvent(KXEVENT_CLICKED, reinterpret_cast<intptr_t>(&arg->param[0]));
            if (handled) *handled = TRUE;
            return S_OK;
        // Cursor requests are marked handled and never reach the base class.
        case KXM_SETCURSOR:
            if (handled) *handled = TRUE;
            return S_OK;
        case KXM_ENABLECHANGED:
            // param[0] is zero when the button is being disabled. On re-enabling, a hovered button
            // goes to down if pressed and to over otherwise, so a button re-enabled under a held
            // mouse button paints as down.
            if (arg->param[0] == 0) {
                SetState(KXBTN_DISABLED);
            } else if (IsHovered()) {
                SetState(IsPressed() ? KXBTN_DOWN : KXBTN_OVER);
            } else {
                SetState(KXBTN_NORMAL);
            }
            return S_OK;
        case KXM_PREPAINT:
            // For both paint messages, param[0] carries the paint view pointer, and neither
            // message reaches the base class.
            PaintBackgroundPicture(reinterpret_cast<CKXPaintView*>(arg->param[0]));
            return S_OK;
        case KXM_PAINT:
            PaintState(reinterpret_cast<CKXPaintView*>(arg->param[0]));
            return S_OK;
        default:
            break;
    }
    return CKXFrame::OnMessage(source, arg, handled, result, continueFlag);
}

HRESULT CKXButton::OnParentMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                                   bool& continueFlag, bool& stepFlag) {
    // Parent notices are dropped with S_OK instead of reaching the base class.
    if (arg && arg->id == KXM_PARENTNOTICE) return S_OK;
    return CKXFrame::OnParentMessage(source, arg, handled, result, continueFlag, stepFlag);
}

HRESULT CKXButton::OnReceiveEvent(const std::wstring& name, intptr_t parameter) {
    // Only animation-stop events change the state. A finished mouse-in moves to over, a finished
    // mouse-out to normal, and a finished over to mouse-out, each only when the next picture
    // exists. So hovering plays mouse-in once, then the over picture loops.
    if (win32::EqualsNoCaseAscii(name, kEventAnimationStop)) {
        auto* image = reinterpret_cast<CKXImage*>(parameter);
        if (image && image == Current(kMouseIn)) {
            if (Current(kOver)) SetState(KXBTN_OVER);
        } else if (image && image == Current(kMouseOut)) {
            if (Current(kNormal)) SetState(KXBTN_NORMAL);
        } else if (image && image == Current(kOver)) {
            if (Current(kMouseOut)) SetState(KXBTN_MOUSEOUT);
        }
    }
    // The frame repaints on "ImageUpdate".
    return CKXFrame::OnReceiveEvent(name, parameter);
}

// ---- painting ----

void CKXButton::PaintBackgroundPicture(CKXPaintView* view) {
    // Only states from KXBTN_NORMAL to KXBTN_DOWN index backgrounds_; any other state paints no
    // background.
    if (!view || state_ < KXBTN_NORMAL || state_ > KXBTN_DOWN) return;
    if (CKXImage* bkg = backgrounds_[state_].Get()) bkg->DrawInView(view, GetLocalRectValue(), true);
}

// Rewinding the animated pictures of states not shown makes each start from its first frame when
// its state returns. Static pictures are skipped.
void CKXButton::StopPictures(std::initializer_list<Kind> kinds) {
    for (Kind k : kinds) {
        CKXImage* image = Current(k);
        if (!image) continue;
        if (auto* a = dynamic_cast<CWin32AImage*>(image->GetPicture())) a->Rewind();
    }
}

void CKXButton::SetLooping(CKXImage* image, bool looping) {
    if (!image) return;
    if (auto* a = dynamic_cast<CWin32AImage*>(image->GetPicture())) a->SetLooping(looping);
}

// The false return for a missing picture drives the fallback chains in PaintState: the next
// picture, or the fill, is tried only when this one is absent.
bool CKXButton::DrawPicture(CKXImage* image, CKXPaintView* view) {
    if (!image) return false;
    image->DrawInView(view, GetLocalRectValue(), true);
    return true;
}

// The top byte of the colour is the opacity, so 0x80FF0000 fills at opacity 128.
void CKXButton::Fill(CKXPaintView* view, DWORD colour) {
    if (!view->context) return;
    const RECT r = view->ToContext(GetLocalRectValue());
    view->context->FillColorRect(r.left, r.top, RectWidth(r), RectHeight(r), colour,
                                 static_cast<BYTE>(colour >> 24));
}

void CKXButton::PaintState(CKXPaintView* view) {
    // Disabled is taken from either the enable flag or the state, so a disabled frame paints as
    // disabled even if a message set another state.
    if (!view) return;
    BOOL enable = TRUE;
    GetEnable(&enable);
    if (!enable || state_ == KXBTN_DISABLED) {
        // Every state animation is rewound, then the disable picture, the normal picture or the
        // disable colour is drawn, in that order of preference.
        StopPictures({kMouseIn, kMouseOut, kNormal, kOver, kDown});
        if (!DrawPicture(Current(kDisable), view) && !DrawPicture(Current(kNormal), view))
            Fill(view, disableColor_);
        return;
    }
    switch (state_) {
        case KXBTN_NORMAL: {
            StopPictures({kMouseIn, kMouseOut, kOver, kDown});
            CKXImage* normal = Current(kNormal);
            if (!normal) {
                Fill(view, normalColor_);
                break;
            }
            DrawPicture(normal, view);
            // The hit surface is an off-screen copy of the normal picture at the frame's size. It
            // is drawn on the first normal paint that has a normal picture and kept until Destroy,
            // and HitTest reads its alpha.
            if (!hitSurface_) {
                const RECT local = GetLocalRectValue();
                hitSurface_ = std::make_unique<CWin32PaintContext>(RectWidth(local), RectHeight(local));
                CKXPaintView surface{nullptr, hitSurface_.get(),
                                     RECT{0, 0, RectWidth(local), RectHeight(local)}};
                normal->DrawInView(&surface, local, true);
            }
            break;
        }
        case KXBTN_OVER:
            StopPictures({kMouseIn, kMouseOut, kNormal, kDown});
            // The over picture loops while hovered. Mouse-in and mouse-out are set to play once,
            // so their stop events move the state on.
            SetLooping(Current(kOver), true);
            if (!DrawPicture(Current(kOver), view) && !DrawPicture(Current(kNormal), view))
                Fill(view, overColor_);
            break;
        case KXBTN_DOWN:
            StopPictures({kMouseIn, kMouseOut, kNormal, kOver});
            if (!DrawPicture(Current(kDown), view) && !DrawPicture(Current(kNormal), view))
                Fill(view, downColor_);
            break;
        case KXBTN_MOUSEIN:
            StopPictures({kMouseOut, kNormal, kOver, kDown});
            SetLooping(Current(kMouseIn), false);
            if (!DrawPicture(Current(kMouseIn), view) && !DrawPicture(Current(kOver), view)) {
                Fill(view, disableColor_);
            }
            break;
        case KXBTN_MOUSEOUT:
            StopPictures({kMouseIn, kNormal, kOver, kDown});
            SetLooping(Current(kMouseOut), false);
            if (!DrawPicture(Current(kMouseOut), view) && !DrawPicture(Current(kNormal), view)) {
                Fill(view, disableColor_);
            }
            break;
        default:
            break;
    }
}

// ---- hit testing ----

bool CKXButton::HitTest(int x, int y) {
    // A point outside the screen rectangle never hits. With alpha hit testing off, or with no
    // parent frame, every point inside does.
    RECT sr{};
    GetScreenRect(&sr);
    if (x < sr.left || x >= sr.right || y < sr.top || y >= sr.bottom) return false;
    BOOL alpha = TRUE;
    GetAlphaHitTest(&alpha);
    if (!alpha || !ParentFrame()) return true;
    const RECT local = GetLocalRectValue();
    const LONG w = RectWidth(local), h = RectHeight(local);
    // With alpha testing on, an empty frame or a missing hit surface means no hit.
    if (w <= 0 || h <= 0 || !hitSurface_) return false;
    // Samples the point and its left and upper neighbours, clamped to the surface. At px 5, py 3
    // on a large frame, columns 4 to 5 of rows 2 to 3 are read, while px 0 reads only column 0.
    // Any pixel with non-zero alpha is a hit.
    const int px = x - sr.left, py = y - sr.top;
    for (int ty = std::max(0, py - 1); ty <= std::min<int>(h, py + 1) - 1; ++ty) {
        for (int tx = std::max(0, px - 1); tx <= std::min<int>(w, px + 1) - 1; ++tx) {
            DWORD c = 0;
            if (SUCCEEDED(hitSurface_->ReadPixel(tx, ty, &c)) && (c >> 24) > 0) return true;
        }
    }
    return false;
}

}  // namespace uifw
