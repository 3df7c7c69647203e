// CCandidateWin: construction, loading "candidate.xml" with the upgrade of old skins, the orientation
// switch, the host window, the framework messages it answers and rendering into pictures.
#include "preview/candidate_win.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <vector>

#include "platform/log/log.h"
#include "platform/win32/text.h"
#include "preview/button_catalog.h"
#include "preview/window_loader.h"
#include "preview/window_render.h"
#include "uifw/button.h"
#include "uifw/element_xml.h"
#include "uifw/image.h"
#include "uifw/message_route.h"
#include "uifw/paint_context.h"
#include "uifw/resource_entry.h"
#include "uifw/win32_image.h"
#include "uifw/win32_paint_context.h"

namespace preview {

using namespace uifw;

namespace {

// Returns its argument as a double, so sums with it are worked out in double before TruncToInt
// converts them.
constexpr double D(double v) { return v; }

// A font with a 16-pixel character height (negative height), the Arial face, and the weight and
// character set given.
LOGFONTW MakeFont(LONG weight, BYTE charSet) {
    LOGFONTW f;
    f.lfHeight = -16;
    f.lfWeight = weight;
    f.lfCharSet = charSet;
    f.lfOutPrecision = 6;
    std::wcscpy(f.lfFaceName, L"Arial");
    return f;
}

}  // namespace

// The candidate font is normal weight with the GB2312 character set, the composition font bold,
// and the number font normal; WarmCandidateFonts rebuilds the same three.
CCandidateWin::CCandidateWin()
    : candFont_(MakeFont(FW_NORMAL, GB2312_CHARSET)),
      compFont_(MakeFont(FW_BOLD, DEFAULT_CHARSET)),
      numFont_(MakeFont(FW_NORMAL, DEFAULT_CHARSET)) {
    TraceScope trace(L"func", L"FUNCTION: %s(PtrToLong(this)=%08X)", L"CCandidateWin::CCandidateWin",
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
    // The window is its own message source; CreateHostWindow sets this again once the real window
    // exists.
    SetMsgSrc(this);
}

CCandidateWin::~CCandidateWin() {
    // The children and the pictures go while the window part still exists.
    Destroy();
    bkgroundH_.Reset();
    bkgroundV_.Reset();
}

HRESULT CCandidateWin::Create(CKXElement*) { return E_FAIL; }

void WarmCandidateFonts(zuno::RefPtr<IDBFile> file) {
    // The window's own fonts, with the faces the package's attributes give them: a window works out its
    // font scale once the three are applied, so only these faces are opened.
    LOGFONTW fonts[3] = {MakeFont(FW_NORMAL, GB2312_CHARSET), MakeFont(FW_BOLD, DEFAULT_CHARSET),
                         MakeFont(FW_NORMAL, DEFAULT_CHARSET)};
    std::vector<BYTE> bytes;
    TiXmlDocument doc;
    // If the entry is missing, empty or not parseable, the loop is skipped and the default Arial
    // faces are still opened below.
    if (file && SUCCEEDED(uifw::ReadResourceEntry(file.Get(), L"\\candidate.xml", &bytes)) &&
        !bytes.empty() &&
        SUCCEEDED(uifw::ParseElementXml(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &doc)) &&
        doc.RootElement()) {
        // Only the first child element whose name attribute is "CandidateWin" is used; the break
        // below stops the search there.
        for (const TiXmlElement* e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
            const char* name = e->Attribute("name");
            if (!name || std::string_view(name) != "CandidateWin") continue;
            const char* attributes[3] = {"fontCand", "fontComp", "fontNum"};
            for (int i = 0; i < 3; ++i) {
                if (const char* value = e->Attribute(attributes[i])) {
                    const std::wstring face = FontAttributeFace(win32::Utf8ToWide(value));
                    // The buffer is zeroed before copying at most LF_FACESIZE - 1 characters, so
                    // the face always ends in a null; a 40-character face is cut to 31.
                    std::wmemset(fonts[i].lfFaceName, 0, LF_FACESIZE);
                    std::wcsncpy(fonts[i].lfFaceName, face.c_str(), LF_FACESIZE - 1);
                }
            }
            break;
        }
    }
    for (const LOGFONTW& font : fonts) {
        // Each font is made and deleted at once, because only the opening of its face matters; a
        // font that cannot be made is ignored.
        if (HFONT made = CreateFontIndirectW(&font)) DeleteObject(made);
    }
}

const char* CCandidateWin::GetTypeName() const { return "CCandidateWin"; }

// ---- loading ----

HRESULT CCandidateWin::LoadSkin(zuno::RefPtr<IDBFile> file) {
    TraceScope trace(L"CCandidateWin::LoadSkin");
    // The callback runs in this order for a reason: old buttons are split first so that the H_ and
    // V_ buttons exist when the orientation is applied and shows one variant, the page buttons are
    // then enabled from the content for that orientation, and layout runs last.
    return LoadWindowDescription(this, file, {L"\\candidate.xml", "version", "CandidateWin", __FILE__},
                                 &skinVersion_, [this](const TiXmlElement* root) {
                                     UpgradeOldSkin(root);
                                     ApplyLayoutMode();
                                     UpdatePageButtons();
                                     Relayout();
                                 });
}

void CCandidateWin::UpgradeOldSkin(const TiXmlElement* root) {
    // An old single button becomes a horizontal and a vertical one with its attributes.
    auto split = [&](const wchar_t* oldName, bool search) {
        CKXButton* old = FindChildButton(oldName);
        if (!old) return;
        const std::wstring h = std::wstring(L"H_") + oldName;
        const std::wstring v = std::wstring(L"V_") + oldName;
        if (!FindChildButton(h) && !FindChildButton(v)) {
            PropertyMap props;
            old->GetProperties(props);
            props.erase("name");
            RECT margin{};
            old->GetMargin(&margin);
            // When the root has no CCandidateWin child, the search copies keep whatever visibility
            // the copied properties gave them.
            const TiXmlElement* described = root->FirstChildElement("CCandidateWin");
            for (const auto& [name, unseenKey] : {std::pair{h, "logoUnseenH"}, std::pair{v, "logoUnseenV"}}) {
                CKXButton* made = CreateChildButton(name);
                if (!made) continue;
                made->SetProperties(props);
                // Page buttons take only the copied properties; the search button also aligns
                // itself, with offsets taken from the old margin (negative right, top).
                if (!search) continue;
                made->SetAutoAlign(TRUE);
                made->SetAutoAlignType(2);
                made->SetAutoAlignOffset(-margin.right, margin.top);
                const char* unseen = described ? described->Attribute(unseenKey) : nullptr;
                if (unseen)
                    made->SetUnseen(win32::EqualsNoCaseAscii(std::string_view(unseen), "true") ? TRUE
                                                                                               : FALSE);
            }
        }
        old->SetUnseen(TRUE);
    };
    split(L"BtnSearch", true);
    split(L"BtnLeft", false);
    split(L"BtnRight", false);
    // This clears the second normal image of the original buttons only, after their copies were
    // made above.
    for (const wchar_t* name : {L"BtnLeft", L"BtnRight"}) {
        if (CKXButton* old = FindChildButton(name)) old->SetNormalImg2(nullptr);
    }

    // Each missing split line is made as a one-by-two opaque black button; PlaceSplitLine later
    // insets it by these 20-pixel side margins.
    for (const wchar_t* name : {L"H_BtnLine", L"V_BtnLine"}) {
        if (FindChildButton(name)) continue;
        if (CKXButton* line = CreateChildButton(name)) {
            line->SetMargin(RECT{20, 0, 20, 0});
            line->SetSize(1, 2);
            line->SetNormalColor(0xFF000000u);
        }
    }

    // Tool texts are set only for catalog entries that have an orientation and a tool tip, and
    // only on the variants that exist.
    for (const ButtonEntry& b : ButtonCatalog()) {
        if (!b.candidateOriented || b.toolTip == nullptr) continue;
        for (const wchar_t* prefix : {L"H_", L"V_"}) {
            if (CKXButton* button = FindChildButton(prefix + std::wstring(b.name)))
                button->SetToolText(b.toolTip);
        }
    }

    // A page button without a disabled image takes its second normal image as its disabled look,
    // and each page button is then raised with BringToTop.
    for (const wchar_t* name : {L"H_BtnLeft", L"V_BtnLeft", L"H_BtnRight", L"V_BtnRight"}) {
        CKXButton* button = FindChildButton(name);
        if (!button) continue;
        CKXImage* disabled = nullptr;
        CKXImage* second = nullptr;
        button->GetDisableImg(&disabled);
        button->GetNormalImg2(&second);
        if (!disabled && second) button->SetDisableImg(second);
        BringToTop(button);
    }
}

// ---- orientation ----

HRESULT CCandidateWin::SetLayoutMode(int mode) {
    const int old = layoutMode_;
    layoutMode_ = mode;
    // Only modes 1 (horizontal) and 2 (vertical) swap the background and the active margins; any
    // other mode is just stored and announced.
    if (mode == 1 || mode == 2) {
        const bool vertical = mode == 2;
        SetBkground(vertical ? bkgroundV_.Get() : bkgroundH_.Get());
        style_.candMargin = vertical ? marginV_ : marginH_;
        style_.compMargin = vertical ? compMarginV_ : compMarginH_;
    }
    // Each orientation has its own page buttons; the content is one, so the buttons of the orientation
    // switched to follow it (they kept whatever the content was when that orientation was last shown).
    if (mode != old) UpdatePageButtons();
    // The notice carries {new, old}; OnMessage turns it into TriggerRelayoutChange, which shows
    // the buttons of the new orientation before Relayout runs.
    tagKXMsgArg arg = MakeMsgArg(KXM_PARENTNOTICE, {mode, old});
    arg.size = KXMSG_SIZE_FULL;
    BOOL noBubble = FALSE;
    GetNoBubbleGeometry(&noBubble);
    BOOL handled = FALSE;
    intptr_t result = 0;
    // When the no-bubble geometry flag is set, the notice is routed to the window itself only;
    // otherwise it takes the whole route.
    SendFrameMessage(this, &arg, &handled, &result, noBubble ? KXROUTE_SELF_PRE : KXROUTE_ALL);
    Relayout();
    return S_OK;
}

HRESULT CCandidateWin::ApplyLayoutMode() {
    // The same as switching, with nothing to switch from.
    const int mode = layoutMode_;
    // Clearing the mode first makes any nonzero mode count as a change, so the page buttons are
    // refreshed and the notice carries old 0. For example, a stored 2 sends {2, 0}, which shows
    // the V_ buttons and hides the H_ ones.
    layoutMode_ = 0;
    return SetLayoutMode(mode);
}

void CCandidateWin::TriggerRelayoutChange(int newMode, int oldMode) {
    // When the mode did not change, no button is touched. For a mode other than 1 or 2, every
    // oriented variant is hidden.
    if (newMode == oldMode) return;
    TraceScope trace(L"CCandidateWin::TriggerRelayoutChange");
    // The variant of the other orientation hides.
    for (const ButtonEntry& b : ButtonCatalog()) {
        if (!b.candidateOriented) continue;
        if (CKXButton* v = FindChildButton(L"V_" + std::wstring(b.name)))
            v->SetShown(newMode == 2 ? TRUE : FALSE);
        if (CKXButton* h = FindChildButton(L"H_" + std::wstring(b.name)))
            h->SetShown(newMode == 1 ? TRUE : FALSE);
    }
    // Several user buttons may share one name, so all of them are collected and switched.
    for (const auto& [name, mode] : {std::pair{L"V_BtnUser", 2}, std::pair{L"H_BtnUser", 1}}) {
        std::vector<CKXButton*> users;
        FindChildButtons(name, &users);
        for (CKXButton* b : users) b->SetShown(newMode == mode ? TRUE : FALSE);
    }
}

// ---- page buttons and the split line ----

CKXButton* CCandidateWin::PageButton(bool next) {
    // Outside modes 1 and 2 there is no page button, so UpdatePageButtons does nothing then.
    if (layoutMode_ == 1) return FindChildButton(next ? L"H_BtnRight" : L"H_BtnLeft");
    if (layoutMode_ == 2) return FindChildButton(next ? L"V_BtnRight" : L"V_BtnLeft");
    return nullptr;
}

CKXButton* CCandidateWin::SplitLineButton() {
    if (layoutMode_ == 1) return FindChildButton(L"H_BtnLine");
    if (layoutMode_ == 2) return FindChildButton(L"V_BtnLine");
    return nullptr;
}

void CCandidateWin::UpdatePageButtons() {
    // The previous-page button is enabled while canPageUp is nonzero, and the next-page button
    // while isLastPage is zero.
    if (CKXButton* previous = PageButton(false)) previous->SetEnable(data_.canPageUp != 0 ? TRUE : FALSE);
    if (CKXButton* next = PageButton(true)) next->SetEnable(data_.isLastPage == 0 ? TRUE : FALSE);
}

void CCandidateWin::PlaceSplitLine() {
    CKXButton* line = SplitLineButton();
    // An absent or hidden line keeps its old rectangle.
    if (!line || !line->IsVisible()) return;
    RECT margin{};
    line->GetMargin(&margin);
    // The line spans the split band, inset by its own side margins. For example, a band from 0 to
    // 200 with 20-pixel margins places it from 20 to 180; top and bottom come straight from the
    // band.
    line->SetRect(RECT{TruncToInt(D(splitBand_.left) + margin.left), TruncToInt(splitBand_.top),
                       TruncToInt(D(splitBand_.right) - margin.right), TruncToInt(splitBand_.bottom)});
}

// ---- content and layout lock ----

HRESULT CCandidateWin::SetCandidateData(const CandidateData& data) {
    // The page buttons follow the new content even while layout is locked; the result is then
    // S_FALSE, because Relayout returns 0.
    data_ = data;
    UpdatePageButtons();
    return Relayout() ? S_OK : S_FALSE;
}

bool CCandidateWin::LockLayout(bool lock) {
    const bool previous = layoutLocked_;
    layoutLocked_ = lock;
    // Unlocking always lays out, even if the layout was not locked before.
    if (!lock) Relayout();
    return previous;
}

// ---- framework messages ----

HRESULT CCandidateWin::OnMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                                 bool& continueFlag) {
    // Only messages whose source is this window are acted on here; every message still goes on to
    // the base window.
    if (arg && SameElement(source, this)) {
        switch (arg->id) {
            case KXM_PARENTNOTICE:
                TriggerRelayoutChange(static_cast<int>(arg->param[0]), static_cast<int>(arg->param[1]));
                break;
            case KXM_SIZECHANGED:
                PlaceSplitLine();
                break;
            case KXM_PAINT:
                if (!contentDeferred_) {
                    // For a paint, param[0] carries the paint view; the content is drawn at the
                    // view's origin unless RenderToImage is painting it itself.
                    auto* view = reinterpret_cast<CKXPaintView*>(arg->param[0]);
                    if (view && view->context)
                        PaintContentAt(view->context, view->origin.left, view->origin.top);
                }
                break;
            default:
                break;
        }
    }
    return CKXWindow::OnMessage(source, arg, handled, result, continueFlag);
}

CKXImage* CCandidateWin::CurrentBackground() {
    CKXImage* image = nullptr;
    GetBkground(&image);
    return image;
}

// With stretching on, the result is the font scale but never below 100 (a scale of 80 gives 100);
// with stretching off, it is 1000.
int CCandidateWin::EffectiveScale() const { return stretchWithFont_ == 1 ? std::max(fontScale_, 100) : 1000; }

HRESULT CCandidateWin::PaintBackground(intptr_t paintView) {
    // With stretching off, the base window paints the background as usual.
    if (stretchWithFont_ != 1) return CKXWindow::PaintBackground(paintView);
    auto* view = reinterpret_cast<CKXPaintView*>(paintView);
    if (!view) return E_FAIL;
    if (CKXImage* image = CurrentBackground()) {
        // The background is scaled over the local rectangle; a window without a background still
        // reports S_OK.
        image->DrawScaledInView(std::max(fontScale_, 100), view, GetLocalRectValue(), true);
    }
    return S_OK;
}

HRESULT CCandidateWin::GetWindowShape(HRGN* out) {
    if (!out) return E_FAIL;
    *out = nullptr;
    // Shaping happens only while the region comes from the picture; CreateHostWindow turns this
    // off for layered windows.
    if (!GetRegionFromPicture()) return E_FAIL;
    CKXImage* image = CurrentBackground();
    if (!image) return E_FAIL;
    SIZE size{};
    GetSize(&size);
    // Sizes that IsRenderableSize rejects give no region.
    if (!IsRenderableSize(size.cx, size.cy)) return E_FAIL;
    // The background alone is drawn into an offscreen picture of the window's size, scaled the
    // same way as PaintBackground, and the region is made from that bitmap.
    CWin32PaintContext picture(size.cx, size.cy);
    if (!picture.GetBitmap()) return E_FAIL;
    CKXPaintView view{nullptr, &picture, RECT{0, 0, size.cx, size.cy}};
    if (stretchWithFont_ == 1) {
        image->DrawScaledInView(std::max(fontScale_, 100), &view, RECT{0, 0, size.cx, size.cy}, true);
    } else {
        image->DrawInView(&view, RECT{0, 0, size.cx, size.cy}, true);
    }
    IImage* drawn = picture.GetBitmapImage();
    *out = drawn ? drawn->CreateRegion() : nullptr;
    return *out ? S_OK : E_FAIL;
}

// ---- host window and rendering ----

HRESULT CCandidateWin::CreateHostWindow(HINSTANCE instance) {
    // The first size is the horizontal background's drawn size, or 1 by 1 when there is none or
    // its size is not positive.
    SIZE initial{1, 1};
    if (bkgroundH_) {
        SIZE drawn{};
        if (SUCCEEDED(bkgroundH_->GetDrawSize(&drawn)) && drawn.cx > 0 && drawn.cy > 0) initial = drawn;
    }
    // A layered window does without region shaping.
    if (layered_) SetRegionFromPicture(false);
    const HRESULT hr =
        CMsgReceiver::Create(L"inputBar", WS_POPUP | WS_DISABLED | WS_CLIPSIBLINGS,
                             WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, 0, 0, 1, 1, nullptr, instance);
    if (FAILED(hr)) return hr;
    SetHostWindow(GetWindowHandle());
    SetMsgSrc(this);
    SetSize(std::min<LONG>(initial.cx, kMaxPreviewSide), std::min<LONG>(initial.cy, kMaxPreviewSide));
    // WS_EX_LAYERED is added only after the window exists.
    if (layered_) ChangeExStyle(0, WS_EX_LAYERED, 0);
    Show(SW_SHOWNOACTIVATE);
    // Every new host window starts horizontal; the change from the previous mode shows the H_
    // buttons.
    SetLayoutMode(1);
    return S_OK;
}

std::unique_ptr<CWin32Image> CCandidateWin::RenderToImage(BYTE alpha) {
    SIZE size{};
    GetSize(&size);
    // While the flag is set, the paint message skips the content, so the callback paints it
    // exactly once, at 0,0, on top of the printed window.
    contentDeferred_ = true;
    auto picture = PrintWindowToImage(
        GetWindowHandle(), size.cx, size.cy, alpha, [this](IPaintContext* c) { PaintContentAt(c, 0, 0); },
        L"CCandidateWin::RenderToImage");
    // The flag is cleared even when no picture was made, so later paints draw the content again.
    contentDeferred_ = false;
    return picture;
}

HRESULT CCandidateWin::DrawTo(IPaintContext* context, const RECT& rect) {
    if (!context) return E_INVALIDARG;
    // The window is rendered fully opaque and drawn into the rectangle; a failed render gives
    // E_FAIL.
    std::unique_ptr<CWin32Image> picture = RenderToImage(255);
    if (!picture) return E_FAIL;
    return context->DrawImageIn(rect, picture.get(), 255);
}

}  // namespace preview
