// Resolves each face name given on the command line the way the program does and draws "皮肤" with it.
// Prints one line per face: the name, the font file it resolved to (empty when it resolved to nothing)
// and how many pixels the text inked. The install test runs a copy of it from inside an installation.
#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/win32/gdi.h"
#include "platform/win32/gdi_font.h"
#include "platform/win32/text.h"

int main(int argc, char** argv) {
    constexpr int W = 64, H = 32;
    for (int i = 1; i < argc; ++i) {
        LOGFONTW log;
        log.lfHeight = -20;
        log.lfCharSet = GB2312_CHARSET;
        std::wcsncpy(log.lfFaceName, win32::Utf8ToWide(argv[i]).c_str(), LF_FACESIZE - 1);
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT font = CreateFontIndirectW(&log);
        HGDIOBJ oldFont = SelectObject(dc, font);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = W;
        info.bmiHeader.biHeight = -H;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        uint32_t* bits = nullptr;
        HBITMAP bitmap =
            CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        RECT all{0, 0, W, H};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, 2, 2, L"皮肤", 2);
        int inked = 0;
        for (int p = 0; p < W * H; ++p) inked += bits[p] != 0xFFFFFFFFu;

        std::string file;
        int index = -1;
        win32::gdi::GetFontFile(font, &file, &index);
        std::printf("%s\t%s\t%d\n", argv[i], file.c_str(), inked);

        SelectObject(dc, oldBitmap);
        SelectObject(dc, oldFont);
        DeleteObject(bitmap);
        DeleteObject(font);
        DeleteDC(dc);
    }
    return 0;
}
