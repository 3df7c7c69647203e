// CCandidateWin: the live model of the input method's candidate window. It is a framework window
// (element tree root and real window in one object) loaded from a skin's "candidate.xml", with the
// candidate window's own attributes (fonts, colours, margins, gaps, backgrounds per orientation), the
// switch between horizontal and vertical layout, the layout of composition, candidates, split line and
// page buttons, and the painting of the text. Pictures, buttons and the host window are the framework's.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "imaging/float_rect.h"
#include "platform/win32/gdi_font.h"
#include "platform/win32/ref_counted.h"
#include "preview/candidate_data.h"
#include "uifw/msg_dispatcher.h"
#include "uifw/window.h"

class TiXmlElement;

namespace uifw {
class CKXButton;
class CKXImage;
class CWin32Image;
class CWin32PaintContext;
class IPaintContext;
}  // namespace uifw

namespace preview {

// Colours are packed red | green << 8 | blue << 16 | opacity << 24, as the skin files write them.
struct CandidateSkinStyle {
    wchar_t candFace[32] = L"Arial";
    wchar_t compFace[32] = L"Arial";
    wchar_t numFace[32] = L"Arial";
    LONG skinFontHeight = -16;  // negative: character height in pixels; shared by the three faces
    DWORD hilightIndex = 0xFF7400FFu;
    DWORD cloudIndex = 0xFFABABABu;
    DWORD hilightCand = 0xFF7400FFu;
    DWORD index = 0xFFABABABu;
    DWORD cand = 0xFF000000u;
    DWORD candBkNormal = 0x00FFFFFFu;
    DWORD candBkHover = 0x00FFFFFFu;
    DWORD candTextHover = 0x00FFFFFFu;
    DWORD cloudCand = 0xFF000000u;
    DWORD comp = 0xFF0000FFu;
    DWORD half = 0xFFB96205u;
    DWORD caret = 0xFF7400FFu;
    DWORD feedback = 0xFFD2753Fu;  // edited by the font and colour page; not an attribute of the window
    DWORD tip = 0x00000001u;
    int interval = 5;
    RECT compMargin{0, 0, 0, 0};  // active composition margin
    RECT candMargin{0, 0, 0, 0};  // active candidate margin
    int stretchWithFont = -1;     // as stored in the skin
    bool keepCandSpace = true;
    bool tiles = false;
};

// The colours of the style block that pages read and write by name.
enum class CandidateColor {
    Comp,           // "clrComp"
    Half,           // "clrHalf"
    HilightIndex,   // "clrHilightIndex"
    HilightCand,    // "clrHilightCand"
    Index,          // "clrIndex"
    Cand,           // "clrCand"
    Caret,          // "clrCaret"
    CloudCand,      // "clrCloudCand"
    CloudIndex,     // "clrCloudIndex"
    Tip,            // "clrTip"
    CandTextHover,  // "clrCandTextHover"
    CandBkNormal,   // "clrCandBKNormal"
    CandBkHover,    // "clrCandBKHover"
    Feedback,       // no attribute
};

// One row per colour of the candidate window: the colour, its XML attribute (none for the feedback
// colour, which no skin file holds), where the style keeps it, and whether it is written in the last group
// of attributes (after the margins and gaps) rather than after the fonts.
struct CandidateColorRow {
    CandidateColor which;
    const char* attribute;
    DWORD CandidateSkinStyle::*member;
    bool late;
};
// Every colour, in the order the attributes are read and written within their group.
std::span<const CandidateColorRow> CandidateColors();

enum class CandidateFont { Cand, Comp, Num };

// The four margin sets kept per orientation.
enum class CandidateMargin { MarginH, MarginV, CompMarginH, CompMarginV };

// The rectangles of one candidate after layout.
struct CandLayoutRecord {
    FloatRect text;
    FloatRect end;
    FloatRect background;
};

// A rendered picture may have at most this many pixels on a side and in all; larger windows (from
// hostile margins, gaps or fonts) are held at these bounds by the layout and refused by rendering.
constexpr int kMaxPreviewSide = 16384;
constexpr int64_t kMaxPreviewPixels = int64_t{4} << 20;

class CCandidateWin : public uifw::CKXWindow, public uifw::CMsgDispatcher {
public:
    CCandidateWin();
    ~CCandidateWin() override;

    // The window is never made as a child element: E_FAIL always. The real window is made by the
    // receiver's Create, kept visible beside it.
    using uifw::CMsgReceiver::Create;
    HRESULT Create(uifw::CKXElement* parent) override;
    HRESULT SetProperties(const uifw::PropertyMap& map) override;
    HRESULT GetProperties(uifw::PropertyMap& map) override;
    HRESULT ClearProperty(const char* name) override;
    const char* GetTypeName() const override;
    HRESULT OnMessage(uifw::CKXFrame* source, uifw::tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                      bool& continueFlag) override;
    HRESULT PaintBackground(intptr_t paintView) override;
    HRESULT GetWindowShape(HRGN* out) override;

    // The candidate window's own operations.
    virtual HRESULT CreateHostWindow(HINSTANCE instance);
    virtual HRESULT SetCandidateData(const CandidateData& data);
    // A new picture of the window's size with the window drawn into it; none when the window is empty,
    // too large to render, or has no host window.
    virtual std::unique_ptr<uifw::CWin32Image> RenderToImage(BYTE alpha);
    virtual HRESULT DrawTo(uifw::IPaintContext* context, const RECT& rect);

    // Loads the window from "\candidate.xml" of the package; 0 or the failing status.
    HRESULT LoadSkin(zuno::RefPtr<IDBFile> file);
    HRESULT SetLayoutMode(int mode);
    HRESULT ApplyLayoutMode();
    int GetLayoutMode() const { return layoutMode_; }
    // 1 after laying out, 0 while the layout is locked.
    int Relayout();
    // Returns the previous state; unlocking lays out at once.
    bool LockLayout(bool lock);

    // Display font size (sign ignored): candidate and composition fonts follow it within 12...48.
    void SetFontSize(LONG height);
    // Absolute height of the display number font, which follows SetFontSize unclamped.
    LONG GetFontSize() const;
    int GetFontScale() const { return fontScale_; }
    const LOGFONTW& GetDisplayFont(CandidateFont which) const;

    // Style block.
    const CandidateSkinStyle& Style() const { return style_; }
    HRESULT GetColor(CandidateColor which, DWORD* out) const;
    HRESULT SetColor(CandidateColor which, DWORD colour);
    HRESULT GetFontFace(CandidateFont which, std::wstring* out) const;
    HRESULT SetFontFace(CandidateFont which, const std::wstring& face);
    // The skin's font size (positive), as saved.
    int GetSkinFontSize() const;
    int GetInterval() const { return style_.interval; }
    void SetInterval(int v) { style_.interval = v; }
    // The frame's own margin stays reachable beside the per-part margins.
    using uifw::CKXWindow::GetMargin;
    using uifw::CKXWindow::SetMargin;
    HRESULT GetMargin(CandidateMargin which, RECT* out) const;
    // Setting the set of the orientation shown also makes it active and lays out.
    HRESULT SetMargin(CandidateMargin which, const RECT& margin);
    const RECT& ActiveCompMargin() const { return style_.compMargin; }
    const RECT& ActiveCandMargin() const { return style_.candMargin; }
    int GetStretchWithFont() const { return style_.stretchWithFont; }
    void SetStretchWithFont(int flag);
    bool GetKeepCandSpace() const { return style_.keepCandSpace; }
    void SetKeepCandSpace(bool v) { style_.keepCandSpace = v; }
    bool GetTiles() const { return style_.tiles; }
    void SetTiles(bool v);
    // E_FAIL while the gap is still derived (-1,-1).
    HRESULT GetCandidateGap(POINT* out) const;
    void SetCandidateGap(POINT gap);
    HRESULT GetPageButtonGap(POINT* out) const;
    void SetPageButtonGap(POINT gap);
    // E_ACCESSDENIED when the hot spot is absent.
    HRESULT GetHotSpot(bool vertical, POINT* out) const;
    void SetHotSpot(bool vertical, std::optional<POINT> spot);
    // The stored background of an orientation (none when absent); still owned by the window.
    uifw::CKXImage* GetOrientationBackground(bool vertical) const;
    void SetOrientationBackground(bool vertical, uifw::CKXImage* image);
    void SetCaretVisible(bool visible) { caretVisible_ = visible; }
    bool GetCaretVisible() const { return caretVisible_; }
    // Whether the host window is made layered (and without region shaping); set before CreateHostWindow.
    void SetLayered(bool v) { layered_ = v; }
    int GetSkinVersion() const { return skinVersion_; }

    // Layout results.
    const CandidateData& Data() const { return data_; }
    const FloatRect& ConvertedRect() const { return convertedRect_; }
    const FloatRect& PinyinRect() const { return pinyinRect_; }
    const FloatRect& CaretRect() const { return caretRect_; }
    const FloatRect& SplitBand() const { return splitBand_; }
    const std::vector<CandLayoutRecord>& CandidateRecords() const { return records_; }
    // The gaps the last layout used.
    POINT UsedGaps() const { return usedGaps_; }

    // Paints the composition, the candidates and the caret into `context`, moved by dx, dy.
    void PaintContentAt(uifw::IPaintContext* context, int dx, int dy);

private:
    void RecomputeFontScale();
    void UpgradeOldSkin(const TiXmlElement* root);
    void UpdatePageButtons();
    void TriggerRelayoutChange(int newMode, int oldMode);
    void PlaceSplitLine();
    uifw::CKXButton* PageButton(bool next);
    uifw::CKXButton* SplitLineButton();
    uifw::CKXImage* CurrentBackground();
    int EffectiveScale() const;
    uifw::CWin32PaintContext& Measurer(CandidateFont which);
    void ApplyFontAttribute(CandidateFont which, const std::wstring& text);
    // The setters' work without laying out.
    bool ChangeFontSize(LONG height);
    bool ChangeFontFace(CandidateFont which, const std::wstring& face);
    void StoreMargin(CandidateMargin which, const RECT& margin);

    CandidateSkinStyle style_;
    LOGFONTW candFont_;
    LOGFONTW compFont_;
    LOGFONTW numFont_;
    int layoutMode_ = 0;
    RECT marginH_{0, 0, 0, 0};
    RECT marginV_{0, 0, 0, 0};
    RECT compMarginH_{-1, 19, 29, 2};
    RECT compMarginV_{-1, 19, 29, 2};
    zuno::RefPtr<uifw::CKXImage> bkgroundH_;
    zuno::RefPtr<uifw::CKXImage> bkgroundV_;
    POINT candidateGap_{-1, -1};
    POINT pageButtonGap_{-1, -1};
    std::optional<POINT> hotSpotH_;
    std::optional<POINT> hotSpotV_;
    int fontScale_ = 1000;
    // While the description's font attributes are applied one after another, the scale is worked out
    // once at the end (from the fonts they leave), not for each font in between.
    bool holdFontScale_ = false;
    bool fontScaleHeld_ = false;
    int stretchWithFont_ = -1;  // the effective flag
    int splitThickness_ = 1;
    bool caretVisible_ = true;
    bool layered_ = true;
    bool layoutLocked_ = false;
    int cloudIndex_ = -1;
    int skinVersion_ = 0;
    // While the window prints itself for RenderToImage, the content is left to RenderToImage, which
    // paints it once on top of the window.
    bool contentDeferred_ = false;

    FloatRect convertedRect_;
    FloatRect pinyinRect_;
    FloatRect caretRect_;
    FloatRect splitBand_;
    std::vector<CandLayoutRecord> records_;
    POINT usedGaps_{0, 0};
    CandidateData data_;

    // Measuring contexts kept between layouts, one per font, so that a layout selects no new font.
    std::unique_ptr<uifw::CWin32PaintContext> candMeasurer_;
    std::unique_ptr<uifw::CWin32PaintContext> compMeasurer_;
};

// The face a font attribute ("微软雅黑,16,0") names: the text before the first comma, at most 31 characters.
std::wstring FontAttributeFace(const std::wstring& text);

// Opens the faces a candidate window made for the package measures its text with (the package's fontCand,
// fontComp and fontNum on the window's own fonts), so that a window loaded later finds them ready. It
// touches only the font system, so it may run on any thread, beside a window being loaded.
void WarmCandidateFonts(zuno::RefPtr<IDBFile> file);

}  // namespace preview
