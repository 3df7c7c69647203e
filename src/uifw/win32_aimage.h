// CWin32AImage: an animated picture, a list of frames placed on the first frame's area and advanced by
// the framework's timer 308; it tells its event sink "AnimationAdvanced" and "AnimationStop".
#pragma once

#include <cstdint>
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

    CWin32AImage();
    ~CWin32AImage() override;
    CWin32AImage(const CWin32AImage&) = delete;
    CWin32AImage& operator=(const CWin32AImage&) = delete;

    // Takes the frames' bitmaps out of a decoded animation. S_OK when at least one frame was taken.
    HRESULT TakeFrames(AnimatedPngFrames* frames);
    // Appends a frame, taking ownership of its bitmap.
    void AddFrame(const Frame& frame);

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
    size_t FrameCount() const { return frames_.size(); }

    // How many times, over the whole process, an animated picture came to show another frame (or got
    // frames). Whoever keeps drawings of pictures can tell from it whether any animation moved since.
    static uint64_t FrameChanges();

private:
    void OnTimer(UINT id);
    void Advance();
    void Fire(const wchar_t* name);
    void StopClock(bool halted);
    static void CountFrameChange();

    std::vector<Frame> frames_;
    size_t index_ = 0;
    bool playing_ = false;
    bool halted_ = false;
    bool looping_ = true;
    CTimerHooker timer_;
    zuno::RefPtr<IEvent> sink_;
};

}  // namespace uifw
