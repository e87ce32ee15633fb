// Random sequences of window operations, with handlers that destroy windows from inside their
// own messages, checked after every step against what must always hold.
#include "recorder.h"

#include <random>
#include <set>

namespace pu {
namespace {

using RandomOps = PlatUser;

// Drives the window system through seeded random operations while message handlers destroy windows
// underneath them, and checks the state after each step. The test keeps two sets of handles: those
// still valid and those seen to die. After an operation it moves dead handles across, then this
// check requires that update rectangles stay within the client, that parents of child windows,
// focus and capture are live, and that no dead handle becomes valid again. The order matters,
// since any operation may have destroyed windows other than its target.
void CheckInvariants(const std::set<HWND>& live, const std::set<HWND>& dead) {
    for (HWND h : live) {
        ASSERT_TRUE(IsWindow(h));
        RECT c, u;
        ASSERT_TRUE(GetClientRect(h, &c));
        EXPECT_GE(c.right, 0);
        EXPECT_GE(c.bottom, 0);
        if (GetUpdateRect(h, &u, FALSE)) {
            EXPECT_GE(u.left, 0);
            EXPECT_GE(u.top, 0);
            EXPECT_LE(u.right, c.right);
            EXPECT_LE(u.bottom, c.bottom);
        }
        HWND p = GetParent(h);
        if (p && (GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) {
            EXPECT_TRUE(live.count(p));
        }
    }
    for (HWND h : dead)
        ASSERT_FALSE(IsWindow(h));
    HWND f = GetFocus(), cap = GetCapture();
    EXPECT_TRUE(!f || live.count(f));
    EXPECT_TRUE(!cap || live.count(cap));
}

TEST_F(RandomOps, TheWindowSystemStaysConsistent) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        // Each seed replays its own sequence, and the trace names the seed in a failure. The hook
        // draws from the same generator, so a change in the messages sent also changes the later
        // operations.
        std::mt19937 rng(seed);
        // Yields 0 to n - 1, so n must be positive.
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        std::set<HWND> live, dead;
        // Asks IsWindow instead of tracking calls, because a destroyed parent takes its children
        // along and handlers destroy windows on their own.
        auto refresh = [&] {
            for (auto it = live.begin(); it != live.end();) {
                if (!IsWindow(*it)) {
                    dead.insert(*it);
                    it = live.erase(it);
                } else {
                    ++it;
                }
            }
        };
        // Returns null when no window is left, so the operations below are also tried with a null
        // handle.
        auto any = [&]() -> HWND {
            if (live.empty()) return nullptr;
            auto it = live.begin();
            std::advance(it, pick(static_cast<int>(live.size())));
            return *it;
        };
        // Some messages make a window destroy itself or its parent while it handles them.
        CurrentHook() = [&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
            // A nonzero wParam destroys the parent, and this window with it if it is a child; zero
            // destroys the window itself.
            if (m == WM_USER + 9) DestroyWindow(wp ? GetParent(h) : h);
            // Strikes in the middle of whatever caused the size change, such as a move or a scroll
            // bar that comes or goes.
            if (m == WM_SIZE && (rng() % 50) == 0) DestroyWindow(h);
            // One paint in three is done here; the others fall through to DefWindowProcA, so both
            // ways of validating are mixed.
            if (m == WM_PAINT && (rng() % 3) == 0) {
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(h, &ps);
                PatBlt(dc, 0, 0, 1000, 1000, BLACKNESS);
                EndPaint(h, &ps);
                return 0;
            }
            return std::nullopt;
        };
        for (int step = 0; step < 300; ++step) {
            HWND w = any();
            // Positions run from -10 to 109 and sizes from 0 to 149, so windows and rectangles may
            // be empty or stick out of their parent.
            int x = pick(120) - 10, y = pick(120) - 10, cx = pick(150), cy = pick(150);
            // Two of the 14 values create a window and 13 falls to the default, which pumps.
            switch (pick(14)) {
            case 0:
            case 1: {
                DWORD style = WS_VISIBLE * pick(2) | WS_VSCROLL * pick(2) | WS_HSCROLL * pick(2) |
                              WS_BORDER * pick(2) | WS_CLIPCHILDREN * pick(2);
                // With a window at hand, two in three new ones become its children. A popup gets
                // one pixel more each way and so is never empty, while a child may be.
                HWND n = w && pick(3) ? Child(w, x, y, cx, cy, style)
                                      : CreateWindowExA(0, pick(2) ? kPlain : kOwnDC, "",
                                                        WS_POPUP | style, x, y, cx + 1, cy + 1,
                                                        nullptr, nullptr, nullptr, nullptr);
                if (n) live.insert(n);
                break;
            }
            case 2:
                DestroyWindow(w);
                break;
            case 3:
                ShowWindow(w, pick(2) ? SW_SHOW : SW_HIDE);
                break;
            case 4:
                MoveWindow(w, x, y, cx, cy, pick(2));
                break;
            case 5: {
                RECT r{x, y, x + cx, y + cy};
                InvalidateRect(w, pick(4) ? &r : nullptr, pick(2));
                break;
            }
            case 6: {
                RECT r{x, y, x + cx, y + cy};
                ScrollWindow(w, pick(41) - 20, pick(41) - 20, pick(2) ? &r : nullptr, nullptr);
                break;
            }
            case 7:
                SetScrollRange(w, pick(2) ? SB_VERT : SB_HORZ, 0, pick(3) * 10, pick(2));
                break;
            case 8:
                SetFocus(w);
                break;
            case 9:
                pick(2) ? (void)SetCapture(w) : (void)ReleaseCapture();
                break;
            case 10:
                // Posted, not sent, so the destruction happens in some later pump, when the tree
                // may look quite different.
                PostMessageA(w, WM_USER + 9, static_cast<WPARAM>(pick(2)), 0);
                break;
            case 11: {
                // The release is queued too: a press on a scroll bar tracks until it comes.
                int mx = pick(300), my = pick(300);
                PlatMouseInput(WM_LBUTTONDOWN, mx, my, 0);
                PlatMouseInput(WM_MOUSEMOVE, mx + 5, my + 5, 0);
                PlatMouseInput(WM_LBUTTONUP, mx + 5, my + 5, 0);
                break;
            }
            case 12: {
                HDC dc = GetDC(w);
                if (dc) PatBlt(dc, x, y, cx, cy, WHITENESS);
                ReleaseDC(w, dc);
                break;
            }
            default:
                Pump();
                break;
            }
            refresh();
            CheckInvariants(live, dead);
            // A failed ASSERT only leaves CheckInvariants, so the test has to stop itself here.
            if (HasFatalFailure()) return;
        }
        Pump();
        PlatResetWindows();
        refresh();
        EXPECT_TRUE(live.empty());
        // The hook refers to this round's generator, which ends with the loop body.
        CurrentHook() = nullptr;
    }
}

} // namespace
} // namespace pu
