// Appearance settings: line metrics, slots, gaps, indent, fonts, dotted lines and colours.
#include "tree_fixture.h"

#include <algorithm>

using namespace render_test;

namespace {

// Checks how the control's appearance settings turn into derived state. A test builds a tree
// through the fixture, calls a setter or sends a window message, and then compares fields of the
// instance behind ti with values worked out in the test. Much of it concerns two results: the line
// height, which follows from text height, slot height and dotted style, and the content width,
// which follows from indent, gaps, slots and text widths. Tests that build several trees destroy
// the host between rounds, because MakeTree simply overwrites it.
class TreeRenderSettings : public TreeFixture {};

// The line height is the larger of text height plus 2 and slot height, raised to the next even
// number for dotted lines; the text is centred in it, rounding down. Text 16 with slots 19 gives
// max(18, 19) = 19 and top (19 - 16) / 2 = 1; dotted gives 20 and top 2.
TEST_F(TreeRenderSettings, LineMetricsFromTextAndSlotHeights) {
    MakeTree(200, 100);
    struct Case {
        int textHeight;
        int slotsHeight;
        bool dotted;
        int lineHeight;
        int textTop;
    };
    const Case cases[] = {
        {15, 0, false, 17, 1},
        {15, 0, true, 18, 1},
        {16, 19, false, 19, 1},
        {16, 19, true, 20, 2},
    };
    for (const Case& c : cases) {
        // The inputs are written straight into the view, so the expected numbers depend on no
        // font. UpdateLineMetrics has to derive everything from these fields alone.
        ti->view.textHeight = c.textHeight;
        ti->view.slotsHeight = c.slotsHeight;
        ti->view.style =
            c.dotted ? (ti->view.style | TREE_STYLE_DOTTED) : (ti->view.style & ~TREE_STYLE_DOTTED);
        // One pixel short of five lines: with a line height of 17 that is 84 pixels, which hold
        // four whole lines. The span expected below is one less than that, 3.
        ti->view.clientHeight = 5 * c.lineHeight - 1;
        UpdateLineMetrics(tree);
        EXPECT_EQ(ti->view.lineHeight, c.lineHeight) << c.textHeight << "/" << c.slotsHeight;
        EXPECT_EQ(ti->view.textTop, c.textTop) << c.textHeight << "/" << c.slotsHeight;
        EXPECT_EQ(ti->view.visibleLineSpan, 3);
    }
}

// Every slot's endX is the running sum of the widths up to and including it, so a change to one
// slot moves the ends of those after it. Slot 3 is set while slot 2 is still empty, hence 46 + 10
// = 56.
TEST_F(TreeRenderSettings, PictureSlotsSumUpAndClearWhenHalfGiven) {
    MakeTree(200, 100);
    const int width0 = ti->content.contentWidth;
    struct Call {
        int slot, width, height, centred;
        int endX[4];
        int slotsHeight;
    };
    // The slot height is the maximum over the slots and must be able to shrink: it rises to 25
    // with slot 3 and returns to 19 once that slot is cleared.
    const Call calls[] = {
        {0, 23, 19, 1, {23, 23, 23, 23}, 19},
        {1, 23, 19, 1, {23, 46, 46, 46}, 19},
        {3, 10, 25, 0, {23, 46, 46, 56}, 25},
        {2, 10, 0, 1, {23, 46, 46, 56}, 25}, // only one of width and height: cleared
        {3, 0, 0, 0, {23, 46, 46, 46}, 19},
        {4, 50, 50, 1, {23, 46, 46, 46}, 19}, // no such slot: nothing changes
        {-1, 50, 50, 1, {23, 46, 46, 46}, 19},
    };
    for (const Call& c : calls) {
        // The result is 0 even for slot numbers 4 and -1, so a caller cannot tell from it that a
        // call was ignored.
        EXPECT_EQ(SetPictureSlot(tree, c.slot, c.width, c.height, c.centred), 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ti->view.slots[i].endX, c.endX[i])
                << "slot call " << c.slot << " entry " << i;
        EXPECT_EQ(ti->view.slotsWidth, c.endX[3]);
        EXPECT_EQ(ti->view.slotsHeight, c.slotsHeight);
        EXPECT_EQ(ti->content.contentWidth, width0 + c.endX[3]);
    }
    // Clearing a half-given slot drops the width of 10 that was passed, yet the centred flag from
    // the same call is still stored.
    EXPECT_EQ(ti->view.slots[2].width, 0);
    EXPECT_EQ(ti->view.slots[2].height, 0);
    EXPECT_EQ(ti->view.slots[2].centred, 1);
    EXPECT_GE(ti->view.lineHeight, 19);
}

// The width of an empty tree starts without the end gap, so the first two setters apply
// differences, while the indent setter arrives at the full sum. With an end gap of 7 the widths
// run 4, then 4 - 7 + 6 = 3, then 10, or 30 with a root column.
TEST_F(TreeRenderSettings, GapsAndIndentMoveTheContentWidth) {
    for (uint32_t style : {0u, (uint32_t)TREE_STYLE_ROOTCOLUMN}) {
        MakeTree(200, 100, style);
        const int endGap = ti->view.textEndGap;
        EXPECT_EQ(endGap, ti->view.charWidth);
        // each setter moves the width by the change of its own term
        SetTextGap(tree, 4);
        EXPECT_EQ(ti->content.contentWidth, 4);
        SetTextEndGap(tree, 6);
        EXPECT_EQ(ti->content.contentWidth, 4 - endGap + 6);
        // before any node, the indent counts only through the root column
        SetLevelIndent(tree, 20);
        EXPECT_EQ(ti->content.contentWidth, 4 + 6 + (style ? 20 : 0));
        EXPECT_EQ(ti->view.levelIndentFixed, 1);
        // The tree is a child of the host and goes with it. Clearing host keeps TearDown from
        // destroying the same window a second time.
        DestroyWindow(host);
        host = nullptr;
    }
}

// Each level has one W less than its parent. At an indent of 2 a level gains less than the lost
// letter, so the root line is widest; at 60 the gain outweighs it and the deepest line takes over.
TEST_F(TreeRenderSettings, AWiderIndentCanMakeADeeperLineTheWidest) {
    MakeTree(200, 100);
    SetLevelIndent(tree, 2);
    AddAll({{-1, "WWWWWWWWWW"}, {0, "WWWWWWWWW"}, {1, "WWWWWWWW"}});
    ASSERT_EQ(ti->content.widestNode, nodes[0]);
    SetLevelIndent(tree, 60);
    // The expected width is worked out independently, as the largest right edge over all nodes:
    // text start, text width and end gap.
    int widest = 0;
    for (TreeNode* n : nodes)
        widest = std::max(widest, TextStartX(tree, n) + n->textWidth + ti->view.textEndGap);
    EXPECT_EQ(ti->content.contentWidth, widest);
    EXPECT_EQ(ti->content.widestNode, nodes[2]);
    EXPECT_EQ(ti->scroll.hScrollPos, 0);
}

// Removing the widest line must move widestNode to a line that still exists, since later width
// changes read through that pointer.
TEST_F(TreeRenderSettings, RecomputingWidthsNeverKeepsAWidestNodeWithoutALine) {
    MakeTree(200, 100);
    AddAll({{-1, "root"}, {0, "the widest line of all"}, {-1, "other"}});
    ASSERT_EQ(ti->content.widestNode, nodes[1]);
    ASSERT_EQ(RemoveChildNodes(tree, nodes[0]), 0);
    EXPECT_NE(ti->content.widestNode, nodes[1]);
    int widest = 0;
    // The two survivors are named by hand, because the fixture's nodes vector still holds the
    // pointer of the removed child.
    for (TreeNode* n : {nodes[0], nodes[2]})
        widest = std::max(widest, TextStartX(tree, n) + n->textWidth + ti->view.textEndGap);
    EXPECT_EQ(ti->content.contentWidth, widest);
    // with no line left there is no widest node to point at
    ClearTree(tree);
    // Recomputing over no lines has to reset both the pointer and the width, not leave the values
    // of the cleared tree.
    UpdateTextWidths(tree, nullptr, 0);
    EXPECT_EQ(ti->content.widestNode, nullptr);
    EXPECT_EQ(ti->content.contentWidth, 0);
    SetLevelIndent(tree, 30); // reads the widest node
    EXPECT_EQ(ti->content.contentWidth, ti->view.textGap + ti->view.textEndGap + 30); // root column
}

// A new font changes the character width, text height, line height and text widths. The indent
// follows as two average characters unless SetLevelIndent has fixed it, so both variants are run.
TEST_F(TreeRenderSettings, FontChangeRemeasuresAndKeepsAFixedIndent) {
    HFONT font =
        CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
    ASSERT_NE(font, nullptr);
    for (bool fixed : {false, true}) {
        MakeTree(200, 300);
        if (fixed) SetLevelIndent(tree, 20);
        AddAll({{-1, "Organisation"}, {0, "Unit"}});
        const int oldWidth = nodes[0]->textWidth;
        // A non-zero position is planted so that the return to 0 checked below is visible.
        ti->scroll.hScrollPos = 1;
        SendMessageA(tree, WM_SETFONT, (WPARAM)font, 0);
        EXPECT_EQ((HFONT)SendMessageA(tree, WM_GETFONT, 0, 0), font);
        // The expected metrics are read through a separate device context with the same font, not
        // taken from the control's own fields.
        TEXTMETRICA tm{};
        HDC dc = GetDC(tree);
        HGDIOBJ old = SelectObject(dc, font);
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(tree, dc);
        EXPECT_EQ(ti->view.charWidth, tm.tmAveCharWidth);
        EXPECT_EQ(ti->view.textHeight, tm.tmHeight + tm.tmExternalLeading);
        EXPECT_EQ(ti->view.lineHeight, ti->view.textHeight + 2);
        EXPECT_EQ(ti->view.levelIndent, fixed ? 20 : 2 * tm.tmAveCharWidth);
        EXPECT_EQ(nodes[0]->textWidth, TextWidth("Organisation"));
        // Guards against a font that happens to give the old width, in which case the comparison
        // above would prove nothing.
        EXPECT_NE(nodes[0]->textWidth, oldWidth);
        int widest = 0;
        for (TreeNode* n : nodes)
            widest = std::max(widest, TextStartX(tree, n) + n->textWidth + ti->view.textEndGap);
        EXPECT_EQ(ti->content.contentWidth, widest);
        EXPECT_EQ(ti->scroll.hScrollPos, 0);
        DestroyWindow(host);
        host = nullptr;
    }
    // The control does not take over the font, so the test deletes it, after both windows that
    // used it are gone.
    DeleteObject(font);
}

// A null font cannot be selected into a device context. ApplyFont then returns 0, and the earlier
// font and metrics stay in force.
TEST_F(TreeRenderSettings, AFontThatCannotBeSelectedChangesNothing) {
    MakeTree(200, 100);
    const int height = ti->view.lineHeight, width = ti->view.charWidth;
    EXPECT_EQ(ApplyFont(tree, nullptr), 0);
    EXPECT_EQ(ti->view.font, nullptr);
    EXPECT_EQ(ti->view.lineHeight, height);
    EXPECT_EQ(ti->view.charWidth, width);
}

TEST_F(TreeRenderSettings, DottedLinesReportThePreviousStateAndKeepTheLineHeightEven) {
    MakeTree(200, 100);
    // A text height of 15 makes the plain line height 17, an odd number, so the rounding for
    // dotted lines shows.
    ti->view.textHeight = 15;
    UpdateLineMetrics(tree);
    ASSERT_EQ(ti->view.lineHeight, 17);
    EXPECT_EQ(SetDottedLines(tree, 1), 0);
    EXPECT_EQ(ti->view.lineHeight, 18);
    EXPECT_NE(ti->view.dotBrush, nullptr);
    EXPECT_EQ(SetDottedLines(tree, 1), 1);
    EXPECT_EQ(SetDottedLines(tree, 0), 1);
    // Switching the dots off does not recompute the line height: it stays at 18 until something
    // else updates the metrics.
    EXPECT_EQ(ti->view.lineHeight, 18);
    EXPECT_EQ(ti->view.style & TREE_STYLE_DOTTED, 0u);
    EXPECT_EQ(SetDottedLines(tree, 0), 0);
    // Clearing a slot that is already empty changes no slot, but it does recompute the line
    // metrics, which brings back 17.
    SetPictureSlot(tree, 0, 0, 0, 0);
    EXPECT_EQ(ti->view.lineHeight, 17);
}

// A line brush may not have the window colour, or the lines would vanish. A red window turns the
// red brush white, and white lines on a white window become black. Gray text is unusable when it
// equals the window colour (third case) or the window text colour (fourth case).
TEST_F(TreeRenderSettings, ColoursFollowTheSystemColours) {
    struct Case {
        COLORREF window;
        COLORREF grayText;
        COLORREF lineColour; // set for all three, or CLR_INVALID for the defaults
        COLORREF brushes[3];
        int grayUsable;
    };
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), gray = RGB(128, 128, 128);
    const Case cases[] = {
        {kWhite, gray, CLR_INVALID, {red, kBlack, blue}, 1},
        {red, gray, CLR_INVALID, {kWhite, kBlack, blue}, 1},
        {kWhite, kWhite, kWhite, {kBlack, kBlack, kBlack}, 0},
        {RGB(0, 0, 128),
         kBlack,
         RGB(0, 128, 0),
         {RGB(0, 128, 0), RGB(0, 128, 0), RGB(0, 128, 0)},
         0},
    };
    for (const Case& c : cases) {
        // The tree is created under the default scheme and the colours change afterwards, so the
        // control has to pick them up later.
        MakeTree(200, 100);
        SetSysColour(COLOR_WINDOW, c.window);
        SetSysColour(COLOR_GRAYTEXT, c.grayText);
        SetSysColour(COLOR_WINDOWTEXT, kBlack);
        // SetLineColor must itself rebuild the brushes from the current system colours, since this
        // branch sends no WM_SYSCOLORCHANGE.
        if (c.lineColour != CLR_INVALID)
            SetLineColor(tree, c.lineColour);
        else
            SendMessageA(tree, WM_SYSCOLORCHANGE, 0, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(BrushColour(ti->view.lineBrush[i]), c.brushes[i]) << "window " << c.window;
        EXPECT_EQ(BrushColour(ti->view.backgroundBrush), c.window);
        EXPECT_EQ(BrushColour(ti->view.highlightBrush), GetSysColor(COLOR_HIGHLIGHT));
        EXPECT_EQ(ti->view.grayTextUsable, c.grayUsable) << "window " << c.window;
        ASSERT_NE(ti->view.dotBitmap, nullptr);
        // The dot pattern is coloured as well, so it has to be rebuilt with the new window colour.
        EXPECT_EQ(BitmapPixel(ti->view.dotBitmap, 0, 7), c.window);
        DestroyWindow(host);
        host = nullptr;
        // Restores the scheme before the next round creates its tree.
        PlatResetSysColors();
    }
}

TEST_F(TreeRenderSettings, HighlightTextOnlyRepaintsEverything) {
    MakeTree(200, 100);
    // Painting first leaves no update region behind, so the one found below must come from
    // SetHighlightTextOnly.
    Show();
    SetHighlightTextOnly(tree);
    EXPECT_EQ(ti->view.noHighlightPictures, 1);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(tree, &update, FALSE));
    // The region reaches the bottom of the client area although the tree has no lines, so the
    // whole control is invalidated.
    EXPECT_EQ(update.bottom, ti->view.clientHeight);
}

} // namespace
