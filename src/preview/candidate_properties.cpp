// CCandidateWin: the candidate window's attributes (reader and writer), its fonts and the font scale,
// and the getters and setters the editor pages use.
#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/win32/text.h"
#include "preview/candidate_win.h"
#include "preview/window_render.h"
#include "uifw/image.h"
#include "uifw/win32_paint_context.h"

namespace preview {

using namespace uifw;

namespace {

// Attribute texts are written through buffers of 100 characters.
std::wstring Cut(std::wstring text) {
    // Keeps 99 characters, one fewer than the 100-character buffers.
    if (text.size() > 99) text.resize(99);
    return text;
}

// Four numbers read into a zeroed record: what does not parse stays 0.
RECT ReadRect(const std::wstring& text) {
    int32_t v[4] = {0, 0, 0, 0};
    // Missing numbers stay 0: L"5,6" reads as {5, 6, 0, 0}.
    ScanInts(text, v, 4);
    return RECT{v[0], v[1], v[2], v[3]};
}

POINT ReadPoint(const std::wstring& text) {
    int32_t v[2] = {0, 0};
    ScanInts(text, v, 2);
    return POINT{v[0], v[1]};
}

// |v| held in the int range.
LONG AbsHeight(int64_t v) {
    // The absolute value is taken in 64 bits and then capped, so -2147483648 gives 2147483647
    // instead of overflowing.
    return static_cast<LONG>(std::min<int64_t>(std::llabs(v), std::numeric_limits<LONG>::max()));
}

// The colours read and written after the fonts (late = false), and the ones written last (late = true).
const std::vector<CandidateColorRow>& ColorGroup(bool late) {
    // Splits the rows that have an attribute name by their late flag, keeping table order. Rows
    // without a name, such as Feedback, fall into neither list. Each list is built once, on first
    // use.
    static const auto group = [](bool wanted) {
        std::vector<CandidateColorRow> list;
        for (const CandidateColorRow& c : CandidateColors()) {
            if (c.attribute != nullptr && c.late == wanted) list.push_back(c);
        }
        return list;
    };
    static const std::vector<CandidateColorRow> main = group(false);
    static const std::vector<CandidateColorRow> last = group(true);
    return late ? last : main;
}
const std::vector<CandidateColorRow>& MainColors() { return ColorGroup(false); }
const std::vector<CandidateColorRow>& LateColors() { return ColorGroup(true); }

// Measuring heights beyond this give the smallest scale anyway (the display fonts stay within 48
// pixels), so a hostile skin size is measured at this height instead of asking for a giant face.
constexpr LONG kMaxMeasuredHeight = 2048;

}  // namespace

// ---- reading and writing ----

std::wstring FontAttributeFace(const std::wstring& text) {
    // The face is the text before the first comma, or the whole text without one, cut to 31
    // characters: L"Arial,16,0" gives L"Arial".
    std::wstring face = text.substr(0, text.find(L','));
    if (face.size() > 31) face.resize(31);
    return face;
}

// Only the first number after the comma is used, as the height; without a comma the height is 0.
// The height is stored negated as skinFontHeight and goes through ChangeFontSize, which sets all
// three fonts' heights whichever font is named. For example, L"SimSun,-18,0" sets the face and a
// skin height of -18.
void CCandidateWin::ApplyFontAttribute(CandidateFont which, const std::wstring& text) {
    const size_t comma = text.find(L',');
    const std::wstring face = FontAttributeFace(text);
    int32_t numbers[2] = {0, 0};
    if (comma != std::wstring::npos) ScanInts(std::wstring_view(text).substr(comma + 1), numbers, 2);
    ChangeFontFace(which, face);
    style_.skinFontHeight = -AbsHeight(numbers[0]);
    ChangeFontSize(style_.skinFontHeight);
}

HRESULT CCandidateWin::SetProperties(const PropertyMap& map) {
    auto text = [&](const char* name) { return FindPropertyText(map, name); };

    // While held, each face or size change only marks a pending rescale, so up to three font
    // attributes cost one RecomputeFontScale afterwards.
    holdFontScale_ = true;
    fontScaleHeld_ = false;
    if (const std::wstring* t = text("fontCand")) ApplyFontAttribute(CandidateFont::Cand, *t);
    if (const std::wstring* t = text("fontComp")) ApplyFontAttribute(CandidateFont::Comp, *t);
    if (const std::wstring* t = text("fontNum")) ApplyFontAttribute(CandidateFont::Num, *t);
    holdFontScale_ = false;
    if (fontScaleHeld_) RecomputeFontScale();

    // clrComp also sets the half colour. The loop below skips Comp but still reads clrHalf, so an
    // explicit clrHalf wins.
    if (const std::wstring* t = text("clrComp")) {
        style_.comp = ParseColor(*t);
        style_.half = style_.comp;
    }
    for (const CandidateColorRow& c : MainColors()) {
        if (c.which == CandidateColor::Comp) continue;
        if (const std::wstring* t = text(c.attribute)) SetColor(c.which, ParseColor(*t));
    }
    if (const std::wstring* t = text("interval")) style_.interval = ParseInt(*t);
    if (const std::wstring* t = text("compMargin")) {
        style_.compMargin = ReadRect(*t);
        // The per-orientation composition margins whose left is still -1 take this value. The
        // compMarginH and compMarginV attributes read next overwrite it.
        if (compMarginH_.left == -1) compMarginH_ = style_.compMargin;
        if (compMarginV_.left == -1) compMarginV_ = style_.compMargin;
    }
    for (const auto& [name, which] :
         {std::pair{"marginH", CandidateMargin::MarginH}, std::pair{"marginV", CandidateMargin::MarginV},
          std::pair{"compMarginH", CandidateMargin::CompMarginH},
          std::pair{"compMarginV", CandidateMargin::CompMarginV}}) {
        // StoreMargin also makes the margin active when it belongs to the current orientation.
        if (const std::wstring* t = text(name)) StoreMargin(which, ReadRect(*t));
    }
    if (auto it = map.find("bkgroundH"); it != map.end()) {
        // An element that is not a CKXImage gives a null pointer from dynamic_cast.
        bkgroundH_ = zuno::RefPtr<CKXImage>::Retain(dynamic_cast<CKXImage*>(it->second.element));
    }
    if (auto it = map.find("bkgroundV"); it != map.end()) {
        bkgroundV_ = zuno::RefPtr<CKXImage>::Retain(dynamic_cast<CKXImage*>(it->second.element));
    }
    if (const std::wstring* t = text("stretchWithFont")) {
        style_.stretchWithFont = ParseInt(*t);
        stretchWithFont_ = style_.stretchWithFont;
    }
    // Only the exact text L"true" sets the flag; any other text clears it, as for tiles below.
    if (const std::wstring* t = text("keepCandSpace")) style_.keepCandSpace = *t == L"true";
    if (const std::wstring* t = text("hotSpotH")) hotSpotH_ = ReadPoint(*t);
    if (const std::wstring* t = text("hotSpotV")) hotSpotV_ = ReadPoint(*t);
    // Components of -1 leave Relayout on its defaults, since it treats negative gaps as unset.
    if (const std::wstring* t = text("CandSpace")) candidateGap_ = ReadPoint(*t);
    if (const std::wstring* t = text("LeftRightSpace")) pageButtonGap_ = ReadPoint(*t);
    // The late colours are read after every other attribute, in table order.
    for (const CandidateColorRow& c : LateColors()) {
        if (const std::wstring* t = text(c.attribute)) SetColor(c.which, ParseColor(*t));
    }
    if (const std::wstring* t = text("tiles")) style_.tiles = *t == L"true";

    // The base class reads the remaining attributes. Its result is returned even though the
    // relayout runs afterwards.
    const HRESULT hr = CKXWindow::SetProperties(map);
    // Fonts, margins and gaps change the layout; a window not yet given an orientation waits for it.
    if (layoutMode_ != 0) Relayout();
    return hr;
}

// Hot spots are emptied and the gaps go back to -1, -1, so the defaults apply at the next
// Relayout. Nothing is laid out here, and other names go to the base class.
HRESULT CCandidateWin::ClearProperty(const char* name) {
    if (name == nullptr) return S_FALSE;
    const std::string_view which(name);
    if (which == "hotSpotH") {
        hotSpotH_.reset();
    } else if (which == "hotSpotV") {
        hotSpotV_.reset();
    } else if (which == "CandSpace") {
        candidateGap_ = POINT{-1, -1};
    } else if (which == "LeftRightSpace") {
        pageButtonGap_ = POINT{-1, -1};
    } else {
        return CKXWindow::ClearProperty(name);
    }
    return S_OK;
}

HRESULT CCandidateWin::GetProperties(PropertyMap& map) {
    // The base class fills the map first; the entries below add to it or replace its values.
    const HRESULT hr = CKXWindow::GetProperties(map);
    auto put = [&](const char* name, std::wstring text) {
        map[name] = PropertyValue{Cut(std::move(text)), nullptr};
    };
    const LONG size = AbsHeight(style_.skinFontHeight);
    for (const auto& [name, face] :
         {std::pair{"fontCand", style_.candFace}, std::pair{"fontComp", style_.compFace},
          std::pair{"fontNum", style_.numFace}}) {
        // All three fonts are written with the skin size, not the displayed one, for example
        // L"Arial,16,0".
        put(name, std::wstring(face) + L"," + FormatInt(size) + L",0");
    }
    DWORD c = 0;
    for (const CandidateColorRow& a : MainColors()) {
        GetColor(a.which, &c);
        put(a.attribute, FormatColor(c));
    }
    put("interval", FormatInt(style_.interval));
    put("compMargin", FormatRect(style_.compMargin));
    put("marginH", FormatRect(marginH_));
    put("marginV", FormatRect(marginV_));
    put("compMarginH", FormatRect(compMarginH_));
    put("compMarginV", FormatRect(compMarginV_));
    // Backgrounds are written as elements with empty text.
    map["bkgroundH"] = PropertyValue{L"", bkgroundH_.Get()};
    map["bkgroundV"] = PropertyValue{L"", bkgroundV_.Get()};
    put("stretchWithFont", FormatInt(style_.stretchWithFont));
    put("keepCandSpace", FormatBool(style_.keepCandSpace));
    if (hotSpotH_) put("hotSpotH", FormatPoint(*hotSpotH_));
    if (hotSpotV_) put("hotSpotV", FormatPoint(*hotSpotV_));
    // A gap is written when either component differs from -1; the hot spots only when set.
    if (candidateGap_.x != -1 || candidateGap_.y != -1) put("CandSpace", FormatPoint(candidateGap_));
    if (pageButtonGap_.x != -1 || pageButtonGap_.y != -1) put("LeftRightSpace", FormatPoint(pageButtonGap_));
    for (const CandidateColorRow& a : LateColors()) {
        GetColor(a.which, &c);
        // The tip colour is always written; the hover and background colours only when they show.
        if (a.which == CandidateColor::Tip || (c >> 24) != 0) put(a.attribute, FormatColor(c));
    }
    // tiles is written only when on, so a missing attribute means off.
    if (style_.tiles) put("tiles", L"true");
    return hr;
}

// ---- fonts ----

const LOGFONTW& CCandidateWin::GetDisplayFont(CandidateFont which) const {
    switch (which) {
        case CandidateFont::Cand:
            return candFont_;
        case CandidateFont::Comp:
            return compFont_;
        case CandidateFont::Num:
        default:
            return numFont_;
    }
}

// This is the size the number font takes unclamped; the candidate and composition fonts may have
// been held to 12..48.
LONG CCandidateWin::GetFontSize() const { return AbsHeight(numFont_.lfHeight); }

int CCandidateWin::GetSkinFontSize() const { return AbsHeight(style_.skinFontHeight); }

bool CCandidateWin::ChangeFontSize(LONG height) {
    // Heights are kept negative in the LOGFONTs. A size equal to the number font's changes nothing
    // and returns false, so no rescale happens.
    const LONG h = AbsHeight(height);
    if (h == AbsHeight(numFont_.lfHeight)) return false;
    numFont_.lfHeight = -h;
    // Height 60 gives -60 for the number font and -48 for the candidate and composition fonts.
    candFont_.lfHeight = -std::clamp<LONG>(h, 12, 48);
    compFont_.lfHeight = candFont_.lfHeight;
    RecomputeFontScale();
    return true;
}

void CCandidateWin::SetFontSize(LONG height) {
    // The layout is redone only when the size changed and an orientation is set.
    if (ChangeFontSize(height) && layoutMode_ != 0) Relayout();
}

bool CCandidateWin::ChangeFontFace(CandidateFont which, const std::wstring& face) {
    wchar_t* styleFace = which == CandidateFont::Cand   ? style_.candFace
                         : which == CandidateFont::Comp ? style_.compFace
                                                        : style_.numFace;
    LOGFONTW& font = which == CandidateFont::Cand   ? candFont_
                     : which == CandidateFont::Comp ? compFont_
                                                    : numFont_;
    // The face is cut to LF_FACESIZE - 1 characters. Only an exact match returns false without
    // writing.
    const std::wstring cut = face.substr(0, LF_FACESIZE - 1);
    const std::wstring before = font.lfFaceName;
    if (cut == before) return false;
    // Both buffers are zeroed before the copy so they stay terminated after 31 characters.
    std::wmemset(styleFace, 0, 32);
    std::wmemset(font.lfFaceName, 0, LF_FACESIZE);
    std::wcsncpy(styleFace, cut.c_str(), 31);
    std::wcsncpy(font.lfFaceName, cut.c_str(), LF_FACESIZE - 1);
    // Font look-ups ignore case: only another face changes the scale.
    const bool differs = !win32::EqualsNoCaseAscii(cut, before);
    if (differs) RecomputeFontScale();
    return true;
}

HRESULT CCandidateWin::GetFontFace(CandidateFont which, std::wstring* out) const {
    if (!out) return E_FAIL;
    *out = which == CandidateFont::Cand   ? style_.candFace
           : which == CandidateFont::Comp ? style_.compFace
                                          : style_.numFace;
    return S_OK;
}

HRESULT CCandidateWin::SetFontFace(CandidateFont which, const std::wstring& face) {
    if (ChangeFontFace(which, face) && layoutMode_ != 0) Relayout();
    return S_OK;
}

// Each font gets its measuring context on first use, and the number font shares the candidate one.
// The font is set again on every call, so measurements follow the current fonts.
CWin32PaintContext& CCandidateWin::Measurer(CandidateFont which) {
    std::unique_ptr<CWin32PaintContext>& slot = which == CandidateFont::Comp ? compMeasurer_ : candMeasurer_;
    if (!slot) slot = std::make_unique<CWin32PaintContext>();
    slot->SetFont(which == CandidateFont::Comp ? compFont_ : candFont_);
    return *slot;
}

// The scale is the displayed cell height times 1000 over the cell height at the skin size.
// Displayed 24 over skin 20 gives 1200. While held, it only marks that a recompute is due.
void CCandidateWin::RecomputeFontScale() {
    if (holdFontScale_) {
        fontScaleHeld_ = true;
        return;
    }
    CWin32PaintContext scratch;
    auto cellHeight = [&](LOGFONTW font, LONG height) {
        font.lfHeight = height;
        TEXTMETRICW tm;
        // A font or metrics failure counts as height 0.
        if (FAILED(scratch.SetFont(font)) || FAILED(scratch.GetTextMetrics(&tm))) return LONG{0};
        return tm.tmHeight;
    };
    const LONG shown =
        std::max(cellHeight(candFont_, candFont_.lfHeight), cellHeight(compFont_, compFont_.lfHeight));
    // The skin height is capped at kMaxMeasuredHeight before measuring.
    const LONG skin = -std::min(AbsHeight(style_.skinFontHeight), kMaxMeasuredHeight);
    LONG base = std::max(cellHeight(candFont_, skin), cellHeight(compFont_, skin));
    // A base under 6 becomes 5, so a failed measurement cannot divide by zero.
    if (base < 6) base = 5;
    const int64_t scale = int64_t{shown} * 1000 / base;
    // Results below 101 become 100: displayed height 0 gives 0, which is stored as 100.
    fontScale_ =
        scale >= 101 ? static_cast<int>(std::min<int64_t>(scale, std::numeric_limits<int>::max())) : 100;
}

// ---- colours ----

std::span<const CandidateColorRow> CandidateColors() {
    using S = CandidateSkinStyle;
    // The table order is the order in which colours are read and written, and the late flag moves
    // a row after the other attributes. Feedback has no attribute name, so it is reached only
    // through GetColor and SetColor.
    static constexpr CandidateColorRow kColors[] = {
        {CandidateColor::Comp, "clrComp", &S::comp, false},
        {CandidateColor::Half, "clrHalf", &S::half, false},
        {CandidateColor::HilightIndex, "clrHilightIndex", &S::hilightIndex, false},
        {CandidateColor::HilightCand, "clrHilightCand", &S::hilightCand, false},
        {CandidateColor::Index, "clrIndex", &S::index, false},
        {CandidateColor::Cand, "clrCand", &S::cand, false},
        {CandidateColor::Caret, "clrCaret", &S::caret, false},
        {CandidateColor::CloudCand, "clrCloudCand", &S::cloudCand, false},
        {CandidateColor::CloudIndex, "clrCloudIndex", &S::cloudIndex, false},
        {CandidateColor::Tip, "clrTip", &S::tip, true},
        {CandidateColor::CandTextHover, "clrCandTextHover", &S::candTextHover, true},
        {CandidateColor::CandBkNormal, "clrCandBKNormal", &S::candBkNormal, true},
        {CandidateColor::CandBkHover, "clrCandBKHover", &S::candBkHover, true},
        {CandidateColor::Feedback, nullptr, &S::feedback, false},
    };
    return kColors;
}

namespace {
const CandidateColorRow* FindColor(CandidateColor which) {
    for (const CandidateColorRow& c : CandidateColors()) {
        // The first row for the colour wins.
        if (c.which == which) return &c;
    }
    return nullptr;
}
}  // namespace

HRESULT CCandidateWin::GetColor(CandidateColor which, DWORD* out) const {
    if (!out) return E_FAIL;
    const CandidateColorRow* c = FindColor(which);
    // A colour missing from the table gives E_INVALIDARG, and out is left alone.
    if (c == nullptr) return E_INVALIDARG;
    *out = style_.*(c->member);
    return S_OK;
}

HRESULT CCandidateWin::SetColor(CandidateColor which, DWORD colour) {
    const CandidateColorRow* c = FindColor(which);
    if (c == nullptr) return E_INVALIDARG;
    style_.*(c->member) = colour;
    return S_OK;
}

// ---- margins, gaps, flags, hot spots, backgrounds ----

HRESULT CCandidateWin::GetMargin(CandidateMargin which, RECT* out) const {
    if (!out) return E_FAIL;
    switch (which) {
        case CandidateMargin::MarginH:
            *out = marginH_;
            break;
        case CandidateMargin::MarginV:
            *out = marginV_;
            break;
        case CandidateMargin::CompMarginH:
            *out = compMarginH_;
            break;
        case CandidateMargin::CompMarginV:
            *out = compMarginV_;
            break;
        default:
            return E_INVALIDARG;
    }
    return S_OK;
}

// The horizontal margins become active only in mode 1 and the vertical ones only in mode 2. In
// mode 0 they are only stored.
void CCandidateWin::StoreMargin(CandidateMargin which, const RECT& margin) {
    switch (which) {
        case CandidateMargin::MarginH:
            marginH_ = margin;
            if (layoutMode_ == 1) style_.candMargin = margin;
            break;
        case CandidateMargin::MarginV:
            marginV_ = margin;
            if (layoutMode_ == 2) style_.candMargin = margin;
            break;
        case CandidateMargin::CompMarginH:
            compMarginH_ = margin;
            if (layoutMode_ == 1) style_.compMargin = margin;
            break;
        case CandidateMargin::CompMarginV:
            compMarginV_ = margin;
            if (layoutMode_ == 2) style_.compMargin = margin;
            break;
    }
}

HRESULT CCandidateWin::SetMargin(CandidateMargin which, const RECT& margin) {
    StoreMargin(which, margin);
    const bool vertical = which == CandidateMargin::MarginV || which == CandidateMargin::CompMarginV;
    // The layout is redone only when the margin belongs to the orientation shown.
    if (layoutMode_ == (vertical ? 2 : 1)) Relayout();
    return S_OK;
}

void CCandidateWin::SetStretchWithFont(int flag) {
    style_.stretchWithFont = flag;
    stretchWithFont_ = flag;
    // The layout is redone at once, without the orientation check SetFontSize makes.
    Relayout();
}

void CCandidateWin::SetTiles(bool v) {
    style_.tiles = v;
    Relayout();
}

HRESULT CCandidateWin::GetCandidateGap(POINT* out) const {
    if (!out) return E_FAIL;
    *out = candidateGap_;
    // out is written in either case. E_FAIL tells that both components are -1, that is, the
    // defaults apply.
    return candidateGap_.x == -1 && candidateGap_.y == -1 ? E_FAIL : S_OK;
}

void CCandidateWin::SetCandidateGap(POINT gap) {
    candidateGap_ = gap;
    Relayout();
}

HRESULT CCandidateWin::GetPageButtonGap(POINT* out) const {
    if (!out) return E_FAIL;
    *out = pageButtonGap_;
    return pageButtonGap_.x == -1 && pageButtonGap_.y == -1 ? E_FAIL : S_OK;
}

void CCandidateWin::SetPageButtonGap(POINT gap) {
    pageButtonGap_ = gap;
    Relayout();
}

HRESULT CCandidateWin::GetHotSpot(bool vertical, POINT* out) const {
    const std::optional<POINT>& spot = vertical ? hotSpotV_ : hotSpotH_;
    // An unset hot spot gives E_ACCESSDENIED even when out is null.
    if (!spot) return E_ACCESSDENIED;
    if (!out) return E_FAIL;
    *out = *spot;
    return S_OK;
}

// std::nullopt clears the hot spot; nothing is laid out again.
void CCandidateWin::SetHotSpot(bool vertical, std::optional<POINT> spot) {
    (vertical ? hotSpotV_ : hotSpotH_) = spot;
}

CKXImage* CCandidateWin::GetOrientationBackground(bool vertical) const {
    return vertical ? bkgroundV_.Get() : bkgroundH_.Get();
}

void CCandidateWin::SetOrientationBackground(bool vertical, CKXImage* image) {
    (vertical ? bkgroundV_ : bkgroundH_) = zuno::RefPtr<CKXImage>::Retain(image);
    // The orientation shown takes the new picture at once.
    if (layoutMode_ == (vertical ? 2 : 1)) {
        SetBkground(image);
        Relayout();
    }
}

}  // namespace preview
