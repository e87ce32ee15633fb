// An owner that lists or removes children while it hears of an activation, as the directory
// browser does: the control carries on consistently and paints what it holds.
#include "tree_input/harness.h"

#include <random>

namespace tree_input {
namespace {

using tree_input::operator<<;

// Shorthand for the modifier flags, which combine with | (S | C is Shift and Control together).
const UINT S = MK_MOD_SHIFT, C = MK_MOD_CONTROL;

// Expands a collapsed node by listing three children, collapses an expanded one.
void ToggleOnActivate(TreeFixture* f) {
    // The lambda keeps the raw fixture pointer, so the fixture must outlive the callback.
    // GetEventNode and IsEventNodeExpanded read the event being handled, so they are asked before
    // the tree is changed. A failing ASSERT_NE here leaves only the lambda, not the test that runs
    // it. The level limit of 6 stops repeated activation from deepening the tree without end.
    f->onNotify = [f](UINT msg, NotifyInfo*) {
        if (msg != TN_ACTIVATE) return;
        TreeNode* node = GetEventNode(f->tree);
        ASSERT_NE(node, nullptr);
        if (IsEventNodeExpanded(f->tree))
            RemoveChildNodes(f->tree, node);
        else if (GetNodeLevel(f->tree, node) < 6)
            f->AddChildren(node, {"delta", "echo", "foxtrot"}, true);
    };
}

enum class Trigger { DoubleClick, ButtonClick, ButtonDoubleClick, Return, KeypadPlus, KeypadMinus };

struct OwnerCase {
    const char* name;
    Trigger trigger;
    // Line numbers here and in focusBefore count the tree as built, before the owner changes it;
    // focusAfter counts the lines that remain afterwards.
    int line;        // the line activated
    int focusBefore; // where the focus is first
    int linesChange; // lines added (+) or removed (-)
    int focusAfter;
};

// TreeFixture already is a gtest fixture, so the parameter comes in through WithParamInterface as
// a second base.
class OwnerChangesTree : public TreeFixture, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(OwnerChangesTree, DuringActivation) {
    const OwnerCase& c = GetParam();
    const bool onButton =
        c.trigger == Trigger::ButtonClick || c.trigger == Trigger::ButtonDoubleClick;
    buttonOptions = onButton ? BD_CLICKTOGGLES : 0;
    std::vector<LineSpec> lines = {{0, "alpha", true},
                                   {0, "bravo", true},
                                   {1, "bravo one", true},
                                   {1, "bravo two", true},
                                   {0, "charlie", true}};
    for (int i = 0; i < 20; ++i)
        lines.push_back({0, "more", true});
    MakeTree(TREE_STYLE_MULTISELECT | TREE_STYLE_ROOTCOLUMN, lines, 10);
    ToggleOnActivate(this);
    SetFocusLine(tree, c.focusBefore);
    SelectLine(tree, c.focusBefore, 1);
    // Charlie lies below most of the activated lines, so its selection has to move with it when
    // lines are added or removed above.
    SelectLine(tree, 4, 1);
    // Setup may have sent notifications of its own; clearing them lets the count of activations
    // below be exact.
    ClearNotes();
    AfterEachMessage([this] { ASSERT_EQ(Consistency(), ""); });
    const int before = ti()->content.lineCount;
    // Fetched before the input, while c.line still refers to the tree as built. The owner removes
    // only children of this node, so the pointer stays good for the comparison afterwards.
    TreeNode* activated = Node(c.line);

    switch (c.trigger) {
    case Trigger::DoubleClick:
        DoubleClick(c.line);
        break;
    case Trigger::ButtonClick:
        Press(ButtonX(c.line), LineY(c.line));
        Release(ButtonX(c.line), LineY(c.line));
        Pump();
        break;
    case Trigger::ButtonDoubleClick: // the first press acts; the second must not undo it
        // Both clicks are queued on the same spot before the messages are pumped. The activated
        // line keeps its place because the owner changes only lines below it. A second activation
        // would collapse what the first expanded, and linesChange would come out as 0 instead of
        // +3.
        for (int press = 0; press < 2; ++press) {
            Press(ButtonX(c.line), LineY(c.line));
            Release(ButtonX(c.line), LineY(c.line));
        }
        Pump();
        Gap();
        break;
    // The key triggers act on the focus line, so their rows must have line equal to focusBefore.
    case Trigger::Return:
        Key(VK_RETURN);
        break;
    case Trigger::KeypadPlus:
        Key(VK_ADD);
        break;
    case Trigger::KeypadMinus:
        Key(VK_SUBTRACT);
        break;
    }
    // ASSERT rather than EXPECT, since the next line indexes the first entry.
    ASSERT_EQ(NotesOf(TN_ACTIVATE).size(), 1u);
    EXPECT_EQ(NotesOf(TN_ACTIVATE)[0].info.node, activated);
    EXPECT_EQ(ti()->content.lineCount, before + c.linesChange);
    EXPECT_EQ(ti()->selection.focusLine, c.focusAfter);
    EXPECT_EQ(Consistency(), "");
    EXPECT_TRUE(PaintsLikeFullRepaint());

    // and the control goes on working from there
    Key(VK_DOWN);
    // There must be a line below focusAfter for this to hold; the largest focusAfter is 6, in a
    // tree of 28 lines.
    EXPECT_EQ(ti()->selection.focusLine, c.focusAfter + 1);
    Key(VK_UP, S);
    Click(2, C);
    EXPECT_EQ(Consistency(), "");
    EXPECT_TRUE(PaintsLikeFullRepaint());
}

const OwnerCase kOwnerCases[] = {
    {"DoubleClickExpands", Trigger::DoubleClick, 0, 3, +3, 0},
    {"DoubleClickCollapses", Trigger::DoubleClick, 1, 3, -2, 1},
    {"ButtonClickExpandsAboveTheFocus", Trigger::ButtonClick, 0, 3, +3, 6},
    {"ButtonClickCollapsesAroundTheFocus", Trigger::ButtonClick, 1, 3, -2, 1},
    {"ButtonDoubleClickExpandsOnce", Trigger::ButtonDoubleClick, 0, 3, +3, 6},
    {"ButtonDoubleClickCollapsesOnce", Trigger::ButtonDoubleClick, 1, 3, -2, 1},
    {"ReturnExpands", Trigger::Return, 4, 4, +3, 4},
    {"ReturnCollapses", Trigger::Return, 1, 1, -2, 1},
    {"KeypadPlusExpands", Trigger::KeypadPlus, 2, 2, +3, 2},
    {"KeypadMinusCollapses", Trigger::KeypadMinus, 1, 1, -2, 1},
};

// The case name becomes the test's suffix, so each must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(TreeInputOwner, OwnerChangesTree, ::testing::ValuesIn(kOwnerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeInput, OwnerRemovingLinesOnSelectionChangeLeavesTheControlConsistent) {
    std::vector<LineSpec> lines = {{0, "alpha", true}};
    for (int i = 0; i < 12; ++i)
        lines.push_back({1, "child", true});
    lines.push_back({0, "bravo", true});
    MakeTree(TREE_STYLE_MULTISELECT, lines, 8);
    // the owner drops the children of line 0 as soon as the selection moves onto one of them
    onNotify = [this](UINT msg, NotifyInfo* info) {
        if (msg == TN_SELCHANGE && info && GetParentNode(tree, info->node) == Node(0))
            RemoveChildNodes(tree, Node(0));
    };
    AfterEachMessage([this] { ASSERT_EQ(Consistency(), ""); });
    SetFocusLine(tree, 0);
    Key(VK_DOWN, S);
    EXPECT_EQ(ti()->content.lineCount, 2);
    EXPECT_EQ(ti()->selection.focusLine, 0);
    // No remaining label starts with c, so this search must cope with having lost all its matches.
    Char('c');
    Key(VK_END);
    EXPECT_EQ(ti()->selection.focusLine, 1);
    EXPECT_EQ(Consistency(), "");
    EXPECT_TRUE(PaintsLikeFullRepaint());
}

// Random input on a tree that its owner expands and collapses on activation; the invariants hold
// after every message.
class RandomInput : public TreeFixture, public ::testing::WithParamInterface<unsigned> {};

TEST_P(RandomInput, KeepsTheInvariantsAfterEveryMessage) {
    std::mt19937 rng(GetParam());
    // Gives 0 to n - 1; n must be above zero. The generator's raw numbers are fixed for a seed, so
    // a failing seed can be run again.
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    // Odd seeds toggle on a button click; seeds divisible by 3 use single selection. Seeds 1, 2, 3
    // and 6 therefore cover all four combinations.
    buttonOptions = GetParam() % 2 ? BD_CLICKTOGGLES : 0;
    const uint32_t style = TREE_STYLE_ROOTCOLUMN | TREE_STYLE_HOMEEND_LEFT |
                           (GetParam() % 3 ? TREE_STYLE_MULTISELECT : 0);
    static const char* kWords[] = {"apple", "Birch", "cedar", "Dogwood", "elm", "fir", "alder"};
    std::vector<LineSpec> lines;
    for (int i = 0; i < 14; ++i)
        lines.push_back({0, kWords[i % 7], true});
    MakeTree(style, lines, 9);
    ToggleOnActivate(this);

    std::string failure;
    int step = 0;
    // Keeps only the first failure, with its step. It is stored as a string because an ASSERT
    // would leave only this lambda, while the loop can test the string and stop.
    AfterEachMessage([&] {
        if (!failure.empty()) return;
        std::string why = Consistency();
        if (!why.empty()) failure = "step " + std::to_string(step) + ": " + why;
    });
    static const UINT kKeys[] = {VK_UP,   VK_DOWN,  VK_PRIOR,  VK_NEXT, VK_HOME,     VK_END,
                                 VK_LEFT, VK_RIGHT, VK_RETURN, VK_ADD,  VK_SUBTRACT, VK_F8};
    static const UINT kMods[] = {0, 0, S, C, S | C};
    for (step = 0; step < 500 && failure.empty(); ++step) {
        const int visible = ti()->view.visibleLineSpan + 1;
        const int lineCount = ti()->content.lineCount;
        // The offset runs from 0 to visible, so rows past the last shown line, or past the end of
        // the tree, are hit too. With a span of 8, visible is 9 and the offset 0 to 9.
        const int line = ti()->scroll.topLine + pick(visible + 1);
        // Middle of the row: offset 3 with a line height of 16 gives 3 * 16 + 8 = 56.
        const int y =
            (line - ti()->scroll.topLine) * ti()->view.lineHeight + ti()->view.lineHeight / 2;
        const bool valid = line < lineCount;
        switch (pick(7)) {
        case 0: {
            const UINT mods = kMods[pick(5)];
            ModifiersDown(mods);
            Pump();
            const int x = valid ? TextX(line) : 30;
            Press(x, y);
            Release(x, y);
            Pump();
            ModifiersUp(mods);
            Pump();
            Gap();
            break;
        }
        case 1: {
            // A row past the end has no text to locate, so a fixed x is used there.
            const int x = valid ? TextX(line) : 30;
            Press(x, y);
            Release(x, y);
            Press(x, y);
            Release(x, y);
            Pump();
            Gap();
            break;
        }
        case 2:
            if (valid) {
                Press(ButtonX(line), y);
                Release(ButtonX(line), y);
                Pump();
                Gap();
            }
            break;
        case 3: {
            const UINT mods = kMods[pick(5)];
            ModifiersDown(mods);
            Pump();
            const int x = valid ? TextX(line) : 30;
            std::vector<std::function<void()>> steps;
            // Runs pick(4) + 1 times, so one to four moves. Heights go from 40 above the client
            // area to 39 below its bottom edge, to provoke scrolling during the drag.
            for (int m = pick(4); m >= 0; --m) {
                const int mx = x + pick(40) - 20, my = pick(ti()->view.clientHeight + 80) - 40;
                const bool tick = pick(3) == 0;
                // The values are captured by copy because the step runs later, after these loop
                // variables are gone.
                steps.push_back([this, mx, my, tick] {
                    Move(mx, my);
                    if (tick) PlatAdvanceClock(20); // lets an automatic scroll step come
                });
            }
            const int ry = pick(ti()->view.clientHeight);
            steps.push_back([this, x, ry] { Release(x, ry); });
            // The steps have to be in place before the press, since they run while the control
            // tracks the mouse. The last one releases the button to end the drag.
            WhileTrackingSteps(std::move(steps));
            Press(x, y);
            Pump();
            // Clears the hook so that no step of this drag can run during a later one.
            WhileTracking(nullptr);
            ModifiersUp(mods);
            Pump();
            Gap();
            break;
        }
        case 4:
        case 5:
            Key(kKeys[pick(12)], kMods[pick(5)]);
            break;
        case 6:
            // x starts none of the labels, so the search is also tried without a match.
            Char("abcdefx"[pick(7)]);
            break;
        }
        // Checks once more after the whole step, as the hook runs only after messages.
        if (failure.empty()) {
            std::string why = Consistency();
            if (!why.empty()) failure = "step " + std::to_string(step) + ": " + why;
        }
    }
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(PaintsLikeFullRepaint());
}

INSTANTIATE_TEST_SUITE_P(TreeInputOwner, RandomInput,
                         ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

} // namespace
} // namespace tree_input
