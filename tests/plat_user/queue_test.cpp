// The message queue: ordering, filters, timers on the manual clock, quit and the idle hook.
#include "recorder.h"

namespace pu {
namespace {

using Queue = PlatUser;

// Checks which message comes out of the queue next, and when, by posting messages, feeding input
// and moving a clock that advances only on request. Tests either pump and read the log, or peek
// one message at a time and decide themselves whether to dispatch it. Most windows are hidden, so
// that no WM_PAINT mixes with the messages under test. Idle hooks and waiters are plain functions
// with a context pointer, so the context on the test's stack must outlive their use.
TEST_F(Queue, SentRunsAtOncePostedWaitsForTheLoop) {
    HWND w = Top(kPlain, WS_POPUP);
    Log().clear();
    PostMessageA(w, WM_USER + 1, 0, 0);
    SendMessageA(w, WM_USER + 2, 0, 0);
    EXPECT_EQ(MessagesOf(w, {WM_USER + 1, WM_USER + 2}), std::vector<UINT>{WM_USER + 2});
    Pump();
    EXPECT_EQ(MessagesOf(w, {WM_USER + 1, WM_USER + 2}),
              (std::vector<UINT>{WM_USER + 2, WM_USER + 1}));
}

// The sources are made ready in an order other than the expected one, so the result reflects
// priority and not age.
TEST_F(Queue, RetrievalOrderIsPostedInputPaintTimer) {
    HWND w = Top(kPlain, WS_POPUP | WS_VISIBLE); // shown, so a paint is due
    SetTimer(w, 1, 10, nullptr);
    PlatAdvanceClock(20);
    // Screen point (150, 100) falls inside the popup, which covers (100, 50) to (300, 200).
    PlatMouseInput(WM_MOUSEMOVE, 150, 100, 0);
    PostMessageA(w, WM_USER, 0, 0);
    std::vector<UINT> got;
    MSG m;
    for (int i = 0; i < 4 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        got.push_back(m.message);
        // Dispatching is needed to validate the window; otherwise WM_PAINT would be returned again
        // and WM_TIMER never reached.
        DispatchMessageA(&m);
    }
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER, WM_MOUSEMOVE, WM_PAINT, WM_TIMER}));
}

TEST_F(Queue, FiltersAndNoRemove) {
    HWND a = Top(kPlain, WS_POPUP);
    HWND b = Top(kPlain, WS_POPUP);
    HWND bc = Child(b, 0, 0, 10, 10);
    PostMessageA(a, WM_USER + 1, 0, 0);
    PostMessageA(bc, WM_USER + 2, 0, 0);
    PostMessageA(b, WM_USER + 3, 0, 0);
    MSG m;
    // The message for a is older but does not match the filter; the child's is returned because it
    // was posted before the one for b itself.
    ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 2u) << "a window filter takes its children's messages too";
    // A message range can take the newest entry out of the middle of the order without disturbing
    // the others.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1u) << "PM_NOREMOVE left it waiting";
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 2u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queue, TimersRunOnTheManualClock) {
    HWND w = Top(kPlain, WS_POPUP);
    ASSERT_NE(SetTimer(w, 7, 3, nullptr), 0u);
    MSG m;
    PlatAdvanceClock(9);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "below 10 ms counts as 10";
    PlatAdvanceClock(1);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT{WM_TIMER});
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "one message per period";
    // The clock now stands at 20 ms, so the second period is due before the post, yet the posted
    // message still comes first.
    PlatAdvanceClock(10);
    PostMessageA(w, WM_USER, 0, 0);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT{WM_USER}) << "a timer waits for everything else";
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT{WM_TIMER});
    EXPECT_TRUE(KillTimer(w, 7));
    EXPECT_FALSE(KillTimer(w, 7));
    PlatAdvanceClock(100);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

// A timer procedure has no context argument, so the ids go to a static list that each test must
// clear before use.
struct ProcCalls {
    static inline std::vector<UINT_PTR> ids;
    static void Proc(HWND, UINT msg, UINT_PTR id, DWORD) {
        if (msg == WM_TIMER) ids.push_back(id);
    }
};

TEST_F(Queue, TimerProcIsCalledByDispatchOnlyForALiveTimer) {
    ProcCalls::ids.clear();
    HWND w = Top(kPlain, WS_POPUP);
    SetTimer(w, 3, 10, &ProcCalls::Proc);
    // Without a window the id passed in is ignored and the system picks one, so only the returned
    // value identifies this timer.
    UINT_PTR thread = SetTimer(nullptr, 0, 10, &ProcCalls::Proc);
    ASSERT_NE(thread, 0u);
    PlatAdvanceClock(10);
    Log().clear();
    Pump();
    // The order in which two timers due together fire is not part of the test, and the chosen id
    // may sort on either side of 3.
    std::sort(ProcCalls::ids.begin(), ProcCalls::ids.end());
    std::vector<UINT_PTR> want{3, thread};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ProcCalls::ids, want);
    EXPECT_TRUE(RecordsOf(w, WM_TIMER).empty()) << "the procedure, not the window, gets it";

    // A posted WM_TIMER naming a procedure that no timer holds is not called.
    ProcCalls::ids.clear();
    // The thread timer stays alive with the same procedure, so the check in dispatch cannot rest
    // on the procedure's address alone.
    KillTimer(w, 3);
    MSG forged{};
    forged.hwnd = w;
    forged.message = WM_TIMER;
    forged.wParam = 3;
    forged.lParam = reinterpret_cast<LPARAM>(&ProcCalls::Proc);
    DispatchMessageA(&forged);
    EXPECT_TRUE(ProcCalls::ids.empty());
    KillTimer(nullptr, thread);
}

TEST_F(Queue, QuitEndsGetMessageAndAnEmptyQueueAnswersQuit) {
    HWND w = Top(kPlain, WS_POPUP);
    PostMessageA(w, WM_USER, 0, 0);
    PostQuitMessage(3);
    MSG m;
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, UINT{WM_USER});
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, UINT{WM_QUIT});
    EXPECT_EQ(m.wParam, 3u);
    // Nothing waiting, no waiter and a stopped clock: nothing can ever arrive.
    SetTimer(w, 1, 50, nullptr);
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
    // -1 is neither TRUE nor FALSE, so a loop that only tests for nonzero would carry on after
    // this error.
    EXPECT_EQ(GetMessageA(&m, reinterpret_cast<HWND>(0x999), 0, 0), -1) << "bad window filter";
}

TEST_F(Queue, IdleHookFeedsAnEmptyQueue) {
    HWND w = Top(kPlain, WS_POPUP);
    struct Ctx {
        HWND w;
        int calls = 0;
    } ctx{w};
    PlatSetIdleHook(
        [](void* p) {
            auto* c = static_cast<Ctx*>(p);
            // Posts on the first call only. The first peek runs the hook and returns its message;
            // the second runs it again, finds nothing new and fails.
            if (++c->calls == 1) PostMessageA(c->w, WM_USER + 5, 0, 0);
        },
        &ctx);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "what the hook posts is answered";
    EXPECT_EQ(m.message, WM_USER + 5u);
    EXPECT_EQ(ctx.calls, 1);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(ctx.calls, 2);
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
}

TEST_F(Queue, DispatchIsSafeWhenAHandlerDestroysItsWindow) {
    HWND w = Top(kPlain, WS_POPUP);
    HWND c = Child(w, 0, 0, 10, 10);
    CurrentHook() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER && h == c) {
            // Destroying the parent takes c with it while c's own handler is still running; the 5
            // must nevertheless reach the caller of DispatchMessageA.
            DestroyWindow(w);
            return 5;
        }
        return std::nullopt;
    };
    PostMessageA(c, WM_USER, 0, 0);
    PostMessageA(c, WM_USER + 1, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessageA(&m), 5);
    EXPECT_FALSE(IsWindow(c));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "its queued messages went";
}

TEST_F(Queue, GetMessageWaitsInTheWaiterUntilTheNextTimer) {
    HWND w = Top(kPlain, WS_POPUP);
    SetTimer(w, 1, 30, nullptr);
    struct Ctx {
        std::vector<DWORD> timeouts;
    } ctx;
    PlatSetWaiter(
        [](void* p, DWORD timeout) {
            static_cast<Ctx*>(p)->timeouts.push_back(timeout);
            // Moving the clock by the requested timeout is what makes the timer due; a waiter that
            // left it still would be asked again.
            PlatAdvanceClock(timeout == PLAT_INFINITE ? 0 : timeout);
        },
        &ctx);
    MSG m;
    // Uses up 10 of the 30 ms before waiting, so the waiter must be asked for the remaining 20.
    PlatAdvanceClock(10);
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, UINT{WM_TIMER});
    EXPECT_EQ(GetMessageTime(), m.time);
    KillTimer(w, 1);
    PostQuitMessage(0);
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
    // The fixture does not clear the waiter, and ctx is about to go out of scope, so it has to be
    // removed here.
    PlatSetWaiter(nullptr, nullptr);
    EXPECT_EQ(ctx.timeouts, std::vector<DWORD>{20}) << "woken when the timer is due";
}

} // namespace
} // namespace pu
