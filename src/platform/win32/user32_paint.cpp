// Painting of the stand-in's windows: each window's surface bitmap, the contexts on it (GetDC,
// BeginPaint), update regions, layered-window attributes and the hook told when a surface changed.
#include <utility>

#include "platform/win32/gdi.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/kernel.h"
#include "platform/win32/user32_internal.h"

namespace win32::user32_internal {

bool HasUpdate(const Window& w) {
    RECT box{};
    return w.update && GetRgnBox(w.update, &box) != NULLREGION;
}

// Unites `add` (taken over) with the window's update region.
void AddToUpdate(Window& w, HRGN add, bool erase) {
    if (!w.update) {
        w.update = add;
    } else {
        CombineRgn(w.update, w.update, add, RGN_OR);
        DeleteObject(add);
    }
    if (erase) w.erase = true;
}

// Adds `rect` (client coordinates, none = whole client area) to the update region.
void InvalidateLocked(Window& w, const RECT* rect, bool erase) {
    const RECT client{0, 0, ClientWidth(w), ClientHeight(w)};
    RECT r = rect ? *rect : client;
    r.left = std::max(r.left, client.left);
    r.top = std::max(r.top, client.top);
    r.right = std::min(r.right, client.right);
    r.bottom = std::min(r.bottom, client.bottom);
    if (r.left >= r.right || r.top >= r.bottom) return;
    AddToUpdate(w, CreateRectRgn(r.left, r.top, r.right, r.bottom), erase);
}

// Tells the surface hook (outside the lock: it may read the surface) that a window's surface changed.
void NotifySurfaceChanged(HWND hwnd) {
    std::function<void(HWND)> hook;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        hook = S().surfaceChanged;
    }
    if (hook) hook(hwnd);
}

}  // namespace win32::user32_internal

using namespace win32::user32_internal;

namespace {

// The window's surface at its current client size; a size change replaces it (an old one that a
// context still uses is left to that context). Called with the global lock held.
HBITMAP SurfaceLocked(Window& w) {
    const LONG width = std::max<LONG>(1, ClientWidth(w));
    const LONG height = std::max<LONG>(1, ClientHeight(w));
    if (w.surface && w.surface->width == width && w.surface->height == height) return w.surface;
    HBITMAP fresh = win32::gdi::NewBitmap(width, height, 32, /*topDown=*/true, /*isSection=*/true);
    if (!fresh) return w.surface;
    if (w.surface) DeleteObject(w.surface);
    w.surface = fresh;
    return fresh;
}

void WakeThread(DWORD thread) { Wake(QueueOf(thread)); }

// Runs `change` on the window under the lock, then wakes the window's thread so that its loop paints.
template <class Change>
BOOL ChangeUpdate(HWND hwnd, Change change) {
    DWORD thread = 0;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        std::shared_ptr<Window> w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        change(*w);
        thread = w->threadId;
    }
    WakeThread(thread);
    return TRUE;
}

}  // namespace

HDC GetDC(HWND hwnd) {
    if (hwnd == nullptr) return CreateCompatibleDC(nullptr);
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HBITMAP surface = SurfaceLocked(*w);
    if (!surface) return nullptr;
    HDC dc = win32::gdi::NewSurfaceDc(surface);
    if (dc) S().windowDcs[dc] = hwnd;
    return dc;
}

int ReleaseDC(HWND, HDC dc) {
    HWND painted = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().windowDcs.find(dc);
        if (it == S().windowDcs.end()) return 0;
        painted = it->second;
        S().windowDcs.erase(it);
    }
    DeleteDC(dc);
    // Whatever the context drew is on the surface now.
    NotifySurfaceChanged(painted);
    return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    if (!ps) return nullptr;
    *ps = PAINTSTRUCT{};
    HDC dc = GetDC(hwnd);
    if (!dc) return nullptr;
    HRGN update = nullptr;
    bool erase = false;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        std::shared_ptr<Window> w = FindLocked(hwnd);
        if (w) {
            update = std::exchange(w->update, nullptr);
            erase = std::exchange(w->erase, false);
        }
    }
    if (update) {
        GetRgnBox(update, &ps->rcPaint);
        SelectClipRgn(dc, update);
        DeleteObject(update);
    } else {
        IntersectClipRect(dc, 0, 0, 0, 0);
    }
    ps->hdc = dc;
    // fErase tells the painter that the background still needs erasing.
    ps->fErase = erase ? (SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0) : FALSE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    ReleaseDC(hwnd, ps->hdc);
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    return ChangeUpdate(hwnd, [&](Window& w) { InvalidateLocked(w, rect, erase != 0); });
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    if (!region) return InvalidateRect(hwnd, nullptr, erase);
    return ChangeUpdate(hwnd, [&](Window& w) {
        HRGN add = CreateRectRgn(0, 0, ClientWidth(w), ClientHeight(w));
        CombineRgn(add, add, region, RGN_AND);
        AddToUpdate(w, add, erase);
    });
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!w->update) return TRUE;
    if (!rect) {
        DeleteObject(std::exchange(w->update, nullptr));
        w->erase = false;
        return TRUE;
    }
    HRGN cut = CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
    CombineRgn(w->update, w->update, cut, RGN_DIFF);
    DeleteObject(cut);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    RECT box{0, 0, 0, 0};
    const bool any = w && w->update && GetRgnBox(w->update, &box) != NULLREGION;
    if (rect) *rect = any ? box : RECT{0, 0, 0, 0};
    return any ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    bool paint = false;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        std::shared_ptr<Window> w = FindLocked(hwnd);
        if (!w) return FALSE;
        paint = w->visible && HasUpdate(*w);
    }
    if (paint) SendMessageW(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    if (!w || !(w->exStyle & WS_EX_LAYERED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    w->hasLayeredAttributes = true;
    w->layeredKey = key;
    w->layeredAlpha = alpha;
    w->layeredFlags = flags;
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    if (!w || !(w->exStyle & WS_EX_LAYERED) || !w->hasLayeredAttributes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (key) *key = w->layeredKey;
    if (alpha) *alpha = w->layeredAlpha;
    if (flags) *flags = w->layeredFlags;
    return TRUE;
}

namespace win32 {

void SetSurfaceChangedHook(std::function<void(HWND hwnd)> hook) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().surfaceChanged = std::move(hook);
}

HBITMAP GetWindowSurface(HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::shared_ptr<Window> w = FindLocked(hwnd);
    return w ? SurfaceLocked(*w) : nullptr;
}

}  // namespace win32
