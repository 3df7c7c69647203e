// Scoped device-context objects: each changes one thing on a context and puts it back when it ends,
// so drawing code can change a context inside a block and leave it as it was. Also CDIBBitmap, the
// owner of one 32-bit section.
#pragma once

#include "platform/win32/gdi.h"
#include "platform/win32/user32.h"

// Picks a stock object by its number (GetStockObject) where a constructor also takes a colour.
struct StockObject {
    int index;
};

class CPenDC {
public:
    CPenDC(HDC dc, int style, int width, COLORREF colour);
    CPenDC(HDC dc, const LOGPEN& pen);
    CPenDC(HDC dc, StockObject stock);
    CPenDC(HDC dc, DWORD style, DWORD width, const LOGBRUSH& brush, DWORD styleCount, const DWORD* styles);
    virtual ~CPenDC();
    CPenDC(const CPenDC&) = delete;
    CPenDC& operator=(const CPenDC&) = delete;

    // Replaces the pen; the old one is deselected and deleted first.
    void SetPen(int style, int width, COLORREF colour);
    COLORREF GetColor() const;

private:
    void Select(HPEN pen);
    void Release();

    HDC dc_;
    HPEN pen_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

class CSolidBrushDC {
public:
    CSolidBrushDC(HDC dc, COLORREF colour);
    CSolidBrushDC(HDC dc, StockObject stock);
    virtual ~CSolidBrushDC();
    CSolidBrushDC(const CSolidBrushDC&) = delete;
    CSolidBrushDC& operator=(const CSolidBrushDC&) = delete;

    void SetColor(COLORREF colour);
    COLORREF GetColor() const;

private:
    void Select(HBRUSH brush);
    void Release();

    HDC dc_;
    HBRUSH brush_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

class CFontDC {
public:
    CFontDC(HDC dc, const LOGFONTW& font);
    virtual ~CFontDC();
    CFontDC(const CFontDC&) = delete;
    CFontDC& operator=(const CFontDC&) = delete;

    // Replaces the font; the old one is deselected and deleted first.
    void SetFont(const LOGFONTW& font);
    // Copies out the font's record; E_FAIL without a font.
    HRESULT GetLogFont(LOGFONTW* out) const;

private:
    void Select(HFONT font);
    void Release();

    HDC dc_;
    HFONT font_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

class CTextColorDC {
public:
    CTextColorDC(HDC dc, COLORREF colour);
    virtual ~CTextColorDC();
    CTextColorDC(const CTextColorDC&) = delete;
    CTextColorDC& operator=(const CTextColorDC&) = delete;
    // The first saved colour stays the one restored.
    void SetColor(COLORREF colour);

private:
    HDC dc_;
    COLORREF saved_;
};

class CBkModeDC {
public:
    CBkModeDC(HDC dc, int mode);
    virtual ~CBkModeDC();
    CBkModeDC(const CBkModeDC&) = delete;
    CBkModeDC& operator=(const CBkModeDC&) = delete;
    void SetMode(int mode);

private:
    HDC dc_;
    int saved_;
};

class CSaveDC {
public:
    explicit CSaveDC(HDC dc);
    virtual ~CSaveDC();
    CSaveDC(const CSaveDC&) = delete;
    CSaveDC& operator=(const CSaveDC&) = delete;
    // Restores the earlier saved state first, then saves again.
    void Save();

private:
    HDC dc_;
    int saved_ = 0;
};

class CCompatibleDC {
public:
    explicit CCompatibleDC(HDC dc);
    CCompatibleDC(HDC dc, int width, int height);
    // Compatible with the window's context, which is released at once.
    explicit CCompatibleDC(HWND window);
    CCompatibleDC(HWND window, int width, int height);
    virtual ~CCompatibleDC();
    CCompatibleDC(const CCompatibleDC&) = delete;
    CCompatibleDC& operator=(const CCompatibleDC&) = delete;
    HDC GetDC() const { return dc_; }
    HBITMAP GetBitmap() const { return bitmap_; }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

class CCompatibleBitmap {
public:
    CCompatibleBitmap(HDC dc, int width, int height);
    virtual ~CCompatibleBitmap();
    CCompatibleBitmap(const CCompatibleBitmap&) = delete;
    CCompatibleBitmap& operator=(const CCompatibleBitmap&) = delete;
    HBITMAP GetBitmap() const { return bitmap_; }

private:
    HBITMAP bitmap_ = nullptr;
};

class CBitmapDC {
public:
    // Selects a bitmap that stays the caller's.
    CBitmapDC(HDC dc, HBITMAP bitmap);
    // Makes and owns a compatible bitmap.
    CBitmapDC(HDC dc, int width, int height);
    virtual ~CBitmapDC();
    CBitmapDC(const CBitmapDC&) = delete;
    CBitmapDC& operator=(const CBitmapDC&) = delete;
    HBITMAP GetBitmap() const { return bitmap_; }

private:
    HDC dc_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    bool owned_ = false;
};

class CViewportDC {
public:
    CViewportDC(HDC dc, POINT origin);
    virtual ~CViewportDC();
    CViewportDC(const CViewportDC&) = delete;
    CViewportDC& operator=(const CViewportDC&) = delete;

private:
    HDC dc_;
    POINT saved_;
};

// One 32-bit bottom-up section, deleted with the object unless detached.
class CDIBBitmap {
public:
    CDIBBitmap(int width, int height);
    virtual ~CDIBBitmap();
    CDIBBitmap(const CDIBBitmap&) = delete;
    CDIBBitmap& operator=(const CDIBBitmap&) = delete;

    // Hands the bitmap over to the caller; the header and pixel pointer are cleared.
    HBITMAP Detach();
    HBITMAP GetBitmap() const { return bitmap_; }
    const BITMAPINFOHEADER& GetHeader() const { return header_; }
    void* GetPixels() const { return pixels_; }

private:
    HBITMAP bitmap_ = nullptr;
    BITMAPINFOHEADER header_;
    void* pixels_ = nullptr;
};
