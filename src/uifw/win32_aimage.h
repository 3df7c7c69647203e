// CWin32AImage: an animated picture, a list of frames placed on the first frame's area and advanced by
// the framework's timer 308; it tells its event sink "AnimationAdvanced" and "AnimationStop". Copies
// (Clone) share the decoded frames and run clocks of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/win32/ref_counted.h"
#include "uifw/events.h"
#include "uifw/iimage.h"
#include "uifw/timer_service.h"

struct AnimatedPngFrames;

namespace uifw {

constexpr UINT kAnimationTimerId = 308;

class CWin32AImage final : public IImage {
public:
    struct Frame {
        int width = 0;
        int height = 0;
        int x = 0;
        int y = 0;
        DWORD delay = 0;  // milliseconds
        HBITMAP bitmap = nullptr;
    };

    // The decoded frames, which deletes their bitmaps. Pictures showing the same animation share one set
    // (each with its own clock); `released` runs when the last of them lets it go.
    struct FrameSet {
        FrameSet() = default;
        ~FrameSet();
        FrameSet(const FrameSet&) = delete;
        FrameSet& operator=(const FrameSet&) = delete;
        // Bytes of pixels of all frames.
        uint64_t PixelBytes() const;

        std::vector<Frame> frames;
        std::function<void()> released;
    };

    CWin32AImage();
    // A picture showing frames another one decoded: its clock starts at the first frame, stopped.
    explicit CWin32AImage(std::shared_ptr<FrameSet> frames);
    ~CWin32AImage() override;
    CWin32AImage(const CWin32AImage&) = delete;
    CWin32AImage& operator=(const CWin32AImage&) = delete;

    // Takes the frames' bitmaps out of a decoded animation. S_OK when at least one frame was taken.
    HRESULT TakeFrames(AnimatedPngFrames* frames);
    // Appends a frame, taking ownership of its bitmap. A frame set shared with other pictures is copied
    // first, so they do not change.
    void AddFrame(const Frame& frame);
    // The frames, to be shown by other pictures too.
    const std::shared_ptr<FrameSet>& Frames() const { return frames_; }

    HRESULT GetSize(int* width, int* height) override;
    bool IsValid() override;
    std::unique_ptr<IImage> Clone() override;
    HRESULT Scale(double factor) override;
    HRGN CreateRegion() override;
    HBITMAP CopyBitmap() override;
    HRESULT SetEventSink(IEvent* sink) override;
    HRESULT Draw(HDC target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                 BYTE constantAlpha) override;
    HRESULT Play() override;
    HBITMAP CurrentBitmap() override;

    HRESULT Rewind();
    HRESULT Halt();
    void SetLooping(bool looping) { looping_ = looping; }
    bool IsLooping() const { return looping_; }
    bool IsPlaying() const { return playing_; }
    bool IsHalted() const { return halted_; }
    size_t FrameIndex() const { return index_; }
    size_t FrameCount() const { return frames_->frames.size(); }

    // How many times, over the whole process, an animated picture came to show another frame (or got
    // frames). Whoever keeps drawings of pictures can tell from it whether any animation moved since.
    static uint64_t FrameChanges();

private:
    void OnTimer(UINT id);
    void Advance();
    void Fire(const wchar_t* name);
    void StopClock(bool halted);
    static void CountFrameChange();

    std::shared_ptr<FrameSet> frames_;
    size_t index_ = 0;
    bool playing_ = false;
    bool halted_ = false;
    bool looping_ = true;
    CTimerHooker timer_;
    zuno::RefPtr<IEvent> sink_;
};

}  // namespace uifw
