// What the two preview windows share: rendering a framework window into a new picture through the
// registered print message, the bound on the size of such pictures, and small arithmetic helpers of
// their layout.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/types.h"
#include "platform/win32/user32.h"

namespace uifw {
class CKXButton;
class CKXWindow;
class CWin32Image;
class IPaintContext;
}  // namespace uifw

namespace preview {

// Whether any part of `r` can show in the device context (its clip box).
bool IsVisibleIn(HDC dc, const RECT& r);

// True when a picture of this size may be made: both sides positive, neither above the side bound, the
// area not above the pixel bound.
bool IsRenderableSize(int64_t width, int64_t height);

// A new picture of width x height with the window `host` painted into it by the print message. With
// alpha 255 the window is painted straight into the picture; with another alpha it is painted into a
// scratch picture that is then drawn into the picture with that opacity. `after` (may be empty) paints
// on top of the result at full opacity. None (with a log line naming `who`) when the size is not
// renderable or there is no window.
std::unique_ptr<uifw::CWin32Image> PrintWindowToImage(HWND host, int width, int height, BYTE alpha,
                                                      const std::function<void(uifw::IPaintContext*)>& after,
                                                      const wchar_t* who);

// v * numerator / denominator rounded to the nearest integer (halves away from zero) and held in the int
// range; -1 when the denominator is 0.
int MulDiv(int v, int numerator, int denominator);

// The float truncated toward zero and held in the int range (NaN gives 0).
int TruncToInt(double v);

// "%d.%d" read from the text: fields that are not read stay 0.
void ScanVersion(const std::wstring& text, int* major, int* minor);

// The loaders' failure line: "ASSERT @ <source>(<line>)HR=0X<status>".
void LogLoadFailure(const char* source, int line, HRESULT hr);

// A look (image set, state) to force on the button of that name while a picture is drawn.
struct ForcedLook {
    const wchar_t* name;
    int set;
    int state;
};

// Forces named buttons of a window into the given looks for as long as it lives, and gives each button
// its own look back, in the reverse order, when it ends. Buttons the window does not have are skipped.
class CForcedButtonLooks {
public:
    CForcedButtonLooks(uifw::CKXWindow* window, std::span<const ForcedLook> looks);
    ~CForcedButtonLooks();
    CForcedButtonLooks(const CForcedButtonLooks&) = delete;
    CForcedButtonLooks& operator=(const CForcedButtonLooks&) = delete;

private:
    struct Saved {
        uifw::CKXButton* button;
        int set;
        int state;
    };
    uifw::CKXWindow* window_;
    std::vector<Saved> saved_;
};

}  // namespace preview
