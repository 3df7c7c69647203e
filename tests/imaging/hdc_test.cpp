/*
 * Checks the scoped context wrappers: each one changes a context when it is built and undoes that
 * change when it goes out of scope. The tests compare the context's current pen, brush, bitmap,
 * font, text color, background mode and viewport origin before and after a scope. Because locals
 * are destroyed in reverse order, each wrapper must restore exactly what it found. Ownership is
 * checked afterwards through DeleteObject, which succeeds on a handle the scope left alone and
 * fails on one the scope already deleted.
 */
#include "imaging/utility/hdc.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

TEST(ScopedDc, EachObjectPutsTheContextBack) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ pen0 = GetCurrentObject(dc, OBJ_PEN), brush0 = GetCurrentObject(dc, OBJ_BRUSH);
    HGDIOBJ bitmap0 = GetCurrentObject(dc, OBJ_BITMAP);
    {
        CPenDC pen(dc, PS_SOLID, 2, RGB(1, 2, 3));
        EXPECT_NE(GetCurrentObject(dc, OBJ_PEN), pen0);
        EXPECT_EQ(pen.GetColor(), RGB(1, 2, 3));
        // SetPen swaps in a new pen; the pen found at entry is still the one restored when the
        // scope ends.
        pen.SetPen(PS_SOLID, 1, RGB(4, 5, 6));
        EXPECT_EQ(pen.GetColor(), RGB(4, 5, 6));
        CSolidBrushDC brush(dc, RGB(7, 8, 9));
        EXPECT_EQ(brush.GetColor(), RGB(7, 8, 9));
        // A stock brush is selected as it is, yet the scope must still end with brush0 current
        // rather than the brush above.
        CSolidBrushDC stock(dc, StockObject{BLACK_BRUSH});
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(BLACK_BRUSH));
        CTextColorDC text(dc, RGB(1, 1, 1));
        text.SetColor(RGB(2, 2, 2));
        CBkModeDC mode(dc, TRANSPARENT);
        CViewportDC viewport(dc, POINT{3, 4});
        POINT o;
        GetViewportOrgEx(dc, &o);
        EXPECT_EQ(o, (POINT{3, 4}));
        CBitmapDC bitmap(dc, 4, 4);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bitmap.GetBitmap());
    }
    // The destructors ran in reverse order, so the pen, brush and bitmap found at entry are
    // current again.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen0);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush0);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bitmap0);
    // Black text and OPAQUE mode are a new context's defaults, so these checks show the text and
    // mode wrappers restored them.
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    POINT o;
    GetViewportOrgEx(dc, &o);
    EXPECT_EQ(o, (POINT{0, 0}));
    {
        // CSaveDC records the context state when it is built and restores it when it is destroyed.
        CSaveDC save(dc);
        SetTextColor(dc, RGB(9, 9, 9));
        save.Save();  // restores, then saves again
        EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
        SetTextColor(dc, RGB(8, 8, 8));
    }
    // The state taken at Save is restored, which undoes the 8, 8, 8 text color.
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    DeleteDC(dc);
}

TEST(ScopedDc, BitmapOwnershipAndMemoryContexts) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP mine = CreateCompatibleBitmap(dc, 2, 2);
    { CBitmapDC borrowed(dc, mine); }
    EXPECT_TRUE(DeleteObject(mine));  // not deleted by the scope, and deselected
    HBITMAP kept = nullptr;
    {
        // With a size, the memory context gets its own bitmap selected into it, and both are
        // deleted when the scope ends.
        CCompatibleDC memory(dc, 3, 3);
        ASSERT_NE(memory.GetDC(), nullptr);
        kept = memory.GetBitmap();
        EXPECT_EQ(GetCurrentObject(memory.GetDC(), OBJ_BITMAP), kept);
        CCompatibleBitmap extra(dc, 5, 5);
        EXPECT_NE(extra.GetBitmap(), nullptr);
    }
    EXPECT_FALSE(DeleteObject(kept));  // already deleted with its context
    DeleteDC(dc);
}

TEST(ScopedDc, MemoryContextsCompatibleWithAWindow) {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = L"ZunoScopedDcTest";
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, L"ZunoScopedDcTest", L"", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    {
        CCompatibleDC memory(window, 7, 5);
        ASSERT_NE(memory.GetDC(), nullptr);
        BITMAP view{};
        ASSERT_NE(GetObjectW(memory.GetBitmap(), sizeof(view), &view), 0);
        EXPECT_EQ(view.bmWidth, 7);
        EXPECT_EQ(view.bmHeight, 5);
        EXPECT_EQ(GetCurrentObject(memory.GetDC(), OBJ_BITMAP), memory.GetBitmap());
        // Given only the window, the context gets no bitmap.
        CCompatibleDC plain(window);
        EXPECT_NE(plain.GetDC(), nullptr);
        EXPECT_EQ(plain.GetBitmap(), nullptr);
    }
    EXPECT_TRUE(DestroyWindow(window));
    CCompatibleDC orphan(static_cast<HWND>(nullptr), 3, 3);  // no window: a context of its own
    EXPECT_NE(orphan.GetBitmap(), nullptr);
}

TEST(ScopedDc, DibBitmapDetachesOrLogsFailure) {
    HBITMAP detached = nullptr;
    {
        CDIBBitmap dib(4, 2);
        ASSERT_NE(dib.GetBitmap(), nullptr);
        EXPECT_NE(dib.GetPixels(), nullptr);
        // 4 × 2 pixels at 4 bytes each give 32 bytes of image.
        EXPECT_EQ(dib.GetHeader().biSizeImage, 32u);
        // Detach hands the bitmap to the caller and clears the pixel pointer and header, so the
        // end of the scope deletes nothing and DeleteObject below succeeds.
        detached = dib.Detach();
        EXPECT_EQ(dib.GetPixels(), nullptr);
        EXPECT_EQ(dib.GetHeader().biSize, 0u);
    }
    EXPECT_TRUE(DeleteObject(detached));
    CDIBBitmap none(0, 3);  // CreateDIBSection refuses: the object holds nothing
    EXPECT_EQ(none.GetBitmap(), nullptr);
    EXPECT_EQ(none.GetPixels(), nullptr);
}

TEST(ScopedDc, FontIsSelectedReplacedAndRestored) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ font0 = GetCurrentObject(dc, OBJ_FONT);
    LOGFONTW a;
    a.lfHeight = -12;
    std::wcscpy(a.lfFaceName, L"DejaVu Sans");
    LOGFONTW b = a;
    b.lfHeight = -20;
    b.lfWeight = 700;
    HGDIOBJ first = nullptr;
    {
        CFontDC font(dc, a);
        first = GetCurrentObject(dc, OBJ_FONT);
        EXPECT_NE(first, font0);
        LOGFONTW out;
        ASSERT_EQ(font.GetLogFont(&out), S_OK);
        EXPECT_EQ(out.lfHeight, -12);
        EXPECT_EQ(std::wstring(out.lfFaceName), L"DejaVu Sans");
        // SetFont replaces the selected font, and GetLogFont then reports the new description.
        font.SetFont(b);
        ASSERT_EQ(font.GetLogFont(&out), S_OK);
        EXPECT_EQ(out.lfHeight, -20);
        EXPECT_EQ(out.lfWeight, 700);
        // A null output pointer is refused.
        EXPECT_EQ(font.GetLogFont(nullptr), E_FAIL);
    }
    HGDIOBJ after = GetCurrentObject(dc, OBJ_FONT);
    // The restored font may be the one found at entry or the stock system font; either is
    // accepted.
    EXPECT_TRUE(after == font0 || after == GetStockObject(SYSTEM_FONT));
    EXPECT_FALSE(DeleteObject(first));  // deleted with the scope
    DeleteDC(dc);
}
