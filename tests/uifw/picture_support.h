// Pictures for the framework's tests: small bitmaps painted by a function, their PNG bytes, and a
// resource file that serves such bytes by entry name to the pictures that read them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/pixel_routines.h"
#include "imaging/png_writer.h"
#include "support/temp_dir.h"
#include "uifw/element.h"
#include "uifw/paint_context.h"
#include "uifw/resource_entry.h"

namespace uifw_test {

// Colours as the pixel routines pack them: red, green, blue, opacity from byte 0 up.
constexpr DWORD Rgba(BYTE r, BYTE g, BYTE b, BYTE a = 255) {
    return DWORD{r} | (DWORD{g} << 8) | (DWORD{b} << 16) | (DWORD{a} << 24);
}

// A bitmap whose pixel (x, y) is paint(x, y), written as given (premultiplied colours expected).
inline HBITMAP MakeBitmap(int w, int h, const std::function<DWORD(int, int)>& paint) {
    HBITMAP b = Bmp32_Create(nullptr, w, h, nullptr);
    BITMAP view;
    GetObjectW(b, sizeof(view), &view);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const DWORD c = paint(x, y);
            Bmp32_SetPixel(&view, x, y, c & 0xFFFFFF, static_cast<BYTE>(c >> 24));
        }
    }
    return b;
}

inline DWORD PixelOf(HBITMAP b, int x, int y) {
    BITMAP view;
    GetObjectW(b, sizeof(view), &view);
    DWORD c = 0;
    Bmp32_GetPixel(&view, x, y, &c);
    return c;
}

// The PNG file of a bitmap (which the call deletes).
inline std::string PngOf(HBITMAP b) {
    testsupport::TempDir dir;
    const auto path = dir.Path() / "p.png";
    SavePng(path.wstring(), b);
    DeleteObject(b);
    return testsupport::ReadFileBytes(path);
}

// Serves entries by name while it lives; elements read it through ResourceFile().
class FakeResources {
public:
    FakeResources() {
        previous_ = uifw::SetResourceEntryReader(
            [this](IDBFile* file, const std::wstring& name, std::vector<BYTE>* out) -> HRESULT {
                if (file != Handle()) return E_FAIL;
                ++reads[name];
                auto it = entries.find(name);
                if (it == entries.end()) return E_FAIL;
                out->assign(it->second.begin(), it->second.end());
                return S_OK;
            });
        // The package layer's file type is not needed here: the reader only compares the pointer.
        file_ = std::shared_ptr<IDBFile>(Handle(), [](IDBFile*) {});
    }
    ~FakeResources() { uifw::SetResourceEntryReader(previous_); }
    const std::shared_ptr<IDBFile>& File() const { return file_; }

    std::map<std::wstring, std::string> entries;
    std::map<std::wstring, int> reads;

private:
    IDBFile* Handle() { return reinterpret_cast<IDBFile*>(&token_); }
    int token_ = 0;
    std::shared_ptr<IDBFile> file_;
    uifw::ResourceEntryReader previous_;
};

}  // namespace uifw_test
