// The selection operations the owner calls, and their counts.
#include "tree_input/harness.h"

namespace tree_input {
namespace {

using tree_input::operator<<;

const uint32_t MULTI = TREE_STYLE_MULTISELECT;

TEST_F(TreeInput, SelectAllAndNoneKeepTheCountsInEitherStyle) {
    // Selecting line -1 means all lines, and the count must reach 12 even without the multiple
    // selection style. Each round destroys its window so that the next starts with a new tree.
    for (uint32_t style : {0u, MULTI}) {
        MakeFlatTree(style, 12, 10);
        SelectLine(tree, -1, 1);
        EXPECT_EQ(GetSelectedCount(tree), 12);
        EXPECT_EQ(ti()->selection.firstSelectedLine, 0);
        EXPECT_EQ(Consistency(), "");
        SelectLine(tree, -1, 0);
        EXPECT_EQ(GetSelectedCount(tree), 0);
        EXPECT_EQ(ti()->selection.firstSelectedLine, -1);
        EXPECT_EQ(GetFirstSelectedLine(tree), -1);
        EXPECT_TRUE(notes.empty()) << "programmatic selection tells nothing";
        DestroyWindow(tree);
    }
}

TEST_F(TreeInput, DeselectingTheFirstSelectedLineMovesItToTheNext) {
    MakeFlatTree(MULTI, 12, 10);
    for (int line : {3, 7, 9})
        SelectLine(tree, line, 1);
    EXPECT_EQ(ti()->selection.firstSelectedLine, 3);
    // The cached first selected line has to move on to the next selected one: 3, then 7, then 9,
    // and -1 once none is left. The return value 0 means success, also for a line that was not
    // selected.
    EXPECT_EQ(SetLineSelected(tree, 3, 0), 0);
    EXPECT_EQ(ti()->selection.firstSelectedLine, 7);
    EXPECT_EQ(SetLineSelected(tree, 7, 0), 0);
    EXPECT_EQ(SetLineSelected(tree, 7, 0), 0) << "deselecting twice changes nothing";
    EXPECT_EQ(ti()->selection.firstSelectedLine, 9);
    EXPECT_EQ(GetSelectedCount(tree), 1);
    EXPECT_EQ(SetLineSelected(tree, 9, 0), 0);
    EXPECT_EQ(ti()->selection.firstSelectedLine, -1);
    EXPECT_EQ(Consistency(), "");
}

TEST_F(TreeInput, QueriesWalkTheSelectedLinesAndRefuseBadLines) {
    MakeFlatTree(MULTI, 12, 10);
    EXPECT_EQ(FindSelectedLine(tree, 0, 11), -1) << "nothing selected";
    for (int line : {2, 5, 11})
        SelectLine(tree, line, 1);
    EXPECT_EQ(GetFirstSelectedLine(tree), 2);
    EXPECT_EQ(GetNextSelectedLine(tree, 2), 5);
    EXPECT_EQ(GetNextSelectedLine(tree, 5), 11);
    EXPECT_EQ(GetNextSelectedLine(tree, 11), -1);
    EXPECT_EQ(FindSelectedLine(tree, 3, 4), -1);
    EXPECT_EQ(FindSelectedLine(tree, 12, 20), -1);
    EXPECT_EQ(FindSelectedLine(tree, -1, 20), -1);
    EXPECT_EQ(GetFirstSelectedNode(tree), Node(2));
    EXPECT_EQ(GetNextSelectedNode(tree, Node(5)), Node(11));
    EXPECT_EQ(GetNextSelectedNode(tree, Node(11)), nullptr);
    EXPECT_EQ(IsLineSelected(tree, 5), 1);
    EXPECT_EQ(IsLineSelected(tree, 4), 0);
    // Asking about a bad line gives 0, while changing one gives an error and leaves the count at
    // 3.
    EXPECT_EQ(IsLineSelected(tree, 12), 0);
    EXPECT_EQ(SetLineSelected(tree, 12, 1), TREE_ERR_BADINDEX);
    EXPECT_EQ(SetLineSelected(tree, -2, 1), TREE_ERR_BADINDEX);
    EXPECT_EQ(GetSelectedCount(tree), 3);
}

TEST_F(TreeInput, SetFocusLineTellsTheOwnerAndMinusOneClearsQuietly) {
    MakeFlatTree(0, 1, 10);
    EXPECT_EQ(GetCurrentNode(tree), nullptr);
    // a focus change does not tell the disabled state; key moves and clicks do
    Node(0)->flags |= NODE_DISABLED;
    EXPECT_EQ(SetFocusLine(tree, 0), 0);
    EXPECT_EQ(GetCurrentNode(tree), Node(0));
    // Must hold before the first entry is indexed below.
    ASSERT_EQ(NotesOf(TN_SELCHANGE).size(), 1u);
    const NotifyInfo n = NotesOf(TN_SELCHANGE)[0].info;
    EXPECT_EQ(n.node, Node(0));
    // The focus was set by a call, so the record names no key or mouse, and slot and partLeft stay
    // at -1. The line is not selected either: focus and selection are separate.
    EXPECT_EQ(n.flags & (NF_MULTIPLE | NF_KEYBOARD | NF_MOUSE | NF_SELECTED | NF_DISABLED), 0u);
    EXPECT_TRUE(n.flags & NF_COLLAPSED);
    EXPECT_EQ(n.key, 0u);
    EXPECT_EQ(n.slot, -1);
    EXPECT_EQ(n.partLeft, -1);
    ClearNotes();
    EXPECT_EQ(SetFocusLine(tree, -1), 0);
    EXPECT_EQ(ti()->selection.focusLine, -1);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(SetFocusLine(tree, 5), 0) << "a bad line clears the focus without an error";
    EXPECT_EQ(ti()->selection.focusLine, -1);
    EXPECT_TRUE(notes.empty());
}

TEST_F(TreeInput, SetCurrentNodeRefusesANodeThatIsNotOnItsLine) {
    MakeFlatTree(0, 4, 10);
    TreeNode stranger{};
    stranger.line = 2;
    EXPECT_EQ(SetCurrentNode(tree, &stranger, 1, 1), TREE_ERR_BADINDEX);
    EXPECT_EQ(ti()->selection.focusLine, -1);
    stranger.line = 9;
    EXPECT_EQ(SetCurrentNode(tree, &stranger, 1, 1), TREE_ERR_BADINDEX);
    EXPECT_TRUE(notes.empty());
    // The last argument is the notify switch; with 0 the focus still moves.
    EXPECT_EQ(SetCurrentNode(tree, Node(3), 0, 0), 0);
    EXPECT_EQ(ti()->selection.focusLine, 3);
    EXPECT_TRUE(notes.empty()) << "notify 0 sends nothing";
    EXPECT_EQ(ti()->notifyInfo->node, Node(3)) << "the record is filled all the same";
}

TEST_F(TreeInput, SetFocusLineOutOfViewShowsTheLineAndDropsTheAnchor) {
    MakeFlatTree(MULTI, 40, 10);
    Click(2);
    ASSERT_EQ(ti()->selection.anchorLine, 2);
    EXPECT_EQ(SetFocusLine(tree, 30), 0);
    EXPECT_TRUE(IsLineFullyVisible(tree, 30));
    EXPECT_EQ(ti()->selection.anchorLine, -1);
    EXPECT_TRUE(PaintsLikeFullRepaint());
    // a Shift move then starts its range at the new focus line (unselected), not at the click
    Key(VK_DOWN, MK_MOD_SHIFT);
    EXPECT_EQ(ti()->selection.focusLine, 31);
    EXPECT_EQ(Selected(), std::set<int>{2});
}

TEST_F(TreeInput, CtrlShiftSweepOverSelectedLinesOnlyAdds) {
    MakeFlatTree(MULTI, 20, 12);
    Click(2);
    Click(4, MK_MOD_CONTROL);
    Click(5, MK_MOD_CONTROL);
    ASSERT_EQ(Selected(), (std::set<int>{2, 4, 5}));
    ModifiersDown(MK_MOD_SHIFT | MK_MOD_CONTROL);
    Pump();
    const int x = TextX(5);
    // Queued before the press because the steps run while the control tracks the mouse. The sweep
    // goes up to 3, then down to 8, and the release ends it. The modifiers stay down until
    // tracking is over.
    WhileTrackingSteps({
        [&] { Move(x, LineY(3)); },
        [&] { Move(x, LineY(8)); },
        [&] { Release(x, LineY(8)); },
    });
    Press(x, LineY(6));
    Pump();
    ModifiersUp(MK_MOD_SHIFT | MK_MOD_CONTROL);
    Pump();
    EXPECT_EQ(Selected(), (std::set<int>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(GetSelectedCount(tree), 7);
    EXPECT_EQ(Consistency(), "");
}

TEST_F(TreeInput, DroppedFilesReachTheParentUntouched) {
    MakeFlatTree(0, 3, 10);
    // The number is no real drop handle, so it can only be compared: the parent has to receive the
    // same wParam under TN_DROPFILES. SendMessageA returns after the message is handled, so the
    // note can be read at once.
    SendMessageA(tree, WM_DROPFILES, (WPARAM)0x1234, 0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].msg, (UINT)TN_DROPFILES);
    EXPECT_EQ(notes[0].wParam, (WPARAM)0x1234);
    EXPECT_EQ(notes[0].lParam, 0);
}

} // namespace
} // namespace tree_input
