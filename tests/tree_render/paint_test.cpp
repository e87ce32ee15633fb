// Where the parts of a line land on the screen and in which colours.
#include "tree_fixture.h"

#include <algorithm>

using namespace render_test;

namespace {

constexpr COLORREF kGray128 = RGB(128, 128, 128);

class TreeRenderPaint : public TreeFixture {
  protected:
    COLORREF window = 0;

    // Root column, indent 20, even 20-pixel lines (19-high slots with dotted lines, then solid).
    void MakeLayoutTree(bool dotted, int width = 300, int height = 240) {
        MakeTree(width, height);
        SetDottedLines(tree, 1);
        SetPictureSlot(tree, 0, 23, 19, 1);
        SetLevelIndent(tree, 20);
        SetTextGap(tree, 4);
        if (!dotted) SetDottedLines(tree, 0);
        window = GetSysColor(COLOR_WINDOW);
        ASSERT_EQ(ti->view.lineHeight, 20) << "the built-in font is taller than 18 pixels";
    }

    int Top(int line) { return (line - ti->scroll.topLine) * ti->view.lineHeight; }
    int Mid(int line) { return Top(line) + ti->view.lineHeight / 2; }
    int TextX(TreeNode* n) { return LineOrigin(tree) + TextStartX(tree, n); }
};

TEST_F(TreeRenderPaint, LevelColumnsConnectorsAndButtonOfALevelTwoNode) {
    MakeLayoutTree(false);
    ASSERT_EQ(DefineButton(tree, -1, 0, nullptr, nullptr, nullptr, nullptr, 0), 0);
    NodeSpec deep{1, "deep"};
    deep.button = 0;
    AddAll({{-1, "top"}, {0, "middle"}, deep, {-1, "second root"}});
    Show();
    ASSERT_EQ(ti->content.lineCount, 4);
    const int top = Top(2), mid = Mid(2);

    // the first root's column carries on past line 2 towards the second root (red, level 0);
    // level 1 has no later sibling (nothing); level 2 runs from the top to mid (blue)
    for (int y = top; y < top + 20; ++y)
        EXPECT_EQ(Pixel(10, y), RGB(255, 0, 0)) << "y " << y;
    // on the tree's first line it starts at mid
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(Pixel(10, y), y < 10 ? window : RGB(255, 0, 0)) << "y " << y;
    for (int y = top; y < top + 20; ++y)
        EXPECT_EQ(Pixel(30, y), window) << "y " << y;
    EXPECT_EQ(Pixel(50, top), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(50, top + 5), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(50, mid + 8), window);

    // the 9 x 9 plus box sits at itemX - 20 + 6, top + 6 (spare 11 and 11: the odd pixel right
    // and down) and hides the connector where it lies
    HBITMAP plus = ti->view.plusBitmap;
    BITMAP bm{};
    ASSERT_TRUE(GetObjectA(plus, sizeof bm, &bm));
    ASSERT_EQ(bm.bmWidth, 9);
    ASSERT_EQ(bm.bmHeight, 9);
    const int itemX = 60;
    for (int by = 0; by < 9; ++by)
        for (int bx = 0; bx < 9; ++bx)
            ASSERT_EQ(Pixel(itemX - 20 + 6 + bx, top + 6 + by), BitmapPixel(plus, bx, by))
                << bx << "," << by;
    // the stub shows right of the box up to the item start, and not beyond
    EXPECT_EQ(Pixel(57, mid), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(59, mid), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(60, mid), window);
    EXPECT_EQ(TextX(nodes[2]), itemX + 4); // no pictures: the slots take no room
}

TEST_F(TreeRenderPaint, WithoutRootColumnARootNodeStartsAtTheOriginWithoutConnector) {
    MakeTree(300, 200, 0);
    SetLevelIndent(tree, 20);
    SetTextGap(tree, 4);
    ASSERT_EQ(DefineButton(tree, -1, 0, nullptr, nullptr, nullptr, nullptr, 0), 0);
    NodeSpec root{-1, "root"};
    root.button = 0;
    AddAll({root, {0, "child"}, {-1, "other"}});
    Show();
    RECT item;
    ASSERT_EQ(GetNodeItemRect(tree, nodes[0], &item, 0), 0);
    EXPECT_EQ(item.left, 0);
    EXPECT_EQ(TextStartX(tree, nodes[1]), 20 + 4);
    // nothing drawn left of the root texts: its button lies left of the client area
    const COLORREF w = GetSysColor(COLOR_WINDOW);
    RECT left{0, 0, 4, ti->view.lineHeight};
    EXPECT_EQ(CountColour(left, w), 4 * ti->view.lineHeight);
}

TEST_F(TreeRenderPaint, PicturesAreCentredInTheirSlotAndEmptySlotsKeepTheirRoom) {
    MakeLayoutTree(true); // dotted lines keep the line height even when slots are added
    SetPictureSlot(tree, 1, 23, 19, 1);
    SetPictureSlot(tree, 2, 23, 19, 0);
    HBITMAP green = SolidBitmap(16, 16, RGB(0, 160, 0));
    HBITMAP red = SolidBitmap(16, 16, RGB(200, 0, 0));
    HBITMAP wide = SolidBitmap(40, 30, RGB(0, 0, 160));
    ASSERT_EQ(DefinePicture(tree, -1, 1, green, nullptr, 0), 0);
    ASSERT_EQ(DefinePicture(tree, -1, 2, red, nullptr, 0), 1);
    ASSERT_EQ(DefinePicture(tree, -1, 3, wide, nullptr, 0), 2);
    NodeSpec centred{-1, "centred"};
    centred.pictures[0] = 0;
    NodeSpec gap{-1, "gap"};
    gap.pictures[0] = 0;
    gap.pictures[2] = 1;
    NodeSpec cut{-1, "cut"};
    cut.pictures[2] = 2;
    AddAll({centred, gap, cut});
    Show();

    struct Case {
        int line;
        COLORREF colour;
        RECT expected; // relative to the line's item start and top
    };
    // item start 20 (root column); slot 0 [0,23), slot 1 [23,46), slot 2 [46,69), not centred
    const Case cases[] = {
        {0, RGB(0, 160, 0), {3, 1, 19, 17}},
        {1, RGB(0, 160, 0), {3, 1, 19, 17}},
        {1, RGB(200, 0, 0), {46, 1, 62, 17}},
        {2, RGB(0, 0, 160), {46, 0, 69, 19}}, // cut to the slot: 23 x 19 from the box top
    };
    for (const Case& c : cases) {
        const int x0 = 20, y0 = Top(c.line);
        RECT area{x0, y0, x0 + 69, y0 + 20};
        RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (Pixel(x, y) == c.colour) {
                    box.left = std::min<LONG>(box.left, x - x0);
                    box.top = std::min<LONG>(box.top, y - y0);
                    box.right = std::max<LONG>(box.right, x - x0 + 1);
                    box.bottom = std::max<LONG>(box.bottom, y - y0 + 1);
                }
        EXPECT_EQ(box.left, c.expected.left) << "line " << c.line;
        EXPECT_EQ(box.top, c.expected.top) << "line " << c.line;
        EXPECT_EQ(box.right, c.expected.right) << "line " << c.line;
        EXPECT_EQ(box.bottom, c.expected.bottom) << "line " << c.line;
    }
    // slot 1 of the middle line stays empty, and its text starts after slot 2
    RECT slot1{20 + 23, Top(1), 20 + 46, Top(1) + 20};
    EXPECT_EQ(CountColour(slot1, window), 23 * 20);
    EXPECT_EQ(TextStartX(tree, nodes[1]), 20 + 69 + 4);
    EXPECT_EQ(TextStartX(tree, nodes[0]), 20 + 23 + 4);
    DeleteObject(green);
    DeleteObject(red);
    DeleteObject(wide);
}

TEST_F(TreeRenderPaint, MultiLineTextStopsAtTheFirstEmptyPiece) {
    MakeLayoutTree(false);
    AddAll({{-1, "A\n\nB"}, {-1, "A"}, {-1, "Wide\nW"}});
    Show();
    ASSERT_TRUE(nodes[0]->flags & NODE_MULTILINE);
    EXPECT_EQ(nodes[0]->textWidth, TextWidth("A"));
    EXPECT_EQ(nodes[2]->textWidth, TextWidth("Wide")); // the widest piece
    EXPECT_EQ(nodes[0]->textWidth, nodes[1]->textWidth);
    // only the A shows: nothing is drawn right of it, nor below the line
    const int x = TextX(nodes[0]);
    RECT ink = InkBox(RECT{x, 0, 300, 20}, window);
    EXPECT_GT(ink.right, x);
    EXPECT_LE(ink.right, x + TextWidth("A"));
}

TEST_F(TreeRenderPaint, NextTextSegmentStepsOverLineFeedsAndStopsAtTheEnd) {
    struct Case {
        const char* text;
        int total;
        int used;
        int length;
        int nextOffset;
    };
    const Case cases[] = {
        {"ab\ncd", 5, 0, 2, 3}, // the line feed is skipped
        {"ab\ncd", 5, 3, 2, 5}, // from the second piece: ends at the end
        {"\nx", 2, 0, 0, 1},    // an empty piece
        {"abcdef", 3, 0, 3, 3}, // cut at the total
        {"ab", 5, 0, 2, 2},     // a NUL ends it as well
    };
    for (const Case& c : cases) {
        const char* next = nullptr;
        const char* start = c.text + c.used;
        EXPECT_EQ(NextTextSegment(start, &next, c.used, c.total), c.length) << c.text;
        EXPECT_EQ(next - c.text, c.nextOffset) << c.text;
    }
}

TEST_F(TreeRenderPaint, NextTextSegmentKeepsDoubleByteCharactersWhole) {
    PlatSetCodePage(932);
    // 0x82 0xA0 is one character; 0x5C as its trail byte, not a separate one
    const char text[] = "\x82\xa0\x83\x5c\n\x82\xa0";
    const char* next = nullptr;
    EXPECT_EQ(NextTextSegment(text, &next, 0, 7), 4);
    EXPECT_EQ(next, text + 5);
    EXPECT_EQ(NextTextSegment(text, &next, 0, 3), 4); // the walk never splits a character
    PlatSetCodePage(1252);
}

TEST_F(TreeRenderPaint, AdjacentSelectedLinesWithoutFocusShareOneEdge) {
    MakeLayoutTree(false);
    SetHighlightTextOnly(tree);
    AddAll({{-1, "Alpha"}, {-1, "Alpha and much more"}, {-1, "after"}});
    Entry(0)->state |= LINE_SELECTED;
    Entry(1)->state |= LINE_SELECTED;
    Show();
    ASSERT_EQ(ti->keys.hasFocus, 0);
    const COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
    RECT upper, lower;
    ASSERT_EQ(GetLineItemRect(tree, 0, &upper), 0);
    ASSERT_EQ(GetLineItemRect(tree, 1, &lower), 0);
    ASSERT_EQ(upper.left, lower.left);
    ASSERT_LT(upper.right, lower.right);

    // down the text gap: the upper top edge, the single shared edge, the lower bottom edge
    const int x = upper.left + 2;
    std::vector<int> edges;
    for (int y = 0; y < 40; ++y)
        if (Pixel(x, y) == hi) edges.push_back(y);
    EXPECT_EQ(edges, (std::vector<int>{0, 19, 39}));
    // both frames keep their side edges, the lower frame's top edge shows beyond the upper one
    EXPECT_EQ(Pixel(upper.left, 20), hi);
    EXPECT_EQ(Pixel(upper.right - 1, 10), hi);
    for (int xx = upper.right; xx < lower.right; ++xx)
        EXPECT_EQ(Pixel(xx, 20), hi) << "x " << xx;
    EXPECT_EQ(Pixel(upper.right - 2, 20), window);

    // selecting the upper line alone, under a lower frame already drawn whole, takes the
    // shared part of the lower frame's top edge away
    Entry(0)->state &= ~LINE_SELECTED;
    Repaint();
    ASSERT_EQ(Pixel(x, 20), hi);
    Entry(0)->state |= LINE_SELECTED;
    PaintLineState(tree, 0, 0, 0, nullptr, nullptr);
    edges.clear();
    for (int y = 0; y < 40; ++y)
        if (Pixel(x, y) == hi) edges.push_back(y);
    EXPECT_EQ(edges, (std::vector<int>{0, 19, 39}));
    for (int xx = upper.right; xx < lower.right; ++xx)
        EXPECT_EQ(Pixel(xx, 20), hi) << "x " << xx;
    EXPECT_EQ(Pixel(lower.left, 20), hi);

    // the upper line repainted unselected gives the lower frame its full top edge back
    Entry(0)->state &= ~LINE_SELECTED;
    PaintLineState(tree, 0, 0, 1, nullptr, nullptr);
    for (int xx = lower.left; xx < lower.right; ++xx)
        EXPECT_EQ(Pixel(xx, 20), hi) << "x " << xx;
    EXPECT_NE(Pixel(x, 0), hi);
    EXPECT_NE(Pixel(x, 19), hi);
}

TEST_F(TreeRenderPaint, ASelectedLineBelowADeeperOneDrawsTheTopEdgeWhereItReachesFurther) {
    MakeLayoutTree(false);
    AddAll({{-1, "root"}, {0, "child"}, {-1, "next root with a long text"}});
    Entry(1)->state |= LINE_SELECTED;
    Entry(2)->state |= LINE_SELECTED;
    Show();
    const COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
    RECT upper, lower;
    ASSERT_EQ(GetLineItemRect(tree, 1, &upper), 0);
    ASSERT_EQ(GetLineItemRect(tree, 2, &lower), 0);
    ASSERT_GT(upper.left, lower.left);
    ASSERT_LT(upper.right, lower.right);
    for (int x = lower.left; x < lower.right; ++x) {
        const bool shared = x >= upper.left && x < upper.right;
        EXPECT_EQ(Pixel(x, 40) == hi, !shared) << "x " << x;
        EXPECT_EQ(Pixel(x, 39) == hi, shared) << "x " << x;
    }
}

TEST_F(TreeRenderPaint, SelectedLineWithFocusIsFilledAndFocusFrameComesAndGoes) {
    MakeLayoutTree(false);
    SetHighlightTextOnly(tree);
    HBITMAP green = SolidBitmap(16, 16, RGB(0, 160, 0));
    ASSERT_EQ(DefinePicture(tree, -1, 1, green, nullptr, 0), 0);
    NodeSpec first{-1, "first"};
    first.pictures[0] = 0;
    AddAll({first, {-1, "focused"}});
    Show();
    SetFocus(tree);
    ASSERT_EQ(ti->keys.hasFocus, 1);
    Entry(0)->state |= LINE_SELECTED;
    ti->selection.focusLine = 1;
    Repaint();
    const COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
    RECT sel, focus;
    ASSERT_EQ(GetLineItemRect(tree, 0, &sel), 0);
    ASSERT_EQ(GetLineItemRect(tree, 1, &focus), 0);
    // the highlight covers the text part only; the picture slot stays on the window colour
    EXPECT_EQ(Pixel(sel.left + 1, 10), hi);
    EXPECT_EQ(Pixel(sel.left - 1, 10), window);
    EXPECT_EQ(sel.left, 20 + 23);

    auto frameInk = [&] {
        int n = 0;
        for (int xx = focus.left; xx < focus.right; ++xx)
            n += Pixel(xx, focus.top) != window;
        return n;
    };
    EXPECT_GT(frameInk(), 0);
    DrawFocusOutline(tree, 1);
    EXPECT_EQ(frameInk(), 0);
    DrawFocusOutline(tree, 0);
    EXPECT_GT(frameInk(), 0);
    DeleteObject(green);
}

TEST_F(TreeRenderPaint, DottedConnectorsAlternateGrayAndWindowColour) {
    MakeLayoutTree(true);
    AddAll({{-1, "a"}, {0, "b"}, {0, "c"}, {-1, "d"}});
    Show();
    // line 1 (b) has the level-0 connector passing through at x 10
    const int top = Top(1);
    for (int y = top; y < top + 20; ++y) {
        COLORREF c = Pixel(10, y), below = Pixel(10, y + 1);
        EXPECT_TRUE(c == kGray128 || c == window) << "y " << y;
        EXPECT_NE(c, below) << "y " << y;
    }
    // the stub of line 1 alternates along x the same way
    for (int x = 30; x < 39; ++x)
        EXPECT_NE(Pixel(x, Mid(1)), Pixel(x + 1, Mid(1))) << "x " << x;

    // a new window colour replaces the white dots, the gray stays
    const COLORREF cream = RGB(255, 250, 200);
    SetSysColour(COLOR_WINDOW, cream);
    SendMessageA(tree, WM_SYSCOLORCHANGE, 0, 0);
    Repaint();
    for (int y = top; y < top + 20; ++y)
        EXPECT_TRUE(Pixel(10, y) == kGray128 || Pixel(10, y) == cream) << "y " << y;
    EXPECT_NE(Pixel(10, top), Pixel(10, top + 1));
}

TEST_F(TreeRenderPaint, SolidConnectorsTakeThreeColoursByLevel) {
    MakeLayoutTree(false, 300, 200);
    AddAll({{-1, "l0"}, {0, "l1"}, {1, "l2"}, {2, "l3"}, {3, "l4"}});
    Show();
    const COLORREF expected[] = {RGB(255, 0, 0), RGB(0, 0, 0), RGB(0, 0, 255), RGB(255, 0, 0),
                                 RGB(0, 0, 0)};
    for (int level = 0; level < 5; ++level)
        EXPECT_EQ(Pixel(10 + 20 * level + 3, Mid(level)), expected[level]) << "level " << level;
    // a single root with the root column gets only its stub
    EXPECT_EQ(Pixel(10, Top(0) + 2), window);
    // a line colour equal to the window colour is drawn white, or black on a white window
    SetLineColor(tree, window);
    Repaint();
    EXPECT_EQ(Pixel(10 + 3, Mid(0)), window == kWhite ? kBlack : kWhite);
}

TEST_F(TreeRenderPaint, DisabledControlGraysTextAndConnectors) {
    MakeLayoutTree(false);
    AddAll({{-1, "Disabled text"}, {0, "Child text"}});
    Show();
    const int x = TextX(nodes[1]);
    RECT text{x, Top(1), x + nodes[1]->textWidth, Top(1) + 20};
    std::vector<COLORREF> enabled;
    for (int y = text.top; y < text.bottom; ++y)
        for (int xx = text.left; xx < text.right; ++xx)
            enabled.push_back(Pixel(xx, y));

    EnableWindow(tree, FALSE);
    ASSERT_EQ(ti->view.disabled, 1);
    ASSERT_EQ(ti->view.grayTextUsable, 1);
    PlatPaintAll();
    const COLORREF gray = GetSysColor(COLOR_GRAYTEXT);
    EXPECT_GT(CountColour(text, gray), 0);
    EXPECT_EQ(CountColour(text, gray) + CountColour(text, window),
              (text.right - text.left) * (text.bottom - text.top));
    EXPECT_EQ(Pixel(10 + 20 + 3, Mid(1)), gray); // connector

    // without a distinct gray the text goes through the graying call: every other pixel of the
    // enabled text's ink, counted from the text's own corner, in black
    SetSysColour(COLOR_GRAYTEXT, GetSysColor(COLOR_WINDOWTEXT));
    SendMessageA(tree, WM_SYSCOLORCHANGE, 0, 0);
    ASSERT_EQ(ti->view.grayTextUsable, 0);
    Repaint();
    const int pieceTop = Top(1) + ti->view.textTop;
    int dots = 0;
    size_t i = 0;
    for (int y = text.top; y < text.bottom; ++y)
        for (int xx = text.left; xx < text.right; ++xx, ++i) {
            const bool ink = enabled[i] != window;
            const bool dot = ink && (xx - x + y - pieceTop) % 2 == 0;
            EXPECT_EQ(Pixel(xx, y), dot ? kBlack : window) << xx << "," << y;
            dots += dot;
        }
    EXPECT_GT(dots, 10);
}

TEST_F(TreeRenderPaint, PaintRangeStartsOneLineAboveTheRectangle) {
    MakeLayoutTree(false, 300, 240);
    ASSERT_GE(ti->view.textHeight, 12);
    for (int i = 0; i < 30; ++i) {
        if (i == 11)
            Add({-1, "a\nb\nWWWWWWWWWWWW"}); // its third piece hangs into line 12
        else
            Add({-1, i == 12 ? "i" : "line " + std::to_string(i)});
    }
    Show();
    ASSERT_EQ(ScrollLineToTop(tree, 10), 0);
    PlatPaintAll();
    ASSERT_EQ(ti->scroll.topLine, 10);

    const COLORREF magenta = RGB(255, 0, 255);
    HDC dc = GetDC(tree);
    HBRUSH brush = CreateSolidBrush(magenta);
    const int w = ti->view.clientWidth;
    RECT all{0, 0, w, ti->view.clientHeight};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(tree, dc);
    RECT band{0, 45, w, 85};
    InvalidateRect(tree, &band, FALSE);
    PlatPaintAll();

    const int x = TextX(nodes[11]);
    const int pieceTop = Top(11) + 1 + 2 * ti->view.textHeight;
    ASSERT_GE(pieceTop, 45);
    // rows of line 12's band, right of its short text: only line 11 can have painted there
    RECT hanging{x + nodes[12]->textWidth + 6, pieceTop, x + TextWidth("WWWWWWWWWWWW"),
                 std::min(pieceTop + ti->view.textHeight, Top(13))};
    ASSERT_LT(hanging.top, hanging.bottom);
    EXPECT_EQ(CountColour(hanging, magenta), 0) << "line 11 was not painted";
    RECT line14{x, Top(14) + ti->view.textTop, x + nodes[14]->textWidth, 85};
    ASSERT_LT(line14.top, line14.bottom);
    EXPECT_EQ(CountColour(line14, magenta), 0) << "line 14 was not painted";
    RECT outside{0, 40, w, 45};
    EXPECT_EQ(CountColour(outside, magenta), w * 5);
}

TEST_F(TreeRenderPaint, ItemRectanglesAndTextStart) {
    MakeLayoutTree(false);
    HBITMAP green = SolidBitmap(16, 16, RGB(0, 160, 0));
    ASSERT_EQ(DefinePicture(tree, -1, 1, green, nullptr, 0), 0);
    NodeSpec pictured{0, "with picture"};
    pictured.pictures[0] = 0;
    AddAll({{-1, "root"}, pictured});
    SetTextEndGap(tree, 5);
    RECT r;
    ASSERT_EQ(GetNodeItemRect(tree, nodes[1], &r, 0), 0);
    const int itemX = 40, textX = itemX + 23 + 4;
    EXPECT_EQ(r.left, itemX);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.bottom, 40);
    EXPECT_EQ(r.right, textX + nodes[1]->textWidth + 5);
    ASSERT_EQ(GetNodeItemRect(tree, nodes[1], &r, 1), 0);
    EXPECT_EQ(r.left, itemX + 23);
    EXPECT_EQ(TextStartX(tree, nodes[1]), textX);
    EXPECT_EQ(TextStartX(tree, nullptr), -1);
    RECT untouched{1, 2, 3, 4};
    EXPECT_EQ(GetNodeItemRect(tree, nullptr, &untouched, 0), TREE_ERR_BADPARAM);
    EXPECT_EQ(untouched.right, 3);
    EXPECT_EQ(GetLineItemRect(tree, 2, &untouched), TREE_ERR_BADPARAM);
    DeleteObject(green);
}

TEST_F(TreeRenderPaint, ButtonAndPictureBitmapsFollowTheNodeAndControlState) {
    MakeLayoutTree(false);
    const COLORREF expanded = RGB(10, 200, 10), expandedAlt = RGB(10, 100, 10);
    const COLORREF collapsed = RGB(200, 10, 10), collapsedAlt = RGB(100, 10, 10);
    const COLORREF onlyCollapsed = RGB(10, 10, 200);
    const COLORREF normal = RGB(200, 200, 10), alternate = RGB(100, 100, 10);
    std::vector<HBITMAP> owned;
    auto solid = [&](int w, int h, COLORREF c) {
        owned.push_back(SolidBitmap(w, h, c));
        return owned.back();
    };
    ASSERT_EQ(DefineButton(tree, -1, 0, solid(9, 9, expanded), solid(9, 9, expandedAlt),
                           solid(9, 9, collapsed), solid(9, 9, collapsedAlt), 0),
              0);
    ASSERT_EQ(DefineButton(tree, -1, 0, nullptr, nullptr, solid(9, 9, onlyCollapsed), nullptr, 0),
              1);
    ASSERT_EQ(DefinePicture(tree, -1, 1, solid(16, 16, normal), solid(16, 16, alternate), 0), 0);
    auto describe = [](const char* text, int button) {
        NodeSpec s{-1, text};
        s.button = button;
        s.pictures[0] = 0;
        return s;
    };
    NodeSpec disabled = describe("disabled", 0);
    disabled.disabled = true;
    NodeSpec grayed = describe("grayed", 0);
    grayed.textFlags = DEF_GRAYED;
    AddAll({describe("plain", 0),
            describe("open", 0),
            {1, "child"},
            disabled,
            grayed,
            describe("open, one bitmap", 1),
            {5, "child"}});
    Show();

    struct Case {
        int line;
        COLORREF button, picture;
        COLORREF buttonDisabled, pictureDisabled; // with the control disabled
    };
    const Case cases[] = {
        {0, collapsed, normal, collapsedAlt, alternate},
        {1, expanded, normal, expandedAlt, alternate},
        {3, collapsedAlt, alternate, collapsedAlt, alternate},
        {4, collapsedAlt, normal, collapsedAlt, alternate},
        {5, onlyCollapsed, normal, onlyCollapsed, alternate},
    };
    for (bool off : {false, true}) {
        if (off) {
            EnableWindow(tree, FALSE);
            PlatPaintAll();
        }
        for (const Case& c : cases) {
            const int top = Top(c.line);
            EXPECT_EQ(Pixel(20 - 20 + 6 + 4, top + 10), off ? c.buttonDisabled : c.button)
                << "line " << c.line << (off ? " disabled control" : "");
            EXPECT_EQ(Pixel(20 + 3 + 8, top + 9), off ? c.pictureDisabled : c.picture)
                << "line " << c.line << (off ? " disabled control" : "");
        }
    }
    for (HBITMAP b : owned)
        DeleteObject(b);
}

TEST_F(TreeRenderPaint, ALargeButtonIsCutToItsColumnAndLine) {
    MakeLayoutTree(false);
    HBITMAP big = SolidBitmap(30, 26, RGB(0, 150, 150));
    ASSERT_EQ(DefineButton(tree, -1, 0, big, nullptr, big, nullptr, 0), 0);
    NodeSpec child{0, "child"};
    child.button = 0;
    AddAll({{-1, "root"}, child, {-1, "after"}});
    Show();
    // the child's column is [20, 40) on line 1
    RECT box = InkBox(RECT{0, 0, 200, 60}, window);
    const COLORREF teal = RGB(0, 150, 150);
    EXPECT_EQ(CountColour(RECT{20, 20, 40, 40}, teal), 20 * 20);
    EXPECT_EQ(CountColour(RECT{0, 0, 200, 20}, teal), 0);
    EXPECT_EQ(CountColour(RECT{0, 40, 200, 60}, teal), 0);
    EXPECT_EQ(CountColour(RECT{40, 20, 200, 40}, teal), 0);
    EXPECT_GT(box.right, 40);
    DeleteObject(big);
}

TEST_F(TreeRenderPaint, OwnTextColoursMarksAndTabs) {
    MakeLayoutTree(false);
    const COLORREF own = RGB(0, 120, 0);
    NodeSpec coloured{-1, "Coloured"};
    coloured.colour = own;
    NodeSpec marked{-1, "Marked"};
    marked.textFlags = DEF_TEXTMARK;
    AddAll({coloured, marked, {-1, "a\tb"}, {-1, "ab"}});
    Show();
    auto textArea = [&](int line) {
        TreeNode* n = nodes[line];
        return RECT{TextX(n), Top(line), TextX(n) + n->textWidth, Top(line) + 20};
    };
    EXPECT_GT(CountColour(textArea(0), own), 0);
    EXPECT_EQ(CountColour(textArea(0), GetSysColor(COLOR_WINDOWTEXT)), 0);
    const COLORREF gray = GetSysColor(COLOR_GRAYTEXT);
    EXPECT_GT(CountColour(textArea(1), gray), 0);
    EXPECT_EQ(CountColour(textArea(1), GetSysColor(COLOR_WINDOWTEXT)), 0);

    // a selected line with the focus shows the highlight text colour, not its own
    SetFocus(tree);
    Entry(0)->state |= LINE_SELECTED;
    ti->selection.focusLine = 0;
    Repaint();
    EXPECT_EQ(CountColour(textArea(0), own), 0);
    EXPECT_GT(CountColour(textArea(0), GetSysColor(COLOR_HIGHLIGHTTEXT)), 0);

    // a tab expands to the next stop, measured and drawn the same way
    ASSERT_TRUE(nodes[2]->flags & NODE_HAS_TAB);
    HDC dc = GetDC(tree);
    const int tabbed = LOWORD(GetTabbedTextExtentA(dc, "a\tb", 3, 0, nullptr));
    ReleaseDC(tree, dc);
    EXPECT_EQ(nodes[2]->textWidth, tabbed);
    EXPECT_GT(nodes[2]->textWidth, nodes[3]->textWidth);
    RECT ink = InkBox(textArea(2), window);
    EXPECT_GT(ink.right, TextX(nodes[2]) + nodes[3]->textWidth);
}

TEST_F(TreeRenderPaint, SweptLinesTakeTheLookTheRangeGives) {
    MakeLayoutTree(false);
    AddAll({{-1, "selected, swept off"}, {-1, "swept on"}, {-1, "plain"}});
    Entry(0)->state |= LINE_SELECTED | LINE_INRANGE;
    Entry(1)->state |= LINE_INRANGE;
    const COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
    struct Case {
        uint32_t anchorSelected;
        bool line0Framed, line1Framed;
    };
    const Case cases[] = {{0, false, false}, {1, true, true}};
    Show();
    for (const Case& c : cases) {
        ti->selection.anchorSelected = c.anchorSelected;
        Repaint();
        RECT r0, r1;
        ASSERT_EQ(GetLineItemRect(tree, 0, &r0), 0);
        ASSERT_EQ(GetLineItemRect(tree, 1, &r1), 0);
        EXPECT_EQ(Pixel(r0.left, Top(0) + 10) == hi, c.line0Framed) << c.anchorSelected;
        EXPECT_EQ(Pixel(r1.left, Top(1) + 10) == hi, c.line1Framed) << c.anchorSelected;
        EXPECT_NE(Pixel(TextX(nodes[2]) - 1, Top(2) + 10), hi);
    }
}

} // namespace
