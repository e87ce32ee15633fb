// Keys as the display delivers them: selection rules of key moves, paging and scrolling, sibling
// jumps, activation keys, add mode and the one-character search.
#include "tree_input/harness.h"

namespace tree_input {
namespace {

using tree_input::operator<<;

// Modifier bits for the tables: they can be joined with `|`, and Key holds the named keys down
// around the stroke. Zero means no modifier.
const UINT S = MK_MOD_SHIFT, C = MK_MOD_CONTROL;
const uint32_t MULTI = TREE_STYLE_MULTISELECT;

// One press and release as Key sends it. Tables list several in a row when a rule depends on what
// the earlier strokes left behind, such as an anchor.
struct KeyStroke {
    UINT vk;
    UINT modifiers;
};

// `before` and `focus` are set by direct calls, so a row can start with the focus on an unselected
// line. `after` is the complete selection expected, not a difference from `before`.
struct SelectionCase {
    const char* name;
    uint32_t style;
    std::set<int> before;
    int focus;
    std::vector<KeyStroke> keys;
    std::set<int> after;
    int focusAfter;
};

// WithParamInterface is used instead of TestWithParam because TreeFixture already derives from
// ::testing::Test, and a second Test base would make the class ambiguous.
class KeySelection : public TreeFixture, public ::testing::WithParamInterface<SelectionCase> {};

// Builds 20 lines in a view of 10, replays the strokes of one row and compares the selection, the
// focus and the last notification with the row.
TEST_P(KeySelection, MovesFocusAndSelectionByTheRules) {
    const SelectionCase& c = GetParam();
    MakeFlatTree(c.style, 20, 10);
    ASSERT_EQ(SetFocusLine(tree, c.focus), 0);
    for (int line : c.before)
        SelectLine(tree, line, 1);
    // Drops whatever the set-up may have told, so that the notification count further down covers
    // the keys alone.
    ClearNotes();

    int moves = 0;
    for (const KeyStroke& p : c.keys) {
        Key(p.vk, p.modifiers);
        // F8 switches add mode and moves nothing, so it must not be counted as a move. The strokes
        // Shift+F8, Down, Down make two moves and two notifications.
        if (p.vk != VK_F8) ++moves;
        // Checking after every stroke ties a broken count or line to the key that caused it,
        // instead of to the end of the sequence.
        ASSERT_EQ(Consistency(), "");
    }
    EXPECT_EQ(Selected(), c.after);
    EXPECT_EQ(ti()->selection.focusLine, c.focusAfter);
    // The control keeps its own counter of selected lines; it has to agree with the lines that
    // really carry the selection.
    EXPECT_EQ(ti()->selection.selectedCount, (int)c.after.size());

    // every move is told once, with the key and the line as they were after the move
    std::vector<Note> sel = NotesOf(TN_SELCHANGE);
    ASSERT_EQ((int)sel.size(), moves);
    // Guards sel.back() below. A row made of F8 strokes alone would pass the count check with 0 ==
    // 0 and then read from an empty vector.
    ASSERT_FALSE(sel.empty());
    const NotifyInfo& last = sel.back().info;
    // Compares with the last stroke of the row, so a row has to end with a moving key and not with
    // F8.
    EXPECT_EQ(last.key, c.keys.back().vk);
    EXPECT_TRUE(last.flags & NF_KEYBOARD);
    EXPECT_EQ(last.node, Node(c.focusAfter));
    // A key move has no point under the mouse, so the fields describing the hit part hold -1 and
    // the part flags checked at the end stay clear.
    EXPECT_EQ(last.slot, -1);
    EXPECT_EQ(last.pictureId, -1);
    EXPECT_EQ(last.pictureIndex, -1);
    EXPECT_EQ(last.partLeft, -1);
    EXPECT_EQ(last.reserved11, 0);
    EXPECT_EQ(last.reserved12, 0);
    // `!!` reduces the masked bit to a bool for the comparison. In AddModeMovesOnlyTheFrame the
    // focus ends on 7 with {2, 5} selected, so NF_SELECTED is clear while NF_MULTIPLE is set.
    EXPECT_EQ(!!(last.flags & NF_SELECTED), c.after.count(c.focusAfter) == 1);
    EXPECT_EQ(!!(last.flags & NF_MULTIPLE), c.after.size() > 1);
    EXPECT_EQ(last.flags & (NF_TEXT | NF_INDENT | NF_SLOT | NF_RIGHTOFTEXT | NF_MOUSE), 0u);
}

const SelectionCase kSelectionCases[] = {
    {"DownInSingleSelection", 0, {3}, 3, {{VK_DOWN, 0}}, {4}, 4},
    {"ShiftDownInSingleSelectionIsDown", 0, {3}, 3, {{VK_DOWN, S}}, {4}, 4},
    {"UpInMultipleWithoutShiftLeavesOnlyTheNewLine", MULTI, {1, 2, 3}, 3, {{VK_UP, 0}}, {2}, 2},
    {"ShiftDownTwiceFromSelectedAnchor",
     MULTI,
     {2, 5},
     5,
     {{VK_DOWN, S}, {VK_DOWN, S}},
     {2, 5, 6, 7},
     7},
    {"ShiftUpGivesBackTheLastLine",
     MULTI,
     {2, 5},
     5,
     {{VK_DOWN, S}, {VK_DOWN, S}, {VK_UP, S}},
     {2, 5, 6},
     6},
    {"ShiftUpFromUnselectedAnchorDeselects", MULTI, {3, 4, 5}, 6, {{VK_UP, S}, {VK_UP, S}}, {3}, 4},
    {"ShiftRangeCrossesItsAnchor",
     MULTI,
     {5},
     5,
     {{VK_UP, S}, {VK_UP, S}, {VK_DOWN, S}, {VK_DOWN, S}, {VK_DOWN, S}, {VK_DOWN, S}},
     {5, 6, 7},
     7},
    {"AddModeMovesOnlyTheFrame",
     MULTI,
     {2, 5},
     5,
     {{VK_F8, S}, {VK_DOWN, 0}, {VK_DOWN, 0}},
     {2, 5},
     7},
    {"AddModeThenShiftExtendsFromTheAddModeAnchor",
     MULTI,
     {2, 5},
     5,
     {{VK_F8, S}, {VK_DOWN, 0}, {VK_DOWN, 0}, {VK_DOWN, S}},
     {2, 5, 6, 7, 8},
     8},
    {"ShiftPageDownSelectsThePage",
     MULTI,
     {0},
     0,
     {{VK_NEXT, S}},
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
     9},
    {"ShiftEndThenShiftHome",
     MULTI,
     {10},
     10,
     {{VK_END, S}, {VK_HOME, S}},
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     0},
};

// The row name becomes part of the test name, so it must be unique in its table and hold nothing
// but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(TreeInputKeys, KeySelection, ::testing::ValuesIn(kSelectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// `top` and `topAfter` are the first line shown before and after the keys; `notes` is the number
// of TN_SELCHANGE notifications expected from the whole sequence.
struct NavCase {
    const char* name;
    int lines;
    int visible;
    int focus;
    int top;
    std::vector<KeyStroke> keys;
    int focusAfter;
    int topAfter;
    int notes;
};

class KeyNavigation : public TreeFixture, public ::testing::WithParamInterface<NavCase> {};

// Runs in single selection, where focus and selection travel together, so the rows can concentrate
// on the target line and on how far the view scrolls.
TEST_P(KeyNavigation, MovesFocusAndView) {
    const NavCase& c = GetParam();
    MakeFlatTree(0, c.lines, c.visible);
    ASSERT_EQ(SetFocusLine(tree, c.focus), 0);
    ScrollVertical(tree, MAKEWPARAM(SB_THUMBTRACK, c.top));
    // Stops the row if the view did not take the requested top line; the expected values would
    // mean nothing from another start.
    ASSERT_EQ(ti()->scroll.topLine, c.top);
    ClearNotes();
    for (const KeyStroke& p : c.keys)
        Key(p.vk, p.modifiers);
    EXPECT_EQ(ti()->selection.focusLine, c.focusAfter);
    EXPECT_EQ(ti()->scroll.topLine, c.topAfter);
    std::vector<Note> sel = NotesOf(TN_SELCHANGE);
    EXPECT_EQ((int)sel.size(), c.notes);
    // the record tells the view as the owner finds it, after the move has scrolled
    if (!sel.empty()) {
        EXPECT_EQ(sel.back().info.topLine, c.topAfter);
    }
    EXPECT_EQ(Selected(), std::set<int>{c.focusAfter});
    EXPECT_EQ(Consistency(), "");
    // the frame of the focus line is redrawn by the one-line scroll itself
    EXPECT_TRUE(PaintsLikeFullRepaint(true));
}

const NavCase kNavCases[] = {
    {"PageDownKeepsTheViewThenPages", 20, 10, 0, 0, {{VK_NEXT, 0}}, 9, 0, 1},
    {"PageDownTwice", 20, 10, 0, 0, {{VK_NEXT, 0}, {VK_NEXT, 0}}, 18, 9, 2},
    {"PageDownWithTwoVisibleLinesIsDown", 20, 2, 0, 0, {{VK_NEXT, 0}}, 1, 0, 1},
    {"PageDownNearTheEndIsEnd", 20, 10, 15, 10, {{VK_NEXT, 0}}, 19, 10, 1},
    {"PageUpKeepsTheViewThenGoesHome", 20, 10, 18, 9, {{VK_PRIOR, 0}, {VK_PRIOR, 0}}, 0, 0, 2},
    {"PageUpWithTwoVisibleLinesIsUp", 20, 2, 5, 4, {{VK_PRIOR, 0}}, 4, 4, 1},
    {"DownAtTheBottomScrollsOneLine", 20, 10, 9, 0, {{VK_DOWN, 0}}, 10, 1, 1},
    {"DownOutOfViewComesToTheEdge", 40, 10, 2, 20, {{VK_DOWN, 0}}, 3, 3, 1},
    {"UpAtTheTopScrollsOneLine", 20, 10, 5, 5, {{VK_UP, 0}}, 4, 4, 1},
    {"UpOnLineZeroScrolledAwayTellsOnce", 20, 10, 0, 5, {{VK_UP, 0}}, 0, 0, 1},
    {"UpOnLineZeroTellsOnce", 20, 10, 0, 0, {{VK_UP, 0}}, 0, 0, 1},
    {"DownOnTheLastLineIsEnd", 20, 10, 19, 10, {{VK_DOWN, 0}}, 19, 10, 1},
    {"EndFromTheTop", 20, 10, 0, 0, {{VK_END, 0}}, 19, 10, 1},
    {"HomeFromTheEnd", 20, 10, 15, 10, {{VK_HOME, 0}}, 0, 0, 1},
    {"EndWhenEverythingFits", 5, 10, 1, 0, {{VK_END, 0}}, 4, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(TreeInputKeys, KeyNavigation, ::testing::ValuesIn(kNavCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A with a listed subtree, B and C at the root.
const std::vector<LineSpec> kSiblings = {
    {0, "A"}, {1, "A1"}, {2, "A1a"}, {1, "A2"}, {0, "B"}, {0, "C"},
};

// Lines count through kSiblings from 0: A is 0, A1 is 1, A1a is 2, A2 is 3, B is 4 and C is 5.
struct SiblingCase {
    const char* name;
    int focus;
    UINT vk;
    int focusAfter;
    bool beeps;
};

class SiblingJump : public TreeFixture, public ::testing::WithParamInterface<SiblingCase> {};

// Ctrl with Up or Down goes to the neighbour under the same parent. Without such a neighbour the
// control beeps once, and neither focus nor selection changes.
TEST_P(SiblingJump, JumpsOverSubtreesOrBeeps) {
    const SiblingCase& c = GetParam();
    MakeTree(0, kSiblings, 10);
    SetFocusLine(tree, c.focus);
    // Selecting the focus line beforehand lets one expectation serve both outcomes: after a jump
    // the new line is selected alone, after a beep the old one still is.
    SelectLine(tree, c.focus, 1);
    ClearNotes();
    Key(c.vk, C);
    EXPECT_EQ(ti()->selection.focusLine, c.focusAfter);
    EXPECT_EQ(Selected(), std::set<int>{c.focusAfter});
    if (c.beeps) {
        EXPECT_EQ(beeps, std::vector<UINT>{0xFFFFFFFFu});
        // The refused jump tells the owner nothing at all, so the whole list is checked and not
        // just TN_SELCHANGE.
        EXPECT_TRUE(notes.empty());
    } else {
        EXPECT_TRUE(beeps.empty());
        ASSERT_EQ(NotesOf(TN_SELCHANGE).size(), 1u);
        EXPECT_EQ(NotesOf(TN_SELCHANGE)[0].info.node, Node(c.focusAfter));
        EXPECT_TRUE(NotesOf(TN_SELCHANGE)[0].info.flags & NF_CONTROL);
    }
}

const SiblingCase kSiblingCases[] = {
    {"CtrlDownOverASubtree", 0, VK_DOWN, 4, false},
    {"CtrlDownToTheNextLineIsDown", 4, VK_DOWN, 5, false},
    {"CtrlDownOnALastChildBeeps", 3, VK_DOWN, 3, true},
    {"CtrlDownOnTheLastRootBeeps", 5, VK_DOWN, 5, true},
    {"CtrlUpOverASubtree", 4, VK_UP, 0, false},
    {"CtrlUpOverANestedSubtree", 3, VK_UP, 1, false},
    {"CtrlUpOnAFirstChildBeeps", 1, VK_UP, 1, true},
    {"CtrlUpOnTheFirstRootBeeps", 0, VK_UP, 0, true},
};

INSTANTIATE_TEST_SUITE_P(TreeInputKeys, SiblingJump, ::testing::ValuesIn(kSiblingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeInput, CtrlDownBringsAFarSiblingToTheViewEdge) {
    std::vector<LineSpec> lines = {{0, "A"}};
    for (int i = 0; i < 30; ++i)
        lines.push_back({1, "child"});
    lines.push_back({0, "B"});
    MakeTree(0, lines, 10);
    SetFocusLine(tree, 0);
    Key(VK_DOWN, C);
    EXPECT_EQ(ti()->selection.focusLine, 31);
    EXPECT_EQ(ti()->scroll.topLine, 31 - ti()->view.visibleLineSpan);
    EXPECT_TRUE(PaintsLikeFullRepaint());
}

// `stateFlag` is the expansion state the notification must report; rows with `activates` false
// never read it.
struct ActivationCase {
    const char* name;
    int focus; // 0: expanded A, 2: collapsed B
    UINT vk;
    bool activates;
    uint32_t stateFlag;
};

class ActivationKey : public TreeFixture, public ::testing::WithParamInterface<ActivationCase> {};

// Checks which keys activate the focus line in which state, and that neither outcome touches focus
// or selection.
TEST_P(ActivationKey, ActivatesWhereTheKeyApplies) {
    const ActivationCase& c = GetParam();
    MakeTree(MULTI, {{0, "A", true}, {1, "A1"}, {0, "B", true}}, 10);
    SetFocusLine(tree, c.focus);
    // The selected line is A1, which no row uses as its focus, so an activation that selected the
    // focus line would show up.
    SelectLine(tree, 1, 1);
    ClearNotes();
    Key(c.vk);
    EXPECT_TRUE(NotesOf(TN_SELCHANGE).empty());
    EXPECT_EQ(Selected(), std::set<int>{1}) << "activation changes no selection";
    EXPECT_EQ(ti()->selection.focusLine, c.focus);
    std::vector<Note> act = NotesOf(TN_ACTIVATE);
    if (!c.activates) {
        EXPECT_TRUE(act.empty());
        return;
    }
    ASSERT_EQ(act.size(), 1u);
    EXPECT_EQ(act[0].info.node, Node(c.focus));
    EXPECT_EQ(act[0].info.key, c.vk);
    // Both state flags are in the mask, so a record that reports the opposite state, or both at
    // once, fails as well.
    EXPECT_EQ(act[0].info.flags & (NF_KEYBOARD | NF_EXPANDED | NF_COLLAPSED),
              NF_KEYBOARD | c.stateFlag);
    EXPECT_EQ(act[0].wParam, (WPARAM)tree);
}

// Keypad minus applies to an expanded node and keypad plus to a collapsed one; Return applies to
// both. Where a key does not apply, the owner hears nothing.
const ActivationCase kActivationCases[] = {
    {"KeypadMinusOnExpanded", 0, VK_SUBTRACT, true, NF_EXPANDED},
    {"KeypadPlusOnExpandedDoesNothing", 0, VK_ADD, false, 0},
    {"KeypadPlusOnCollapsed", 2, VK_ADD, true, NF_COLLAPSED},
    {"KeypadMinusOnCollapsedDoesNothing", 2, VK_SUBTRACT, false, 0},
    {"ReturnOnExpanded", 0, VK_RETURN, true, NF_EXPANDED},
    {"ReturnOnCollapsed", 2, VK_RETURN, true, NF_COLLAPSED},
};

INSTANTIATE_TEST_SUITE_P(TreeInputKeys, ActivationKey, ::testing::ValuesIn(kActivationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeInput, ActivationKeyBringsAFocusLineOutOfViewBack) {
    MakeFlatTree(0, 30, 5);
    SetFocusLine(tree, 2);
    ScrollVertical(tree, MAKEWPARAM(SB_THUMBTRACK, 20));
    ClearNotes();
    Key(VK_RETURN);
    ASSERT_EQ(NotesOf(TN_ACTIVATE).size(), 1u);
    EXPECT_TRUE(IsLineFullyVisible(tree, 2));
    EXPECT_EQ(NotesOf(TN_ACTIVATE)[0].info.topLine, ti()->scroll.topLine);
}

struct HomeEndCase {
    const char* name;
    uint32_t style;
    UINT vk;
    bool backToLeft;
};

class HomeEndSideways : public TreeFixture, public ::testing::WithParamInterface<HomeEndCase> {};

// Scrolls sideways first, then presses Home or End and sees whether the horizontal position
// returns to 0. The vertical move has to happen with or without the style.
TEST_P(HomeEndSideways, ReturnToTheLeftEdgeOnlyWithTheStyle) {
    const HomeEndCase& c = GetParam();
    std::vector<LineSpec> lines;
    static const char* kLong = "a line of text much wider than the control can show at once";
    for (int i = 0; i < 20; ++i)
        lines.push_back({0, kLong});
    MakeTree(c.style, lines, 10);
    SetFocusLine(tree, 10);
    ClearNotes();
    Key(VK_RIGHT);
    const int sideways = ti()->scroll.hScrollPos;
    // The position must have left 0 first; otherwise a return to the left edge could not be told
    // from never having scrolled.
    ASSERT_GT(sideways, 0);
    EXPECT_TRUE(notes.empty()) << "scrolling sideways is no focus move";
    EXPECT_EQ(ti()->selection.focusLine, 10);
    Key(c.vk);
    EXPECT_EQ(ti()->selection.focusLine, c.vk == VK_HOME ? 0 : 19);
    EXPECT_EQ(ti()->scroll.hScrollPos, c.backToLeft ? 0 : sideways);
    EXPECT_EQ(NotesOf(TN_SELCHANGE).size(), 1u);
    EXPECT_TRUE(PaintsLikeFullRepaint());
    const int before = ti()->scroll.hScrollPos;
    Key(VK_LEFT);
    // Left goes back by 8 and stops at 0: from 20 it reaches 12, from 5 it reaches 0, and at 0 it
    // stays.
    EXPECT_EQ(ti()->scroll.hScrollPos, before > 8 ? before - 8 : 0);
}

const HomeEndCase kHomeEndCases[] = {
    {"HomeWithStyle", TREE_STYLE_HOMEEND_LEFT, VK_HOME, true},
    {"HomeWithoutStyle", 0, VK_HOME, false},
    {"EndWithStyle", TREE_STYLE_HOMEEND_LEFT, VK_END, true},
    {"EndWithoutStyle", 0, VK_END, false},
};

INSTANTIATE_TEST_SUITE_P(TreeInputKeys, HomeEndSideways, ::testing::ValuesIn(kHomeEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeInput, ShiftF8SwitchesAddModeAndF8AloneDoesNothing) {
    MakeFlatTree(MULTI, 10, 10);
    SetFocusLine(tree, 4);
    SelectLine(tree, 4, 1);
    Key(VK_F8);
    EXPECT_EQ(ti()->selection.addMode, 0);
    Key(VK_F8, S);
    EXPECT_EQ(ti()->selection.addMode, 1);
    // Switching add mode on records the focus line as anchor, together with whether it was
    // selected. A later Shift move uses both.
    EXPECT_EQ(ti()->selection.anchorLine, 4);
    EXPECT_EQ(ti()->selection.anchorSelected, 1u);
    Key(VK_DOWN);
    ASSERT_FALSE(notes.empty());
    EXPECT_TRUE(notes.back().info.flags & NF_ADDMODE);
    Key(VK_F8, S);
    EXPECT_EQ(ti()->selection.addMode, 0);
    ClearNotes();
    Key(VK_DOWN);
    EXPECT_EQ(Selected(), std::set<int>{6});
    EXPECT_FALSE(notes.back().info.flags & NF_ADDMODE);
}

TEST_F(TreeInput, RightPressWhileANavigationKeyIsHeldIsIgnored) {
    MakeTree(0, {{0, "A", true}, {0, "B"}}, 10, 0);
    SetFocusLine(tree, 0);
    // Sends the press without its release, so the control regards the navigation key as held until
    // the release further down.
    PlatKeyInput(VK_DOWN, TRUE);
    Pump();
    ClearNotes();
    // The platform's mouse input takes screen positions, so the client point on the line has to be
    // converted first.
    POINT p = ScreenOf(TextX(0), LineY(0));
    PlatMouseInput(WM_RBUTTONDOWN, p.x, p.y, 0);
    PlatMouseInput(WM_RBUTTONUP, p.x, p.y, 0);
    Pump();
    EXPECT_TRUE(NotesOf(TN_RIGHTCLICK).empty()) << "a right press while a key is held is ignored";
    PlatKeyInput(VK_DOWN, FALSE);
    Pump();
    Gap();
    PlatMouseInput(WM_RBUTTONDOWN, p.x, p.y, 0);
    PlatMouseInput(WM_RBUTTONUP, p.x, p.y, 0);
    Pump();
    EXPECT_EQ(NotesOf(TN_RIGHTCLICK).size(), 1u);
}

// A character of several bytes is packed into one number with its first byte lowest. `told` counts
// the typed characters that found a line, including a search that came back to the focus line.
struct SearchCase {
    const char* name;
    UINT codePage;
    std::vector<const char*> texts;
    int focus; // -1: no focus line
    std::vector<UINT> typed;
    int found; // focus afterwards
    int told;  // characters that found a line, each told once
};

class TypeAheadSearch : public TreeFixture, public ::testing::WithParamInterface<SearchCase> {};

// Each character starts a search of its own from the line after the focus, going round past the
// end; characters typed one after another do not build up a word.
TEST_P(TypeAheadSearch, FindsTheNextLineBeginningWithTheCharacter) {
    const SearchCase& c = GetParam();
    PlatSetCodePage(c.codePage);
    std::vector<LineSpec> lines;
    for (const char* t : c.texts)
        lines.push_back({0, t});
    MakeTree(MULTI, lines, 10);
    if (c.focus >= 0) SetFocusLine(tree, c.focus);
    ClearNotes();
    for (UINT ch : c.typed)
        Char(ch);
    EXPECT_EQ(ti()->selection.focusLine, c.found);
    EXPECT_EQ((int)NotesOf(TN_SELCHANGE).size(), c.told);
    // a line found is selected, even when it had the focus already; a miss selects nothing
    EXPECT_EQ(Selected(), c.told ? std::set<int>{c.found} : std::set<int>{});
    EXPECT_EQ(Consistency(), "");
}

const SearchCase kSearchCases[] = {
    {"NextMatchIgnoresCase", 1252, {"Alpha", "Beta", "bravo", "Charlie"}, 1, {'b'}, 2, 1},
    {"SameLetterWrapsAround", 1252, {"Alpha", "Beta", "bravo", "Charlie"}, 1, {'b', 'b'}, 1, 2},
    {"UpperCaseFindsLowerCase", 1252, {"Alpha", "Beta", "bravo", "Charlie"}, 0, {'C'}, 3, 1},
    {"NoMatchKeepsTheFocus", 1252, {"Alpha", "Beta", "bravo", "Charlie"}, 1, {'x'}, 1, 0},
    {"OnlyTheFocusLineMatches", 1252, {"Alpha", "Beta", "Charlie"}, 1, {'b'}, 1, 1},
    {"WithoutFocusSearchesFromTheTop", 1252, {"Alpha", "Beta", "bravo"}, -1, {'b'}, 1, 1},
    {"WithoutFocusFindsLineZero", 1252, {"Alpha", "Beta"}, -1, {'a'}, 0, 1},
    {"OnlyAsciiLettersFold", 1252, {"Alpha", "\xC1rbol", "\xE1rbol"}, 0, {0xE1}, 2, 1},
    {"DoubleByteComparesBothBytes",
     932,
     {"Alpha", "\x82\xA0x", "\x82\xA1y"},
     0,
     {0x82 | (0xA1 << 8)},
     2,
     1},
    {"DoubleByteTrailMismatch", 932, {"Alpha", "\x82\xA0x"}, 0, {0x82 | (0xA2 << 8)}, 0, 0},
    {"SingleByteKeyAgainstLeadByteText", 932, {"Alpha", "\x82\xA0x", "\x82"}, 0, {0x82}, 2, 1},
};

// A container in every script (Adam, Łukasz, Zoë, Ελένη, Дмитрий, 営業部, zulu); each character
// arrives as its UTF-8 bytes from the low byte up.
#define UNICODE_NAMES                                                                              \
    {                                                                                              \
        "Adam", "\xC5\x81ukasz", "Zo\xC3\xAB", "\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7",         \
            "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9",                            \
            "\xE5\x96\xB6\xE6\xA5\xAD\xE9\x83\xA8", "zulu"                                         \
    }

const SearchCase kUtf8SearchCases[] = {
    {"LowerCaseFindsUpperCaseBeyondAscii", 65001, UNICODE_NAMES, 0, {0x82C5}, 1, 1}, // ł
    {"UpperCaseFindsItsOwnLine", 65001, UNICODE_NAMES, 0, {0x81C5}, 1, 1},           // Ł
    {"GreekLowerCase", 65001, UNICODE_NAMES, 0, {0xB5CE}, 3, 1},                     // ε
    {"CyrillicLowerCase", 65001, UNICODE_NAMES, 0, {0xB4D0}, 4, 1},                  // д
    {"ThreeByteCharacter", 65001, UNICODE_NAMES, 0, {0xB696E5}, 5, 1},               // 営
    {"AsciiLetterWrapsOverAccentedNames", 65001, UNICODE_NAMES, 0, {'z', 'z', 'z'}, 2, 3},
    {"BaseLetterIsNotTheLetterWithAMark", 65001, UNICODE_NAMES, 0, {'l'}, 0, 0},
    {"SameLeadByteOtherCharacter", 65001, UNICODE_NAMES, 0, {0x84C5}, 0, 0}, // ń
    {"LoneLeadByte", 65001, UNICODE_NAMES, 0, {0xC5}, 0, 0},
    {"FourByteCharacter",
     65001,
     {"a", "\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x81y"},
     0,
     {0x81989FF0},
     2,
     1},
};

// The suite is instantiated twice, so the two prefixes have to differ to keep the test names
// apart.
INSTANTIATE_TEST_SUITE_P(TreeInputUtf8, TypeAheadSearch, ::testing::ValuesIn(kUtf8SearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(TreeInputKeys, TypeAheadSearch, ::testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Here the owner is told between two steps: the old selection is already cleared, and the found
// line is not selected yet. Key moves, in contrast, report the state after the move.
TEST_F(TreeInput, TypeAheadLeavesOnlyTheFoundLineSelectedAndToldUnselected) {
    MakeTree(MULTI, {{0, "Alpha"}, {0, "Beta"}, {0, "bravo"}, {0, "Charlie"}}, 10);
    SetFocusLine(tree, 1);
    SelectLine(tree, 0, 1);
    SelectLine(tree, 3, 1);
    ClearNotes();
    Char('b');
    EXPECT_EQ(Selected(), std::set<int>{2});
    ASSERT_EQ(NotesOf(TN_SELCHANGE).size(), 1u);
    // Takes a copy because NotesOf returns its vector by value; a reference to the element would
    // dangle after the statement.
    const Note n = NotesOf(TN_SELCHANGE)[0];
    EXPECT_EQ(n.info.node, Node(2));
    EXPECT_FALSE(n.info.flags & NF_SELECTED) << "the line is selected after the notification";
    EXPECT_FALSE(n.info.flags & NF_KEYBOARD);
    EXPECT_TRUE(n.selected.empty());
    EXPECT_TRUE(PaintsLikeFullRepaint());
}

TEST_F(TreeInput, TypeAheadScrollsTheFoundLineIntoView) {
    std::vector<LineSpec> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back({0, "aaa"});
    lines.push_back({0, "zed"});
    MakeTree(0, lines, 10);
    SetFocusLine(tree, 0);
    Char('z');
    EXPECT_EQ(ti()->selection.focusLine, 40);
    EXPECT_TRUE(IsLineFullyVisible(tree, 40));
    EXPECT_EQ(Selected(), std::set<int>{40});
    EXPECT_TRUE(PaintsLikeFullRepaint());
}

} // namespace
} // namespace tree_input
