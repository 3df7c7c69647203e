// The window stand-in: classes, creation and destruction messages, extra bytes, sent and posted
// messages, timers on the test clock, the loop hooks, capture and registered messages.
#include "platform/win32/user32.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/gdi.h"
#include "support/test_clock.h"

using testsupport::TestClock;

namespace {

std::vector<std::string>* g_trace = nullptr;

std::string Describe(UINT m, WPARAM w) {
    switch (m) {
        case WM_NCCREATE:
            return "nccreate";
        case WM_CREATE:
            return "create";
        case WM_DESTROY:
            return "destroy";
        case WM_NCDESTROY:
            return "ncdestroy";
        case WM_TIMER:
            return "timer" + std::to_string(w);
        case WM_SIZE:
            return "size";
        case WM_MOVE:
            return "move";
        case WM_SHOWWINDOW:
            return "show" + std::to_string(w);
        case WM_CAPTURECHANGED:
            return "capturechanged";
        default:
            return "msg" + std::to_string(m) + ":" + std::to_string(w);
    }
}

LRESULT CALLBACK_Trace(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
    if (g_trace) {
        const std::wstring name = GetWindowTextString(hwnd);
        g_trace->push_back(std::string(name.begin(), name.end()) + ":" + Describe(m, w));
    }
    if (m == WM_USER + 1) return static_cast<LRESULT>(w * 2);
    if (m == WM_CREATE && GetWindowTextString(hwnd) == L"refuse") return -1;
    return DefWindowProcW(hwnd, m, w, l);
}

class User32 : public ::testing::Test {
protected:
    void SetUp() override {
        g_trace = &trace;
        WNDCLASSEXW wc;
        if (!GetClassInfoExW(nullptr, L"ZunoTestWindow", &wc)) {
            wc = WNDCLASSEXW{};
            wc.lpfnWndProc = &CALLBACK_Trace;
            wc.cbWndExtra = 16;
            wc.lpszClassName = L"ZunoTestWindow";
            ASSERT_NE(RegisterClassExW(&wc), 0);
        }
        win32::RunMessageLoopUntilIdle();
        trace.clear();
    }
    void TearDown() override {
        for (HWND h : made) {
            if (IsWindow(h)) DestroyWindow(h);
        }
        win32::RunMessageLoopUntilIdle();
        g_trace = nullptr;
    }
    HWND Make(const wchar_t* name, HWND parent = nullptr, DWORD style = 0) {
        HWND h = CreateWindowExW(0, L"zunotestwindow", name, style, 10, 20, 100, 50, parent, nullptr, nullptr,
                                 nullptr);
        made.push_back(h);
        return h;
    }
    std::vector<std::string> trace;
    std::vector<HWND> made;
};

}  // namespace

TEST_F(User32, ClassesAreFoundIgnoringCaseAndRegisteredOnce) {
    WNDCLASSEXW wc{};
    wc.lpfnWndProc = &CALLBACK_Trace;
    wc.lpszClassName = L"ZUNOTESTWINDOW";
    EXPECT_EQ(RegisterClassExW(&wc), 0);
    EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    ASSERT_NE(Make(L"w"), nullptr);
    EXPECT_FALSE(UnregisterClassW(L"ZunoTestWindow", nullptr));  // it still has a window
}

TEST_F(User32, CreationAndDestructionSendTheirMessagesChildrenFirst) {
    HWND parent = Make(L"p");
    HWND child = Make(L"c", parent, WS_CHILD);
    ASSERT_TRUE(parent && child);
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_EQ(trace, (std::vector<std::string>{"p:nccreate", "p:create", "c:nccreate", "c:create"}));
    trace.clear();
    SetTimer(child, 5, 10, nullptr);
    PostMessageW(child, WM_USER + 3, 0, 0);
    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_EQ(trace, (std::vector<std::string>{"c:destroy", "c:ncdestroy", "p:destroy", "p:ncdestroy"}));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(DestroyWindow(parent));
    // Nothing of the child is left in the queue.
    EXPECT_EQ(win32::RunMessageLoopUntilIdle(), 0);
    EXPECT_EQ(Make(L"refuse"), nullptr);  // WM_CREATE answered -1
}

TEST_F(User32, LongsExtraBytesAndGeometry) {
    HWND h = Make(L"w", nullptr, WS_POPUP | WS_DISABLED);
    EXPECT_EQ(SetWindowLongPtrW(h, 8, 1234), 0);
    EXPECT_EQ(GetWindowLongPtrW(h, 8), 1234);
    EXPECT_EQ(GetWindowLongPtrW(h, 9), 0);  // past the 16 extra bytes
    EXPECT_EQ(GetWindowLongPtrW(h, -100), 0);
    SetWindowLongPtrW(h, GWLP_USERDATA, 77);
    EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 77);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)), WS_POPUP | WS_DISABLED);
    EXPECT_FALSE(IsWindowEnabled(h));
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r, (RECT{10, 20, 110, 70}));
    HWND c = Make(L"c", h, WS_CHILD);
    MoveWindow(c, 5, 6, 30, 40, FALSE);
    GetClientRect(c, &r);
    EXPECT_EQ(r, (RECT{0, 0, 30, 40}));
    POINT p{1, 1};
    ClientToScreen(c, &p);
    EXPECT_EQ(p, (POINT{16, 27}));
    ScreenToClient(c, &p);
    EXPECT_EQ(p, (POINT{1, 1}));
    EXPECT_EQ(trace.back(), "c:size");
    EXPECT_FALSE(ShowWindow(h, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(h));
    HWND m = CreateWindowExW(0, L"ZunoTestWindow", L"m", WS_VISIBLE, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             nullptr, nullptr);
    made.push_back(m);
    EXPECT_TRUE(IsMessageOnlyWindow(m));
    EXPECT_EQ(GetParent(m), nullptr);
    ShowWindow(m, SW_SHOW);
    EXPECT_FALSE(IsWindowVisible(m));  // never on screen
}

TEST_F(User32, SentMessagesRunAtOncePostedOnesInOrderFromTheLoop) {
    HWND h = Make(L"w");
    trace.clear();
    EXPECT_EQ(SendMessageW(h, WM_USER + 1, 21, 0), 42);
    EXPECT_EQ(trace.size(), 1u);
    PostMessageW(h, WM_USER + 2, 1, 0);
    PostMessageW(h, WM_USER + 2, 2, 0);
    EXPECT_EQ(win32::NextMessageDeadline(), 0u);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, h, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(win32::RunMessageLoopUntilIdle(), 2);
    EXPECT_EQ(trace, (std::vector<std::string>{"w:msg1025:21", "w:msg1026:1", "w:msg1026:2"}));
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(static_cast<intptr_t>(12345)), WM_USER, 0, 0));

    // WM_QUIT comes after the posted messages and ends GetMessage.
    PostMessageW(h, WM_USER + 2, 3, 0);
    PostQuitMessage(4);
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    DispatchMessageW(&msg);
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 4u);
}

TEST_F(User32, AnotherThreadsSendWaitsForThisThreadsLoop) {
    HWND h = Make(L"w");
    std::atomic<LRESULT> answer{0};
    std::atomic<int> wakeups{0};
    win32::SetMessageWakeupHook([&] { ++wakeups; });
    std::thread sender([&] { answer = SendMessageW(h, WM_USER + 1, 50, 0); });
    // Pump until the other thread's message has been run here.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answer == 0 && std::chrono::steady_clock::now() < giveUp) {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sender.join();
    win32::SetMessageWakeupHook({});
    EXPECT_EQ(answer, 100);
    EXPECT_GE(wakeups, 1);
}

// A process made by fork() has only the thread that forked: a window of the parent's (another thread here)
// is served by the caller instead of waiting forever for a loop that does not exist in the child.
TEST_F(User32, AForkedChildsSendDoesNotWaitForAThreadItDoesNotHave) {
    HWND h = Make(L"w");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);  // a send that waits ends the child instead of the test
        const LRESULT answer = SendMessageW(h, WM_USER + 1, 21, 0);
        ::_exit(answer == 42 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(User32, TimersComeFromTheLoopOneAtATimeWhenNothingElseWaits) {
    TestClock clock;
    // A thread of its own: this one's queue already has the framework clock's timer.
    std::thread([&] {
        std::vector<std::string> local;
        HWND h =
            CreateWindowExW(0, L"ZunoTestWindow", L"t", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(win32::NextMessageDeadline(), INFINITE);
        ASSERT_EQ(SetTimer(h, 9, 30, nullptr), 9u);
        EXPECT_EQ(win32::NextMessageDeadline(), 30u);
        clock.Advance(29);
        EXPECT_EQ(win32::RunMessageLoopUntilIdle(), 0);
        clock.Advance(100);  // several periods late: still one WM_TIMER, no backlog
        PostMessageW(h, WM_USER + 2, 7, 0);
        MSG msg;
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_USER + 2);  // posted messages go before timers
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_TIMER);
        EXPECT_EQ(msg.wParam, 9u);
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(win32::NextMessageDeadline(), 30u);
        EXPECT_TRUE(KillTimer(h, 9));
        EXPECT_FALSE(KillTimer(h, 9));
        clock.Advance(100);
        EXPECT_EQ(win32::RunMessageLoopUntilIdle(), 0);

        // A thread timer with a callback; periods below the minimum are raised to it.
        static int procCalls = 0;
        procCalls = 0;
        const UINT_PTR id = SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR, DWORD) { ++procCalls; });
        ASSERT_NE(id, 0u);
        EXPECT_EQ(win32::NextMessageDeadline(), USER_TIMER_MINIMUM);
        clock.Advance(USER_TIMER_MINIMUM);
        win32::RunMessageLoopUntilIdle();
        EXPECT_EQ(procCalls, 1);
        KillTimer(nullptr, id);
        DestroyWindow(h);
        EXPECT_EQ(win32::NextMessageDeadline(), INFINITE);
    }).join();
}

TEST_F(User32, AWindowOwnsItsRegion) {
    HWND h = Make(L"w");
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(h, out), RGN_ERROR);
    HRGN first = CreateRectRgn(1, 2, 30, 40);
    ASSERT_TRUE(SetWindowRgn(h, first, FALSE));
    EXPECT_EQ(GetWindowRgn(h, out), SIMPLEREGION);
    RECT box;
    GetRgnBox(out, &box);
    EXPECT_EQ(box, (RECT{1, 2, 30, 40}));
    // Replacing and destroying delete the window's regions: their handles stop being valid.
    HRGN second = CreateRectRgn(0, 0, 5, 5);
    ASSERT_TRUE(SetWindowRgn(h, second, FALSE));
    EXPECT_EQ(GetRgnBox(first, &box), RGN_ERROR);
    EXPECT_EQ(GetRgnBox(second, &box), SIMPLEREGION);
    DestroyWindow(h);
    EXPECT_EQ(GetRgnBox(second, &box), RGN_ERROR);
    EXPECT_EQ(GetWindowRgn(h, out), RGN_ERROR);
    DeleteObject(out);
}

TEST_F(User32, CaptureAndRegisteredMessages) {
    HWND a = Make(L"a");
    HWND b = Make(L"b");
    trace.clear();
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_EQ(GetCapture(), b);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(trace, (std::vector<std::string>{"a:capturechanged", "b:capturechanged"}));

    const UINT print = RegisterWindowMessageW(L"BrimoIME_Msg_Print");
    EXPECT_GE(print, 0xC000u);
    EXPECT_LE(print, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageW(L"brimoime_msg_print"), print);
    EXPECT_NE(RegisterWindowMessageW(L"Another"), print);
    EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
}

TEST_F(User32, InvalidPartsPaintWhenNothingElseWaitsAndOnlyVisibleWindows) {
    HWND h = Make(L"p");
    trace.clear();
    RECT a{1, 1, 5, 5};
    RECT b{10, 2, 12, 3};
    InvalidateRect(h, &a, FALSE);
    InvalidateRect(h, &b, FALSE);
    win32::RunMessageLoopUntilIdle();
    EXPECT_TRUE(trace.empty());  // hidden windows are not painted
    RECT box{};
    ASSERT_TRUE(GetUpdateRect(h, &box, FALSE));
    EXPECT_EQ(box, (RECT{1, 1, 12, 5}));

    PostMessageW(h, WM_USER + 7, 0, 0);
    ShowWindow(h, SW_SHOWNA);
    trace.clear();
    EXPECT_EQ(win32::NextMessageDeadline(), 0u);
    win32::RunMessageLoopUntilIdle();
    // The posted message first, then one paint; the default procedure validated (and erased, as showing
    // asks for).
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0], "p:msg1031:0");
    EXPECT_EQ(trace[1], "p:msg15:0");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "p:msg15:0"), 1);
    EXPECT_FALSE(GetUpdateRect(h, &box, FALSE));

    // Regions are cut to the client area.
    HRGN wide = CreateRectRgn(3, 4, 200, 9);
    ASSERT_TRUE(InvalidateRgn(h, wide, FALSE));
    DeleteObject(wide);
    ASSERT_TRUE(GetUpdateRect(h, &box, FALSE));
    EXPECT_EQ(box, (RECT{3, 4, 100, 9}));
    ValidateRect(h, nullptr);
}

TEST_F(User32, PaintingDrawsOnTheSurfaceInsideTheUpdateRegionOnly) {
    HWND h = Make(L"s");
    RECT part{2, 3, 6, 7};
    InvalidateRect(h, &part, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(ps.rcPaint, part);
    EXPECT_FALSE(ps.fErase);
    PatBlt(dc, 0, 0, 100, 50, WHITENESS);
    // A second context on the same window at the same time draws without the clip.
    HDC other = GetDC(h);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(GetPixel(other, 2, 3), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(other, 6, 7), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(other, 1, 3), RGB(0, 0, 0));
    EXPECT_EQ(ReleaseDC(h, other), 1);
    EndPaint(h, &ps);
    RECT box{};
    EXPECT_FALSE(GetUpdateRect(h, &box, FALSE));
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_EQ(ReleaseDC(h, memory), 0);  // not a window's context
    DeleteDC(memory);

    // The surface follows the window's size.
    BITMAP view;
    GetObjectW(win32::GetWindowSurface(h), sizeof(view), &view);
    EXPECT_EQ(view.bmWidth, 100);
    EXPECT_EQ(view.bmHeight, 50);
    SetWindowPos(h, nullptr, 0, 0, 30, 20, SWP_NOMOVE | SWP_NOZORDER);
    GetObjectW(win32::GetWindowSurface(h), sizeof(view), &view);
    EXPECT_EQ(view.bmWidth, 30);
    EXPECT_EQ(view.bmHeight, 20);
    ASSERT_TRUE(GetUpdateRect(h, &box, FALSE));  // a resize repaints the whole window
    EXPECT_EQ(box, (RECT{0, 0, 30, 20}));
}

TEST_F(User32, LeaveTrackingPostsOneLeaveWhenThePointerGoesOut) {
    HWND h = Make(L"m");  // 10,20 - 110,70 on the screen
    trace.clear();
    SetCursorPos(15, 25);
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = h;
    track.dwHoverTime = HOVER_DEFAULT;
    ASSERT_TRUE(TrackMouseEvent(&track));
    SetCursorPos(100, 60);
    win32::RunMessageLoopUntilIdle();
    EXPECT_TRUE(trace.empty());
    SetCursorPos(5, 5);
    SetCursorPos(500, 500);
    win32::RunMessageLoopUntilIdle();
    EXPECT_EQ(trace, (std::vector<std::string>{"m:msg675:0"}));
    TRACKMOUSEEVENT query;
    query.dwFlags = TME_QUERY;
    query.hwndTrack = h;
    ASSERT_TRUE(TrackMouseEvent(&query));
    EXPECT_EQ(query.dwFlags, 0u);

    // Asking while the pointer is already outside gets the leave at once.
    trace.clear();
    ASSERT_TRUE(TrackMouseEvent(&track));
    win32::RunMessageLoopUntilIdle();
    EXPECT_EQ(trace, (std::vector<std::string>{"m:msg675:0"}));
}

// Whoever shows a surface hears when it was painted or resized, with the window's handle, on the thread
// that did it; a move, a memory context or a removed hook says nothing.
TEST_F(User32, TheSurfaceHookHearsPaintsAndResizes) {
    HWND h = Make(L"hooked", nullptr, WS_VISIBLE);
    win32::RunMessageLoopUntilIdle();  // the first paint, before the hook
    std::vector<std::pair<HWND, std::string>> heard;
    const std::thread::id self = std::this_thread::get_id();
    win32::SetSurfaceChangedHook([&](HWND hwnd) {
        EXPECT_EQ(std::this_thread::get_id(), self);
        // The hook may read the surface: the stand-in's lock is not held.
        BITMAP view{};
        GetObjectW(win32::GetWindowSurface(hwnd), sizeof(view), &view);
        heard.emplace_back(hwnd, std::to_string(view.bmWidth) + "x" + std::to_string(view.bmHeight));
    });
    InvalidateRect(h, nullptr, FALSE);
    win32::RunMessageLoopUntilIdle();  // WM_PAINT: BeginPaint/EndPaint
    SetWindowPos(h, nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetWindowPos(h, nullptr, 0, 0, 40, 30, SWP_NOMOVE | SWP_NOZORDER);
    HDC memory = CreateCompatibleDC(nullptr);
    ReleaseDC(h, memory);
    DeleteDC(memory);
    HDC dc = GetDC(h);
    ReleaseDC(h, dc);
    win32::SetSurfaceChangedHook({});
    InvalidateRect(h, nullptr, FALSE);
    win32::RunMessageLoopUntilIdle();
    // The paint, the resize, the GetDC/ReleaseDC pair; the repaint the resize asked for ran after the hook
    // was removed.
    const std::vector<std::pair<HWND, std::string>> expected{{h, "100x50"}, {h, "40x30"}, {h, "40x30"}};
    EXPECT_EQ(heard, expected);
}
