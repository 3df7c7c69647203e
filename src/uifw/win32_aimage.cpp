/*
 * Plays an animated picture: frames kept in a FrameSet that clones share, an index into them, and
 * a CTimerHooker whose timer, restarted with each frame's delay, drives Advance. Play starts the
 * clock, Advance moves the index and tells the event sink, and StopClock returns to the first
 * frame. Draw places the current frame at its offset inside the first frame's area. A process-wide
 * counter rises whenever the shown frame or the frame list changes.
 */
#include "uifw/win32_aimage.h"

#include <algorithm>
#include <atomic>

#include "imaging/animated_png.h"
#include "imaging/bitmap32.h"
#include "imaging/draw_helpers.h"
#include "imaging/utility/hdc.h"

namespace uifw {

namespace {

// Relaxed: only the count matters, no other data is ordered by it.
std::atomic<uint64_t> g_frameChanges{0};

}  // namespace

uint64_t CWin32AImage::FrameChanges() { return g_frameChanges.load(std::memory_order_relaxed); }

void CWin32AImage::CountFrameChange() { g_frameChanges.fetch_add(1, std::memory_order_relaxed); }

CWin32AImage::FrameSet::~FrameSet() {
    for (Frame& f : frames) {
        if (f.bitmap) DeleteObject(f.bitmap);
    }
    // Runs after the bitmaps are deleted.
    if (released) released();
}

uint64_t CWin32AImage::FrameSet::PixelBytes() const {
    uint64_t bytes = 0;
    for (const Frame& f : frames)
        bytes += uint64_t{4} * static_cast<uint32_t>(f.width) * static_cast<uint32_t>(f.height);
    return bytes;
}

CWin32AImage::CWin32AImage() : CWin32AImage(std::make_shared<FrameSet>()) {}

CWin32AImage::CWin32AImage(std::shared_ptr<FrameSet> frames) : frames_(std::move(frames)) {
    // A null set is replaced by an empty one, so frames_ is never null, which every method here
    // relies on.
    if (!frames_) frames_ = std::make_shared<FrameSet>();
    // The callable captures this; the destructor stops the timer, and timer_ detaches its stub
    // when it is destroyed.
    timer_.Bind([this](UINT id) { OnTimer(id); });
}

CWin32AImage::~CWin32AImage() { timer_.StopTimer(kAnimationTimerId); }

HRESULT CWin32AImage::TakeFrames(AnimatedPngFrames* frames) {
    if (!frames) return E_INVALIDARG;
    for (AnimatedPngFrame& f : frames->frames) {
        if (!f.bitmap) continue;
        // The bitmap is cleared in the source so only this picture's frame set holds it; frames
        // without a bitmap are skipped.
        AddFrame(Frame{static_cast<int>(f.width), static_cast<int>(f.height), static_cast<int>(f.xOffset),
                       static_cast<int>(f.yOffset), f.delay, f.bitmap});
        f.bitmap = nullptr;
    }
    // The result looks at the whole set, so frames added earlier also make it S_OK.
    return frames_->frames.empty() ? E_FAIL : S_OK;
}

void CWin32AImage::AddFrame(const Frame& frame) {
    // Copy on write: a set that clones share gets duplicated with copied bitmaps; a bitmap that
    // fails to copy leaves a frame with none, and the new set has no released callback.
    if (frames_.use_count() > 1) {
        auto own = std::make_shared<FrameSet>();
        for (Frame f : frames_->frames) {
            f.bitmap = f.bitmap ? Bmp32_Copy(f.bitmap) : nullptr;
            own->frames.push_back(f);
        }
        frames_ = std::move(own);
    }
    frames_->frames.push_back(frame);
    CountFrameChange();
}

HRESULT CWin32AImage::GetSize(int* width, int* height) {
    if (frames_->frames.empty() || !width || !height) return E_FAIL;
    *width = frames_->frames[0].width;
    *height = frames_->frames[0].height;
    return S_OK;
}

bool CWin32AImage::IsValid() { return !frames_->frames.empty(); }

std::unique_ptr<IImage> CWin32AImage::Clone() {
    if (frames_->frames.empty()) return nullptr;
    // The clone shares the frames and the looping flag but starts at frame 0, stopped, with no
    // sink.
    auto copy = std::make_unique<CWin32AImage>(frames_);
    copy->looping_ = looping_;
    return copy;
}

HRESULT CWin32AImage::Scale(double) { return E_FAIL; }

HBITMAP CWin32AImage::CurrentBitmap() {
    return frames_->frames.empty() ? nullptr : frames_->frames[index_].bitmap;
}

HRGN CWin32AImage::CreateRegion() {
    if (frames_->frames.empty() || !frames_->frames[index_].bitmap) return nullptr;
    HRGN region = Bmp32_CreateRegion(frames_->frames[index_].bitmap);
    // Offset so the region is in the first frame's coordinates.
    if (region) OffsetRgn(region, frames_->frames[index_].x, frames_->frames[index_].y);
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
    if (frames_->frames.empty() || !target) return E_FAIL;
    const Frame& first = frames_->frames[0];
    const Frame& f = frames_->frames[index_];
    if (first.width <= 0 || first.height <= 0 || sw == 0 || sh == 0) return E_FAIL;
    // The frame sits at its offset inside the first frame's area; the destination stands for the source
    // rectangle of that area, so offsets and sizes scale by destination over source.
    const double kx = static_cast<double>(dw) / sw;
    const double ky = static_cast<double>(dh) / sh;
    // Example: source 0,0,100,100 drawn to 0,0,200,200 gives kx 2; a frame at x 10 and 50 wide
    // lands at fx 20 with fw 100.
    const int fx = dx + static_cast<int>((f.x - sx) * kx);
    const int fy = dy + static_cast<int>((f.y - sy) * ky);
    const int fw = static_cast<int>(f.width * kx);
    const int fh = static_cast<int>(f.height * ky);
    CSaveDC saved(target);
    // Limits drawing to the destination rectangle, cutting off parts of the frame outside the
    // source rectangle.
    IntersectClipRect(target, dx, dy, dx + dw, dy + dh);
    if (!f.bitmap || fw <= 0 || fh <= 0) return E_FAIL;
    return Bmp32_AlphaBlend(target, fx, fy, fw, fh, f.bitmap, 0, 0, f.width, f.height, constantAlpha)
               ? S_OK
               : E_FAIL;
}

HRESULT CWin32AImage::Play() {
    if (frames_->frames.size() < 2) return E_FAIL;
    if (!playing_) {
        // Keeps the index in range before its frame's delay is read.
        index_ %= frames_->frames.size();
        playing_ = true;
        // Periodic, but each Advance restarts it with the next frame's delay.
        timer_.StartTimer(kAnimationTimerId, frames_->frames[index_].delay, false);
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
    // After a Halt or the end of a non-looping run, halted_ stays set, so a later Play on a
    // non-looping picture gets one tick that stops the clock without advancing, until Rewind
    // clears it.
    if (!halted_ || looping_) {
        Advance();
        return;
    }
    timer_.StopTimer(kAnimationTimerId);
    playing_ = false;
}

void CWin32AImage::Advance() {
    if (frames_->frames.empty()) return;
    // Example with 3 frames at index 2: index becomes 3; without looping StopClock resets to 0 and
    // AnimationStop fires; with looping the index goes to 0 and the timer restarts with frame 0's
    // delay.
    ++index_;
    CountFrameChange();
    if (index_ >= frames_->frames.size()) {
        if (!looping_) {
            StopClock(true);
            Fire(kEventAnimationStop);
            return;
        }
        index_ = 0;
    }
    if (playing_) {
        timer_.StartTimer(kAnimationTimerId, frames_->frames[index_].delay, false);
        Fire(kEventAnimationAdvanced);
    }
}

void CWin32AImage::Fire(const wchar_t* name) {
    // The sink may drop this picture while it is told.
    zuno::RefPtr<IEvent> sink = sink_;
    // The picture's own address is the event's argument.
    if (sink) sink->Fire(name, reinterpret_cast<intptr_t>(this));
}

}  // namespace uifw
