// The mouse as the display delivers it: hit tests, clicks with Ctrl and Shift, sweeps with the
// button held, automatic scrolling, double clicks, expand buttons and right presses.
#include "tree_input/harness.h"

namespace tree_input {
namespace {

using tree_input::operator<<;

// The same modifier bits as the tables pass to Click and Drag; `S | C` holds both keys through one
// gesture.
const UINT S = MK_MOD_SHIFT, C = MK_MOD_CONTROL;
const uint32_t MULTI = TREE_STYLE_MULTISELECT;

// Looks at the control between press and release: the selection changes with the press, while the
// owner is told at the release.
TEST_F(TreeInput, PlainClickClearsAMultipleSelectionAndTellsOnlyAtTheRelease) {
    MakeFlatTree(MULTI, 20, 10);
    SetFocusLine(tree, 2);
    for (int i = 0; i <= 2; ++i)
        SelectLine(tree, i, 1);
    ClearNotes();
    const int x = TextX(5), y = LineY(5);
    bool looked = false;
    // Has to be set before Pump: the control handles the press in a loop of its own that lasts
    // until the release, so the middle of the gesture can be reached from this callback alone.
    WhileTracking([&](int call) {
        // The callback runs each time the queue is empty; acting on the first call alone keeps it
        // from queuing a second release.
        if (call != 0) return;
        looked = true;
        EXPECT_EQ(Selected(), std::set<int>{5}) << "the press selects at once";
        EXPECT_TRUE(notes.empty()) << "the owner hears nothing before the release";
        EXPECT_EQ(ti()->mouse.mouseActive, 1);
        Release(x, y);
    });
    Press(x, y);
    Pump();
    // Proves that the callback ran. Without it the expectations inside could be skipped unnoticed.
    EXPECT_TRUE(looked);
    ASSERT_EQ(notes.size(), 1u);
    const Note& n = notes[0];
    EXPECT_EQ(n.msg, (UINT)TN_SELCHANGE);
    EXPECT_EQ(n.wParam, (WPARAM)tree);
    EXPECT_EQ(n.info.node, Node(5));
    // NF_MULTIPLE and NF_KEYBOARD are in the mask but not in the expected value, so both have to
    // be clear.
    EXPECT_EQ(n.info.flags & (NF_MOUSE | NF_TEXT | NF_SELECTED | NF_MULTIPLE | NF_KEYBOARD),
              NF_MOUSE | NF_TEXT | NF_SELECTED);
    EXPECT_EQ(n.info.partLeft, -1);
    EXPECT_EQ(n.info.controlId, 7);
    EXPECT_EQ(n.selected, std::set<int>{5});
    EXPECT_EQ(ti()->mouse.mouseActive, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(PaintsLikeFullRepaint());
}

// One gesture of a row; a negative `dragTo` makes it a plain click.
struct ClickStep {
    int line;
    UINT modifiers;
    int dragTo = -1; // a sweep to this line instead of a click
};

// `after` is the selection once all gestures are done, and `focusAfter` is the line of the last
// one, whether that line ended selected or not.
struct ClickCase {
    const char* name;
    uint32_t style;
    std::vector<ClickStep> clicks;
    std::set<int> after;
    int focusAfter;
};

class ClickSelection : public TreeFixture, public ::testing::WithParamInterface<ClickCase> {};

// Runs the gestures of a row on 20 lines of which 12 are shown, so every line the table uses is in
// view without scrolling.
TEST_P(ClickSelection, SelectsByTheKeysHeld) {
    const ClickCase& c = GetParam();
    MakeFlatTree(c.style, 20, 12);
    for (const ClickStep& k : c.clicks) {
        if (k.dragTo < 0)
            Click(k.line, k.modifiers);
        else
            Drag(k.line, k.dragTo, k.modifiers);
        ASSERT_EQ(Consistency(), "") << "after the click on " << k.line;
    }
    EXPECT_EQ(Selected(), c.after);
    EXPECT_EQ(ti()->selection.focusLine, c.focusAfter);
    std::vector<Note> sel = NotesOf(TN_SELCHANGE);
    // A click that deselects, or that selects nothing, counts here too. The check also guards the
    // use of sel.back() below.
    ASSERT_EQ(sel.size(), c.clicks.size()) << "one notification per click, at its release";
    // The selection seen inside the last notification already equals the final one, so the owner
    // may read it from its handler.
    EXPECT_EQ(sel.back().selected, c.after);
    EXPECT_EQ(sel.back().info.node, Node(c.focusAfter));
    EXPECT_EQ(!!(sel.back().info.flags & NF_MULTIPLE), c.after.size() > 1);
    EXPECT_TRUE(PaintsLikeFullRepaint());
}

// A Shift click selects from the last line clicked without Shift, even if that click deselected
// it: {2}, then 5 on, 5 off and Shift on 8 gives 2 and 5 to 8. A further Shift click replaces the
// range, so 5 to 10 shrinks to 5 to 7. A Ctrl sweep instead spreads the state its first line was
// left in: with 2 to 8 selected, Ctrl on 4 deselects it, and sweeping to 7 clears 4 to 7 and
// leaves {2, 3, 8}.
const ClickCase kClickCases[] = {
    {"CtrlClickAddsAndRemoves", MULTI, {{2, 0}, {5, C}, {7, C}, {5, C}}, {2, 7}, 5},
    {"CtrlClickOffThenShiftClickSelectsFromThere",
     MULTI,
     {{2, 0}, {5, C}, {5, C}, {8, S}},
     {2, 5, 6, 7, 8},
     8},
    {"ShiftClickInsideARangeShrinksIt", MULTI, {{1, 0}, {5, C}, {10, S}, {7, S}}, {1, 5, 6, 7}, 7},
    {"ShiftClickAcrossTheAnchor", MULTI, {{5, 0}, {8, S}, {2, S}}, {2, 3, 4, 5}, 2},
    {"ShiftClickFromAPlainClick", MULTI, {{4, 0}, {6, S}}, {4, 5, 6}, 6},
    {"CtrlShiftClickAddsARange", MULTI, {{1, 0}, {6, C}, {8, S | C}}, {1, 6, 7, 8}, 8},
    {"PlainClickAfterARange", MULTI, {{1, 0}, {6, S}, {3, 0}}, {3}, 3},
    {"CtrlClickInSingleSelectionIsAPlainClick", 0, {{3, 0}, {5, C}}, {5}, 5},
    {"ShiftClickInSingleSelectionIsAPlainClick", 0, {{3, 0}, {6, S}}, {6}, 6},
    {"ShiftClickWithoutAFocusLineOnlyMovesTheFocus", MULTI, {{6, S}}, {}, 6},
    // the range of a sweep takes the state the pressed line was left in
    {"CtrlSweepFromALineItDeselectsDeselects", MULTI, {{2, 0}, {8, S}, {4, C, 7}}, {2, 3, 8}, 7},
    {"CtrlSweepFromALineItSelectsSelects", MULTI, {{2, 0}, {5, C, 7}}, {2, 5, 6, 7}, 7},
    {"SweepInSingleSelectionKeepsOneLine", 0, {{2, 0}, {4, S, 8}}, {8}, 8},
};

INSTANTIATE_TEST_SUITE_P(TreeInputMouse, ClickSelection, ::testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeInput, SweepDownPastNineAndBackToSixSelectsThreeToSix) {
    MakeFlatTree(MULTI, 20, 12);
    const int x = TextX(3);
    bool looked = false;
    WhileTrackingSteps({
        [&] { Move(x, LineY(9)); },
        [&] {
            for (int line = 3; line <= 9; ++line)
                EXPECT_TRUE(InRange(line)) << "line " << line;
            EXPECT_EQ(ti()->selection.focusLine, 9);
            Move(x, LineY(6));
        },
        [&] {
            looked = true;
            for (int line = 4; line <= 6; ++line)
                EXPECT_TRUE(InRange(line)) << "line " << line;
            for (int line = 7; line <= 9; ++line)
                EXPECT_FALSE(InRange(line)) << "line " << line;
            EXPECT_EQ(ti()->selection.focusLine, 6);
            EXPECT_EQ(ti()->selection.rangeEnd, 6);
            EXPECT_EQ(ti()->mouse.sweepActive, 1);
            EXPECT_TRUE(notes.empty());
            Release(x, LineY(6));
        },
    });
    Press(x, LineY(3));
    Pump();
    EXPECT_TRUE(looked);
    EXPECT_EQ(Selected(), (std::set<int>{3, 4, 5, 6}));
    // After the release no range mark may be left on a line; the result lives in the selection
    // alone.
    for (int line = 0; line < 20; ++line)
        EXPECT_FALSE(InRange(line));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].info.node, Node(6));
    EXPECT_TRUE(notes[0].info.flags & NF_MOUSE);
    EXPECT_EQ(Consistency(), "");
    EXPECT_TRUE(PaintsLikeFullRepaint());
}

TEST_F(TreeInput, SweepAcrossTheAnchorKeepsOnlyTheSideOfThePointer) {
    MakeFlatTree(MULTI, 20, 12);
    // Selected beforehand to show that a plain press clears earlier lines; 11 is absent from the
    // final set.
    SelectLine(tree, 11, 1);
    const int x = TextX(8);
    WhileTrackingSteps({
        [&] { Move(x, LineY(10)); },
        [&] { Move(x, LineY(2)); },
        [&] {
            for (int line = 9; line <= 10; ++line)
                EXPECT_FALSE(InRange(line)) << "line " << line;
            Release(x, LineY(2));
        },
    });
    Press(x, LineY(8));
    Pump();
    EXPECT_EQ(Selected(), (std::set<int>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ti()->selection.focusLine, 2);
    EXPECT_EQ(Consistency(), "");
    EXPECT_TRUE(PaintsLikeFullRepaint());
}

TEST_F(TreeInput, LosingTheCaptureEndsTheSweepWithoutCommittingOrTelling) {
    MakeFlatTree(MULTI, 20, 12);
    const int x = TextX(3);
    WhileTrackingSteps({
        [&] { Move(x, LineY(7)); },
        [&] {
            EXPECT_TRUE(InRange(6));
            // Taking the capture away is what ends the control's loop here, so no release is
            // queued.
            ReleaseCapture();
        },
    });
    Press(x, LineY(3));
    Pump();
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(ti()->mouse.mouseActive, 0);
    EXPECT_EQ(Selected(), std::set<int>{3});
    for (int line = 0; line < 20; ++line)
        EXPECT_FALSE(InRange(line)) << "line " << line;
    EXPECT_EQ(Consistency(), "");
    EXPECT_TRUE(PaintsLikeFullRepaint());
    Key(VK_DOWN);
    EXPECT_EQ(ti()->selection.focusLine, 8) << "the keyboard works after the cut-short sweep";
}

TEST_F(TreeInput, SmallMovesBelowTheThresholdsAreNoSweep) {
    MakeFlatTree(MULTI, 20, 12);
    const int x = TextX(3), y = LineY(3);
    Press(x, y);
    // The pointer goes one short of the threshold in both directions, the largest movement that
    // must still count as a click.
    Move(x + ti()->mouse.dragThresholdX - 1, y + ti()->mouse.dragThresholdY - 1);
    Release(x, y);
    Pump();
    EXPECT_EQ(ti()->mouse.sweepActive, 0);
    EXPECT_EQ(Selected(), std::set<int>{3});
}

// In single selection there are no range marks to wait for: the selection itself moves with the
// pointer, yet the owner is told once, at the release.
TEST_F(TreeInput, SweepInSingleSelectionMovesTheSelection) {
    MakeFlatTree(0, 20, 12);
    const int x = TextX(3);
    bool looked = false;
    WhileTracking([&](int call) {
        if (call != 0) return;
        looked = true;
        EXPECT_EQ(Selected(), std::set<int>{7});
        EXPECT_EQ(ti()->selection.focusLine, 7);
        Move(x, LineY(5));
        Release(x, LineY(5));
    });
    Press(x, LineY(3));
    Move(x, LineY(7));
    Pump();
    EXPECT_TRUE(looked);
    EXPECT_EQ(Selected(), std::set<int>{5});
    EXPECT_EQ(ti()->selection.focusLine, 5);
    EXPECT_EQ(NotesOf(TN_SELCHANGE).size(), 1u);
    EXPECT_TRUE(PaintsLikeFullRepaint());
}

// A single-selection control ends every sweep with the selection on the focus line, whatever
// the keys held and wherever the pointer went.
struct SingleSweepCase {
    const char* name;
    UINT modifiers;    // held through the gesture
    bool keyMoveFirst; // the focus came by a key before the press
    int press;
    int to; // where the pointer goes; -1: below the window
    int expected;
};

class SingleSelectionSweep : public TreeFixture,
                             public ::testing::WithParamInterface<SingleSweepCase> {};

TEST_P(SingleSelectionSweep, EndsWithTheFocusLineSelected) {
    const SingleSweepCase& c = GetParam();
    MakeFlatTree(0, 50, 10);
    ScrollVertical(tree, SB_BOTTOM);
    ASSERT_EQ(ti()->scroll.topLine, 40);
    if (c.keyMoveFirst) {
        Click(41);
        Key(VK_DOWN);
        ASSERT_EQ(ti()->selection.focusLine, 42);
    }
    ClearNotes();
    ModifiersDown(c.modifiers);
    // The modifier presses are handled before the gesture starts, since key messages that arrive
    // while the button is held are thrown away.
    Pump();
    const int x = TextX(c.press);
    // A negative `to` puts the pointer 30 below the client area instead of on a line.
    const int y = c.to < 0 ? ti()->view.clientHeight + 30 : LineY(c.to);
    WhileTrackingSteps({
        [&] { Move(x, y); },
        [&] { PlatAdvanceClock(50); }, // an automatic scroll step, which has nowhere to go
        [&] { Release(x, y); },
    });
    Press(x, LineY(c.press));
    Pump();
    // Takes the steps away before the next Pump, as they belong to the finished gesture.
    WhileTracking(nullptr);
    ModifiersUp(c.modifiers);
    Pump();
    EXPECT_EQ(ti()->selection.focusLine, c.expected);
    EXPECT_EQ(Selected(), std::set<int>{c.expected});
    std::vector<Note> sel = NotesOf(TN_SELCHANGE);
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_EQ(sel[0].info.node, Node(c.expected));
    EXPECT_TRUE(sel[0].info.flags & NF_SELECTED);
    EXPECT_EQ(sel[0].selected, std::set<int>{c.expected});
    EXPECT_EQ(Consistency(), "");
    EXPECT_TRUE(PaintsLikeFullRepaint());
}

// The modifiers must make no difference in single selection: pressing on 43 with Shift and
// sweeping to 47 selects 47 alone, not 43 to 47.
const SingleSweepCase kSingleSweepCases[] = {
    {"BelowTheWindowAtTheBottomEndsOnTheLastLine", 0, false, 45, -1, 49},
    {"ShiftDragAfterAKeyMove", S, true, 43, 47, 47},
    {"ShiftDragAfterAKeyMoveBelowTheWindow", S, true, 44, -1, 49},
    {"CtrlDrag", C, false, 43, 46, 46},
};

INSTANTIATE_TEST_SUITE_P(TreeInputMouse, SingleSelectionSweep,
                         ::testing::ValuesIn(kSingleSweepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Drives the control's scroll timer by hand in four phases: leave the window, collect six
// readings, come back inside, and let time pass to see that scrolling has stopped.
TEST_F(TreeInput, HoldingBelowTheWindowScrollsOneLinePerTick) {
    MakeFlatTree(MULTI, 50, 10);
    const int x = TextX(5);
    const int below = ti()->view.clientHeight + 30;
    // Each clock step lets timer 1 come once; the next step waits until it has come.
    std::vector<int> tops, ends;
    int phase = 0, lastTop = -1;
    WhileTracking([&](int) {
        if (phase == 0) {
            phase = 1;
            Move(x, below);
            return;
        }
        if (phase == 1) {
            // The queue can run empty before the timer has had its effect. Returning without
            // moving the clock waits for that step, so each reading belongs to one scrolled line.
            if (ti()->scroll.topLine == lastTop) return;
            lastTop = ti()->scroll.topLine;
            tops.push_back(ti()->scroll.topLine);
            ends.push_back(ti()->selection.rangeEnd);
            EXPECT_EQ(ti()->mouse.autoScrollTimer, 1);
            if (tops.size() < 6) {
                PlatAdvanceClock(50);
            } else {
                phase = 2;
                Move(x, LineY(ti()->scroll.topLine + 4)); // back inside
            }
            return;
        }
        if (phase == 2) {
            phase = 3;
            EXPECT_EQ(ti()->mouse.autoScrollTimer, 0) << "coming back inside stops the timer";
            lastTop = ti()->scroll.topLine;
            // Far more time than one scroll step needs, so a timer left running would move the
            // view before the next phase looks.
            PlatAdvanceClock(200);
            return;
        }
        if (phase == 3) {
            phase = 4;
            EXPECT_EQ(ti()->scroll.topLine, lastTop) << "no scrolling after the pointer came back";
            Release(x, LineY(lastTop + 4));
        }
    });
    Press(x, LineY(5));
    Pump();
    ASSERT_EQ(tops.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tops[i], i) << "tick " << i;
        EXPECT_EQ(ends[i], tops[i] + ti()->view.visibleLineSpan + 1) << "tick " << i;
    }
    std::set<int> want;
    for (int i = 5; i <= lastTop + 4; ++i)
        want.insert(i);
    EXPECT_EQ(Selected(), want);
    EXPECT_EQ(ti()->selection.focusLine, lastTop + 4);
    EXPECT_EQ(ti()->mouse.autoScrollTimer, 0);
    EXPECT_EQ(Consistency(), "");
    EXPECT_TRUE(PaintsLikeFullRepaint(true));
}

TEST_F(TreeInput, HoldingAboveTheWindowScrollsUpUntilTheTop) {
    MakeFlatTree(MULTI, 50, 10);
    ScrollVertical(tree, MAKEWPARAM(SB_THUMBTRACK, 3));
    const int x = TextX(8);
    int phase = 0, lastTop = -1, stillAtTop = 0;
    WhileTracking([&](int) {
        if (phase == 0) {
            phase = 1;
            Move(x, -20);
            return;
        }
        if (phase == 1) {
            // Waits for a change of the top line, except at 0: no further change can come there,
            // so waiting would never end. Instead `stillAtTop` counts the readings and releases at
            // the fourth, after three clock steps without scrolling.
            if (ti()->scroll.topLine == lastTop && ti()->scroll.topLine != 0) return;
            lastTop = ti()->scroll.topLine;
            EXPECT_EQ(ti()->selection.rangeEnd, ti()->scroll.topLine);
            // at the top the ticks go on without scrolling
            if (ti()->scroll.topLine == 0 && ++stillAtTop > 3) {
                phase = 2;
                Release(x, -20);
                return;
            }
            PlatAdvanceClock(50);
        }
    });
    Press(x, LineY(8));
    Pump();
    EXPECT_EQ(ti()->scroll.topLine, 0);
    EXPECT_EQ(ti()->selection.focusLine, 0);
    std::set<int> want;
    for (int i = 0; i <= 8; ++i)
        want.insert(i);
    EXPECT_EQ(Selected(), want);
    EXPECT_EQ(Consistency(), "");
}

TEST_F(TreeInput, ClickOnThePartlyShownLastLineScrollsAndTheDoubleClickActivatesIt) {
    MakeFlatTree(0, 20, 10, 0);
    Resize(10, ti()->view.lineHeight / 2);
    ASSERT_EQ(ti()->view.visibleLineSpan, 9);
    // Row 10 starts at ten line heights, and two more put the point just inside the visible half.
    const int x = TextX(10), y = 10 * ti()->view.lineHeight + 2;
    Press(x, y);
    Release(x, y);
    Press(x, y);
    Release(x, y);
    // All four mouse messages are queued before this one Pump, so no time passes between the
    // clicks and the second press counts as a double click.
    Pump();
    EXPECT_EQ(ti()->scroll.topLine, 1) << "the click brings the line in by one line, once";
    EXPECT_EQ(ti()->selection.focusLine, 10);
    ASSERT_EQ(NotesOf(TN_SELCHANGE).size(), 1u);
    ASSERT_EQ(NotesOf(TN_ACTIVATE).size(), 1u);
    EXPECT_EQ(NotesOf(TN_ACTIVATE)[0].info.node, Node(10));
    EXPECT_EQ(NotesOf(TN_ACTIVATE)[0].info.topLine, 1);
    EXPECT_EQ(Selected(), std::set<int>{10});
    EXPECT_TRUE(PaintsLikeFullRepaint(true));
}

TEST_F(TreeInput, DoubleClickTellsTheNodeAndItsExpansion) {
    MakeTree(MULTI, {{0, "A", true}, {1, "A1"}, {0, "B", true}}, 10);
    TreeNode* seenNode = nullptr;
    int seenExpanded = -1;
    onNotify = [&](UINT msg, NotifyInfo*) {
        if (msg != TN_ACTIVATE) return;
        seenNode = GetEventNode(tree);
        seenExpanded = IsEventNodeExpanded(tree);
    };
    SelectLine(tree, 2, 1);
    DoubleClick(0);
    EXPECT_EQ(seenNode, Node(0));
    EXPECT_EQ(seenExpanded, 1);
    EXPECT_EQ(Selected(), std::set<int>{0}) << "the first press acted as a click";
    ASSERT_EQ(NotesOf(TN_ACTIVATE).size(), 1u);
    EXPECT_TRUE(NotesOf(TN_ACTIVATE)[0].info.flags & NF_MOUSE);
    DoubleClick(2);
    EXPECT_EQ(seenNode, Node(2));
    EXPECT_EQ(seenExpanded, 0);
    // The event node can still be asked for after the handler has returned.
    EXPECT_EQ(GetEventNode(tree), Node(2));
}

TEST_F(TreeInput, SingleClickButtonActivatesAtOnceWithoutSelecting) {
    // Has to be set before MakeTree, which defines the expand button with these options.
    buttonOptions = BD_CLICKTOGGLES;
    MakeTree(TREE_STYLE_ROOTCOLUMN, {{0, "A", true}, {0, "B", true}}, 10);
    SetFocusLine(tree, 1);
    SelectLine(tree, 1, 1);
    ClearNotes();
    int activeInside = -1;
    onNotify = [&](UINT msg, NotifyInfo*) {
        // Read inside the handler because the mark is set for the duration of the notification;
        // afterwards it is expected to be 0 again.
        if (msg == TN_ACTIVATE) activeInside = ti()->mouse.buttonClickActive;
    };
    Press(ButtonX(0), LineY(0));
    Release(ButtonX(0), LineY(0));
    Pump();
    // The list holds every notification, so a single entry also shows that the button press sent
    // no TN_SELCHANGE.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].msg, (UINT)TN_ACTIVATE);
    EXPECT_EQ(notes[0].info.node, Node(0));
    EXPECT_TRUE(notes[0].info.flags & NF_BUTTON);
    EXPECT_EQ(activeInside, 1);
    EXPECT_EQ(ti()->mouse.buttonClickActive, 0);
    EXPECT_EQ(ti()->mouse.mouseActive, 0);
    EXPECT_EQ(ti()->selection.focusLine, 1);
    EXPECT_EQ(Selected(), std::set<int>{1});
}

// The same press without BD_CLICKTOGGLES is an ordinary click: it selects the line, and the flags
// tell the owner that the button was hit.
TEST_F(TreeInput, ButtonWithoutTheSingleClickFlagSelectsLikeAClick) {
    MakeTree(TREE_STYLE_ROOTCOLUMN, {{0, "A", true}, {0, "B", true}}, 10);
    Press(ButtonX(0), LineY(0));
    Release(ButtonX(0), LineY(0));
    Pump();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].msg, (UINT)TN_SELCHANGE);
    EXPECT_EQ(notes[0].info.flags & (NF_BUTTON | NF_INDENT), NF_BUTTON | NF_INDENT);
    EXPECT_EQ(Selected(), std::set<int>{0});
}

// `part` lists the flags for the part that was hit; they are expected next to NF_RIGHTBUTTON and
// NF_MOUSE.
struct RightCase {
    const char* name;
    int line; // -1: below the last line
    bool onButton;
    uint32_t part;
};

class RightPress : public TreeFixture, public ::testing::WithParamInterface<RightCase> {};

TEST_P(RightPress, TellsTheHitWithoutMovingFocusOrSelection) {
    const RightCase& c = GetParam();
    MakeTree(TREE_STYLE_ROOTCOLUMN | MULTI, {{0, "A", true}, {1, "A1"}, {0, "B", true}}, 10);
    SetFocusLine(tree, 2);
    SelectLine(tree, 2, 1);
    ClearNotes();
    const int line = c.line < 0 ? 5 : c.line;
    const int x = c.onButton ? ButtonX(c.line) : c.line < 0 ? 20 : TextX(c.line);
    POINT p = ScreenOf(x, (line - ti()->scroll.topLine) * ti()->view.lineHeight + 3);
    PlatMouseInput(WM_RBUTTONDOWN, p.x, p.y, 0);
    PlatMouseInput(WM_RBUTTONUP, p.x, p.y, 0);
    Pump();
    EXPECT_EQ(ti()->selection.focusLine, 2);
    EXPECT_EQ(Selected(), std::set<int>{2});
    EXPECT_EQ(ti()->mouse.mouseActive, 0);
    if (c.line < 0) {
        EXPECT_TRUE(notes.empty());
        return;
    }
    ASSERT_EQ(notes.size(), 1u);
    const NotifyInfo& n = notes[0].info;
    EXPECT_EQ(notes[0].msg, (UINT)TN_RIGHTCLICK);
    EXPECT_EQ(n.node, Node(c.line));
    // The mask holds the part flags as well, so a press on the text that also reported a button or
    // the indent would fail.
    EXPECT_EQ(n.flags & (NF_RIGHTBUTTON | NF_MOUSE | NF_BUTTON | NF_INDENT | NF_TEXT),
              NF_RIGHTBUTTON | NF_MOUSE | c.part);
    if (c.onButton) {
        EXPECT_EQ(n.pictureIndex, 0);
        // The left edge reported for the button is that of its column, one level indent to the
        // left of where the line's pictures begin.
        EXPECT_EQ(n.partLeft, ItemX(c.line) - ti()->view.levelIndent);
    }
}

const RightCase kRightCases[] = {
    {"OnTheButton", 0, true, NF_BUTTON | NF_INDENT},
    {"OnTheText", 1, false, NF_TEXT},
    {"BelowTheLastLine", -1, false, 0},
};

INSTANTIATE_TEST_SUITE_P(TreeInputMouse, RightPress, ::testing::ValuesIn(kRightCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both keys would be noticed if they got through: Down would move the focus from 2 to 3, and 'L'
// would find the next line, since every text begins with that letter.
TEST_F(TreeInput, KeysPressedWhileTheButtonIsHeldAreDiscarded) {
    MakeFlatTree(0, 20, 10);
    const int x = TextX(2), y = LineY(2);
    WhileTracking([&](int call) {
        if (call == 0) {
            PlatKeyInput(VK_DOWN, TRUE);
            PlatKeyInput(VK_DOWN, FALSE);
            PlatCharInput('L');
        } else if (call == 6) {
            // each poll takes one message: the three key messages have gone by now
            Release(x, y);
        }
    });
    Press(x, y);
    Pump();
    EXPECT_EQ(ti()->selection.focusLine, 2);
    EXPECT_EQ(Selected(), std::set<int>{2});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].info.flags & NF_MOUSE);
    // The discarded press must not be remembered as a held navigation key, because a held key
    // makes the control ignore right presses.
    EXPECT_EQ(ti()->keys.navKeyDown, 0);
    Key(VK_DOWN);
    EXPECT_EQ(ti()->selection.focusLine, 3) << "keys work again after the release";
}

TEST_F(TreeInput, GestureQueuedBeforeTheCaptureIsReadInTheControlsCoordinates) {
    // The move and the release land on the parent, as the press has not taken the capture yet;
    // above the control they mean a sweep to the top, not a point inside it.
    MakeFlatTree(MULTI, 20, 5);
    RECT r{};
    GetWindowRect(tree, &r);
    // Moves the control 40 down inside its parent, so that y = -20 above the control is still y =
    // 20 inside the parent and the parent receives those messages.
    MoveWindow(tree, 0, 40, r.right - r.left, r.bottom - r.top, TRUE);
    const int x = TextX(3);
    Press(x, LineY(3));
    Move(x, -20);
    Release(x, -20);
    Pump();
    EXPECT_EQ(Selected(), (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(ti()->mouse.autoScrollTimer, 0);
    EXPECT_EQ(Consistency(), "");
}

// Row 8 is inside the window but below the five lines, so the press has no line to act on and must
// not start a gesture.
TEST_F(TreeInput, ClickBelowTheLastLineChangesNothingAndKeepsTheKeyboard) {
    MakeFlatTree(MULTI, 5, 10);
    SetFocusLine(tree, 1);
    SelectLine(tree, 1, 1);
    ClearNotes();
    Press(20, 8 * ti()->view.lineHeight);
    Release(20, 8 * ti()->view.lineHeight);
    Pump();
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(ti()->mouse.mouseActive, 0);
    // -1 means that no press position is remembered.
    EXPECT_EQ(ti()->mouse.downX, -1);
    EXPECT_EQ(Selected(), std::set<int>{1});
    Key(VK_DOWN);
    EXPECT_EQ(ti()->selection.focusLine, 2);
}

// Shift+F8 switches add mode on, and a plain click on a line switches it off again without another
// key.
TEST_F(TreeInput, ClickEndsAddMode) {
    MakeFlatTree(MULTI, 10, 10);
    SetFocusLine(tree, 1);
    Key(VK_F8, S);
    ASSERT_EQ(ti()->selection.addMode, 1);
    Click(4);
    EXPECT_EQ(ti()->selection.addMode, 0);
}

// Hit parts across one line of level 1 with two picture slots and a button.
struct HitCase {
    const char* name;
    int part; // 0 indent, 1 button column left edge, 2 button, 3 slot 0, 4 slot 1, 5 text,
              // 6 last pixel of the text part, 7 right of the text
    uint32_t flags;
    int slot;
    int pictureId;
    int pictureIndex;
    // Whether the part has a left edge to report; where it is false, -1 is expected.
    bool hasLeft;
};

class HitTest : public TreeFixture, public ::testing::WithParamInterface<HitCase> {};

// Builds one child line with a button and two pictures, then probes it at the x position chosen by
// `part`. The arrays `xs` and `lefts` share that index and must be kept in step.
TEST_P(HitTest, FillsTheRecordForThePartUnderTheMouse) {
    const HitCase& c = GetParam();
    MakeTree(TREE_STYLE_ROOTCOLUMN, {{0, "A", true}}, 10);
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
    // The picture ids 77 and 88 differ from the indexes 0 and 1, so a record that mixed up id and
    // index would fail.
    ASSERT_EQ(DefinePicture(tree, 0, 77, bitmap, nullptr, 0), 0);
    ASSERT_EQ(DefinePicture(tree, 1, 88, bitmap, nullptr, 0), 1);
    SetPictureSlot(tree, 0, 16, 16, 0);
    SetPictureSlot(tree, 1, 12, 12, 0);
    NodeDef* defs = AllocNodeDefs(tree, 1);
    SetNodeDefText(tree, defs, 0, 5, "child", 0);
    SetNodeDefPicture(tree, defs, 0, 0, 0);
    SetNodeDefPicture(tree, defs, 0, 1, 1);
    SetNodeDefButton(tree, defs, 0, 0);
    ASSERT_EQ(AddChildNodes(tree, Node(0), 1, defs), 0);
    FreeNodeDefs(tree, defs);
    TreeNode* node = Node(1);
    ASSERT_EQ(LastPictureSlot(node), 1u);

    const int x0 = ItemX(1), indent = ti()->view.levelIndent;
    const int s0 = ti()->view.slots[0].width, s1 = ti()->view.slots[1].width;
    // From left to right come the button column, x0, the two slots, the gap, the text and the end
    // gap. The text part includes `textEnd` itself; the next pixel counts as right of the text.
    const int textEnd = x0 + s0 + s1 + ti()->view.textGap + node->textWidth + ti()->view.textEndGap;
    // With x0 = 40 and an indent of 20 the first three points are 18, 20 and 23. The button column
    // starts at 20, but that pixel still counts as indent.
    const int xs[] = {x0 - indent - 2, x0 - indent, x0 - indent + 3,
                      x0 + 2,          x0 + s0 + 2, x0 + s0 + s1 + ti()->view.textGap + 1,
                      textEnd,         textEnd + 1};
    const int lefts[] = {-1, -1, x0 - indent, x0, x0 + s0, -1, -1, -1};
    const int left = HitTestLine(tree, xs[c.part], 1);
    // The hit test fills one record kept in the control, so the results are read through this
    // pointer before another hit test can change them.
    const NotifyInfo* n = ti()->notifyInfo;
    EXPECT_EQ(left, c.hasLeft ? lefts[c.part] : -1);
    EXPECT_EQ(n->partLeft, left);
    EXPECT_EQ(n->flags & (NF_INDENT | NF_BUTTON | NF_SLOT | NF_PICTURE | NF_TEXT | NF_RIGHTOFTEXT),
              c.flags);
    EXPECT_TRUE(n->flags & NF_MOUSE);
    // The child line has no children of its own and is reported as collapsed.
    EXPECT_TRUE(n->flags & NF_COLLAPSED);
    EXPECT_EQ(n->slot, c.slot);
    EXPECT_EQ(n->pictureId, c.pictureId);
    EXPECT_EQ(n->pictureIndex, c.pictureIndex);
    EXPECT_EQ(n->reserved4, -1);
    EXPECT_EQ(n->key, 0u);
    EXPECT_EQ(n->node, node);
    DeleteObject(bitmap);
}

// A button gives a picture index but no picture id, while a filled slot gives both. The button
// also lies within the indent, so both flags are set.
const HitCase kHitCases[] = {
    {"Indent", 0, NF_INDENT, -1, -1, -1, false},
    {"LeftEdgeOfTheButtonColumnIsIndent", 1, NF_INDENT, -1, -1, -1, false},
    {"Button", 2, NF_INDENT | NF_BUTTON, -1, -1, 0, true},
    {"FirstSlot", 3, NF_SLOT | NF_PICTURE, 0, 77, 0, true},
    {"SecondSlot", 4, NF_SLOT | NF_PICTURE, 1, 88, 1, true},
    {"Text", 5, NF_TEXT, -1, -1, -1, false},
    {"EndOfTheTextPart", 6, NF_TEXT, -1, -1, -1, false},
    {"RightOfTheText", 7, NF_RIGHTOFTEXT, -1, -1, -1, false},
};

INSTANTIATE_TEST_SUITE_P(TreeInputMouse, HitTest, ::testing::ValuesIn(kHitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Valid positions run from 0 to the width or height less one, so the client size itself is the
// first value outside. With three lines, row 3 is inside the window but has no line.
TEST_F(TreeInput, HitTestPointOutsideTheLinesGivesNull) {
    MakeFlatTree(0, 3, 10);
    EXPECT_EQ(HitTestPoint(tree, -1, 2), nullptr);
    EXPECT_EQ(HitTestPoint(tree, 2, -1), nullptr);
    EXPECT_EQ(HitTestPoint(tree, ti()->view.clientWidth, 2), nullptr);
    EXPECT_EQ(HitTestPoint(tree, 2, ti()->view.clientHeight), nullptr);
    EXPECT_EQ(HitTestPoint(tree, 2, 3 * ti()->view.lineHeight), nullptr);
    NotifyInfo* n = HitTestPoint(tree, TextX(2), 2 * ti()->view.lineHeight + 1);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->node, Node(2));
}

} // namespace
} // namespace tree_input
