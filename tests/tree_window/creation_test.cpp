// Creating and destroying the tree control: the window, every default of its state, and the
// clean-up when an allocation or a bitmap load fails.
#include "tests/tree_window/tree_fixture.h"

#include <cstring>

namespace {

using tree_test::TreeTest;

// Covers the life of a control from creation to destruction. The first tests check the window, its
// registered classes and the starting state, with font-dependent values computed from the default
// font's metrics instead of fixed numbers. Others create controls under changed fonts and colour
// schemes, restoring the defaults straight after the creation so that a failing test leaves
// nothing set. The last ones count live allocations and GDI objects around a creation, including
// creations made to fail part way, and expect the counts to return to where they began.
class TreeCreation : public TreeTest {};

TEST_F(TreeCreation, WindowHasTheControlsStyleTextIdAndInstance) {
    HWND tree = Create(TREE_STYLE_MULTISELECT, WS_EX_CLIENTEDGE, 77);
    ASSERT_NE(tree, nullptr);
    // the scroll bars go from the window style while there is nothing to scroll
    EXPECT_EQ(State(tree)->view.style, 0x46330000u | TREE_STYLE_MULTISELECT);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(tree, GWL_STYLE)) & ~(WS_VSCROLL | WS_HSCROLL),
              0x46030000u | TREE_STYLE_MULTISELECT);
    EXPECT_FALSE(IsWindowVisible(tree)); // the caller shows it
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(tree, GWL_EXSTYLE)) & WS_EX_CLIENTEDGE,
              static_cast<DWORD>(WS_EX_CLIENTEDGE));
    EXPECT_EQ(GetWindowLongA(tree, GWL_ID), 77);
    // The window belongs to the library's module, not to the program that called it.
    EXPECT_EQ(reinterpret_cast<HMODULE>(GetWindowLongA(tree, GWL_HINSTANCE)), library_);
    EXPECT_EQ(GetParent(tree), parent_);
    char text[32] = {};
    GetWindowTextA(tree, text, sizeof text);
    EXPECT_STREQ(text, "VADAZU32");
}

TEST_F(TreeCreation, ClassesAreRegisteredAsTheTableSays) {
    struct ClassCase {
        const char* name;
        UINT style;
        intptr_t brush;
        bool arrow;
    } cases[] = {{"ZELKVADAZU32", 0x4028, COLOR_WINDOW + 1, true},
                 {"REZOZU32", 0x400B, COLOR_APPWORKSPACE + 1, false}};
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup names the library's module, because the classes are registered for that
        // instance.
        WNDCLASSA wc{};
        ASSERT_TRUE(GetClassInfoA(library_, c.name, &wc));
        EXPECT_EQ(wc.style, c.style);
        EXPECT_EQ(wc.cbClsExtra, 0);
        EXPECT_EQ(wc.cbWndExtra, 8);
        EXPECT_EQ(reinterpret_cast<HMODULE>(wc.hInstance), library_);
        EXPECT_EQ(wc.hIcon, nullptr);
        // The background is a system colour index plus one, the form Windows accepts in place of a
        // brush handle, so it follows the colour scheme.
        EXPECT_EQ(reinterpret_cast<intptr_t>(wc.hbrBackground), c.brush);
        // The second class registers no cursor of its own.
        EXPECT_EQ(wc.hCursor, c.arrow ? LoadCursorA(nullptr, IDC_ARROW) : nullptr);
        EXPECT_EQ(wc.lpszMenuName, nullptr);
    }
}

// Nearly every field is spelled out, so a changed default shows up here first. Sizes are expressed
// through the default font: the level indent is two average characters and the end gap one.
TEST_F(TreeCreation, StateStartsWithItsDefaults) {
    HWND tree = Create(0, 0, 31);
    ASSERT_NE(tree, nullptr);
    TreeInstance* ti = State(tree);
    ASSERT_NE(ti, nullptr);
    LineTable* lines = GetLineTable(tree);
    ASSERT_NE(lines, nullptr);
    // Line blocks are not allocated until there are lines to hold.
    for (LineEntry* block : lines->blocks)
        EXPECT_EQ(block, nullptr);

    TEXTMETRICA tm = DefaultMetrics();
    const int textHeight = tm.tmHeight + tm.tmExternalLeading;
    EXPECT_EQ(ti->window, tree);
    EXPECT_EQ(ti->view.style, 0x46330000u);
    EXPECT_EQ(ti->view.disabled, 0);
    EXPECT_EQ(ti->keys.hasFocus, 0);
    RECT client{};
    GetClientRect(tree, &client);
    EXPECT_EQ(ti->view.clientWidth, client.right); // from the WM_SIZE after creation
    EXPECT_EQ(ti->view.clientHeight, client.bottom);
    ASSERT_NE(ti->notifyInfo, nullptr);
    EXPECT_EQ(ti->notifyInfo->controlId, 31);
    EXPECT_EQ(ti->view.font, nullptr);
    EXPECT_EQ(ti->view.charWidth, tm.tmAveCharWidth);
    EXPECT_EQ(ti->view.textHeight, textHeight);
    EXPECT_EQ(ti->view.lineHeight, textHeight + 2);
    EXPECT_EQ(ti->view.textTop, 1);
    EXPECT_EQ(ti->view.levelIndent, 2 * tm.tmAveCharWidth);
    EXPECT_EQ(ti->view.levelIndentFixed, 0);
    EXPECT_EQ(ti->view.textGap, 0);
    EXPECT_EQ(ti->view.textEndGap, tm.tmAveCharWidth);
    for (const PictureSlot& s : ti->view.slots) {
        EXPECT_EQ(s.width, 0);
        EXPECT_EQ(s.height, 0);
    }
    // The default colours of the three line kinds. The matching brushes may differ from them when
    // the window has the same colour.
    EXPECT_EQ(ti->view.lineColor[0], RGB(255, 0, 0));
    EXPECT_EQ(ti->view.lineColor[1], RGB(0, 0, 0));
    EXPECT_EQ(ti->view.lineColor[2], RGB(0, 0, 255));
    for (HBRUSH b : ti->view.lineBrush)
        EXPECT_NE(b, nullptr);
    EXPECT_NE(ti->view.backgroundBrush, nullptr);
    EXPECT_NE(ti->view.highlightBrush, nullptr);
    EXPECT_EQ(ti->view.grayTextUsable, 1); // the classic scheme's gray differs from text and window
    EXPECT_NE(ti->view.dotBitmap, nullptr);
    EXPECT_NE(ti->view.dotBrush, nullptr);
    EXPECT_NE(ti->view.minusBitmap, nullptr);
    EXPECT_NE(ti->view.plusBitmap, nullptr);
    EXPECT_EQ(ti->view.noHighlightPictures, 0);
    // Both tables stay null until the first picture or button is defined.
    EXPECT_EQ(ti->view.pictures, nullptr);
    EXPECT_EQ(ti->view.buttons, nullptr);
    EXPECT_EQ(ti->content.lineCount, 0);
    EXPECT_EQ(ti->content.lineBlockCount, 0);
    EXPECT_EQ(ti->content.rootCount, 0);
    EXPECT_EQ(ti->content.rootLastChild, nullptr);
    // 0 is a valid line number, so -1 stands for no line here and in the selection fields below.
    EXPECT_EQ(ti->content.appendLine, -1);
    EXPECT_EQ(ti->content.appendParent, nullptr);
    EXPECT_EQ(ti->content.widestNode, nullptr);
    EXPECT_EQ(ti->scroll.topLine, 0);
    EXPECT_EQ(ti->scroll.hScrollPos, 0);
    EXPECT_EQ(ti->selection.focusLine, -1);
    EXPECT_EQ(ti->selection.firstSelectedLine, -1);
    EXPECT_EQ(ti->selection.selectedCount, 0);
    EXPECT_EQ(ti->selection.anchorLine, -1);
    EXPECT_EQ(ti->selection.addMode, 0);
    EXPECT_EQ(ti->mouse.downX, -1);
    EXPECT_EQ(ti->mouse.downY, 0);
    EXPECT_EQ(ti->mouse.pendingClick, 0u);
    EXPECT_EQ(ti->mouse.sweepActive, 0);
    // The drag thresholds also scale with the font: one average character across and one text
    // height down.
    EXPECT_EQ(ti->mouse.dragThresholdX, tm.tmAveCharWidth);
    EXPECT_EQ(ti->mouse.dragThresholdY, textHeight);
}

// Works with whatever default font is in force, so it meets just one parity per run. A text height
// of 13 gives 15 plain and 16 dotted; 14 gives 16 both times.
TEST_F(TreeCreation, LineHeightIsEvenForDottedLinesOnly) {
    const int textHeight = DefaultMetrics().tmHeight + DefaultMetrics().tmExternalLeading;
    const bool odd = (textHeight + 2) % 2 != 0;
    struct Case {
        uint32_t style;
        int lineHeight;
    } cases[] = {{0, textHeight + 2}, {TREE_STYLE_DOTTED, textHeight + 2 + (odd ? 1 : 0)}};
    for (const Case& c : cases) {
        HWND tree = Create(c.style);
        ASSERT_NE(tree, nullptr);
        TreeInstance* ti = State(tree);
        EXPECT_EQ(ti->view.lineHeight, c.lineHeight) << c.style;
        // The spare height is split with rounding down, so an odd pixel ends up below the text:
        // (16 - 13) / 2 = 1.
        EXPECT_EQ(ti->view.textTop, (c.lineHeight - textHeight) / 2) << c.style;
        DestroyWindow(tree);
    }
}

// The same under default fonts of odd and of even text height: dotted lines make an odd line
// height even (text height 13: 16 instead of 15), and leave an even one as it is.
TEST_F(TreeCreation, DottedLinesEvenOutAnOddLineHeightOfTheDefaultFont) {
    // a font whose text height has the wanted parity
    auto fontOfParity = [&](int parity, int* textHeight, TEXTMETRICA* tm) -> HFONT {
        // Tries cell heights until the metrics give the wanted parity, since the resulting text
        // height depends on the font. The caller owns the returned font; null means that no height
        // from 11 to 24 fitted.
        for (int cell = 11; cell <= 24; ++cell) {
            HFONT font = CreateFontA(cell, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                                     "DejaVu Sans");
            // The candidate is the default font only while it is measured, and is no longer in use
            // when a misfit is deleted below.
            PlatSetDefaultFont(font);
            *tm = DefaultMetrics();
            PlatSetDefaultFont(nullptr);
            *textHeight = tm->tmHeight + tm->tmExternalLeading;
            if (*textHeight % 2 == parity) return font;
            DeleteObject(font);
        }
        return nullptr;
    };
    struct Case {
        int parity;
        uint32_t style;
        // 2 is the normal spacing, and 3 adds the pixel that evens out an odd height.
        int extra; // lineHeight - textHeight
    } cases[] = {
        {1, 0, 2},
        {1, TREE_STYLE_DOTTED, 3},
        {0, 0, 2},
        {0, TREE_STYLE_DOTTED, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "parity " << c.parity << " style " << c.style);
        int textHeight = 0;
        TEXTMETRICA tm{};
        HFONT font = fontOfParity(c.parity, &textHeight, &tm);
        ASSERT_NE(font, nullptr);
        // The default is replaced just for the creation, and put back before the assertion that
        // could end the test.
        PlatSetDefaultFont(font);
        HWND tree = Create(c.style);
        PlatSetDefaultFont(nullptr);
        ASSERT_NE(tree, nullptr);
        TreeInstance* ti = State(tree);
        EXPECT_EQ(ti->view.textHeight, textHeight);
        EXPECT_EQ(ti->view.lineHeight, textHeight + c.extra);
        // Integer division: an extra of 3 still puts the text 1 pixel down, like an extra of 2.
        EXPECT_EQ(ti->view.textTop, c.extra / 2);
        EXPECT_EQ(ti->view.charWidth, tm.tmAveCharWidth);
        EXPECT_EQ(ti->view.font, nullptr); // the default font is not the control's font
        // The window goes before the font it was measured with.
        DestroyWindow(tree);
        EXPECT_TRUE(DeleteObject(font));
    }
}

// The disabled state is taken from the creation style, with no later call to disable the window.
TEST_F(TreeCreation, DisabledStyleStartsDisabled) {
    HWND tree = Create(WS_DISABLED);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(State(tree)->view.disabled, 1);
}

// The colours a control takes from the scheme it is created under: a line brush is never of the
// window colour, and gray text is used only where it stands out from the text and the window.
TEST_F(TreeCreation, ColoursFollowTheSchemeAtCreation) {
    const COLORREF red = RGB(255, 0, 0), gray = RGB(128, 128, 128), black = RGB(0, 0, 0);
    struct Case {
        const char* name;
        // The three colours that decide the outcome. Gray text is unusable as soon as it equals
        // one of the other two, which the last two cases try in turn.
        COLORREF window, grayText, windowText;
        COLORREF firstLine; // the brush of the red level-0 lines
        int grayTextUsable;
    } cases[] = {
        {"classic", RGB(255, 255, 255), gray, black, red, 1},
        {"red window", red, gray, black, RGB(255, 255, 255), 1},
        {"gray as the text", RGB(255, 255, 255), black, black, red, 0},
        {"gray as the window", gray, gray, black, red, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int indexes[3] = {COLOR_WINDOW, COLOR_GRAYTEXT, COLOR_WINDOWTEXT};
        COLORREF colours[3] = {c.window, c.grayText, c.windowText};
        // The scheme is in force only while the control is created, so the brushes and the gray
        // flag checked below must come from the colours read at that time.
        SetSysColors(3, indexes, colours);
        HWND tree = Create();
        PlatResetSysColors();
        ASSERT_NE(tree, nullptr);
        TreeInstance* ti = State(tree);
        EXPECT_EQ(ti->view.lineColor[0], red); // the colour stays; only the brush differs
        EXPECT_EQ(ti->view.grayTextUsable, c.grayTextUsable);
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bm = CreateCompatibleBitmap(dc, 4, 4);
        HGDIOBJ oldBitmap = SelectObject(dc, bm);
        HGDIOBJ oldBrush = SelectObject(dc, ti->view.lineBrush[0]);
        // A brush is checked by what it paints: a pattern fill into a small bitmap, and one pixel
        // read back.
        PatBlt(dc, 0, 0, 4, 4, PATCOPY);
        EXPECT_EQ(GetPixel(dc, 1, 1), c.firstLine);
        // No window colour in the table is blue, so the last brush has to keep its own colour in
        // every case.
        SelectObject(dc, ti->view.lineBrush[2]);
        PatBlt(dc, 0, 0, 4, 4, PATCOPY);
        EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 255));
        // Deselects the control's brush before the window is destroyed, because a brush still
        // selected into a device context cannot be deleted.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldBitmap);
        DeleteObject(bm);
        DeleteDC(dc);
        DestroyWindow(tree);
    }
}

// Every allocation of a creation failing in turn: either no window and nothing left over, or a
// window that destroys without leaving anything either. The three records must all be there.
TEST_F(TreeCreation, FailedAllocationLeavesNothingBehind) {
    long before = PlatAllocationCount();
    HWND probe = Create();
    ASSERT_NE(probe, nullptr);
    long made = PlatAllocationCount() - before;
    DestroyWindow(probe);
    // The rounds below treat the first three allocations as the required records, so there must be
    // at least that many.
    ASSERT_GE(made, 3);
    for (long nth = 1; nth <= made; ++nth) {
        SCOPED_TRACE(nth);
        // The counts are taken afresh in each round, so a leak is reported for the allocation that
        // caused it.
        long live = PlatLiveAllocations();
        long objects = PlatLiveGdiObjects();
        PlatFailAllocation(nth, FALSE);
        HWND tree = Create();
        // Switched off before the clean-up, so that a failure not yet reached cannot strike during
        // the destruction.
        PlatFailAllocation(0, FALSE);
        // This relies on the three records being the first allocations, in the order named. For
        // later ones the window may or may not come into being, and both outcomes are accepted.
        if (nth <= 3) {
            EXPECT_EQ(tree, nullptr); // TreeInstance, NotifyInfo, LineTable
        }
        if (tree) DestroyWindow(tree);
        // A creation that gives up late must also remove the window it had already made.
        EXPECT_EQ(GetWindow(parent_, GW_CHILD), nullptr);
        EXPECT_EQ(PlatLiveAllocations(), live);
        EXPECT_EQ(PlatLiveGdiObjects(), objects);
    }
}

// The loads are the dotted-line pattern, the minus box, the plus box: only the boxes are needed.
TEST_F(TreeCreation, FailedBitmapLoadLeavesNothingBehind) {
    // A missing dot pattern is tolerated and leaves dotBitmap null. A missing box makes the whole
    // creation fail, and what was loaded before it has to be released.
    struct Case {
        long nth;
        bool created;
    } cases[] = {{1, true}, {2, false}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nth);
        long live = PlatLiveAllocations();
        long objects = PlatLiveGdiObjects();
        PlatFailBitmapLoad(c.nth);
        HWND tree = Create();
        PlatFailBitmapLoad(0);
        EXPECT_EQ(tree != nullptr, c.created);
        if (tree) {
            EXPECT_EQ(State(tree)->view.dotBitmap, nullptr);
            // Only the first load was made to fail, so the ones after it must still have been
            // carried out.
            EXPECT_NE(State(tree)->view.minusBitmap, nullptr);
            DestroyWindow(tree);
        }
        EXPECT_EQ(GetWindow(parent_, GW_CHILD), nullptr);
        EXPECT_EQ(PlatLiveAllocations(), live);
        EXPECT_EQ(PlatLiveGdiObjects(), objects);
    }
}

TEST_F(TreeCreation, DestructionFreesEverythingButKeepsTheFont) {
    long live = PlatLiveAllocations();
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                             PLAT_SYSTEM_FONT_FACE);
    ASSERT_NE(font, nullptr);
    // Taken after the font is made, so the font is part of the count: if the destruction deleted
    // it, the total would come out one too low.
    const long objects = PlatLiveGdiObjects();
    HWND tree = Create();
    ASSERT_NE(tree, nullptr);
    SendMessageA(tree, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    // brushes and bitmaps remade after creation go as well
    SetDottedLines(tree, 1);
    // Rebuilding must also free the brushes and bitmaps it replaces, or the count after the
    // destruction would stay too high.
    SendMessageA(tree, WM_SYSCOLORCHANGE, 0, 0);
    // Shows that the control does hold GDI objects at this point; otherwise the equal counts below
    // would prove nothing.
    ASSERT_GT(PlatLiveGdiObjects(), objects);
    DestroyWindow(tree);
    EXPECT_EQ(PlatLiveGdiObjects(), objects);
    EXPECT_EQ(PlatLiveAllocations(), live);
    // The type can be read only from a handle that is still valid, so this confirms that the font
    // itself survived.
    EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    DeleteObject(font);
}

} // namespace
