// Skin-supplied background geometry through the window's shape: any stretch area, vein and draw style on a
// small picture with transparent corners, for windows of bounded size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "imaging/bitmap32.h"
#include "imaging/pixel_routines.h"
#include "platform/win32/gdi.h"
#include "support/memory_package.h"
#include "uifw/image.h"
#include "uifw/resource_file.h"
#include "uifw/window.h"

using namespace uifw;

namespace {

// A 24 x 20 picture, clear in its corners and in a few pixels along each edge, as PNG bytes.
const std::vector<BYTE>& PictureBytes() {
    // Built once on first use and kept for every later input; every entry read hands out a copy of
    // these bytes.
    static const std::vector<BYTE> bytes = [] {
        const int w = 24, h = 20;
        HBITMAP b = Bmp32_Create(nullptr, w, h, nullptr);
        BITMAP view;
        GetObjectW(b, sizeof(view), &view);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Distance into a 4-pixel corner zone on each axis: for w = 24, x = 0 gives dx = 4
                // and x = 23 gives 23 - 19 = 4. Pixel (0,0) has 4² + 4² = 32 > 16, so it is clear;
                // (2,2) has 8, so it is kept.
                const int dx = x < 4 ? 4 - x : (x >= w - 4 ? x - (w - 5) : 0);
                const int dy = y < 4 ? 4 - y : (y >= h - 4 ? y - (h - 5) : 0);
                // Besides the rounded corners, every seventh column is cleared in the two top and
                // bottom rows, and every fifth row in the two left and right columns.
                const bool clear = dx * dx + dy * dy > 16 || (x % 7 == 3 && (y < 2 || y >= h - 2)) ||
                                   (y % 5 == 2 && (x < 2 || x >= w - 2));
                Bmp32_SetPixel(&view, x, y, 0x00336699, clear ? 0 : 255);
            }
        }
        return fuzzsupport::PngBytes(b);
    }();
    return bytes;
}

// Answers every entry name with the picture.
class PictureFile : public IDBFile {
public:
    // The entry name is ignored, and each call returns a fresh new[] copy with S_OK.
    HRESULT ReadEntry(std::wstring_view, BYTE** data, DWORD* length) override {
        const std::vector<BYTE>& bytes = PictureBytes();
        *data = new BYTE[bytes.size()];
        std::copy(bytes.begin(), bytes.end(), *data);
        *length = static_cast<DWORD>(bytes.size());
        return S_OK;
    }
    HRESULT Extract2Dir(std::wstring_view, std::wstring_view) override { return E_FAIL; }
    bool IsOpen() override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One file object is shared by all inputs.
    static const zuno::RefPtr<IDBFile> file = zuno::MakeRef<PictureFile>();

    FuzzReader r{data, size};
    const int32_t flags = r.Next();
    // Stretch and vein are read whether or not their flag bit is set, so every later field stays
    // at a fixed byte offset.
    const RECT stretch{r.Next(), r.Next(), r.Next(), r.Next()};
    const RECT vein{r.Next(), r.Next(), r.Next(), r.Next()};
    // Bit 4 of the flags passes the raw draw style through; otherwise it is folded into 0..5.
    const int32_t drawStyle = (flags & 4) ? r.Next() : Bounded(r.Next(), 0, 5);
    // Sizes may come out negative (down to -8), so the window rectangle can be inverted.
    const int32_t w = Bounded(r.Next(), -8, 2048);
    const int32_t h = Bounded(r.Next(), -8, 2048);

    ElementPtr holder(new CKXWindow());
    auto* window = static_cast<CKXWindow*>(holder.get());
    window->Create(nullptr);
    window->SetRect(RECT{0, 0, w, h});
    // Bit 8 of the flags turns the picture-based region off.
    window->SetRegionFromPicture((flags & 8) == 0);
    const auto image = zuno::MakeRef<CKXImage>();
    image->SetResourceFile(file);
    image->SetFile(L"\\bk.png");
    if (flags & 1) image->SetStretchArea(stretch.left, stretch.top, stretch.right, stretch.bottom);
    if (flags & 2) image->SetVeinsRect(vein.left, vein.top, vein.right, vein.bottom);
    image->SetDrawStyle(drawStyle);
    window->SetBkground(image.Get());

    HRGN region = nullptr;
    // Success may still leave no region, so the region is only deleted when one came back.
    if (SUCCEEDED(window->GetWindowShape(&region)) && region) {
        RECT box{};
        GetRgnBox(region, &box);
        DeleteObject(region);
    }
    return 0;
}
