// Input routing: focus, capture, double clicks, keys, the wheel, disabled windows, dropped files.
#include "recorder.h"

#include <cstring>

namespace pu {
namespace {

using Input = PlatUser;

// Client messages a window was sent, with their client points.
std::vector<std::pair<UINT, POINT>> MouseOf(HWND h) {
    // The range ends before WM_MOUSEWHEEL, whose point is in screen coordinates. The macros keep
    // the sign, so a point left of or above the window comes out negative.
    std::vector<std::pair<UINT, POINT>> out;
    for (const Rec& r : Log())
        if (r.hwnd == h && r.msg >= WM_MOUSEFIRST && r.msg <= WM_MBUTTONDBLCLK)
            out.emplace_back(r.msg, POINT{GET_X_LPARAM(r.lp), GET_Y_LPARAM(r.lp)});
    return out;
}

TEST_F(Input, FocusMessagesNameEachOther) {
    HWND top = Top();
    HWND a = Child(top, 0, 0, 10, 10);
    HWND b = Child(top, 20, 0, 10, 10);
    // SetFocus returns the window that had the focus before, here none.
    EXPECT_EQ(SetFocus(a), nullptr);
    HWND focusDuringKill = nullptr;
    // The hook only looks at the focus while WM_KILLFOCUS is being handled and supplies no result
    // of its own.
    CurrentHook() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_KILLFOCUS) focusDuringKill = GetFocus();
        return std::nullopt;
    };
    Log().clear();
    EXPECT_EQ(SetFocus(b), a);
    ASSERT_EQ(Log().size(), 2u);
    // The loser is told first and its wParam names the gainer; then the gainer is told and its
    // wParam names the loser.
    EXPECT_EQ(Log()[0].hwnd, a);
    EXPECT_EQ(Log()[0].msg, UINT{WM_KILLFOCUS});
    EXPECT_EQ(reinterpret_cast<HWND>(Log()[0].wp), b);
    EXPECT_EQ(Log()[1].hwnd, b);
    EXPECT_EQ(Log()[1].msg, UINT{WM_SETFOCUS});
    EXPECT_EQ(reinterpret_cast<HWND>(Log()[1].wp), a);
    // The focus has already moved when the old window hears of it.
    EXPECT_EQ(focusDuringKill, b);
    EXPECT_EQ(GetFocus(), b);
    // The child holds the focus, but the active window is its top-level window.
    EXPECT_EQ(GetActiveWindow(), top);
    Log().clear();
    EXPECT_EQ(SetFocus(b), b);
    EXPECT_TRUE(Log().empty()) << "no messages when nothing changes";
    EnableWindow(b, FALSE);
    EXPECT_EQ(GetFocus(), nullptr) << "a disabled window loses the focus";
}

TEST_F(Input, CaptureRoutesTheMouseAndIsToldWhenLost) {
    HWND top = Top();
    HWND a = Child(top, 0, 0, 50, 50);
    HWND b = Child(top, 100, 0, 50, 50);
    SetCapture(a);
    Log().clear();
    // The client area of the top window starts at screen (100, 50). Window a shares that corner,
    // so (210, 60) is (110, 10) to it, and (90, 40) is (-10, -10).
    PlatMouseInput(WM_LBUTTONDOWN, 210, 60, 0); // over b
    PlatMouseInput(WM_LBUTTONUP, 90, 40, 0);    // outside every window
    // Mouse input is queued; the windows hear of it only when the queue is pumped.
    Pump();
    auto got = MouseOf(a);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, UINT{WM_LBUTTONDOWN});
    EXPECT_EQ(got[0].second.x, 110);
    EXPECT_EQ(got[0].second.y, 10);
    EXPECT_EQ(got[1].second.x, -10) << "outside the window: negative client coordinates";
    EXPECT_TRUE(MouseOf(b).empty());

    // SetCapture returns the previous holder, which gets WM_CAPTURECHANGED with the new holder in
    // lParam. Releasing the capture sends the message as well.
    EXPECT_EQ(SetCapture(b), a);
    auto lost = RecordsOf(a, WM_CAPTURECHANGED);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(reinterpret_cast<HWND>(lost[0].lp), b);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(RecordsOf(b, WM_CAPTURECHANGED).size(), 1u);
    Log().clear();
    PlatMouseInput(WM_LBUTTONDOWN, 210, 60, 0);
    Pump();
    EXPECT_EQ(MouseOf(b).size(), 1u) << "without capture the window under the point";
}

struct ClickCase {
    const char* name;
    const char* cls;
    DWORD gapMs;
    // Offset of the second press from the first, in pixels.
    int dx, dy;
    UINT second; // button of the second press
    UINT want;
    // Lets a failure print the case by name instead of as raw bytes.
    friend void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }
};

class DoubleClick : public PlatUser, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(DoubleClick, OnlyForDblClkClassesWithinTimeAndArea) {
    const ClickCase& c = GetParam();
    HWND top = Top();
    HWND w = Child(top, 0, 0, 100, 100, WS_VISIBLE, 0, c.cls);
    // The release must match the button of the second press, so that each case yields exactly four
    // messages: press, release, press, release. The second press is therefore at index 2.
    UINT up = c.second == WM_RBUTTONDOWN ? WM_RBUTTONUP : WM_LBUTTONUP;
    PlatMouseInput(WM_LBUTTONDOWN, 120, 70, 0);
    PlatMouseInput(WM_LBUTTONUP, 120, 70, 0);
    // The gap comes from moving the clock, not from waiting, so the limit can be tested to the
    // millisecond.
    PlatAdvanceClock(c.gapMs);
    PlatMouseInput(c.second, 120 + c.dx, 70 + c.dy, 0);
    PlatMouseInput(up, 120 + c.dx, 70 + c.dy, 0);
    Pump();
    auto got = MouseOf(w);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2].first, c.want);
}

// The cases sit on both sides of the limits: 500 ms still counts and 501 doesn't, 2 pixels still
// count and 3 don't. The last two keep time and place within the limits and change the button or
// the window class instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleClick,
    ::testing::Values(ClickCase{"Quick", kDbl, 500, 0, 0, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK},
                      ClickCase{"NearEnough", kDbl, 100, 2, -2, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK},
                      ClickCase{"TooSlow", kDbl, 501, 0, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN},
                      ClickCase{"TooFar", kDbl, 100, 3, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN},
                      ClickCase{"OtherButton", kDbl, 100, 0, 0, WM_RBUTTONDOWN, WM_RBUTTONDOWN},
                      ClickCase{"NoDblClkStyle", kPlain, 100, 0, 0, WM_LBUTTONDOWN,
                                WM_LBUTTONDOWN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Input, ThirdQuickPressIsAnOrdinaryPress) {
    HWND top = Top();
    HWND w = Child(top, 0, 0, 100, 100, WS_VISIBLE, 0, kDbl);
    // The presses come at 0, 50 and 100 ms on the same spot. The second completes a double click
    // and uses up the pair, so the third starts a new one although it is close enough to the
    // second.
    for (int i = 0; i < 3; ++i) {
        PlatMouseInput(WM_LBUTTONDOWN, 110, 60, 0);
        PlatMouseInput(WM_LBUTTONUP, 110, 60, 0);
        PlatAdvanceClock(50);
    }
    Pump();
    std::vector<UINT> downs;
    // Only the releases are dropped, so an unexpected mouse message would show up in the
    // comparison.
    for (auto& [m, p] : MouseOf(w))
        if (m != WM_LBUTTONUP) downs.push_back(m);
    EXPECT_EQ(downs, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
}

TEST_F(Input, DisabledWindowsGetNoMouseInput) {
    HWND top = Top();
    HWND c = Child(top, 0, 0, 100, 100, WS_VISIBLE | WS_DISABLED);
    // The point is (10, 10) in both windows. The disabled child is passed over when the target is
    // looked up, and the press lands on its enabled parent; once that is disabled too, nobody gets
    // the input.
    PlatMouseInput(WM_LBUTTONDOWN, 110, 60, 0);
    Pump();
    EXPECT_TRUE(MouseOf(c).empty());
    EXPECT_EQ(MouseOf(top).size(), 1u) << "the parent under the disabled child hears it";
    Log().clear();
    EnableWindow(top, FALSE);
    PlatMouseInput(WM_LBUTTONUP, 110, 60, 0);
    Pump();
    EXPECT_TRUE(MouseOf(top).empty());
}

TEST_F(Input, MouseKeyFlagsAndKeyStateFollowTheRetrievedMessage) {
    HWND top = Top();
    SetFocus(top);
    PlatKeyInput(VK_SHIFT, TRUE);
    PlatMouseInput(WM_LBUTTONDOWN, 110, 60, 0);
    PlatKeyInput(VK_SHIFT, FALSE);
    // A pressed key has the high bit of its state set, which makes the SHORT negative. All three
    // inputs are already queued here, but the state changes only as their messages are taken out.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "nothing retrieved yet";
    MSG m;
    // Messages are taken one at a time instead of pumped, so the key state can be checked between
    // them.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT{WM_KEYDOWN});
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT{WM_LBUTTONDOWN});
    // The flags describe the moment of the press and include the button being pressed.
    EXPECT_EQ(m.wParam, WPARAM{MK_LBUTTON | MK_SHIFT});
    EXPECT_LT(GetKeyState(VK_SHIFT), 0) << "still down as of this message";
    EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT{WM_KEYUP});
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(Input, KeyMessagesCarryTransitionBitsAndAltMakesThemSystemKeys) {
    HWND top = Top();
    HWND c = Child(top, 0, 0, 10, 10);
    SetFocus(c);
    Log().clear();
    PlatKeyInput(VK_DOWN, TRUE);
    // A second press without a release between them is a repeat, shown by bit 30, the previous
    // state of the key.
    PlatKeyInput(VK_DOWN, TRUE); // auto-repeat
    PlatKeyInput(VK_DOWN, FALSE);
    PlatKeyInput(VK_MENU, TRUE);
    PlatKeyInput('X', TRUE);
    PlatKeyInput('X', FALSE);
    PlatKeyInput(VK_MENU, FALSE);
    PlatCharInput('q');
    Pump();
    struct Want {
        UINT msg;
        WPARAM vk;
        uint32_t lp;
    };
    // The low word is the repeat count 1; bit 29 means Alt is down, bit 30 that the key was down
    // before, bit 31 that it is being released. The release of Alt is still a system key message
    // but lacks bit 29, since Alt is no longer down.
    std::vector<Want> want{
        {WM_KEYDOWN, VK_DOWN, 1},
        {WM_KEYDOWN, VK_DOWN, 1 | 1u << 30},
        {WM_KEYUP, VK_DOWN, 1 | 1u << 30 | 1u << 31},
        {WM_SYSKEYDOWN, VK_MENU, 1 | 1u << 29},
        {WM_SYSKEYDOWN, 'X', 1 | 1u << 29},
        {WM_SYSKEYUP, 'X', 1 | 1u << 29 | 1u << 30 | 1u << 31},
        {WM_SYSKEYUP, VK_MENU, 1 | 1u << 30 | 1u << 31},
        {WM_CHAR, 'q', 1},
    };
    std::vector<Rec> got;
    for (const Rec& r : Log())
        if (r.hwnd == c && r.msg >= WM_KEYFIRST && r.msg <= WM_KEYLAST) got.push_back(r);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].msg, want[i].msg);
        EXPECT_EQ(got[i].wp, want[i].vk);
        // Compared as 32 bits because bit 31 may be sign-extended in a 64-bit LPARAM.
        EXPECT_EQ(static_cast<uint32_t>(got[i].lp), want[i].lp);
    }
}

TEST_F(Input, WheelScrollsThreeLinesANotchOrGoesToTheParent) {
    HWND top = Top();
    HWND bar = Child(top, 0, 0, 100, 100, WS_VISIBLE | WS_VSCROLL);
    HWND plain = Child(bar, 0, 0, 50, 50);
    Log().clear();
    // The window under the point has no scroll bar, so each wheel message moves on to its parent,
    // which has one and turns it into line scrolls: one notch down gives 3, two notches up give 6.
    PlatMouseInput(WM_MOUSEWHEEL, 110, 60, -WHEEL_DELTA); // over plain, inside bar
    PlatMouseInput(WM_MOUSEWHEEL, 110, 60, 2 * WHEEL_DELTA);
    Pump();
    EXPECT_EQ(RecordsOf(plain, WM_MOUSEWHEEL).size(), 2u);
    std::vector<WPARAM> codes;
    for (const Rec& r : RecordsOf(bar, WM_VSCROLL))
        codes.push_back(r.wp);
    // Parentheses make three copies of the code; braces would make a list of two numbers.
    std::vector<WPARAM> want(3, SB_LINEDOWN);
    want.insert(want.end(), 6, SB_LINEUP);
    EXPECT_EQ(codes, want);
}

TEST_F(Input, DroppedFilesGoToTheFirstAcceptingWindowUp) {
    HWND top = Top();
    HWND c = Child(top, 0, 0, 100, 100);
    DragAcceptFiles(top, TRUE);
    const char* files[] = {"/tmp/one.ldif", "/tmp/a-much-longer-name.txt"};
    // The child under the point doesn't accept files, so the search climbs to the top window,
    // which does.
    PlatDropFiles(110, 60, 2, files);
    Pump();
    EXPECT_TRUE(RecordsOf(c, WM_DROPFILES).empty());
    auto drops = RecordsOf(top, WM_DROPFILES);
    ASSERT_EQ(drops.size(), 1u);
    auto drop = reinterpret_cast<HDROP>(drops[0].wp);
    // This index asks for the number of files. With a real index and no buffer the call returns
    // the length of the name without its terminator.
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), std::strlen(files[1]));
    char buf[8];
    // Eight bytes hold seven characters and the terminator, so the longer name is cut to
    // "/tmp/a-".
    EXPECT_EQ(DragQueryFileA(drop, 1, buf, sizeof buf), 7u);
    EXPECT_STREQ(buf, "/tmp/a-");
    EXPECT_EQ(DragQueryFileA(drop, 2, buf, sizeof buf), 0u);
    DragFinish(drop);
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 0u) << "finished drops are gone";
    DragAcceptFiles(top, FALSE);
    PlatDropFiles(110, 60, 2, files);
    // With no accepting window left on the way up, nothing is queued.
    EXPECT_EQ(Pump(), 0);
}

TEST_F(Input, CursorsBoxesAndBeeps) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    ASSERT_TRUE(arrow && wait && LoadCursorA(nullptr, IDC_IBEAM));
    EXPECT_NE(arrow, wait);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
    // The cursor set before this is unknown, so the first return value is not checked.
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(wait), arrow);
    EXPECT_EQ(GetCursor(), wait);

    // Receives what the handler is given. A lambda without captures is needed for a plain function
    // pointer, so the address of the box travels as the context.
    struct Box {
        std::string text, caption;
        HWND owner;
    } box{};
    PlatSetMessageBoxHandler(
        [](void* ctx, HWND owner, const char* text, const char* caption, UINT) {
            *static_cast<Box*>(ctx) = Box{text, caption, owner};
            return IDCANCEL;
        },
        &box);
    HWND top = Top();
    EXPECT_EQ(MessageBoxA(top, "text", "Caption", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(box.text, "text");
    EXPECT_EQ(box.caption, "Caption");
    EXPECT_EQ(box.owner, top);
    // The handler must go before the local box it points to does. With no handler installed, an
    // MB_OK box is answered with IDOK at once.
    PlatSetMessageBoxHandler(nullptr, nullptr);
    EXPECT_EQ(MessageBoxA(nullptr, "logged", "Headless", MB_OK), IDOK);

    // The count may include earlier beeps, so only the difference is checked.
    long before = PlatBeepCount();
    UINT heard = 0;
    PlatSetBeepHandler([](void* ctx, UINT type) { *static_cast<UINT*>(ctx) = type; }, &heard);
    MessageBeep(MB_ICONHAND);
    PlatSetBeepHandler(nullptr, nullptr);
    EXPECT_EQ(PlatBeepCount(), before + 1);
    EXPECT_EQ(heard, UINT{MB_ICONHAND});
}

// A box is modal to the top-level window of its owner: disabled while the box is up, enabled
// again with its focus back afterwards; a window that was disabled already stays so.
TEST_F(Input, MessageBoxDisablesTheOwnersTopLevelWindowWhileItIsUp) {
    struct Seen {
        BOOL topEnabled = TRUE;
        HWND focus = nullptr;
    };
    // Static so that the lambda can fill it without a capture. The values have to be taken inside
    // the handler, while the box is up; after the call they have been restored.
    static Seen seen;
    PlatSetMessageBoxHandler(
        [](void*, HWND owner, const char*, const char*, UINT) {
            HWND top = owner;
            // Climbs from the owner to the first window without WS_CHILD, the one the box should
            // have disabled.
            while (GetWindowLongA(top, GWL_STYLE) & WS_CHILD)
                top = GetParent(top);
            seen = Seen{IsWindowEnabled(top), GetFocus()};
            return IDOK;
        },
        nullptr);
    struct Case {
        const char* name;
        bool startDisabled;
        bool ownerIsChild;
    } cases[] = {{"child owner", false, true},
                 {"top-level owner", false, false},
                 {"owner disabled already", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND top = Top();
        HWND child = Child(top, 0, 0, 50, 50);
        SetFocus(child);
        if (c.startDisabled) EnableWindow(top, FALSE);
        // Cleared after the setup, because disabling the window there may send a WM_ENABLE that
        // isn't the box's doing.
        Log().clear();
        EXPECT_EQ(MessageBoxA(c.ownerIsChild ? child : top, "t", "c", MB_OK), IDOK);
        EXPECT_FALSE(seen.topEnabled);
        EXPECT_EQ(seen.focus, nullptr); // the box has the keyboard
        EXPECT_EQ(IsWindowEnabled(top), c.startDisabled ? FALSE : TRUE);
        if (c.startDisabled) {
            // A window that was disabled already doesn't change state in either direction, so it
            // is told nothing.
            EXPECT_TRUE(RecordsOf(top, WM_ENABLE).empty());
        } else {
            auto enables = RecordsOf(top, WM_ENABLE);
            ASSERT_EQ(enables.size(), 2u);
            EXPECT_EQ(enables[0].wp, WPARAM{FALSE});
            EXPECT_EQ(enables[1].wp, WPARAM{TRUE});
            EXPECT_EQ(GetFocus(), child);
        }
        DestroyWindow(top);
    }
    // an answerer that destroys the owner, and no owner at all
    PlatSetMessageBoxHandler(
        [](void*, HWND owner, const char*, const char*, UINT) {
            // The owner is gone by the time the box wants to enable it again. The answer must
            // still come through, and a null owner must work with the same handler.
            DestroyWindow(owner);
            return IDCANCEL;
        },
        nullptr);
    HWND top = Top();
    EXPECT_EQ(MessageBoxA(top, "t", "c", MB_OKCANCEL), IDCANCEL);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OKCANCEL), IDCANCEL);
    PlatSetMessageBoxHandler(nullptr, nullptr);
}

TEST_F(Input, ClassCursorIsSetOverTheClientArea) {
    static HCURSOR ibeam = LoadCursorA(nullptr, IDC_IBEAM);
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.hCursor = ibeam;
    wc.lpszClassName = "PuIBeam";
    // A class name can be registered once per process. The static keeps the first result, so
    // running the test again doesn't register it a second time.
    static bool registered = RegisterClassA(&wc);
    ASSERT_TRUE(registered);
    wc.hCursor = LoadCursorA(nullptr, IDC_WAIT);
    wc.lpszClassName = "PuWaitCursor";
    static bool registeredWait = RegisterClassA(&wc);
    ASSERT_TRUE(registeredWait);
    HWND top = Top("PuWaitCursor");
    HWND mid = Child(top, 0, 0, 100, 100, WS_VISIBLE, 0, "PuWaitCursor");
    Child(mid, 0, 0, 50, 50, WS_VISIBLE, 0, "PuIBeam");
    // The point is (10, 10), inside the innermost 50 by 50 window. The later move to (70, 10)
    // leaves that window but stays within its parent, which shows the wait cursor.
    PlatMouseInput(WM_MOUSEMOVE, 110, 60, 0);
    Pump();
    EXPECT_EQ(GetCursor(), ibeam) << "the parents with cursors of their own do not override";
    PlatMouseInput(WM_MOUSEMOVE, 170, 60, 0);
    Pump();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
}

TEST_F(Input, QueuedInputGoesWhereCaptureAndFocusSayWhenItIsRetrieved) {
    HWND top = Top();
    HWND a = Child(top, 0, 0, 50, 50);
    HWND b = Child(top, 100, 0, 50, 50);
    // The press handler takes capture and focus, the release handler gives the capture back. Both
    // run only while the queue is being pumped, between messages that are already waiting.
    CurrentHook() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h == a && m == WM_LBUTTONDOWN) {
            SetCapture(a);
            SetFocus(a);
        }
        if (h == a && m == WM_LBUTTONUP) ReleaseCapture();
        return std::nullopt;
    };
    // Everything is queued before the handler of the press has run.
    PlatMouseInput(WM_LBUTTONDOWN, 110, 60, 0);
    // This point is over b, but by the time the move and the release are taken out a has the
    // capture. The last press, at the same point, comes after the release and goes to b.
    PlatMouseInput(WM_MOUSEMOVE, 210, 60, 0);
    PlatMouseInput(WM_LBUTTONUP, 210, 60, 0);
    PlatKeyInput(VK_DOWN, TRUE);
    PlatCharInput('x');
    PlatMouseInput(WM_LBUTTONDOWN, 210, 60, 0);
    Pump();
    std::vector<UINT> toA, toB;
    for (auto& [m, p] : MouseOf(a))
        toA.push_back(m);
    for (auto& [m, p] : MouseOf(b))
        toB.push_back(m);
    EXPECT_EQ(toA, (std::vector<UINT>{WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}));
    EXPECT_EQ(toB, std::vector<UINT>{WM_LBUTTONDOWN}) << "after the capture was released";
    // No window was given the focus before the queue was pumped, so the key and the character
    // reach a only if the target is chosen on retrieval.
    EXPECT_EQ(RecordsOf(a, WM_KEYDOWN).size(), 1u) << "the focus the press gave";
    EXPECT_EQ(RecordsOf(a, WM_CHAR).size(), 1u);
}

} // namespace
} // namespace pu
