// CKXFrame: reading and writing the attribute vocabulary of every frame.
#include <cstring>

#include "uifw/coord_math.h"
#include "uifw/frame.h"
#include "uifw/image.h"

namespace uifw {

namespace {

// A picture attribute: the nested picture, or none for plain text or a nested element of another kind.
CKXImage* PictureOf(const PropertyValue& v) { return dynamic_cast<CKXImage*>(v.element); }

}  // namespace

// Matches exact, case-sensitive names against the fixed list by a linear scan, so "Rect" or "rect
// " is not a frame attribute.
bool IsFrameAttribute(const std::string& name) {
    static const char* const kNames[] = {"enableArrange",   "enableMsg",     "rect",
                                         "margin",          "paintMargin",   "size",
                                         "position",        "anchorPoints",  "unseen",
                                         "supportRgn",      "sizeAsParent",  "autoCalcWidth",
                                         "autoCalcHeight",  "zOrder",        "ncHitTest",
                                         "doubleClickMsg",  "alphaValue",    "bkground",
                                         "foreground",      "foreground2",   "enable",
                                         "cursorType",      "toolText",      "enableForeground",
                                         "foregroundAlpha", "tabOrder",      "textColorize",
                                         "textChangeLight", "autoAlignType", "autoAlignOffset",
                                         "autoAlign",       "name"};
    for (const char* n : kNames) {
        if (name == n) return true;
    }
    return false;
}

// Only attributes present in the map change anything; absent ones keep their current values. Steps
// run in the listed order. The whole map, including "name" (which is not read here), then goes to
// CKXElement::SetProperties last.
HRESULT CKXFrame::SetProperties(const PropertyMap& map) {
    // A null result means the attribute is absent; every step below tests for it before parsing.
    auto text = [&](const char* name) { return FindPropertyText(map, name); };
    // Turns ParseBool's result into a Win32 BOOL (TRUE/FALSE) and calls the given member setter on
    // this frame through the member-function pointer.
    auto flag = [&](const char* name, auto setter) {
        if (const std::wstring* t = text(name)) (this->*setter)(ParseBool(*t) ? TRUE : FALSE);
    };
    // Hands ParseInt's result to the given member setter unchanged.
    auto integer = [&](const char* name, auto setter) {
        if (const std::wstring* t = text(name)) (this->*setter)(ParseInt(*t));
    };

    flag("enableArrange", &CKXFrame::SetEnableArrange);
    flag("enableMsg", &CKXFrame::SetEnableMsg);
    // Each rectangle parser gets the field's current value as its second argument.
    if (const std::wstring* t = text("rect")) SetRect(ParseRect(*t, rect_));
    if (const std::wstring* t = text("margin")) SetMargin(ParseRect(*t, margin_));
    if (const std::wstring* t = text("paintMargin")) SetPaintMargin(ParseRect(*t, paintMargin_));
    if (const std::wstring* t = text("size")) {
        // The current width and height of rect_ are handed to ParseSize as its second argument.
        const SIZE s = ParseSize(*t, SIZE{RectWidth(rect_), RectHeight(rect_)});
        SetSize(s.cx, s.cy);
    }
    if (const std::wstring* t = text("position")) {
        const POINT p = ParsePoint(*t, POINT{rect_.left, rect_.top});
        SetPosition(p.x, p.y);
    }
    // A negative number wraps in the cast, for example "-1" becomes 0xFFFFFFFF.
    if (const std::wstring* t = text("anchorPoints")) SetAnchorPoints(static_cast<UINT>(ParseInt(*t)));
    flag("unseen", &CKXFrame::SetUnseen);
    flag("supportRgn", &CKXFrame::SetSupportRgn);
    flag("sizeAsParent", &CKXFrame::SetSizeAsParent);
    flag("autoCalcWidth", &CKXFrame::SetAutoCalcWidth);
    flag("autoCalcHeight", &CKXFrame::SetAutoCalcHeight);
    integer("zOrder", &CKXFrame::SetZOrder);
    integer("ncHitTest", &CKXFrame::SetNcHitTest);
    flag("doubleClickMsg", &CKXFrame::SetDoubleClickMsg);
    // Only the low 8 bits are kept: "300" gives 300 & 0xFF = 44, and "-1" gives 255.
    if (const std::wstring* t = text("alphaValue")) SetAlphaValue(static_cast<BYTE>(ParseInt(*t) & 0xFF));
    // Pictures are looked up with find rather than as text, so a present entry always reaches the
    // setter. An entry holding plain text, or an element that is not a CKXImage, passes null and
    // so clears that picture.
    if (auto it = map.find("bkground"); it != map.end()) SetBkground(PictureOf(it->second));
    if (auto it = map.find("foreground"); it != map.end()) SetForeground(PictureOf(it->second));
    if (auto it = map.find("foreground2"); it != map.end()) SetForeground2(PictureOf(it->second));
    flag("enable", &CKXFrame::SetEnable);
    if (const std::wstring* t = text("cursorType")) SetCursorType(*t);
    if (const std::wstring* t = text("toolText")) SetToolText(*t);
    flag("enableForeground", &CKXFrame::SetEnableForeground);
    if (const std::wstring* t = text("foregroundAlpha")) {
        SetForegroundAlpha(static_cast<BYTE>(ParseInt(*t) & 0xFF));
    }
    integer("tabOrder", &CKXFrame::SetTabOrder);
    flag("textColorize", &CKXFrame::SetTextColorize);
    flag("textChangeLight", &CKXFrame::SetTextChangeLight);
    integer("autoAlignType", &CKXFrame::SetAutoAlignType);
    if (const std::wstring* t = text("autoAlignOffset")) {
        // The current offset is handed to the parser, or 0,0 when none was set. After this the
        // offset counts as set, so GetProperties will write it.
        const POINT p = ParsePoint(*t, autoAlignOffset_.value_or(POINT{0, 0}));
        SetAutoAlignOffset(p.x, p.y);
    }
    flag("autoAlign", &CKXFrame::SetAutoAlign);
    return CKXElement::SetProperties(map);
}

// Only "autoAlignOffset" is handled here, by returning it to the never-set state so that
// GetProperties omits it. Every other name, and null, goes to CKXElement::ClearProperty.
HRESULT CKXFrame::ClearProperty(const char* name) {
    if (name != nullptr && std::strcmp(name, "autoAlignOffset") == 0) {
        autoAlignOffset_.reset();
        return S_OK;
    }
    return CKXElement::ClearProperty(name);
}

// The values are written in text form, with pictures as elements. The base class's attributes are
// added last.
HRESULT CKXFrame::GetProperties(PropertyMap& map) {
    auto put = [&](const char* name, std::wstring text) {
        map[name] = PropertyValue{std::move(text), nullptr};
    };
    // A picture entry carries empty text and the element pointer, which is null when the frame has
    // no such picture.
    auto picture = [&](const char* name, CKXImage* image) { map[name] = PropertyValue{L"", image}; };

    // Rect, size and position all come from this one value rather than from rect_. For example, r
    // = {10,20,110,70} gives size 100x50 and position 10,20.
    const RECT r = GetRectValue();
    put("enableArrange", FormatBool(enableArrange_));
    put("enableMsg", FormatBool(enableMsg_));
    put("rect", FormatRect(r));
    put("margin", FormatRect(margin_));
    put("paintMargin", FormatRect(paintMargin_));
    put("size", FormatSize(SIZE{RectWidth(r), RectHeight(r)}));
    put("position", FormatPoint(POINT{r.left, r.top}));
    put("anchorPoints", FormatUInt(anchorPoints_));
    put("unseen", FormatBool(unseen_));
    put("supportRgn", FormatBool(supportRgn_));
    put("sizeAsParent", FormatBool(sizeAsParent_));
    put("autoCalcWidth", FormatBool(autoCalcWidth_));
    put("autoCalcHeight", FormatBool(autoCalcHeight_));
    put("zOrder", FormatInt(zOrder_));
    put("ncHitTest", FormatInt(ncHitTest_));
    put("doubleClickMsg", FormatBool(doubleClickMsg_));
    put("alphaValue", FormatInt(alphaValue_));
    picture("bkground", bkground_.Get());
    picture("foreground", foreground_.Get());
    picture("foreground2", foreground2_.Get());
    put("enable", FormatBool(enable_));
    put("toolText", toolText_);
    put("enableForeground", FormatBool(enableForeground_));
    put("foregroundAlpha", FormatInt(foregroundAlpha_));
    put("tabOrder", FormatInt(tabOrder_));
    put("textColorize", FormatBool(textColorize_));
    put("textChangeLight", FormatBool(textChangeLight_));
    put("autoAlignType", FormatInt(autoAlignType_));
    // An offset that was never set stays absent: writing "0,0" would make alignment start working after
    // the next load.
    if (autoAlignOffset_) put("autoAlignOffset", FormatPoint(*autoAlignOffset_));
    put("autoAlign", FormatBool(autoAlign_));
    return CKXElement::GetProperties(map);
}

}  // namespace uifw
