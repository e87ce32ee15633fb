// Removing nodes: the closed gap, the references of focus, selection and view, the widest line,
// released line blocks and freed memory, and clearing.
#include "content_fixture.h"

using namespace content_test;

namespace {

class TreeContentRemove : public ContentTree {
  protected:
    // r0 r1 r2 [c0 [g0 g1] c1 c2] r3 r4 ... : r2 on line 2 with five descendants on lines 3-7.
    void TenLines(int extraRoots = 0) {
        roots = Roots(5 + extraRoots);
        kids = Add(roots[2], {{"c0"}, {"c1"}, {"c2"}});
        Add(kids[0], {{"g0"}, {"g1"}});
    }
    std::vector<TreeNode*> roots, kids;
};

TEST_F(TreeContentRemove, CollapseCloseTheGap) {
    TenLines();
    ASSERT_EQ(ti->content.lineCount, 10);
    EXPECT_EQ(RemoveChildNodes(tree, roots[2]), 0);
    EXPECT_EQ(ti->content.lineCount, 5);
    // Outline lists the lines in order as text/level, so this one string checks both the order and
    // the depth of what is left.
    EXPECT_EQ(Outline(), "r0/0 r1/0 r2/0 r3/0 r4/0");
    EXPECT_EQ(GetNodeLine(tree, roots[3]), 3);
    EXPECT_EQ(GetNodeLine(tree, roots[4]), 4);
    EXPECT_EQ(roots[2]->childCount, 0);
    EXPECT_EQ(roots[2]->lastChild, nullptr);
    EXPECT_EQ(roots[2]->flags & (NODE_COLLAPSED | NODE_EXPANDED), NODE_COLLAPSED);
    EXPECT_EQ(ti->content.appendLine, -1);
    ExpectConsistent();
    // it opens again from an empty child list
    Add(roots[2], {{"n"}});
    EXPECT_EQ(Outline(), "r0/0 r1/0 r2/0 n/1 r3/0 r4/0");
    ExpectConsistent();
}

TEST_F(TreeContentRemove, FocusFollows) {
    struct Case {
        int32_t focus, want;
    } cases[] = {{5, 2}, {3, 2}, {7, 2}, {8, 3}, {9, 4}, {1, 1}, {2, 2}, {-1, -1}};
    for (const Case& c : cases) {
        ClearTree(tree);
        TenLines();
        ti->selection.focusLine = c.focus;
        RemoveChildNodes(tree, roots[2]);
        EXPECT_EQ(ti->selection.focusLine, c.want) << c.focus;
        ExpectConsistent();
    }
}

TEST_F(TreeContentRemove, SelectionAndRangeFollow) {
    // An anchor on a removed line becomes -1, and the range end then keeps its number if it lay
    // outside the gap (9 stays 9). With the anchor after the gap, anchor and range end both shift
    // by five (8 and 9 become 3 and 4), but a range end inside the gap resets both to -1. A first
    // selected line inside the gap is expected at 3, where the gap closed, as long as some
    // selected line is left.
    struct Case {
        const char* what;
        std::vector<int32_t> selected;
        int32_t anchor, rangeEnd;
        int32_t wantCount, wantFirst, wantAnchor, wantRangeEnd;
    } cases[] = {
        {"every selected line removed", {3, 5}, 3, 5, 0, -1, -1, -1},
        {"selection inside and after", {4, 8}, -1, 0, 1, 3, -1, 0},
        {"anchored inside", {4, 9}, 4, 9, 1, 3, -1, 9},
        {"anchored after", {8, 9}, 8, 9, 2, 3, 3, 4},
        {"anchored after, range end inside", {9}, 9, 5, 1, 4, -1, -1},
        {"selection above", {1}, 1, 0, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        ClearTree(tree);
        TenLines();
        for (int32_t line : c.selected)
            Select(line);
        ti->selection.anchorLine = c.anchor;
        ti->selection.rangeEnd = c.rangeEnd;
        RemoveChildNodes(tree, roots[2]);
        EXPECT_EQ(ti->selection.selectedCount, c.wantCount) << c.what;
        EXPECT_EQ(ti->selection.firstSelectedLine, c.wantFirst) << c.what;
        EXPECT_EQ(ti->selection.anchorLine, c.wantAnchor) << c.what;
        EXPECT_EQ(ti->selection.rangeEnd, c.wantRangeEnd) << c.what;
        ExpectConsistent();
    }
}

TEST_F(TreeContentRemove, TopLineAboveTheView) {
    struct Case {
        int32_t top, want;
    } cases[] = {{20, 15}, {5, 5}, {8, 8}, {9, 4}};
    for (const Case& c : cases) {
        ClearTree(tree);
        TenLines(40);
        ti->scroll.topLine = c.top;
        RemoveChildNodes(tree, roots[2]);
        EXPECT_EQ(ti->scroll.topLine, c.want) << c.top;
        ExpectConsistent();
    }
}

// What a removal repaints: from the collapsed node's line down (from the line above it too when
// the focus moved up to the node), and the whole view when the widest line went while the view
// was scrolled to the right.
TEST_F(TreeContentRemove, WhatARemovalRepaints) {
    struct Case {
        const char* what;
        int32_t focus;
        bool wideBelow; // collapse a node below the view whose child is the widest line
        int32_t hScrollPos;
        const char* want;
    } cases[] = {
        {"lines 3-7", -1, false, 0, "..########"},
        {"lines 3-7 holding the focus", 5, false, 0, ".#########"},
        {"the widest line below the view, scrolled right", -1, true, 1, "##########"},
        {"the widest line below the view, not scrolled", -1, true, 0, ".........."},
    };
    for (const Case& c : cases) {
        ClearTree(tree);
        TenLines(20);
        TreeNode* collapsed = roots[2];
        if (c.wideBelow) {
            collapsed = roots[20];
            Add1(collapsed, std::string(40, 'W'));
            UpdateScrollBars(tree);
            // The scroll position set below must be one the wide child really allows, or the
            // scrolled case would prove nothing.
            ASSERT_GT(ti->scroll.hScrollMax, c.hScrollPos) << c.what;
        }
        ti->scroll.hScrollPos = c.hScrollPos;
        ti->selection.focusLine = c.focus;
        // Watching starts after the tree and the scroll state are set up, so that only the
        // removal's own repaints are counted.
        WatchRepaints();
        RemoveChildNodes(tree, collapsed);
        EXPECT_EQ(Repainted(), c.want) << c.what;
    }
}

TEST_F(TreeContentRemove, DeepSubtreeFreedInOneCall) {
    TreeNode* top = Add1(nullptr, "top");
    Add1(nullptr, "next");
    // Taken with both roots in place: they survive the removal, so the count must come back to
    // exactly this value.
    const long before = PlatLiveAllocations();
    int value = 3;
    TreeNode* n = top;
    for (int level = 1; level <= 6; ++level) {
        NodeDef* d = Defs({{std::string("a").append(std::to_string(level))},
                           {std::string("b").append(std::to_string(level))}});
        SetNodeDefData(tree, d, 0, sizeof value, &value);
        ASSERT_EQ(AddChildNodes(tree, n, 2, d), 0);
        // The next pair goes under the first node of this one, giving a chain six levels deep with
        // a leaf beside each link: 2 roots and 6 times 2 nodes make the 14 lines expected below.
        // The node must be read before the definitions are freed.
        n = GetNodeDefNode(tree, d, 0);
        FreeNodeDefs(tree, d);
    }
    EXPECT_EQ(ti->content.lineCount, 14);
    RemoveChildNodes(tree, top);
    EXPECT_EQ(Outline(), "top/0 next/0");
    EXPECT_EQ(PlatLiveAllocations(), before);
    ExpectConsistent();
}

TEST_F(TreeContentRemove, WidestLineGoes) {
    TreeNode* a = Add1(nullptr, "a");
    TreeNode* b = Add1(nullptr, "bbbb");
    auto kids = Add(a, {{"a very long child text"}, {"x"}});
    EXPECT_EQ(ti->content.widestNode, kids[0]);
    RemoveChildNodes(tree, a);
    EXPECT_EQ(ti->content.widestNode, b);
    // The width is worked out anew from b, a root, so it has no level indent in it.
    EXPECT_EQ(ti->content.contentWidth, b->textWidth + ti->view.textEndGap);
    // a removal that keeps the widest line keeps the width
    Add(b, {{"y"}});
    const int32_t width = ti->content.contentWidth;
    RemoveChildNodes(tree, b);
    EXPECT_EQ(ti->content.contentWidth, width);
    EXPECT_EQ(ti->content.widestNode, b);
}

TEST_F(TreeContentRemove, SecondBlockReleased) {
    std::vector<Spec> filler(512);
    // Adds 5440 roots in batches of 512, the last one holding 320, which fills the first line
    // block exactly.
    for (int32_t left = 5440; left > 0; left -= 512) {
        filler.resize(left > 512 ? 512 : left);
        Add(nullptr, filler);
    }
    TreeNode* first = GetLineNode(tree, 0);
    TreeNode* last = GetLineNode(tree, 5440 - 1);
    Add1(first, "child");
    ASSERT_EQ(ti->content.lineCount, 5440 + 1);
    EXPECT_EQ(ti->content.lineBlockCount, 2);
    EXPECT_EQ(GetNodeLine(tree, last), 5440);
    const long before = PlatLiveAllocations();
    RemoveChildNodes(tree, first);
    EXPECT_EQ(ti->content.lineBlockCount, 1);
    EXPECT_EQ(table->blocks[1], nullptr);
    EXPECT_EQ(GetNodeLine(tree, last), 5440 - 1);
    EXPECT_EQ(GetLineNode(tree, 5440 - 1), last);
    EXPECT_EQ(PlatLiveAllocations(), before - 2); // the node with its text, the block
    ExpectConsistent();
}

TEST_F(TreeContentRemove, NothingToRemoveAndClearing) {
    // Counted on the empty tree, so the comparison at the end also covers the line block and every
    // node.
    const long before = PlatLiveAllocations();
    EXPECT_EQ(ClearTree(tree), 0);
    EXPECT_EQ(ti->content.lineCount, 0);
    TenLines();
    // a node whose first insertion failed shows as expanded without children: collapsing fixes it
    roots[0]->flags = (roots[0]->flags & ~NODE_COLLAPSED) | NODE_EXPANDED;
    EXPECT_EQ(RemoveChildNodes(tree, roots[0]), 0);
    EXPECT_EQ(roots[0]->flags & (NODE_COLLAPSED | NODE_EXPANDED), NODE_COLLAPSED);
    EXPECT_EQ(ti->content.lineCount, 10);
    ti->selection.focusLine = 4;
    Select(6);
    ti->selection.anchorLine = 6;
    SetSorted(tree, nullptr, 1);
    // A null node stands for the root level, so this removes every line and must reset focus,
    // selection and widest line, which would otherwise refer to lines that are gone. The sort
    // flags set just before belong to the root level itself and survive.
    EXPECT_EQ(RemoveChildNodes(tree, nullptr), 0);
    EXPECT_EQ(ti->content.lineCount, 0);
    EXPECT_EQ(ti->content.lineBlockCount, 0);
    EXPECT_EQ(ti->selection.focusLine, -1);
    EXPECT_EQ(ti->selection.selectedCount, 0);
    EXPECT_EQ(ti->selection.firstSelectedLine, -1);
    EXPECT_EQ(ti->selection.anchorLine, -1);
    EXPECT_EQ(ti->content.rootCount, 0);
    EXPECT_EQ(ti->content.rootLastChild, nullptr);
    EXPECT_EQ(ti->content.widestNode, nullptr);
    EXPECT_EQ(ti->content.contentWidth, 0);
    EXPECT_EQ(ti->content.rootFlags, NODE_SORTED | NODE_SORT_DESCENDANTS);
    EXPECT_EQ(PlatLiveAllocations(), before);
    ExpectConsistent();
}

} // namespace
