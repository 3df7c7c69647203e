#include "uifw/win32_aimage.h"

#include <algorithm>
#include <atomic>

#include "imaging/animated_png.h"
#include "imaging/bitmap32.h"
#include "imaging/draw_helpers.h"
#include "imaging/utility/hdc.h"

namespace uifw {

namespace {

std::atomic<uint64_t> g_frameChanges{0};

}  // namespace

uint64_t CWin32AImage::FrameChanges() { return g_frameChanges.load(std::memory_order_relaxed); }

void CWin32AImage::CountFrameChange() { g_frameChanges.fetch_add(1, std::memory_order_relaxed); }

CWin32AImage::CWin32AImage() {
    timer_.Bind([this](UINT id) { OnTimer(id); });
}

CWin32AImage::~CWin32AImage() {
    timer_.StopTimer(kAnimationTimerId);
    for (Frame& f : frames_) {
        if (f.bitmap) DeleteObject(f.bitmap);
    }
}

HRESULT CWin32AImage::TakeFrames(AnimatedPngFrames* frames) {
    if (!frames) return E_INVALIDARG;
    for (AnimatedPngFrame& f : frames->frames) {
        if (!f.bitmap) continue;
        AddFrame(Frame{static_cast<int>(f.width), static_cast<int>(f.height), static_cast<int>(f.xOffset),
                       static_cast<int>(f.yOffset), f.delay, f.bitmap});
        f.bitmap = nullptr;
    }
    return frames_.empty() ? E_FAIL : S_OK;
}

void CWin32AImage::AddFrame(const Frame& frame) {
    frames_.push_back(frame);
    CountFrameChange();
}

HRESULT CWin32AImage::GetSize(int* width, int* height) {
    if (frames_.empty() || !width || !height) return E_FAIL;
    *width = frames_[0].width;
    *height = frames_[0].height;
    return S_OK;
}

bool CWin32AImage::IsValid() { return !frames_.empty(); }

std::unique_ptr<IImage> CWin32AImage::Clone() { return nullptr; }

HRESULT CWin32AImage::Scale(double) { return E_FAIL; }

HBITMAP CWin32AImage::CurrentBitmap() { return frames_.empty() ? nullptr : frames_[index_].bitmap; }

HRGN CWin32AImage::CreateRegion() {
    if (frames_.empty() || !frames_[index_].bitmap) return nullptr;
    HRGN region = Bmp32_CreateRegion(frames_[index_].bitmap);
    if (region) OffsetRgn(region, frames_[index_].x, frames_[index_].y);
    return region;
}

HBITMAP CWin32AImage::CopyBitmap() {
    HBITMAP current = CurrentBitmap();
    return current ? Bmp32_Copy(current) : nullptr;
}

HRESULT CWin32AImage::SetEventSink(IEvent* sink) {
    sink_ = zuno::RefPtr<IEvent>::Retain(sink);
    return S_OK;
}

HRESULT CWin32AImage::Draw(HDC target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                           BYTE constantAlpha) {
    if (frames_.empty() || !target) return E_FAIL;
    const Frame& first = frames_[0];
    const Frame& f = frames_[index_];
    if (first.width <= 0 || first.height <= 0 || sw == 0 || sh == 0) return E_FAIL;
    // The frame sits at its offset inside the first frame's area; the destination stands for the source
    // rectangle of that area, so offsets and sizes scale by destination over source.
    const double kx = static_cast<double>(dw) / sw;
    const double ky = static_cast<double>(dh) / sh;
    const int fx = dx + static_cast<int>((f.x - sx) * kx);
    const int fy = dy + static_cast<int>((f.y - sy) * ky);
    const int fw = static_cast<int>(f.width * kx);
    const int fh = static_cast<int>(f.height * ky);
    CSaveDC saved(target);
    IntersectClipRect(target, dx, dy, dx + dw, dy + dh);
    if (!f.bitmap || fw <= 0 || fh <= 0) return E_FAIL;
    return Bmp32_AlphaBlend(target, fx, fy, fw, fh, f.bitmap, 0, 0, f.width, f.height, constantAlpha)
               ? S_OK
               : E_FAIL;
}

HRESULT CWin32AImage::Play() {
    if (frames_.size() < 2) return E_FAIL;
    if (!playing_) {
        index_ %= frames_.size();
        playing_ = true;
        timer_.StartTimer(kAnimationTimerId, frames_[index_].delay, false);
    }
    return S_OK;
}

void CWin32AImage::StopClock(bool halted) {
    timer_.StopTimer(kAnimationTimerId);
    // Stopping a playing picture counts even on its first frame: it plays again only when drawn again.
    if (index_ != 0 || playing_) CountFrameChange();
    playing_ = false;
    index_ = 0;
    halted_ = halted;
}

HRESULT CWin32AImage::Rewind() {
    StopClock(false);
    return S_OK;
}

HRESULT CWin32AImage::Halt() {
    StopClock(true);
    return S_OK;
}

void CWin32AImage::OnTimer(UINT id) {
    if (id != kAnimationTimerId) return;
    if (!halted_ || looping_) {
        Advance();
        return;
    }
    timer_.StopTimer(kAnimationTimerId);
    playing_ = false;
}

void CWin32AImage::Advance() {
    if (frames_.empty()) return;
    ++index_;
    CountFrameChange();
    if (index_ >= frames_.size()) {
        if (!looping_) {
            StopClock(true);
            Fire(kEventAnimationStop);
            return;
        }
        index_ = 0;
    }
    if (playing_) {
        timer_.StartTimer(kAnimationTimerId, frames_[index_].delay, false);
        Fire(kEventAnimationAdvanced);
    }
}

void CWin32AImage::Fire(const wchar_t* name) {
    // The sink may drop this picture while it is told.
    zuno::RefPtr<IEvent> sink = sink_;
    if (sink) sink->Fire(name, reinterpret_cast<intptr_t>(this));
}

}  // namespace uifw
