// Scoped device-context objects and CDIBBitmap.
#include "imaging/utility/hdc.h"

#include "platform/log/log.h"

// ---- CPenDC ----

CPenDC::CPenDC(HDC dc, int style, int width, COLORREF colour) : dc_(dc) {
    // Both width fields get the same value, though the pen width is read from the x member.
    LOGPEN pen;
    pen.lopnStyle = static_cast<UINT>(style);
    pen.lopnWidth = POINT{width, width};
    pen.lopnColor = colour;
    // If creation fails, Select stores a null pen and selects nothing, so Release has nothing to
    // restore or delete.
    Select(CreatePenIndirect(&pen));
}

CPenDC::CPenDC(HDC dc, const LOGPEN& pen) : dc_(dc) { Select(CreatePenIndirect(&pen)); }

CPenDC::CPenDC(HDC dc, StockObject stock) : dc_(dc) {
    HGDIOBJ object = GetStockObject(stock.index);
    // Only a stock object of pen kind is selected; a brush or font index leaves the context
    // unchanged and GetColor returns CLR_INVALID.
    if (object && object->kind == GdiObjectKind::Pen) Select(static_cast<HPEN>(object));
}

CPenDC::CPenDC(HDC dc, DWORD style, DWORD width, const LOGBRUSH& brush, DWORD styleCount, const DWORD* styles)
    : dc_(dc) {
    Select(ExtCreatePen(style, width, &brush, styleCount, styles));
}

CPenDC::~CPenDC() { Release(); }

void CPenDC::Select(HPEN pen) {
    pen_ = pen;
    // previous_ is set only after a real selection, so Release restores exactly what this object
    // displaced and does nothing otherwise.
    if (dc_ && pen_) previous_ = SelectObject(dc_, pen_);
}

void CPenDC::Release() {
    // Restoring the displaced object first means pen_ is no longer selected when it is deleted.
    if (previous_) SelectObject(dc_, previous_);
    if (pen_) DeleteObject(pen_);  // a stock pen refuses deletion, which is what is wanted
    pen_ = nullptr;
    previous_ = nullptr;
}

void CPenDC::SetPen(int style, int width, COLORREF colour) {
    // Release puts the context's original pen back first, so the next Select captures that
    // original again and the destructor still restores the state from before construction.
    Release();
    LOGPEN pen;
    pen.lopnStyle = static_cast<UINT>(style);
    pen.lopnWidth = POINT{width, width};
    pen.lopnColor = colour;
    Select(CreatePenIndirect(&pen));
}

COLORREF CPenDC::GetColor() const {
    LOGPEN pen;
    // CLR_INVALID covers both having no pen and GetObjectW copying zero bytes.
    if (!pen_ || GetObjectW(pen_, sizeof(pen), &pen) == 0) return CLR_INVALID;
    return pen.lopnColor;
}

// ---- CSolidBrushDC ----

CSolidBrushDC::CSolidBrushDC(HDC dc, COLORREF colour) : dc_(dc) { Select(CreateSolidBrush(colour)); }

CSolidBrushDC::CSolidBrushDC(HDC dc, StockObject stock) : dc_(dc) {
    HGDIOBJ object = GetStockObject(stock.index);
    // Only a stock object of brush kind is selected; any other kind leaves brush_ null.
    if (object && object->kind == GdiObjectKind::Brush) Select(static_cast<HBRUSH>(object));
}

CSolidBrushDC::~CSolidBrushDC() { Release(); }

void CSolidBrushDC::Select(HBRUSH brush) {
    brush_ = brush;
    if (dc_ && brush_) previous_ = SelectObject(dc_, brush_);
}

void CSolidBrushDC::Release() {
    if (previous_) SelectObject(dc_, previous_);
    // As with the pen, a stock brush reaches DeleteObject here too.
    if (brush_) DeleteObject(brush_);
    brush_ = nullptr;
    previous_ = nullptr;
}

void CSolidBrushDC::SetColor(COLORREF colour) {
    Release();
    Select(CreateSolidBrush(colour));
}

COLORREF CSolidBrushDC::GetColor() const {
    LOGBRUSH brush;
    if (!brush_ || GetObjectW(brush_, sizeof(brush), &brush) == 0) return CLR_INVALID;
    return brush.lbColor;
}

// ---- CFontDC ----

CFontDC::CFontDC(HDC dc, const LOGFONTW& font) : dc_(dc) { Select(CreateFontIndirectW(&font)); }

CFontDC::~CFontDC() { Release(); }

void CFontDC::Select(HFONT font) {
    font_ = font;
    if (!dc_ || !font_) return;
    previous_ = SelectObject(dc_, font_);
    // A context that had no font of its own draws with the stock font: that is what comes back.
    if (!previous_ && GetCurrentObject(dc_, OBJ_FONT) == font_) previous_ = GetStockObject(SYSTEM_FONT);
}

void CFontDC::Release() {
    if (previous_) SelectObject(dc_, previous_);
    if (font_) DeleteObject(font_);
    font_ = nullptr;
    previous_ = nullptr;
}

void CFontDC::SetFont(const LOGFONTW& font) {
    Release();
    Select(CreateFontIndirectW(&font));
}

HRESULT CFontDC::GetLogFont(LOGFONTW* out) const {
    // A partial copy counts as failure: anything short of a full LOGFONTW gives E_FAIL.
    if (!out || !font_ || GetObjectW(font_, sizeof(LOGFONTW), out) != static_cast<int>(sizeof(LOGFONTW))) {
        return E_FAIL;
    }
    return S_OK;
}

// ---- CTextColorDC, CBkModeDC ----

CTextColorDC::CTextColorDC(HDC dc, COLORREF colour) : dc_(dc), saved_(SetTextColor(dc, colour)) {}
CTextColorDC::~CTextColorDC() {
    // saved_ is what SetTextColor returned in the constructor; CLR_INVALID means that call failed,
    // so nothing is restored.
    if (saved_ != CLR_INVALID) SetTextColor(dc_, saved_);
}
// saved_ is left alone, so the destructor restores the colour from before construction, not the
// last one set here.
void CTextColorDC::SetColor(COLORREF colour) { SetTextColor(dc_, colour); }

CBkModeDC::CBkModeDC(HDC dc, int mode) : dc_(dc), saved_(SetBkMode(dc, mode)) {}
CBkModeDC::~CBkModeDC() {
    if (saved_ != 0) SetBkMode(dc_, saved_);
}
void CBkModeDC::SetMode(int mode) {
    const int old = SetBkMode(dc_, mode);
    // If the constructor's call failed (saved_ 0), the first later success supplies the value to
    // restore. Example: the constructor fails, then SetMode(TRANSPARENT) returns OPAQUE, so OPAQUE
    // is restored at the end and later calls don't overwrite it.
    if (saved_ == 0) saved_ = old;
}

// ---- CSaveDC ----

CSaveDC::CSaveDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
CSaveDC::~CSaveDC() {
    if (saved_ != 0) RestoreDC(dc_, saved_);
}
void CSaveDC::Save() {
    // Only one saved level is held: changes made since the last save are undone before saving
    // anew.
    if (saved_ != 0) RestoreDC(dc_, saved_);
    saved_ = SaveDC(dc_);
}

// ---- CCompatibleDC, CCompatibleBitmap, CBitmapDC ----

CCompatibleDC::CCompatibleDC(HDC dc) : dc_(CreateCompatibleDC(dc)) {}

CCompatibleDC::CCompatibleDC(HDC dc, int width, int height) : dc_(CreateCompatibleDC(dc)) {
    // Without a context, bitmap_ and previous_ stay null and the destructor does nothing but
    // check.
    if (!dc_) return;
    // The bitmap is made from the source context, not dc_, so it takes the source's format rather
    // than the new context's default bitmap.
    bitmap_ = CreateCompatibleBitmap(dc, width, height);
    if (bitmap_) previous_ = SelectObject(dc_, bitmap_);
}

CCompatibleDC::CCompatibleDC(HWND window) {
    HDC windowDc = ::GetDC(window);
    dc_ = CreateCompatibleDC(windowDc);
    if (windowDc) ReleaseDC(window, windowDc);
}

CCompatibleDC::CCompatibleDC(HWND window, int width, int height) {
    HDC windowDc = ::GetDC(window);
    dc_ = CreateCompatibleDC(windowDc);
    if (dc_) {
        // If the window context could not be had, the bitmap falls back to the new context's own
        // format.
        bitmap_ = CreateCompatibleBitmap(windowDc ? windowDc : dc_, width, height);
        if (bitmap_) previous_ = SelectObject(dc_, bitmap_);
    }
    if (windowDc) ReleaseDC(window, windowDc);
}

CCompatibleDC::~CCompatibleDC() {
    // Order matters: deselect the bitmap, delete it, then delete the context.
    if (previous_) SelectObject(dc_, previous_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
}

CCompatibleBitmap::CCompatibleBitmap(HDC dc, int width, int height)
    : bitmap_(CreateCompatibleBitmap(dc, width, height)) {}
CCompatibleBitmap::~CCompatibleBitmap() {
    if (bitmap_) DeleteObject(bitmap_);
}

CBitmapDC::CBitmapDC(HDC dc, HBITMAP bitmap) : dc_(dc), bitmap_(bitmap) {
    if (dc_ && bitmap_) previous_ = SelectObject(dc_, bitmap_);
}

CBitmapDC::CBitmapDC(HDC dc, int width, int height)
    : dc_(dc), bitmap_(CreateCompatibleBitmap(dc, width, height)), owned_(true) {
    if (dc_ && bitmap_) previous_ = SelectObject(dc_, bitmap_);
}

CBitmapDC::~CBitmapDC() {
    if (previous_) SelectObject(dc_, previous_);
    // Only the bitmap made by the width/height constructor is deleted; a caller's bitmap is only
    // deselected.
    if (owned_ && bitmap_) DeleteObject(bitmap_);
}

// ---- CViewportDC ----

CViewportDC::CViewportDC(HDC dc, POINT origin) : dc_(dc) {
    // The old origin lands in saved_ for the destructor to put back.
    SetViewportOrgEx(dc, origin.x, origin.y, &saved_);
}
CViewportDC::~CViewportDC() { SetViewportOrgEx(dc_, saved_.x, saved_.y, nullptr); }

// ---- CDIBBitmap ----

CDIBBitmap::CDIBBitmap(int width, int height) {
    header_.biSize = sizeof(BITMAPINFOHEADER);
    header_.biWidth = width;
    header_.biHeight = height;
    header_.biPlanes = 1;
    header_.biBitCount = 32;
    header_.biCompression = BI_RGB;
    // Product taken in 64 bits, then cut to DWORD. Example: 1920 by 1080 gives 1920*4*1080 =
    // 8,294,400 bytes.
    header_.biSizeImage =
        static_cast<DWORD>(static_cast<uint64_t>(width) * 4 * static_cast<uint64_t>(height));
    BITMAPINFO info{};
    info.bmiHeader = header_;
    // pixels_ receives the address of the section's memory, valid while bitmap_ lives.
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels_, nullptr, 0);
    if (!bitmap_) {
        // A fixed source name and line: log readers match on them.
        LogCategory(LOG_LEVEL_ERROR, L"assert", L"ASSERT @ %S(%d)", "utility/HDC", 292);
        // On failure the header is zeroed so GetHeader reports 0 by 0 and GetPixels null.
        header_ = BITMAPINFOHEADER{};
        pixels_ = nullptr;
    }
}

CDIBBitmap::~CDIBBitmap() {
    if (bitmap_) DeleteObject(bitmap_);
}

// After this the destructor deletes nothing; the caller owns the bitmap and must delete it.
HBITMAP CDIBBitmap::Detach() {
    HBITMAP bitmap = bitmap_;
    bitmap_ = nullptr;
    header_ = BITMAPINFOHEADER{};
    pixels_ = nullptr;
    return bitmap;
}
