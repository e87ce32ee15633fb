// Scroll ranges, bars on demand, scroll steps, and what a scroll repaints.
#include "tree_fixture.h"

#include <cstdlib>

using namespace render_test;

namespace {

class TreeRenderScroll : public TreeFixture {
  protected:
    int lh = 0;

    // 30 root lines in a tree whose client area is halfLines / 2 lines high.
    void MakeScrollTree(int halfLines, int lines = 30, int width = 300) {
        MakeTree(width, 100);
        lh = ti->view.lineHeight;
        MoveWindow(host, 0, 0, width, lh * halfLines / 2, TRUE);
        MoveWindow(tree, 0, 0, width, lh * halfLines / 2, TRUE);
        AddFlat(lines);
        Show();
        ASSERT_EQ(ti->view.clientHeight, lh * halfLines / 2);
    }

    std::vector<uint32_t> Frame() {
        int w = 0, h = 0;
        const uint32_t* p = PlatGetFramebuffer(tree, &w, &h);
        return std::vector<uint32_t>(p, p + (size_t)w * h);
    }

    // Where two pictures of the tree window differ, for the failure message; the scrolled one is
    // written next to the build for a look.
    std::string Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                            const char* name) {
        int w = 0, h = 0;
        PlatGetFramebuffer(tree, &w, &h);
        long count = 0;
        std::string first;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (a[i] != b[i] && count++ < 5)
                first += " (" + std::to_string(i % w) + "," + std::to_string(i / w) + ")";
        const char* bin = std::getenv("VES_BINARY_DIR");
        std::string path = std::string(bin ? bin : ".") + "/" + name + ".png";
        PlatWritePngBuffer(a.data(), w, h, path.c_str());
        return std::to_string(count) + " pixels differ:" + first + "; see " + path;
    }

    // Paints over a part of the window behind the control's back, as stale pixels.
    static constexpr COLORREF kSmear = RGB(255, 0, 255);
    void Smear(const RECT& r) {
        HDC dc = GetDC(tree);
        HBRUSH brush = CreateSolidBrush(kSmear);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        ReleaseDC(tree, dc);
    }

    // the picture a full repaint gives at the current position
    std::vector<uint32_t> Repainted() {
        Repaint();
        return Frame();
    }
};

TEST_F(TreeRenderScroll, TenAndAHalfLinesShowTheLastLineWholeAtTheBottom) {
    MakeScrollTree(21);
    EXPECT_EQ(ti->view.visibleLineSpan, 9);
    EXPECT_EQ(ti->scroll.maxTopLine, 20);
    ScrollVertical(tree, SB_BOTTOM);
    EXPECT_EQ(ti->scroll.topLine, 20);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    RECT last{0, 9 * lh, ti->view.clientWidth, 10 * lh};
    RECT below{0, 10 * lh, ti->view.clientWidth, ti->view.clientHeight};
    EXPECT_LT(CountColour(last, window), (last.right - last.left) * lh);
    EXPECT_EQ(CountColour(below, window), (below.right - below.left) * (below.bottom - below.top));
    EXPECT_TRUE(IsLineFullyVisible(tree, 29));
    EXPECT_FALSE(IsLineFullyVisible(tree, 19));
}

TEST_F(TreeRenderScroll, BarsComeAndGoWithTheContent) {
    MakeTree(300, 200);
    AddFlat(3);
    Show();
    EXPECT_EQ(ti->scroll.scrollBarShown[0], 0);
    EXPECT_EQ(ti->scroll.scrollBarShown[1], 0);
    EXPECT_EQ(ti->scroll.topLine, 0);
    RECT client;
    GetClientRect(tree, &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);

    AddFlat(40, "More");
    EXPECT_EQ(ti->scroll.scrollBarShown[0], 1);
    GetClientRect(tree, &client);
    EXPECT_EQ(client.right, 300 - GetSystemMetrics(SM_CXVSCROLL));
    int low = -1, high = -1;
    GetScrollRange(tree, SB_VERT, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, ti->scroll.maxTopLine);
    EXPECT_EQ(ti->scroll.maxTopLine, 43 - ti->view.clientHeight / ti->view.lineHeight);

    Add({-1, std::string(80, 'W')});
    EXPECT_EQ(ti->scroll.scrollBarShown[1], 1);
    GetScrollRange(tree, SB_HORZ, &low, &high);
    EXPECT_EQ(high, ti->scroll.hScrollMax);
    EXPECT_GT(ti->scroll.hScrollMax, 0);
    GetClientRect(tree, &client);
    EXPECT_EQ(client.bottom, 200 - GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_EQ(ti->view.clientHeight, client.bottom);
    EXPECT_EQ(ti->view.clientWidth, client.right);

    ClearTree(tree);
    UpdateScrollBars(tree);
    EXPECT_EQ(ti->scroll.scrollBarShown[0], 0);
    EXPECT_EQ(ti->scroll.scrollBarShown[1], 0);
    GetClientRect(tree, &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
}

TEST_F(TreeRenderScroll, UnchangedValuesAreNotSentAgain) {
    MakeScrollTree(20);
    Add({-1, std::string(80, 'W')});
    ScrollVertical(tree, MAKEWPARAM(SB_THUMBTRACK, 7));
    ScrollHorizontal(tree, SB_LINERIGHT);
    PlatPaintAll();
    PlatResetPixelWriteCount(host);
    UpdateScrollBars(tree);
    PlatPaintAll();
    EXPECT_EQ(PlatPixelWriteCount(host), 0) << "the bars were redrawn with nothing changed";
    // a taller window shrinks the range below the position: the thumb follows
    MoveWindow(host, 0, 0, 300, 26 * lh, TRUE);
    MoveWindow(tree, 0, 0, 300, 26 * lh, TRUE);
    ASSERT_EQ(ti->scroll.maxTopLine, 31 - ti->view.clientHeight / lh);
    ASSERT_LT(ti->scroll.maxTopLine, 7);
    EXPECT_EQ(ti->scroll.topLine, ti->scroll.maxTopLine);
    EXPECT_EQ(GetScrollPos(tree, SB_VERT), ti->scroll.topLine);
    int low = -1, high = -1;
    GetScrollRange(tree, SB_VERT, &low, &high);
    EXPECT_EQ(high, ti->scroll.maxTopLine);
}

TEST_F(TreeRenderScroll, HorizontalRangeAndTheShortenedLastStep) {
    struct Case {
        int charWidth;
        int max;
        int correction;
        int lastStepPixels;
    };
    const Case cases[] = {{7, 15, 0, 7}, {8, 14, 7, 1}};
    for (const Case& c : cases) {
        MakeTree(200, 100);
        // the bars stay out of it, so that the client width stays put
        ti->view.style &= ~(WS_VSCROLL | WS_HSCROLL);
        ti->view.clientWidth = 200;
        ti->view.charWidth = c.charWidth;
        ti->content.contentWidth = 305;
        UpdateScrollBars(tree);
        EXPECT_EQ(ti->scroll.hScrollMax, c.max) << "charWidth " << c.charWidth;
        ScrollHorizontal(tree, MAKEWPARAM(SB_THUMBTRACK, c.max - 1));
        EXPECT_EQ(ScrollEndCorrection(tree), 0);
        const int before = LineOrigin(tree);
        ScrollHorizontal(tree, SB_LINERIGHT);
        EXPECT_EQ(ti->scroll.hScrollPos, c.max);
        EXPECT_EQ(ScrollEndCorrection(tree), c.correction) << "charWidth " << c.charWidth;
        EXPECT_EQ(before - LineOrigin(tree), c.lastStepPixels) << "charWidth " << c.charWidth;
        // the widest line ends at the right edge
        EXPECT_EQ(LineOrigin(tree) + 305, 200);
        ScrollHorizontal(tree, SB_LINERIGHT);
        EXPECT_EQ(ti->scroll.hScrollPos, c.max);
        DestroyWindow(host);
        host = nullptr;
    }
}

TEST_F(TreeRenderScroll, VerticalStepsByCode) {
    struct Case {
        int halfLines;
        int startTop;
        WPARAM code;
        int expectedTop;
    };
    const Case cases[] = {
        {4, 0, SB_PAGEDOWN, 1},    // 2 whole lines: a page is one line
        {20, 0, SB_PAGEDOWN, 9},   // 10 whole lines: nine
        {20, 15, SB_PAGEUP, 6},    //
        {20, 19, SB_PAGEDOWN, 20}, // clamped at the bottom
        {20, 3, SB_LINEUP, 2},
        {20, 0, SB_LINEUP, 0},
        {20, 20, SB_LINEDOWN, 20},
        {20, 7, SB_TOP, 0},
        {20, 7, SB_BOTTOM, 20},
        {20, 7, MAKEWPARAM(SB_THUMBTRACK, 12), 12},
        {20, 7, MAKEWPARAM(SB_THUMBTRACK, 25), 20},
        {20, 7, MAKEWPARAM(SB_THUMBPOSITION, 12), 7},
        {20, 7, SB_ENDSCROLL, 7},
    };
    for (const Case& c : cases) {
        MakeScrollTree(c.halfLines);
        if (c.startTop) ScrollVertical(tree, MAKEWPARAM(SB_THUMBTRACK, c.startTop));
        ASSERT_EQ(ti->scroll.topLine, c.startTop);
        ScrollVertical(tree, c.code);
        EXPECT_EQ(ti->scroll.topLine, c.expectedTop)
            << "code " << LOWORD(c.code) << " from " << c.startTop;
        EXPECT_EQ(GetScrollPos(tree, SB_VERT), ti->scroll.topLine);
        DestroyWindow(host);
        host = nullptr;
    }
}

TEST_F(TreeRenderScroll, HorizontalStepsByCode) {
    MakeTree(200, 100);
    ti->view.style &= ~(WS_VSCROLL | WS_HSCROLL);
    ti->view.clientWidth = 200;
    ti->view.charWidth = 8;
    ti->content.contentWidth = 400; // 25 columns
    UpdateScrollBars(tree);
    ASSERT_EQ(ti->scroll.hScrollMax, 25);
    struct Step {
        WPARAM code;
        int expected;
    };
    const Step steps[] = {
        {SB_LINERIGHT, 1}, {SB_PAGERIGHT, 9}, {SB_PAGELEFT, 1},   {SB_LINELEFT, 0},
        {SB_LINELEFT, 0},  {SB_RIGHT, 25},    {SB_PAGERIGHT, 25}, {MAKEWPARAM(SB_THUMBTRACK, 4), 4},
        {SB_LEFT, 0}};
    for (const Step& s : steps) {
        ScrollHorizontal(tree, s.code);
        EXPECT_EQ(ti->scroll.hScrollPos, s.expected) << "code " << LOWORD(s.code);
    }
}

TEST_F(TreeRenderScroll, ThumbTrackingToTheSamePositionDoesNothing) {
    MakeScrollTree(20);
    ScrollVertical(tree, MAKEWPARAM(SB_THUMBTRACK, 5));
    ASSERT_EQ(ti->scroll.topLine, 5);
    PlatPaintAll();
    PlatResetPixelWriteCount(host);
    ScrollVertical(tree, MAKEWPARAM(SB_THUMBTRACK, 5));
    PlatPaintAll();
    EXPECT_EQ(ti->scroll.topLine, 5);
    EXPECT_EQ(PlatPixelWriteCount(host), 0);
}

TEST_F(TreeRenderScroll, OneLineScrollMovesPixelsAndRepaintsOnlyTheNewLine) {
    MakeScrollTree(20);
    SetFocus(tree);
    ti->selection.focusLine = 4;
    Repaint();
    PlatResetPixelWriteCount(host);
    ScrollVertical(tree, SB_LINEDOWN);
    PlatPaintAll();
    const long scrolled = PlatPixelWriteCount(host);
    const std::vector<uint32_t> afterScroll = Frame();
    EXPECT_EQ(ti->scroll.topLine, 1);

    PlatResetPixelWriteCount(host);
    const std::vector<uint32_t> full = Repainted();
    const long repainted = PlatPixelWriteCount(host);
    EXPECT_TRUE(afterScroll == full) << Differences(afterScroll, full, "tree_render_scrolled");
    // one new line and the focus frame, not the whole window
    EXPECT_GT(scrolled, 0);
    EXPECT_LT(scrolled, repainted / 4) << scrolled << " of " << repainted;

    // sideways as well: the same picture as a repaint at every position
    Add({-1, std::string(70, 'W')});
    ASSERT_GT(ti->scroll.hScrollMax, 1);
    // a last step shorter than a column, so that leaving the end moves by less as well
    if ((ti->content.contentWidth - ti->view.clientWidth) % ti->view.charWidth == 0)
        SetTextEndGap(tree, ti->view.textEndGap + 1);
    ASSERT_NE((ti->content.contentWidth - ti->view.clientWidth) % ti->view.charWidth, 0);
    ScrollVertical(tree, SB_BOTTOM); // the long line in view
    Repaint();
    for (WPARAM code :
         {(WPARAM)SB_LINERIGHT, (WPARAM)SB_RIGHT, (WPARAM)SB_LINELEFT, (WPARAM)SB_LEFT}) {
        ScrollHorizontal(tree, code);
        PlatPaintAll();
        const std::vector<uint32_t> moved = Frame();
        const std::vector<uint32_t> again = Repainted();
        EXPECT_TRUE(moved == again)
            << "code " << code << ": " << Differences(moved, again, "tree_render_sideways");
    }
}

// Scenes that a scroll must show exactly as a repaint would: an odd column width under dotted
// lines, a focus frame over the first text column, and the browser's look with pictures, selected
// lines and grayed text in a TrueType font, with and without the keyboard focus.
TEST_F(TreeRenderScroll, EveryLookScrollsLikeARepaint) {
    struct Scene {
        const char* name;
        bool browser;    // pictures, gaps, highlight text only, a TrueType font
        bool grayString; // no distinct gray: grayed text goes through GrayStringA
        int focusLine;
        std::vector<int> selected;
        bool focused;
    };
    const Scene scenes[] = {
        {"dotted", false, false, -1, {}, false},
        {"frameOnTheText", false, false, 4, {}, true},
        {"browserFocused", true, true, 4, {2, 3, 4, 8}, true},
        {"browserUnfocused", true, true, 4, {2, 3, 4, 8}, false},
        {"browserFocusOnAnUnselectedLine", true, false, 5, {2, 3, 4}, true},
    };
    struct Step {
        bool vertical;
        WPARAM code;
    };
    const Step steps[] = {{false, SB_LINERIGHT}, {false, SB_LINERIGHT}, {true, SB_LINEDOWN},
                          {false, SB_RIGHT},     {false, SB_LINELEFT},  {true, SB_LINEDOWN},
                          {true, SB_LINEUP},     {false, SB_LEFT},      {true, SB_PAGEDOWN}};
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        if (scene.grayString) SetSysColour(COLOR_GRAYTEXT, GetSysColor(COLOR_WINDOWTEXT));
        MakeTree(200, 160);
        std::vector<HBITMAP> bitmaps;
        HFONT font = nullptr;
        if (scene.browser) {
            for (int id : {1, 5})
                bitmaps.push_back(LoadBitmapA(g_library.moduleInstance, MAKEINTRESOURCEA(id)));
            BrowserSettings(bitmaps[0], bitmaps[1]);
            font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                               "DejaVu Sans");
            ASSERT_NE(font, nullptr);
            SendMessageA(tree, WM_SETFONT, (WPARAM)font, 0);
            ASSERT_EQ(ti->view.grayTextUsable, scene.grayString ? 0 : 1);
        } else {
            SetDottedLines(tree, 1);
            SetLevelIndent(tree, 20);
        }
        for (int i = 0; i < 14; ++i) {
            NodeSpec s{i == 0  ? -1
                       : i < 6 ? 0
                               : 5,
                       i == 11 ? std::string(40, 'W') : "child " + std::to_string(i)};
            if (scene.browser) {
                s.pictures[0] = i % 2;
                if (i % 3 == 0) s.pictures[1] = 1;
                s.disabled = i == 3 || i == 7;
                if (i == 9) s.textFlags = DEF_TEXTMARK;
            }
            Add(s);
        }
        Add({-1, "second root"});
        if (!scene.browser) {
            ASSERT_EQ(ti->view.charWidth % 2, 1) << "the built-in font's columns are even";
        }
        for (int line : scene.selected)
            Entry(line)->state |= LINE_SELECTED;
        ti->selection.selectedCount = (int)scene.selected.size();
        ti->selection.firstSelectedLine = scene.selected.empty() ? -1 : scene.selected[0];
        ti->selection.focusLine = scene.focusLine;
        Show();
        SetFocus(scene.focused ? tree : host);
        ASSERT_EQ(ti->keys.hasFocus, scene.focused ? 1 : 0);
        MoveWindow(host, 0, 0, 200, 8 * ti->view.lineHeight + 5, TRUE);
        MoveWindow(tree, 0, 0, 200, 8 * ti->view.lineHeight + 5, TRUE);
        ASSERT_GT(ti->scroll.maxTopLine, 2);
        ASSERT_GT(ti->scroll.hScrollMax, 2);
        Repaint();
        for (const Step& s : steps) {
            const int before = LineOrigin(tree), top = ti->scroll.topLine;
            if (s.vertical)
                ScrollVertical(tree, s.code);
            else
                ScrollHorizontal(tree, s.code);
            ASSERT_TRUE(LineOrigin(tree) != before || ti->scroll.topLine != top);
            PlatPaintAll();
            const std::vector<uint32_t> moved = Frame();
            const std::vector<uint32_t> again = Repainted();
            EXPECT_TRUE(moved == again)
                << (s.vertical ? "vertical" : "sideways") << " code " << s.code << ": "
                << Differences(moved, again, (std::string("tree_render_") + scene.name).c_str());
        }
        DestroyWindow(host);
        host = nullptr;
        if (font) DeleteObject(font);
        for (HBITMAP b : bitmaps)
            DeleteObject(b);
        PlatResetSysColors();
    }
}

// At the last horizontal position the origin hangs on the content width, so a setter that
// changes the width moves every line at once.
TEST_F(TreeRenderScroll, WidthSettersAtTheRightEndShowTheNewLayout) {
    struct Setter {
        const char* name;
        int (*set)(HWND, int);
        int value;
    };
    const Setter setters[] = {
        {"text gap", SetTextGap, 9}, {"end gap", SetTextEndGap, 1}, {"indent", SetLevelIndent, 31}};
    for (const Setter& c : setters) {
        SCOPED_TRACE(c.name);
        MakeScrollTree(20, 30, 200);
        Add({-1, std::string(40, 'W')});
        ScrollVertical(tree, SB_BOTTOM);
        ScrollHorizontal(tree, SB_RIGHT);
        PlatPaintAll();
        ASSERT_GT(ti->scroll.hScrollPos, 0);
        const int before = LineOrigin(tree);
        c.set(tree, c.value);
        PlatPaintAll();
        const std::vector<uint32_t> shown = Frame();
        const std::vector<uint32_t> again = Repainted();
        EXPECT_NE(LineOrigin(tree), before);
        EXPECT_TRUE(shown == again) << Differences(shown, again, "tree_render_setter");
        DestroyWindow(host);
        host = nullptr;
    }
}

TEST_F(TreeRenderScroll, ScrollLineToTopKeepsTheViewFull) {
    MakeScrollTree(20);
    EXPECT_EQ(ScrollLineToTop(tree, 29), 0);
    EXPECT_EQ(ti->scroll.topLine, 20);
    EXPECT_EQ(ScrollLineToTop(tree, 4), 0);
    EXPECT_EQ(ti->scroll.topLine, 4);
    EXPECT_EQ(ScrollLineToTop(tree, 30), TREE_ERR_BADINDEX);
    EXPECT_EQ(ScrollLineToTop(tree, -1), TREE_ERR_BADINDEX);
    EXPECT_EQ(ti->scroll.topLine, 4);
}

TEST_F(TreeRenderScroll, ShowInsertedLinesScrollsJustEnough) {
    struct Case {
        int halfLines;
        int top;
        int line;
        int count;
        int firstChanged;
        int repaintAbove;
        int ensure;
        int expectedTop;
    };
    const Case cases[] = {
        {20, 0, 9, 3, 10, 1, 0, 3},   // node on the last whole line: up by its 3 children
        {20, 5, 14, 3, 15, 1, 0, 8},  //
        {20, 5, 7, 3, 8, 1, 0, 5},    // they fit below it: no scroll
        {20, 0, 0, 12, 1, 1, 0, 0},   // node on the top line: never moved above the top
        {20, 0, 2, 20, 3, 0, 0, 2},   // many children: the node goes to the top
        {21, 0, 10, 2, 11, 1, 0, 3},  // the partly visible line and its 2 children
        {20, 10, 3, 2, 4, 0, 1, 3},   // above the view, ensured: to the top
        {20, 10, 3, 2, 4, 0, 0, 10},  // above the view, not ensured: stays
        {20, 0, 25, 2, 26, 0, 1, 20}, // below the view, ensured: as far as it goes
    };
    for (const Case& c : cases) {
        MakeScrollTree(c.halfLines);
        if (c.top) ScrollVertical(tree, MAKEWPARAM(SB_THUMBTRACK, c.top));
        ASSERT_EQ(ti->scroll.topLine, c.top);
        PlatPaintAll();
        // the lines from the first changed one (and the one above it when asked) hold what the
        // insertion made stale: only a repaint may put the right picture there
        const int above = c.repaintAbove && c.firstChanged > c.top ? 1 : 0;
        if (c.firstChanged - above >= c.top) {
            RECT stale{0, (c.firstChanged - above - c.top) * lh, ti->view.clientWidth,
                       ti->view.clientHeight};
            Smear(stale);
        }
        ShowInsertedLines(tree, c.line, c.count, c.firstChanged, c.repaintAbove, c.ensure);
        EXPECT_EQ(ti->scroll.topLine, c.expectedTop) << "line " << c.line << " count " << c.count;
        EXPECT_EQ(GetScrollPos(tree, SB_VERT), ti->scroll.topLine);
        PlatPaintAll();
        const std::vector<uint32_t> shown = Frame();
        const std::vector<uint32_t> again = Repainted();
        EXPECT_TRUE(shown == again) << "line " << c.line << " count " << c.count << ": "
                                    << Differences(shown, again, "tree_render_inserted");
        DestroyWindow(host);
        host = nullptr;
    }
}

TEST_F(TreeRenderScroll, ShowInsertedLinesRepaintsFromTheFirstChangedLine) {
    MakeScrollTree(20);
    PlatPaintAll();
    RECT all{0, 0, ti->view.clientWidth, ti->view.clientHeight};
    Smear(all);
    // the node on the top line: its 12 children do not fit, the view stays and everything from
    // just above the first child down is painted at once
    ShowInsertedLines(tree, 0, 12, 1, 0, 0);
    EXPECT_EQ(ti->scroll.topLine, 0);
    RECT kept{0, 0, ti->view.clientWidth, lh - 1};
    RECT painted{0, lh - 1, ti->view.clientWidth, ti->view.clientHeight};
    EXPECT_EQ(CountColour(kept, kSmear), ti->view.clientWidth * (lh - 1));
    EXPECT_EQ(CountColour(painted, kSmear), 0);
    // a change further down that is not an insertion below the line, with the line above
    Smear(all);
    ShowInsertedLines(tree, 2, 1, 6, 1, 0);
    PlatPaintAll();
    EXPECT_EQ(ti->scroll.topLine, 0);
    RECT untouched{0, 0, ti->view.clientWidth, 5 * lh};
    RECT repainted{0, 5 * lh, ti->view.clientWidth, ti->view.clientHeight};
    EXPECT_EQ(CountColour(untouched, kSmear), ti->view.clientWidth * 5 * lh);
    EXPECT_EQ(CountColour(repainted, kSmear), 0);
}

TEST_F(TreeRenderScroll, VisibilityTests) {
    MakeScrollTree(20);
    ScrollVertical(tree, MAKEWPARAM(SB_THUMBTRACK, 5));
    struct Case {
        int line;
        int fully;
        int onScreen;
    };
    const Case cases[] = {{4, 0, 0}, {5, 1, 1}, {14, 1, 1}, {15, 0, 1}, {16, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsLineFullyVisible(tree, c.line), c.fully) << c.line;
        EXPECT_EQ(IsLineOnScreen(tree, c.line), c.onScreen) << c.line;
        EXPECT_EQ(IsNodeLineVisible(tree, nodes[c.line]), c.fully) << c.line;
    }
    EXPECT_EQ(IsNodeLineVisible(tree, nullptr), 0);
    ti->selection.focusLine = -1;
    EXPECT_EQ(IsFocusLineVisible(tree), 0);
    ti->selection.focusLine = 9;
    EXPECT_EQ(IsFocusLineVisible(tree), 1);
    ti->selection.focusLine = 15;
    EXPECT_EQ(IsFocusLineVisible(tree), 0);

    PlatPaintAll();
    InvalidateNodeLine(tree, nodes[7]);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(tree, &update, FALSE));
    EXPECT_EQ(update.top, 2 * lh);
    EXPECT_EQ(update.bottom, 3 * lh);
    PlatPaintAll();
    InvalidateNodeLine(tree, nodes[25]);
    EXPECT_FALSE(GetUpdateRect(tree, &update, FALSE));
}

} // namespace
