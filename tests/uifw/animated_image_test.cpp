// CWin32AImage on the test clock: playing, looping, playing once, halting, the events it sends, frames
// drawn at their offsets; and CKXImage decoding an animated PNG first and passing its events on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_resources.h"
#include "support/pixels.h"
#include "support/test_clock.h"
#include "uifw/image.h"
#include "uifw/win32_aimage.h"
#include "uifw/win32_paint_context.h"

using namespace uifw;
using namespace testsupport;

namespace {

struct EventLog {
    std::vector<std::wstring> names;
    zuno::RefPtr<CEventStub> stub = zuno::MakeRef<CEventStub>([this](const std::wstring& name, intptr_t) {
        names.push_back(name);
        return S_OK;
    });
};

// Three 2 x 2 frames in red, green, blue, 40 ms each.
std::unique_ptr<CWin32AImage> ThreeFrames() {
    auto image = std::make_unique<CWin32AImage>();
    const DWORD colours[3] = {Rgba(255, 0, 0), Rgba(0, 255, 0), Rgba(0, 0, 255)};
    for (DWORD c : colours) {
        image->AddFrame(CWin32AImage::Frame{2, 2, 0, 0, 40, MakeBitmap(2, 2, [c](int, int) { return c; })});
    }
    return image;
}

void Pump(TestClock& clock, DWORD ms) {
    for (DWORD t = 0; t < ms; t += kClockPeriodMs) {
        clock.Advance(kClockPeriodMs);
        win32::RunMessageLoopUntilIdle();
    }
}

}  // namespace

TEST(AnimatedImage, LoopsUntilRewoundAndSendsAdvances) {
    TestClock clock;
    auto image = ThreeFrames();
    EventLog log;
    image->SetEventSink(log.stub.Get());
    int w = 0, h = 0;
    ASSERT_EQ(image->GetSize(&w, &h), S_OK);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(image->Scale(2.0), E_FAIL);
    ASSERT_EQ(image->Play(), S_OK);
    Pump(clock, 40);
    EXPECT_EQ(image->FrameIndex(), 1u);
    Pump(clock, 80);
    EXPECT_EQ(image->FrameIndex(), 0u);  // wrapped round
    EXPECT_TRUE(image->IsPlaying());
    EXPECT_EQ(log.names, (std::vector<std::wstring>(3, L"AnimationAdvanced")));
    image->Rewind();
    Pump(clock, 200);
    EXPECT_EQ(image->FrameIndex(), 0u);
    EXPECT_FALSE(image->IsPlaying());
    EXPECT_EQ(log.names.size(), 3u);
}

// A copy shows the same decoded frames on a clock of its own; adding a frame to it leaves the original.
TEST(AnimatedImage, CopiesShareTheFramesAndRunTheirOwnClock) {
    TestClock clock;
    auto image = ThreeFrames();
    image->SetLooping(false);
    std::unique_ptr<IImage> copied = image->Clone();
    ASSERT_NE(copied, nullptr);
    auto* copy = static_cast<CWin32AImage*>(copied.get());
    EXPECT_EQ(copy->Frames(), image->Frames());
    EXPECT_FALSE(copy->IsLooping());
    ASSERT_EQ(image->Play(), S_OK);
    Pump(clock, 40);
    EXPECT_EQ(image->FrameIndex(), 1u);
    EXPECT_EQ(copy->FrameIndex(), 0u);
    EXPECT_FALSE(copy->IsPlaying());
    EXPECT_EQ(copy->CurrentBitmap(), image->Frames()->frames[0].bitmap);
    copy->AddFrame(CWin32AImage::Frame{2, 2, 0, 0, 40, MakeBitmap(2, 2, [](int, int) { return 0u; })});
    EXPECT_EQ(copy->FrameCount(), 4u);
    EXPECT_EQ(image->FrameCount(), 3u);
    EXPECT_NE(copy->Frames(), image->Frames());
    image->Rewind();
    EXPECT_EQ(CWin32AImage().Clone(), nullptr);  // nothing to show
}

// Pictures of one entry show one decoded animation while any of them lives; the frames go with the last
// one, and a reload decodes the entry again for the pictures that follow.
TEST(AnimatedImage, PictureElementsOfOneEntryShareOneAnimation) {
    FakeResources res;
    res.entries[L"\\anim.png"] =
        testsupport::ReadFileBytes(std::string(ZUNO_FIXTURE_DIR) + "/imaging/anim_palette.png");
    const int& reads = res.reads[L"\\anim.png"];
    auto make = [&](const wchar_t* name) {
        auto image = zuno::MakeRef<CKXImage>();
        image->SetResourceFile(res.File());
        image->SetFile(name);
        return image;
    };
    auto frames = [](const zuno::RefPtr<CKXImage>& image) {
        auto* animation = dynamic_cast<CWin32AImage*>(image->GetPicture());
        return animation ? animation->Frames() : nullptr;
    };
    std::weak_ptr<CWin32AImage::FrameSet> first;
    {
        auto a = make(L"\\anim.png");
        auto b = make(L"anim.png ");  // the same entry
        ASSERT_NE(frames(a), nullptr);
        EXPECT_EQ(frames(b), frames(a));
        EXPECT_NE(a->GetPicture(), b->GetPicture());  // each with its own clock
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(frames(make(L"\\ANIM.png")), nullptr);  // another name: read (and missing here)
        first = frames(a);
        ASSERT_EQ(a->Reload(), S_OK);
        EXPECT_EQ(reads, 2);
        EXPECT_NE(frames(a), frames(b));
        auto c = make(L"\\anim.png");
        EXPECT_EQ(frames(c), frames(a));
        EXPECT_EQ(reads, 2);
        EXPECT_FALSE(first.expired());  // b still shows them
    }
    EXPECT_TRUE(first.expired());
    auto d = make(L"\\anim.png");
    EXPECT_NE(frames(d), nullptr);
    EXPECT_EQ(reads, 3);
}

TEST(AnimatedImage, PlayedOnceStopsHaltedAndStopsAtTheFirstTickWhenPlayedAgain) {
    TestClock clock;
    auto image = ThreeFrames();
    EventLog log;
    image->SetEventSink(log.stub.Get());
    image->SetLooping(false);
    image->Play();
    Pump(clock, 200);
    EXPECT_EQ(log.names,
              (std::vector<std::wstring>{L"AnimationAdvanced", L"AnimationAdvanced", L"AnimationStop"}));
    EXPECT_TRUE(image->IsHalted());
    EXPECT_FALSE(image->IsPlaying());
    EXPECT_EQ(image->FrameIndex(), 0u);
    // Played again while halted: the first tick stops it without advancing.
    image->Play();
    Pump(clock, 100);
    EXPECT_FALSE(image->IsPlaying());
    EXPECT_EQ(image->FrameIndex(), 0u);
    EXPECT_EQ(log.names.size(), 3u);
    // Looping set meanwhile: it runs again.
    image->SetLooping(true);
    image->Play();
    Pump(clock, 40);
    EXPECT_EQ(image->FrameIndex(), 1u);
    // A single frame never plays.
    CWin32AImage one;
    one.AddFrame(CWin32AImage::Frame{1, 1, 0, 0, 10, MakeBitmap(1, 1, [](int, int) { return 0u; })});
    EXPECT_EQ(one.Play(), E_FAIL);
}

TEST(AnimatedImage, FramesLandAtTheirOffsetScaledToTheDestination) {
    auto image = std::make_unique<CWin32AImage>();
    image->AddFrame(
        CWin32AImage::Frame{4, 4, 0, 0, 40, MakeBitmap(4, 4, [](int, int) { return Rgba(255, 0, 0); })});
    image->AddFrame(
        CWin32AImage::Frame{2, 2, 2, 2, 40, MakeBitmap(2, 2, [](int, int) { return Rgba(0, 0, 255); })});
    TestClock clock;
    image->Play();
    Pump(clock, 40);
    ASSERT_EQ(image->FrameIndex(), 1u);
    image->Rewind();
    image->Play();
    Pump(clock, 40);
    image->Halt();  // keeps nothing: index back to 0
    EXPECT_EQ(image->FrameIndex(), 0u);
    // Frame 1 drawn into an 8 x 8 destination for the 4 x 4 area: at 4,4, 4 x 4 pixels.
    image->Play();
    Pump(clock, 40);
    ASSERT_EQ(image->FrameIndex(), 1u);
    CWin32PaintContext ctx(8, 8);
    ASSERT_EQ(ctx.StretchImage(RECT{0, 0, 8, 8}, image.get(), RECT{0, 0, 4, 4}, 255), S_OK);
    DWORD inside = 0, outside = 0;
    ctx.ReadPixel(4, 4, &inside);
    ctx.ReadPixel(3, 3, &outside);
    EXPECT_EQ(inside, Rgba(0, 0, 255));
    EXPECT_EQ(outside, 0u);
    // The region is the current frame's, moved by its offset.
    HRGN region = image->CreateRegion();
    RECT box{};
    GetRgnBox(region, &box);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 4);
    DeleteObject(region);
    image->Rewind();
}

TEST(AnimatedImage, PictureElementDecodesAnimationFirstAndForwardsItsEvents) {
    TestClock clock;
    FakeResources res;
    res.entries[L"\\anim.png"] =
        testsupport::ReadFileBytes(std::string(ZUNO_FIXTURE_DIR) + "/imaging/anim_palette.png");
    ASSERT_FALSE(res.entries[L"\\anim.png"].empty());
    const auto image = zuno::MakeRef<CKXImage>();
    image->SetResourceFile(res.File());
    image->SetFile(L"\\anim.png");
    ASSERT_TRUE(image->IsAnimated());
    EventLog log;
    image->SetSubscriber(log.stub.Get());
    auto* animation = static_cast<CWin32AImage*>(image->GetPicture());
    animation->SetLooping(false);
    // Drawing starts the animation.
    CWin32PaintContext ctx(4, 4);
    ASSERT_EQ(image->DrawScaled(1000, &ctx, RECT{0, 0, 4, 4}, true), S_OK);
    EXPECT_TRUE(animation->IsPlaying());
    Pump(clock, 400);
    EXPECT_EQ(log.names, (std::vector<std::wstring>{L"ImageUpdate", L"ImageUpdate", L"AnimationStop"}));
}

TEST(AnimatedImage, CountsEveryChangeOfTheFrameShown) {
    TestClock clock;
    auto image = ThreeFrames();
    uint64_t seen = CWin32AImage::FrameChanges();
    image->Rewind();  // already on the first frame: nothing shown changes
    EXPECT_EQ(CWin32AImage::FrameChanges(), seen);
    image->Play();
    Pump(clock, 40);
    ASSERT_EQ(image->FrameIndex(), 1u);
    EXPECT_GT(CWin32AImage::FrameChanges(), seen);
    seen = CWin32AImage::FrameChanges();
    Pump(clock, 10);  // between two frames
    EXPECT_EQ(CWin32AImage::FrameChanges(), seen);
    image->Rewind();  // back to the first frame
    EXPECT_GT(CWin32AImage::FrameChanges(), seen);
    seen = CWin32AImage::FrameChanges();
    // Stopped while playing on its first frame: it moves again only once drawn again, so that counts too.
    image->Play();
    image->Rewind();
    EXPECT_GT(CWin32AImage::FrameChanges(), seen);
    seen = CWin32AImage::FrameChanges();
    image->AddFrame(CWin32AImage::Frame{2, 2, 0, 0, 40, MakeBitmap(2, 2, [](int, int) { return 0u; })});
    EXPECT_GT(CWin32AImage::FrameChanges(), seen);
}
