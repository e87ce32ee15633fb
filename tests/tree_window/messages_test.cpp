// The tree control's own message handling: size, focus, enable, erase, fonts, dialog codes, keys,
// scroll messages, the right press and dropped files.
#include "tests/tree_window/tree_fixture.h"
#include "tree/content/content.h"

#include <cstring>

namespace {

using tree_test::TreeTest;

// Every test here starts with a new tree of default style and works on its record through ti_. The
// pointer belongs to that one window, so a test that makes another tree has to fetch ti_ again.
class TreeMessages : public TreeTest {
  protected:
    // The base set-up runs first because Create passes on library_ and parent_ from the base
    // fixture. A failed assertion in SetUp keeps the test body from running, so the tests use
    // tree_ and ti_ without checking them.
    void SetUp() override {
        TreeTest::SetUp();
        tree_ = Create();
        ASSERT_NE(tree_, nullptr);
        ti_ = State(tree_);
        ASSERT_NE(ti_, nullptr);
    }
    // Adds root-level nodes through the content operations.
    void AddRoots(std::initializer_list<const char*> texts) {
        for (const char* text : texts) {
            NodeDef* defs = AllocNodeDefs(tree_, 1);
            ASSERT_NE(defs, nullptr);
            ASSERT_EQ(
                SetNodeDefText(tree_, defs, 0, static_cast<int32_t>(std::strlen(text)), text, 0),
                0);
            ASSERT_GE(AddChildNodes(tree_, nullptr, 1, defs), 0);
            FreeNodeDefs(tree_, defs);
        }
    }
    HWND tree_ = nullptr;
    TreeInstance* ti_ = nullptr;
};

// The span is the number of whole lines that fit, less one, and never below zero: 3 * lh - 1
// pixels hold two whole lines and give 1, 3 * lh gives 2, and both lh and 0 give 0.
TEST_F(TreeMessages, SizeRecordsSignedSizeAndWholeLinesMinusOne) {
    const int lh = ti_->view.lineHeight;
    struct Case {
        int width, height, span;
    } cases[] = {
        {100, 0, 0},          {100, lh - 1, 0}, {100, lh, 0}, {100, 2 * lh, 1},
        {100, 3 * lh - 1, 1}, {100, 3 * lh, 2}, {100, -5, 0}, {150, 10 * lh, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // The message is sent by hand and the window itself keeps its size, so the recorded values
        // have to come from lParam. The height of -5 travels as the word 0xFFFB and must be read
        // back with its sign.
        SendMessageA(tree_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width, c.height));
        EXPECT_EQ(ti_->view.clientWidth, c.width);
        EXPECT_EQ(ti_->view.clientHeight, c.height);
        EXPECT_EQ(ti_->view.visibleLineSpan, c.span);
    }
}

// Only a key-down of Tab or Escape is left to the default answer, which lets a dialog use these
// keys. The message counts as well as the key: '\t' and VK_TAB are both 9, yet WM_CHAR with 9 is
// still wanted by the tree, and so is the key-up of Tab.
TEST_F(TreeMessages, DialogCodeWantsAllKeysButEscapeAndTab) {
    const LRESULT byDefault = DefWindowProcA(tree_, WM_GETDLGCODE, 0, 0);
    struct Case {
        bool withMsg;
        UINT message;
        WPARAM key;
        LRESULT expected;
    } cases[] = {
        {false, 0, 0, DLGC_WANTALLKEYS},
        {true, WM_KEYDOWN, VK_TAB, byDefault},
        {true, WM_KEYDOWN, VK_ESCAPE, byDefault},
        {true, WM_CHAR, '\t', DLGC_WANTALLKEYS},
        {true, WM_KEYDOWN, VK_RETURN, DLGC_WANTALLKEYS},
        {true, WM_KEYUP, VK_TAB, DLGC_WANTALLKEYS},
    };
    for (const Case& c : cases) {
        MSG msg{tree_, c.message, c.key, 0, 0, {0, 0}};
        // A zero lParam is the general query that has no message to look at; the handler must not
        // read through it.
        LPARAM lp = c.withMsg ? reinterpret_cast<LPARAM>(&msg) : 0;
        EXPECT_EQ(SendMessageA(tree_, WM_GETDLGCODE, 0, lp), c.expected)
            << c.message << " " << c.key;
    }
}

// The window starts enabled, and EnableWindow sends WM_ENABLE only when the state changes.
// Disabling therefore comes first, so that both steps are real changes.
TEST_F(TreeMessages, EnableFollowsTheWindowAndRepaints) {
    struct Case {
        BOOL enable;
        int disabled;
    } cases[] = {{FALSE, 1}, {TRUE, 0}};
    ShowWindow(tree_, SW_SHOW);
    AddRoots({"alpha"});
    RECT client{};
    GetClientRect(tree_, &client);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    for (const Case& c : cases) {
        // Painting whatever is pending empties the update region, so the region found after
        // EnableWindow was caused by that call alone.
        PlatPaintAll();
        // stale pixels where no line paints: only the erase puts the window colour back
        HDC dc = GetDC(tree_);
        FillRect(dc, &client, red);
        ReleaseDC(tree_, dc);
        EnableWindow(tree_, c.enable);
        EXPECT_EQ(ti_->view.disabled, c.disabled);
        RECT update{};
        // FALSE asks for the rectangle without erasing, and the region stays pending for the
        // PlatPaintAll below, which has to do the erase itself.
        EXPECT_TRUE(GetUpdateRect(tree_, &update, FALSE));
        EXPECT_TRUE(EqualRect(&update, &client));
        PlatPaintAll();
        // The corner lies far below the single line, so the red can only go away through the
        // erase. The second pixel checks the left edge of the line's own row.
        EXPECT_EQ(PlatGetClientPixel(tree_, client.right - 2, client.bottom - 2),
                  GetSysColor(COLOR_WINDOW));
        EXPECT_EQ(PlatGetClientPixel(tree_, 1, ti_->view.lineHeight - 1),
                  GetSysColor(COLOR_WINDOW));
    }
    DeleteObject(red);
}

TEST_F(TreeMessages, FocusLossClearsKeyAndMouseStateAndAddMode) {
    ShowWindow(tree_, SW_SHOW);
    SetFocus(tree_);
    EXPECT_EQ(ti_->keys.hasFocus, 1);
    // The three states are set by hand, as if an add mode, a held key and a mouse action were
    // under way when the focus leaves.
    ti_->selection.addMode = 1;
    ti_->keys.navKeyDown = 1;
    ti_->mouse.mouseActive = 1;
    SetFocus(parent_);
    EXPECT_EQ(ti_->keys.hasFocus, 0);
    EXPECT_EQ(ti_->selection.addMode, 0);
    EXPECT_EQ(ti_->keys.navKeyDown, 0);
    EXPECT_EQ(ti_->mouse.mouseActive, 0);
    // Add mode is set again while the tree has no focus, which shows that gaining the focus clears
    // it too, not just losing it.
    ti_->selection.addMode = 1;
    SetFocus(tree_);
    EXPECT_EQ(ti_->keys.hasFocus, 1);
    EXPECT_EQ(ti_->selection.addMode, 0);
}

TEST_F(TreeMessages, FontIsNullUntilSetAndNeverOwned) {
    EXPECT_EQ(SendMessageA(tree_, WM_GETFONT, 0, 0), 0);
    HFONT font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                             PLAT_SYSTEM_FONT_FACE);
    ASSERT_NE(font, nullptr);
    SendMessageA(tree_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(SendMessageA(tree_, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
    DestroyWindow(tree_);
    // GetObjectType gives 0 for a handle that is no longer valid, so OBJ_FONT shows that the font
    // outlived the window. It still belongs to the caller, who deletes it.
    EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    DeleteObject(font);
}

TEST_F(TreeMessages, EraseFillsTheClientAreaWithTheWindowColour) {
    ShowWindow(tree_, SW_SHOW);
    RECT client{};
    GetClientRect(tree_, &client);
    HDC dc = GetDC(tree_);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &client, red);
    // Without red on the screen first, the checks after the erase would pass even if the handler
    // drew nothing.
    ASSERT_EQ(PlatGetClientPixel(tree_, 5, 5), RGB(255, 0, 0));
    // The result 1 tells the system that the background has been erased. The points checked next
    // include both extreme corners; right and bottom are exclusive, hence the -1.
    EXPECT_EQ(SendMessageA(tree_, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    for (POINT p : {POINT{0, 0}, POINT{client.right - 1, client.bottom - 1}, POINT{40, 30}})
        EXPECT_EQ(PlatGetClientPixel(tree_, p.x, p.y), GetSysColor(COLOR_WINDOW));
    // the brush it selected is not left in the context
    HGDIOBJ current = SelectObject(dc, red);
    EXPECT_NE(current, ti_->view.backgroundBrush);
    SelectObject(dc, current);
    ReleaseDC(tree_, dc);
    DeleteObject(red);
}

TEST_F(TreeMessages, ColourChangeRebuildsTheBackground) {
    ShowWindow(tree_, SW_SHOW);
    int index = COLOR_WINDOW;
    COLORREF yellow = RGB(255, 255, 0);
    SetSysColors(1, &index, &yellow); // sends WM_SYSCOLORCHANGE
    // The system notifies top-level windows of a colour change, and the tree is a child window, so
    // it is sent the message directly.
    SendMessageA(tree_, WM_SYSCOLORCHANGE, 0, 0);
    HDC dc = GetDC(tree_);
    SendMessageA(tree_, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(tree_, dc);
    EXPECT_EQ(PlatGetClientPixel(tree_, 3, 3), yellow);
    // The system colours are shared by the whole process; left yellow, they would reach the tests
    // that run after this one.
    PlatResetSysColors();
}

// The tree is empty and has no focus line, so the key-down leaves no trace in lastKeyDown. The
// key-up has no such condition: it clears navKeyDown even here.
TEST_F(TreeMessages, KeysWithoutAFocusLineAreIgnoredAndKeyUpEndsTheKey) {
    SendMessageA(tree_, WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(ti_->keys.lastKeyDown, 0u);
    ti_->keys.navKeyDown = 1;
    SendMessageA(tree_, WM_KEYUP, VK_DOWN, 1);
    EXPECT_EQ(ti_->keys.navKeyDown, 0);
}

TEST_F(TreeMessages, KeyDownWithAFocusLineIsRecorded) {
    AddRoots({"alpha", "beta"});
    ASSERT_GE(SetFocusLine(tree_, 0), 0);
    ASSERT_EQ(ti_->selection.focusLine, 0);
    SendMessageA(tree_, WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(ti_->keys.lastKeyDown, static_cast<uint32_t>(VK_DOWN));
    EXPECT_EQ(ti_->selection.focusLine, 1);
}

TEST_F(TreeMessages, ScrollMessagesTakeTheFocus) {
    ShowWindow(tree_, SW_SHOW);
    for (UINT msg : {WM_VSCROLL, WM_HSCROLL}) {
        // The focus goes back to the parent before each message, so that both the vertical and the
        // horizontal one have to take it on their own. The tree is empty, so this holds even with
        // nothing to scroll.
        SetFocus(parent_);
        ASSERT_EQ(ti_->keys.hasFocus, 0);
        SendMessageA(tree_, msg, SB_LINEDOWN, 0);
        EXPECT_EQ(GetFocus(), tree_) << msg;
        EXPECT_EQ(ti_->keys.hasFocus, 1) << msg;
    }
}

TEST_F(TreeMessages, DroppedFilesGoToTheParentUnchanged) {
    // The two values are arbitrary and no real drop handle; they can only turn up in the parent's
    // log if the tree passes them on without using them.
    SendMessageA(tree_, WM_DROPFILES, 0x1234, 0x5678);
    ASSERT_EQ(ves_test::ParentLog().size(), 1u);
    const ves_test::Received& r = ves_test::ParentLog()[0];
    EXPECT_EQ(r.message, static_cast<UINT>(TN_DROPFILES));
    EXPECT_EQ(r.wParam, 0x1234u);
    EXPECT_EQ(r.lParam, 0x5678);
}

TEST_F(TreeMessages, RightPressOnALineNotifiesUnlessAKeyIsHeld) {
    ShowWindow(tree_, SW_SHOW);
    AddRoots({"alpha", "beta"});
    // One pixel below the top of the second row, which is the line of "beta". In the cases below,
    // MAKELPARAM(-1, 1) stores x as 0xFFFF, which has to be read as a signed -1.
    const LPARAM onSecond = MAKELPARAM(5, ti_->view.lineHeight + 1);
    struct Case {
        int navKeyDown;
        LPARAM point;
        bool notified;
    } cases[] = {
        {1, onSecond, false},                                 // a navigation key is held
        {0, onSecond, true},                                  // on a line
        {0, MAKELPARAM(5, 10 * ti_->view.lineHeight), false}, // below the last line
        {0, MAKELPARAM(-1, 1), false},                        // left of the client area
    };
    for (const Case& c : cases) {
        // The log gathers messages across the cases, so it is emptied for the size check to count
        // this press alone.
        ves_test::ParentLog().clear();
        ti_->keys.navKeyDown = c.navKeyDown;
        SendMessageA(tree_, WM_RBUTTONDOWN, 0, c.point);
        EXPECT_EQ(ti_->mouse.mouseActive, 0);
        ASSERT_EQ(ves_test::ParentLog().size(), c.notified ? 1u : 0u);
        if (!c.notified) continue;
        const ves_test::Received& r = ves_test::ParentLog()[0];
        EXPECT_EQ(r.message, static_cast<UINT>(TN_RIGHTCLICK));
        NotifyInfo info;
        // The logged record is a run of bytes, so it is copied into a NotifyInfo instead of being
        // read in place through a cast.
        std::memcpy(&info, r.record.data(), sizeof info);
        EXPECT_TRUE(info.flags & NF_RIGHTBUTTON);
        EXPECT_EQ(info.node, GetLineNode(tree_, 1));
        EXPECT_EQ(ti_->selection.focusLine, -1); // the focus and selection stay
        EXPECT_EQ(ti_->selection.selectedCount, 0);
    }
}

// A held navigation key blocks the right press, and its key-up goes to whichever window has the
// focus by then. Losing the focus must therefore end the key, or the tree would go on ignoring
// right presses.
TEST_F(TreeMessages, FocusLossWhileAKeyIsHeldLetsTheNextRightPressThrough) {
    ShowWindow(tree_, SW_SHOW);
    AddRoots({"alpha"});
    SetFocus(tree_);
    ti_->keys.navKeyDown = 1;
    SetFocus(parent_);
    SendMessageA(tree_, WM_RBUTTONDOWN, 0, MAKELPARAM(5, 1));
    ASSERT_EQ(ves_test::ParentLog().size(), 1u);
    EXPECT_EQ(ves_test::ParentLog()[0].message, static_cast<UINT>(TN_RIGHTCLICK));
}

// With the focus a selected line is filled with the highlight; without it only framed. The
// focus change repaints the selected lines on screen at once, without a WM_PAINT.
TEST_F(TreeMessages, FocusChangeRepaintsTheSelectedLinesOfAMultipleSelection) {
    // The fixture's tree lacks the multiple selection style, so it is replaced, and ti_ is fetched
    // anew because the old record went with its window.
    DestroyWindow(tree_);
    tree_ = Create(TREE_STYLE_MULTISELECT);
    ASSERT_NE(tree_, nullptr);
    ti_ = State(tree_);
    ShowWindow(tree_, SW_SHOW);
    AddRoots({"alpha", "beta", "gamma"});
    ASSERT_GE(SetLineSelected(tree_, 0, 1), 0);
    ASSERT_GE(SetLineSelected(tree_, 2, 1), 0);
    // the focus on a line that is not selected: it has a frame only while the control has focus
    ASSERT_EQ(SetCurrentNode(tree_, GetLineNode(tree_, 1), 0, 0), 0);
    // Pending paints are finished here and none are run in the loop below, so the pixels read
    // there can only come from the focus handling itself.
    PlatPaintAll();
    auto itemRect = [&](int32_t line) {
        RECT r{};
        EXPECT_GE(GetNodeItemRect(tree_, GetLineNode(tree_, line), &r, 0), 0);
        return r;
    };
    auto inside = [&](int32_t line) {
        RECT r = itemRect(line);
        // Three pixels in from the right and two down keeps clear of the frame on the edge, so the
        // fill alone is measured.
        return PlatGetClientPixel(tree_, r.right - 3, r.top + 2); // in the gap after the text
    };
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    auto framed = [&](int32_t line) {
        RECT r = itemRect(line);
        int ink = 0;
        // The top edge is scanned for pixels that differ from the window colour. One is enough, so
        // a frame drawn with gaps counts as well.
        for (int x = r.left; x < r.right; ++x)
            ink += PlatGetClientPixel(tree_, x, r.top) != window;
        return ink > 0;
    };
    struct Step {
        bool focus;
        COLORREF selected;
    } steps[] = {{true, highlight}, {false, window}, {true, highlight}};
    for (const Step& s : steps) {
        SetFocus(s.focus ? tree_ : parent_);
        EXPECT_EQ(inside(0), s.selected) << s.focus;
        EXPECT_EQ(inside(2), s.selected) << s.focus;
        EXPECT_EQ(inside(1), window) << s.focus;
        EXPECT_EQ(framed(1), s.focus) << s.focus;
    }
}

} // namespace
