// Classes, creation and destruction order, window data and the window tree.
#include "recorder.h"

#include <cstring>

namespace pu {
namespace {

using Windows = PlatUser;

// Sends a child through creation and checks both the message order and what the messages carry.
// The parent is made without WS_VISIBLE, so the child's own WS_VISIBLE brings WM_SHOWWINDOW but
// does not make it count as visible.
TEST_F(Windows, CreationSendsMessagesInWindowsOrder) {
    HWND top = Top(kPlain, WS_POPUP);
    ASSERT_TRUE(top);
    HWND c = Child(top, 5, 6, 50, 40, WS_VISIBLE, 7);
    ASSERT_TRUE(c);
    std::vector<UINT> want{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW};
    EXPECT_EQ(
        MessagesOf(c, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}),
        want);
    // WM_SIZE packs the client width in the low word and the height in the high word. WM_MOVE
    // packs x and y the same way, relative to the parent's client area, so 5 and 6 come back
    // whatever the parent's place on the screen.
    Rec size = RecordsOf(c, WM_SIZE).at(0);
    EXPECT_EQ(LOWORD(size.lp), 50);
    EXPECT_EQ(HIWORD(size.lp), 40);
    Rec move = RecordsOf(c, WM_MOVE).at(0);
    EXPECT_EQ(LOWORD(move.lp), 5);
    EXPECT_EQ(HIWORD(move.lp), 6);
    EXPECT_EQ(GetDlgCtrlID(c), 7);
    EXPECT_EQ(GetWindowLongA(c, GWL_ID), 7);
    EXPECT_EQ(GetDlgItem(top, 7), c);
    EXPECT_EQ(GetParent(c), top);
    EXPECT_TRUE(IsWindowVisible(c) == FALSE) << "a child of a hidden window is not visible";
    char text[16];
    // The returned length leaves out the terminator, so "child" gives 5.
    EXPECT_EQ(GetWindowTextA(c, text, sizeof text), 5);
    EXPECT_STREQ(text, "child");
}

TEST_F(Windows, CreateFailingDestroysTheWindowAndReturnsNull) {
    HWND seen = nullptr;
    // The creating call returns null, so the handle has to be caught while WM_NCCREATE is handled.
    // Answering -1 to WM_CREATE refuses the window; nullopt gives no answer of the hook's own, and
    // creation goes on past WM_NCCREATE.
    CurrentHook() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_NCCREATE) seen = h;
        if (m == WM_CREATE) return -1;
        return std::nullopt;
    };
    EXPECT_EQ(Top(), nullptr);
    ASSERT_TRUE(seen);
    EXPECT_FALSE(IsWindow(seen));
    // The list is compared without a filter, so it also shows that the refused window gets no
    // WM_SIZE, WM_MOVE or WM_SHOWWINDOW before it is torn down.
    std::vector<UINT> want{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_DESTROY, WM_NCDESTROY};
    EXPECT_EQ(MessagesOf(seen), want);
}

TEST_F(Windows, DestroyGoesToParentBeforeChildrenAndNcDestroyChildrenFirst) {
    HWND top = Top();
    HWND a = Child(top, 0, 0, 10, 10);
    HWND b = Child(top, 10, 0, 10, 10);
    HWND a1 = Child(a, 0, 0, 5, 5);
    // Three things are left pending on the tree: a posted message and the focus on the grandchild,
    // and the capture on its parent. Destroying only the top window must release them all.
    PostMessageA(a1, WM_USER, 0, 0);
    SetFocus(a1);
    SetCapture(a);
    // Cleared after the focus and capture calls, so that the counts below cover the destruction
    // alone.
    Log().clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Rec& r : Log())
        if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY) order.emplace_back(r.hwnd, r.msg);
    auto at = [&](HWND h, UINT m) {
        return std::find(order.begin(), order.end(), std::make_pair(h, m)) - order.begin();
    };
    // Four windows with two messages each give 8. This is asserted before the comparisons because
    // a message that is not found gets the index 8, which would pass as later than the rest.
    ASSERT_EQ(order.size(), 8u);
    for (HWND c : {a, b, a1}) {
        EXPECT_LT(at(top, WM_DESTROY), at(c, WM_DESTROY));
        EXPECT_LT(at(c, WM_NCDESTROY), at(top, WM_NCDESTROY));
    }
    EXPECT_LT(at(a, WM_DESTROY), at(a1, WM_DESTROY));
    EXPECT_LT(at(a1, WM_NCDESTROY), at(a, WM_NCDESTROY));
    for (HWND h : {top, a, b, a1})
        EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(RecordsOf(a1, WM_KILLFOCUS).size(), 1u);
    EXPECT_EQ(RecordsOf(a, WM_CAPTURECHANGED).size(), 1u);
    MSG m;
    // The message posted to the grandchild must have left the queue together with its window.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_FALSE(DestroyWindow(top));
}

TEST_F(Windows, CloseDestroysThroughDefWindowProc) {
    HWND top = Top();
    // SendMessageA returns only after the window procedure has run, so the window is already gone
    // on the next line without pumping messages.
    SendMessageA(top, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(top));
}

TEST_F(Windows, BadHandlesAndUnknownClassesGiveClearResults) {
    HWND dead = Top();
    DestroyWindow(dead);
    // A new window may take the dead one's slot in the handle table: the old handle must not
    // name it.
    HWND next = Top();
    ASSERT_TRUE(next);
    EXPECT_NE(next, dead);
    // Three kinds of bad handle: null, one that was valid once, and a number not obtained from any
    // call here. Each call must fail with its plain failure value.
    for (HWND bad : {static_cast<HWND>(nullptr), dead, reinterpret_cast<HWND>(0x12345)}) {
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(bad));
        RECT r{1, 2, 3, 4};
        POINT p{0, 0};
        EXPECT_FALSE(IsWindow(bad));
        EXPECT_EQ(SendMessageA(bad, WM_USER, 1, 2), 0);
        EXPECT_EQ(GetWindowLongA(bad, 0), 0);
        EXPECT_EQ(GetWindowLongA(bad, GWL_STYLE), 0);
        EXPECT_EQ(SetWindowLongA(bad, 0, 5), 0);
        EXPECT_FALSE(GetClientRect(bad, &r));
        EXPECT_FALSE(GetWindowRect(bad, &r));
        EXPECT_FALSE(ClientToScreen(bad, &p));
        EXPECT_FALSE(DestroyWindow(bad));
        EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
        EXPECT_FALSE(MoveWindow(bad, 0, 0, 1, 1, TRUE));
        EXPECT_FALSE(UpdateWindow(bad));
        EXPECT_EQ(GetParent(bad), nullptr);
        EXPECT_EQ(GetScrollPos(bad, SB_VERT), 0);
        EXPECT_FALSE(GetScrollRange(bad, SB_VERT, nullptr, nullptr));
        EXPECT_FALSE(IsWindowEnabled(bad));
        EXPECT_FALSE(IsWindowVisible(bad));
        // Null has a meaning of its own in several of these calls: PostMessageA posts to the
        // thread, SetTimer makes a timer without a window, GetDC gives the screen and SetFocus
        // clears the focus. They are therefore tried only with the other two handles.
        if (bad) {
            EXPECT_FALSE(PostMessageA(bad, WM_USER, 0, 0));
            EXPECT_FALSE(InvalidateRect(bad, nullptr, TRUE));
            EXPECT_EQ(SetTimer(bad, 1, 10, nullptr), 0u);
            EXPECT_EQ(GetDC(bad), nullptr);
            EXPECT_EQ(SetFocus(bad), nullptr);
            EXPECT_EQ(GetWindowTextA(bad, nullptr, 0), 0);
        }
    }
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
    EXPECT_EQ(
        CreateWindowExA(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(Child(dead, 0, 0, 10, 10), nullptr) << "destroyed parent";
    EXPECT_EQ(
        CreateWindowExA(0, kPlain, "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr)
        << "a child needs a parent";
}

TEST_F(Windows, ClassesGlobalLocalAndDuplicates) {
    static auto proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return DefWindowProcA(h, m, w, l);
    };
    // The two module handles are made-up values that only serve to tell one registering module
    // from another.
    auto* modA = reinterpret_cast<HINSTANCE>(0x1000);
    auto* modB = reinterpret_cast<HINSTANCE>(0x2000);
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = modA;
    wc.lpszClassName = "PuLocalA";
    ASSERT_TRUE(RegisterClassA(&wc));
    EXPECT_FALSE(RegisterClassA(&wc)) << "same name, same module";
    wc.style = CS_GLOBALCLASS;
    wc.lpszClassName = "PuGlobalA";
    ASSERT_TRUE(RegisterClassA(&wc));
    wc.hInstance = modB;
    EXPECT_FALSE(RegisterClassA(&wc)) << "a global name is taken for every module";

    WNDCLASSA out{};
    EXPECT_TRUE(GetClassInfoA(modB, "puglobala", &out)) << "found from another module, any case";
    // The class reports the module that registered it, not the one that asked. A window reports
    // the module passed at its creation, which is why the window made below gives modB.
    EXPECT_EQ(out.hInstance, modA);
    EXPECT_FALSE(GetClassInfoA(modB, "PuLocalA", &out)) << "a local class stays with its module";
    EXPECT_TRUE(GetClassInfoA(modA, "PuLocalA", &out));

    HWND w = CreateWindowExA(0, "PuGlobalA", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, modB,
                             nullptr);
    ASSERT_TRUE(w);
    EXPECT_EQ(reinterpret_cast<HINSTANCE>(GetWindowLongA(w, GWL_HINSTANCE)), modB);
    EXPECT_EQ(
        CreateWindowExA(0, "PuLocalA", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, modB, nullptr),
        nullptr);
    // A class cannot be removed while a window uses it, so the window must be destroyed before the
    // same call succeeds.
    EXPECT_FALSE(UnregisterClassA("PuGlobalA", modA)) << "windows of the class still exist";
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassA("PuGlobalA", modA));
    EXPECT_TRUE(UnregisterClassA("PuLocalA", modA));
    EXPECT_FALSE(GetClassInfoA(modA, "PuLocalA", &out));
}

TEST_F(Windows, ExtraSlotsArePointerSizedAndAddressedByOffset) {
    HWND w = Top();
    // The value needs more than 32 bits, so a slot that kept only a 32-bit LONG would return it
    // cut.
    auto big = static_cast<LONG_PTR>(0x123456789abcLL);
    EXPECT_EQ(SetWindowLongA(w, 0, big), 0);
    // Offsets step by 4 although each slot holds a full pointer. Offset 4 is thus the second slot
    // and not the upper half of the first, and the value at 0 must survive this write.
    EXPECT_EQ(SetWindowLongA(w, 4, -7), 0);
    EXPECT_EQ(GetWindowLongA(w, 0), big);
    EXPECT_EQ(GetWindowLongA(w, 4), -7);
    EXPECT_EQ(SetWindowLongA(w, 0, 1), big) << "returns the previous value";
    // 8 lies past the second slot, 2 falls between slots, and the negative numbers are no index
    // the window knows. Reads and writes there give 0 and leave the slots as they were.
    for (int bad : {8, 2, -1, -100}) {
        EXPECT_EQ(GetWindowLongA(w, bad), 0) << bad;
        EXPECT_EQ(SetWindowLongA(w, bad, 9), 0) << bad;
    }
    EXPECT_EQ(GetWindowLongA(w, 4), -7);
    EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_POPUP);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(w, GWL_WNDPROC)), &RecordingProc);
}

TEST_F(Windows, ShowMoveEnableAndTextSendTheirMessages) {
    HWND top = Top(kPlain, WS_POPUP);
    HWND c = Child(top, 10, 10, 50, 30, 0);
    Log().clear();
    // The result tells whether the window was visible before, not whether the call worked. The
    // second call changes nothing and so sends no further WM_SHOWWINDOW.
    EXPECT_FALSE(ShowWindow(c, SW_SHOW)) << "was hidden";
    EXPECT_TRUE(ShowWindow(c, SW_SHOW)) << "was shown";
    EXPECT_EQ(RecordsOf(c, WM_SHOWWINDOW).size(), 1u);
    // The child's own visible state is set by now, but its parent is still hidden; visibility
    // needs the whole chain of parents.
    EXPECT_FALSE(IsWindowVisible(c));
    ShowWindow(top, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(c));
    RECT u;
    EXPECT_TRUE(GetUpdateRect(c, &u, FALSE)) << "showing invalidates";

    Log().clear();
    MoveWindow(c, 20, 15, 60, 30, FALSE);
    EXPECT_EQ(MessagesOf(c, {WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
    Log().clear();
    // Only x changes, from 20 to 25, so WM_SIZE must stay away.
    MoveWindow(c, 25, 15, 60, 30, FALSE);
    EXPECT_EQ(MessagesOf(c, {WM_MOVE, WM_SIZE}), std::vector<UINT>{WM_MOVE}) << "size unchanged";
    RECT wr;
    GetWindowRect(c, &wr);
    // The parent's client area starts at 100, 50 on the screen: 100 + 25 = 125 and 50 + 15 = 65.
    EXPECT_EQ(wr.left, 125);
    EXPECT_EQ(wr.top, 65);
    POINT p{0, 0};
    ClientToScreen(c, &p);
    EXPECT_EQ(p.x, 125);
    ScreenToClient(c, &p);
    EXPECT_EQ(p.x, 0);

    Log().clear();
    // The result tells whether the window was disabled before, so the first call gives FALSE
    // although it takes effect.
    EXPECT_FALSE(EnableWindow(c, FALSE)) << "was enabled";
    EXPECT_TRUE(EnableWindow(c, FALSE)) << "was disabled";
    EXPECT_FALSE(IsWindowEnabled(c));
    EXPECT_TRUE(EnableWindow(c, TRUE));
    auto en = RecordsOf(c, WM_ENABLE);
    ASSERT_EQ(en.size(), 2u) << "only real changes are told";
    EXPECT_EQ(en[0].wp, 0u);
    EXPECT_EQ(en[1].wp, 1u);

    EXPECT_TRUE(SetWindowTextA(top, "a longer title"));
    char buf[8];
    // Eight bytes hold seven characters and the terminator. The window keeps its full text, as the
    // length of 14 below shows.
    EXPECT_EQ(GetWindowTextA(top, buf, sizeof buf), 7) << "cut to the buffer";
    EXPECT_STREQ(buf, "a longe");
    EXPECT_EQ(SendMessageA(top, WM_GETTEXTLENGTH, 0, 0), 14);
}

TEST_F(Windows, TreeNavigationAndHitTesting) {
    HWND top = Top();
    HWND a = Child(top, 0, 0, 100, 100, WS_VISIBLE, 1);
    HWND b = Child(top, 50, 50, 100, 100, WS_VISIBLE, 2);
    HWND off = Child(top, 150, 0, 50, 50, WS_VISIBLE | WS_DISABLED, 3);
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(off, GW_HWNDNEXT), nullptr);
    // With the parent at 100, 50 the point is 60, 60 in its client area, inside both a (0 to 100)
    // and b (50 to 150). The earlier sibling wins; once it is hidden, b gets the point.
    EXPECT_EQ(WindowFromPoint(POINT{160, 110}), a) << "the first child is on top";
    EXPECT_EQ(WindowFromPoint(POINT{260, 60}), top) << "a disabled child passes the point on";
    // One pixel left of the top window's edge at 100.
    EXPECT_EQ(WindowFromPoint(POINT{99, 60}), nullptr);
    ShowWindow(a, SW_HIDE);
    EXPECT_EQ(WindowFromPoint(POINT{160, 110}), b);
}

TEST_F(Windows, TopLevelHookHearsTheLifeOfASurface) {
    struct Heard {
        HWND top = nullptr;
        std::vector<int> what;
    } heard;
    PlatSetTopLevelHook(
        [](void* ctx, HWND top, int what) {
            auto* h = static_cast<Heard*>(ctx);
            // Runs of dirty notices are folded into one, so the expected list does not depend on
            // how many pieces the painting comes in.
            if (what == PLAT_TOP_DIRTY && !h->what.empty() && h->what.back() == what) return;
            h->top = top;
            h->what.push_back(what);
        },
        &heard);
    HWND w = Top();
    HWND c = Child(w, 0, 0, 10, 10);
    MoveWindow(c, 5, 5, 10, 10, TRUE); // a child's move is not the display's business
    MoveWindow(w, 100, 50, 300, 100, TRUE);
    SetWindowTextA(w, "title");
    Pump(); // paints
    ShowWindow(w, SW_HIDE);
    DestroyWindow(w);
    // The hook holds a pointer to the local record, so it must be removed before the test returns.
    PlatSetTopLevelHook(nullptr, nullptr);
    EXPECT_EQ(heard.top, w);
    EXPECT_EQ(heard.what,
              (std::vector<int>{PLAT_TOP_CREATED, PLAT_TOP_SHOWN, PLAT_TOP_RESIZED, PLAT_TOP_TITLE,
                                PLAT_TOP_DIRTY, PLAT_TOP_HIDDEN, PLAT_TOP_DESTROYED}));
    EXPECT_EQ(PlatGetFramebuffer(w, nullptr, nullptr), nullptr);
}

TEST(Rectangles, EdgesAreExclusiveAndEmptyRectanglesCountForNothing) {
    struct Case {
        RECT a, b;
        BOOL meet;
        RECT inter, uni;
    };
    // In order: an overlap; two rectangles that share only the edge at 10 and so do not meet; one
    // of zero width, which adds nothing to the union; and two empty ones, the second inverted,
    // whose union is all zeros.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}},
        {{0, 0, 10, 10}, {3, 3, 3, 8}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}},
        {{5, 5, 5, 5}, {1, 1, 0, 0}, FALSE, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Filled with -1 so that a result left unwritten cannot pass for the expected zeros.
        RECT i{-1, -1, -1, -1}, u{-1, -1, -1, -1};
        EXPECT_EQ(IntersectRect(&i, &c.a, &c.b), c.meet);
        EXPECT_TRUE(EqualRect(&i, &c.inter));
        UnionRect(&u, &c.a, &c.b);
        EXPECT_TRUE(EqualRect(&u, &c.uni))
            << u.left << "," << u.top << "," << u.right << "," << u.bottom;
    }
    RECT r;
    SetRect(&r, 0, 0, 10, 10);
    EXPECT_TRUE(PtInRect(&r, POINT{0, 0}));
    EXPECT_FALSE(PtInRect(&r, POINT{10, 5}));
    EXPECT_FALSE(PtInRect(&r, POINT{5, 10}));
    // Inflating 0, 0, 10, 10 by 2 and -3 gives -2, 3, 12, 7: wider but lower. The offset of 1, 1
    // then gives -1, 4, 13, 8.
    InflateRect(&r, 2, -3);
    OffsetRect(&r, 1, 1);
    RECT want{-1, 4, 13, 8};
    EXPECT_TRUE(EqualRect(&r, &want));
    SetRectEmpty(&r);
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_TRUE(IsRectEmpty(nullptr));
    EXPECT_FALSE(IntersectRect(nullptr, &want, &want));
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetDoubleClickTime(), 500u);
}

} // namespace
} // namespace pu
