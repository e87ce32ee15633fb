// Standard scroll bars: state, the room they take from the client area, and mouse tracking.
#include "recorder.h"

namespace pu {
namespace {

using ScrollBars = PlatUser;

// Tests the standard scroll bars in two parts: how a bar changes the client area, style and update
// region, and which messages the mouse on it produces. The state tests set ranges and pages, then
// compare client sizes and logged WM_SIZE messages; a bar takes 16 pixels. The mouse tests post a
// press, and a Script run from the idle hook supplies the moves, clock steps and release once the
// queue is empty. The script must therefore be installed before the press is pumped. ScrollCodes
// then reduces the log to pairs of scroll code and position.
SIZE ClientSize(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    return SIZE{r.right, r.bottom};
}

TEST_F(ScrollBars, ABarThatComesOrGoesResizesTheClientAndSendsWmSize) {
    HWND w = Top(kPlain, WS_POPUP | WS_VSCROLL); // hidden: nothing is drawn
    EXPECT_EQ(ClientSize(w).cx, 184);
    Log().clear();
    // Minimum 0 with maximum -1 describes an empty range.
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, -1, 0, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, FALSE);
    EXPECT_EQ(ClientSize(w).cx, 200) << "an empty range hides the bar";
    EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
    auto sizes = RecordsOf(w, WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u) << "sent at once";
    EXPECT_EQ(LOWORD(sizes[0].lp), 200);

    Log().clear();
    SetScrollRange(w, SB_VERT, 0, 10, FALSE);
    EXPECT_EQ(ClientSize(w).cx, 184);
    EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
    ASSERT_EQ(RecordsOf(w, WM_SIZE).size(), 1u);

    Log().clear();
    // The structure still holds the empty range 0..-1; only the added flag makes the difference
    // between keeping the bar and hiding it.
    si.fMask = SIF_RANGE | SIF_DISABLENOSCROLL;
    SetScrollInfo(w, SB_VERT, &si, FALSE);
    EXPECT_EQ(ClientSize(w).cx, 184) << "SIF_DISABLENOSCROLL keeps it";
    EXPECT_TRUE(RecordsOf(w, WM_SIZE).empty()) << "no WM_SIZE without a change";

    ShowScrollBar(w, SB_HORZ, TRUE);
    EXPECT_EQ(ClientSize(w).cy, 134);
    ShowScrollBar(w, SB_BOTH, FALSE);
    EXPECT_EQ(ClientSize(w).cx, 200);
    EXPECT_EQ(ClientSize(w).cy, 150);
    // Counted since the last clear: one for showing the horizontal bar and one for each of the two
    // bars hidden, as each change reports separately.
    EXPECT_EQ(RecordsOf(w, WM_SIZE).size(), 3u);
}

// A bar that comes or goes redraws the whole client only for a class that asks for it in that
// direction (CS_HREDRAW for the vertical bar, CS_VREDRAW for the horizontal one); otherwise the
// client keeps its pixels and only what the bar uncovers is invalid.
TEST_F(ScrollBars, ABarRedrawsTheClientOnlyWhereTheClassAsks) {
    static const bool registered = [] {
        WNDCLASSA wc{};
        // Only the horizontal flag is set, so the last case can show that a horizontal bar, which
        // changes the height, does not trigger a full redraw.
        wc.style = CS_HREDRAW;
        wc.lpfnWndProc = RecordingProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "PuHRedraw";
        return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    struct Case {
        const char* cls;
        int bar;
        bool whole; // when the bar appears
        RECT gone;  // invalid once it goes again
    };
    for (const Case& c : {Case{kPlain, SB_VERT, false, {184, 0, 200, 150}},
                          Case{"PuHRedraw", SB_VERT, true, {0, 0, 200, 150}},
                          Case{kPlain, SB_HORZ, false, {0, 134, 200, 150}},
                          Case{"PuHRedraw", SB_HORZ, false, {0, 134, 200, 150}}}) {
        HWND w = Top(c.cls);
        // Drops the paint owed to the new window, so that whatever is invalid afterwards was
        // caused by the bar.
        ValidateRect(w, nullptr);
        RECT u{};
        // The bar that appears only covers client pixels. Nothing is uncovered, so the region
        // stays empty unless the class asks for a full redraw.
        SetScrollRange(w, c.bar, 0, 10, FALSE);
        EXPECT_EQ(GetUpdateRect(w, &u, FALSE) != 0, c.whole) << c.cls << " " << c.bar;
        ValidateRect(w, nullptr);
        // Hiding the bar gives back its strip: x 184..200 for the vertical one, y 134..150 for the
        // horizontal one.
        ShowScrollBar(w, c.bar, FALSE);
        ASSERT_TRUE(GetUpdateRect(w, &u, FALSE)) << c.cls << " " << c.bar;
        EXPECT_TRUE(EqualRect(&u, &c.gone)) << c.cls << " " << c.bar << ": " << u.left << ","
                                            << u.top << "," << u.right << "," << u.bottom;
        DestroyWindow(w);
    }
}

TEST_F(ScrollBars, PositionsAreClampedToTheRangeAndPage) {
    HWND w = Top(kPlain, WS_POPUP | WS_VSCROLL | WS_HSCROLL);
    SetScrollRange(w, SB_VERT, 0, 10, FALSE);
    struct Step {
        int set;
        int previous;
        int now;
    };
    // The steps build on each other: the previous value of each is the clamped result of the one
    // before, so 20 is stored as 10 and returned by the third call.
    for (Step s : {Step{4, 0, 4}, Step{20, 4, 10}, Step{-5, 10, 0}}) {
        EXPECT_EQ(SetScrollPos(w, SB_VERT, s.set, FALSE), s.previous) << s.set;
        EXPECT_EQ(GetScrollPos(w, SB_VERT), s.now) << s.set;
    }
    // With range 0..10 and page 5, position 100 is cut to 10 - 5 + 1 = 6.
    SCROLLINFO si{sizeof si, SIF_PAGE | SIF_POS, 0, 0, 5, 100, 0};
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, FALSE), 6) << "the last page starts at max - page + 1";
    // Shrinking the range to 0..3 leaves room for a page of 3 - 0 + 1 = 4, and the last position
    // becomes 3 - 4 + 1 = 0. The page then covers everything, which hides the bar.
    SetScrollRange(w, SB_VERT, 0, 3, FALSE);
    SCROLLINFO out{sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &out));
    EXPECT_EQ(out.nMax, 3);
    EXPECT_EQ(out.nPage, 4u) << "a page never exceeds the range";
    EXPECT_EQ(out.nPos, 0);
    EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL) << "a page over the whole range";
    int lo = -1, hi = -1;
    EXPECT_TRUE(GetScrollRange(w, SB_HORZ, &lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100) << "the default range";
    EXPECT_FALSE(GetScrollInfo(w, SB_CTL, &out));
}

// Feeds mouse input from the idle hook, one step each time the queue runs dry.
struct Script {
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    // Static, to fit the hook's plain function pointer. The index advances before the step runs,
    // and once the steps are used up a call does nothing, so the queue can stay empty and Pump
    // returns.
    static void Run(void* ctx) {
        auto* s = static_cast<Script*>(ctx);
        if (s->next < s->steps.size()) s->steps[s->next++]();
    }
};

// The low word of wParam is the scroll code and the high word the position, which the thumb codes
// fill in.
std::vector<std::pair<WPARAM, int>> ScrollCodes(HWND h, UINT msg) {
    std::vector<std::pair<WPARAM, int>> out;
    for (const Rec& r : RecordsOf(h, msg))
        out.emplace_back(LOWORD(r.wp), HIWORD(r.wp));
    return out;
}

// The popup is at (100, 50), 200 x 150; its vertical bar covers window x 184..200.
constexpr int kBarX = 100 + 192;

TEST_F(ScrollBars, ClickOnTheDownArrowSendsLineDownThenEndScroll) {
    HWND w = Top(kPlain, WS_POPUP | WS_VISIBLE | WS_VSCROLL);
    Pump();
    Script s;
    // The release is held back until the queue is empty, that is, after the press has been
    // handled. The down arrow fills window y 134..150, so 140 hits it.
    s.steps = {[] { PlatMouseInput(WM_LBUTTONUP, kBarX, 50 + 140, 0); }};
    PlatSetIdleHook(&Script::Run, &s);
    Log().clear();
    PlatMouseInput(WM_LBUTTONDOWN, kBarX, 50 + 140, 0);
    Pump();
    using C = std::vector<std::pair<WPARAM, int>>;
    EXPECT_EQ(ScrollCodes(w, WM_VSCROLL), (C{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetCapture(), nullptr);

    // The up arrow, and the track below the thumb.
    for (auto [y, code] : {std::pair{50 + 5, SB_LINEUP}, std::pair{50 + 100, SB_PAGEDOWN}}) {
        Log().clear();
        // The init capture copies y, because a structured binding cannot be captured directly
        // before C++20.
        s.steps = {[y = y] { PlatMouseInput(WM_LBUTTONUP, kBarX, y, 0); }};
        // Rewinds the script; without this the new release would never run and the press would
        // stay unfinished.
        s.next = 0;
        PlatMouseInput(WM_LBUTTONDOWN, kBarX, y, 0);
        Pump();
        EXPECT_EQ(ScrollCodes(w, WM_VSCROLL), (C{{WPARAM(code), 0}, {SB_ENDSCROLL, 0}}));
    }
}

TEST_F(ScrollBars, HoldingAnArrowRepeatsAfterADelay) {
    HWND w = Top(kPlain, WS_POPUP | WS_VISIBLE | WS_VSCROLL);
    Pump();
    Script s;
    for (int i = 0; i < 6; ++i)
        s.steps.push_back([] { PlatAdvanceClock(100); });
    s.steps.push_back([] { PlatMouseInput(WM_LBUTTONUP, kBarX, 50 + 140, 0); });
    PlatSetIdleHook(&Script::Run, &s);
    Log().clear();
    PlatMouseInput(WM_LBUTTONDOWN, kBarX, 50 + 140, 0);
    Pump();
    // Press at 0 ms, repeats at 400 (first delay), 500 and 600 (every 50 ms, checked per 100).
    auto codes = ScrollCodes(w, WM_VSCROLL);
    // The press and the three repeats give four line-downs, and the release adds the end code. The
    // first three clock steps stay below or at 300 ms and send nothing.
    ASSERT_EQ(codes.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(codes[i].first, WPARAM{SB_LINEDOWN});
    EXPECT_EQ(codes[4].first, WPARAM{SB_ENDSCROLL});
}

TEST_F(ScrollBars, DraggingTheThumbTracksThePositionUnderTheMouse) {
    HWND w = Top(kPlain, WS_POPUP | WS_VISIBLE | WS_VSCROLL);
    // Track 16..134 with a 16-pixel thumb: 102 pixels of travel for positions 0..102.
    SetScrollRange(w, SB_VERT, 0, 102, FALSE);
    Pump();
    int grab = 50 + 16 + 8; // middle of the thumb at position 0
    Script s;
    // One pixel is one position here, so 30 pixels down gives 30. The second step moves only
    // sideways and keeps that position, the third runs past the track and is clamped to 102, and
    // the release reports 102 as final.
    s.steps = {[&] { PlatMouseInput(WM_MOUSEMOVE, kBarX, grab + 30, 0); },
               [&] { PlatMouseInput(WM_MOUSEMOVE, kBarX + 5, grab + 30, 0); },
               [&] { PlatMouseInput(WM_MOUSEMOVE, kBarX, grab + 500, 0); },
               [&] { PlatMouseInput(WM_LBUTTONUP, kBarX, grab + 500, 0); }};
    // The mask asks for both values, so the drag position can be told from the stored one.
    SCROLLINFO during{sizeof during, SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
    CurrentHook() = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        // Read during the message, while the drag is still under way; the last track message
        // leaves 102 in the structure. The hook never calls SetScrollPos, so nPos stays 0.
        if (m == WM_VSCROLL && LOWORD(wp) == SB_THUMBTRACK) GetScrollInfo(w, SB_VERT, &during);
        return std::nullopt;
    };
    PlatSetIdleHook(&Script::Run, &s);
    Log().clear();
    PlatMouseInput(WM_LBUTTONDOWN, kBarX, grab, 0);
    Pump();
    using C = std::vector<std::pair<WPARAM, int>>;
    EXPECT_EQ(
        ScrollCodes(w, WM_VSCROLL),
        (C{{SB_THUMBTRACK, 30}, {SB_THUMBTRACK, 102}, {SB_THUMBPOSITION, 102}, {SB_ENDSCROLL, 0}}))
        << "a move that does not change the position sends nothing";
    EXPECT_EQ(during.nTrackPos, 102);
    EXPECT_EQ(during.nPos, 0) << "the owner sets the position itself";
}

TEST_F(ScrollBars, HorizontalBarSendsWmHScroll) {
    HWND w = Top(kPlain, WS_POPUP | WS_VISIBLE | WS_HSCROLL);
    Pump();
    Script s;
    // With no vertical bar the horizontal one reaches the window's edge, so its right arrow covers
    // x 184..200 and y 134..150.
    s.steps = {[] { PlatMouseInput(WM_LBUTTONUP, 100 + 190, 50 + 142, 0); }};
    PlatSetIdleHook(&Script::Run, &s);
    Log().clear();
    PlatMouseInput(WM_LBUTTONDOWN, 100 + 190, 50 + 142, 0); // the right arrow
    Pump();
    using C = std::vector<std::pair<WPARAM, int>>;
    EXPECT_EQ(ScrollCodes(w, WM_HSCROLL), (C{{SB_LINERIGHT, 0}, {SB_ENDSCROLL, 0}}));
    EXPECT_TRUE(RecordsOf(w, WM_VSCROLL).empty());
}

TEST_F(ScrollBars, ADisabledBarDoesNotTrack) {
    HWND w = Top(kPlain, WS_POPUP | WS_VISIBLE | WS_VSCROLL);
    // The range 0..0 leaves nothing to scroll, and the flag disables the bar instead of hiding it,
    // so the click still lands on a bar.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    Pump();
    Log().clear();
    PlatMouseInput(WM_LBUTTONDOWN, kBarX, 50 + 140, 0);
    // No script is needed: the release is already queued behind the press, so the pump would end
    // even if the bar did track.
    PlatMouseInput(WM_LBUTTONUP, kBarX, 50 + 140, 0);
    Pump();
    EXPECT_TRUE(RecordsOf(w, WM_VSCROLL).empty());
}

} // namespace
} // namespace pu
