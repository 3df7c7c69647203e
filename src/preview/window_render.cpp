/*
 * Shared helpers of the preview windows. A host window is rendered into a new 32-bit picture by
 * sending it the framework's print message with a paint context, either straight or through a
 * scratch picture composited with an opacity. Around this sit the size bounds, a clip-box
 * visibility test, rounding and clamping arithmetic, version text reading and the loaders' failure
 * log line. A scope object forces named buttons into given looks while a picture is drawn and puts
 * them back afterwards.
 */
#include "preview/window_render.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "imaging/bitmap32.h"
#include "platform/log/log.h"
#include "platform/win32/text.h"
#include "preview/candidate_win.h"
#include "uifw/msg_receiver.h"
#include "uifw/win32_image.h"
#include "uifw/win32_paint_context.h"
#include "uifw/window.h"

namespace preview {

bool IsVisibleIn(HDC dc, const RECT& r) {
    RECT box{};
    const int kind = GetClipBox(dc, &box);
    // GetClipBox returns 0 on error, which also counts as not visible.
    if (kind == NULLREGION || kind == 0) return false;
    // The comparisons are strict, so a rectangle that only touches the clip box (r.right ==
    // box.left) is not visible.
    return std::max(r.left, box.left) < std::min(r.right, box.right) &&
           std::max(r.top, box.top) < std::min(r.bottom, box.bottom);
}

namespace {

// Paints the window into `context` through the print message.
void Print(HWND host, uifw::IPaintContext* context, int width, int height) {
    uifw::KXPrintRequest request;
    request.right = width;
    request.bottom = height;
    request.width = width;
    request.height = height;
    // SendMessageW waits for the window procedure to finish, so the stack-held request and the
    // context it points to outlive their use.
    request.paintContext = reinterpret_cast<intptr_t>(context);
    SendMessageW(host, uifw::PrintMessageId(), 0, reinterpret_cast<LPARAM>(&request));
}

}  // namespace

bool IsRenderableSize(int64_t width, int64_t height) {
    // The 64-bit product cannot overflow for sides that passed the side bounds.
    return width > 0 && height > 0 && width <= kMaxPreviewSide && height <= kMaxPreviewSide &&
           width * height <= kMaxPreviewPixels;
}

std::unique_ptr<uifw::CWin32Image> PrintWindowToImage(HWND host, int width, int height, BYTE alpha,
                                                      const std::function<void(uifw::IPaintContext*)>& after,
                                                      const wchar_t* who) {
    if (!IsRenderableSize(width, height)) {
        Log(LOG_LEVEL_ERROR, L"%s: no picture of %d x %d is made", who, width, height);
        return nullptr;
    }
    if (!host || !IsWindow(host)) {
        Log(LOG_LEVEL_ERROR, L"%s: no window to render", who);
        return nullptr;
    }
    HBITMAP bitmap = Bmp32_Create(nullptr, width, height, nullptr);
    // A failed bitmap gives no picture and no log line.
    if (!bitmap) return nullptr;
    auto picture = std::make_unique<uifw::CWin32Image>(bitmap);
    uifw::CWin32PaintContext context(picture.get());
    const RECT whole{0, 0, width, height};
    if (alpha == 255) {
        Print(host, &context, width, height);
    } else {
        uifw::CWin32PaintContext scratch(width, height);
        // Without a scratch bitmap the half-made picture is dropped and nothing is returned.
        if (!scratch.GetBitmap()) return nullptr;
        Print(host, &scratch, width, height);
        // The whole scratch picture is blended into the empty picture at the requested opacity.
        context.DrawContext(whole, &scratch, whole, alpha);
    }
    // `after` draws onto the final picture, above any opacity blend.
    if (after) after(&context);
    return picture;
}

int MulDiv(int v, int numerator, int denominator) {
    if (denominator == 0) return -1;
    const int64_t product = int64_t{v} * numerator;
    int64_t q = product / denominator;
    // Example: 7 * 3 / 2 gives 21 / 2, q 10 and r 1; 2 >= 2, so the result is 11. With -7 it is
    // -11.
    const int64_t r = product % denominator;
    // Halves and more go away from zero.
    if (std::llabs(r) * 2 >= std::llabs(int64_t{denominator}))
        q += ((product < 0) != (denominator < 0)) ? -1 : 1;
    if (q > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (q < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(q);
}

int TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    // Values at or beyond the int limits, including infinities, are pinned before the cast.
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

void ScanVersion(const std::wstring& text, int* major, int* minor) {
    *major = 0;
    *minor = 0;
    // Only the first 128 characters are read. strtoll skips leading white space and accepts a
    // sign.
    const std::string narrow = win32::WideToUtf8(text.substr(0, 128));
    const char* p = narrow.c_str();
    auto readInt = [&](int* out) {
        char* end = nullptr;
        const long long v = std::strtoll(p, &end, 10);
        if (end == p) return false;
        // A number too large for the field wraps to its low 32 bits, as the C library's reading does.
        *out = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
        p = end;
        return true;
    };
    if (!readInt(major)) return;
    // "3" and "3,1" leave minor at 0. "3.10" gives 3 and 10.
    if (*p != '.') return;
    ++p;
    readInt(minor);
}

void LogLoadFailure(const char* source, int line, HRESULT hr) {
    Log(LOG_LEVEL_SYSTEM_ERROR, L"ASSERT @ %S(%d)HR=0X%X", source, line, static_cast<unsigned>(hr));
}

CForcedButtonLooks::CForcedButtonLooks(uifw::CKXWindow* window, std::span<const ForcedLook> looks)
    : window_(window) {
    if (!window_) return;
    for (const ForcedLook& look : looks) {
        uifw::CKXButton* button = window_->FindChildButton(look.name);
        // The default look is overwritten by GetButtonLook; a button whose look cannot be read is
        // neither saved nor changed.
        Saved saved{button, 1, 0};
        if (!button || FAILED(window_->GetButtonLook(button, &saved.set, &saved.state))) continue;
        saved_.push_back(saved);
        window_->SetButtonLook(button, look.set, look.state);
    }
}

CForcedButtonLooks::~CForcedButtonLooks() {
    // Reverse order matters when a name is listed twice: the second entry saved the first forced
    // look, so the original look is restored last. With a null window nothing was saved, so
    // nothing is dereferenced.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
        window_->SetButtonLook(it->button, it->set, it->state);
}

}  // namespace preview
