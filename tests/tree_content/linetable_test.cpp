// The line table: line addressing, block growth, and the walks, also across block boundaries.
#include "content_fixture.h"

using namespace content_test;

namespace {

using TreeContentLines = ContentTree;

TEST_F(TreeContentLines, SplitLineIndex) {
    struct Case {
        uint32_t line, block, entry;
    } cases[] = {{0, 0, 0}, {5439, 0, 5439}, {5440, 1, 0}, {32767, 6, 127}};
    for (const Case& c : cases) {
        uint32_t b = 99, e = 99;
        SplitLineIndex(c.line, &b, &e);
        EXPECT_EQ(b, c.block) << c.line;
        EXPECT_EQ(e, c.entry) << c.line;
    }
}

TEST_F(TreeContentLines, ReserveGrowsByWholeBlocks) {
    EXPECT_EQ(ReserveLines(tree, 1), 0);
    EXPECT_EQ(ti->content.lineBlockCount, 1);
    FillRoots(5440);
    EXPECT_EQ(ti->content.lineBlockCount, 1);
    EXPECT_EQ(ReserveLines(tree, 1), 0);
    EXPECT_EQ(ti->content.lineBlockCount, 2);
    EXPECT_EQ(ReserveLines(tree, 6 * 5440), 0);
    EXPECT_EQ(ti->content.lineBlockCount, 7);
    EXPECT_EQ(ReserveLines(tree, 6 * 5440 + 1), TREE_ERR_NOMEMORY);
    ExpectConsistent();
}

TEST_F(TreeContentLines, ReserveAtTheLineLimitAndOnFailure) {
    FillRoots(32767);
    EXPECT_EQ(ti->content.lineCount, 32767);
    EXPECT_EQ(ReserveLines(tree, 1), 0); // ceil(32768 / 5440) = 7
    ClearTree(tree);
    PlatFailAllocation(2, FALSE);
    EXPECT_EQ(ReserveLines(tree, 5440 * 3), TREE_ERR_NOMEMORY);
    EXPECT_EQ(ti->content.lineBlockCount, 1); // the block made before the failure stays
    ExpectConsistent();
}

TEST_F(TreeContentLines, WalksAcrossTheBlockBoundary) {
    // roots up to line 5437, then a root on 5438 whose children take 5439..5441, then roots
    FillRoots(5438);
    TreeNode* parent = Add1(nullptr, "parent");
    auto kids = Add(parent, {{"k0"}, {"k1"}, {"k2"}});
    TreeNode* after = Add1(nullptr, "after");
    ASSERT_EQ(GetNodeLine(tree, parent), 5438);
    ASSERT_EQ(GetNodeLine(tree, kids[1]), 5440);
    EXPECT_EQ(GetLineNode(tree, 5439), kids[0]);
    EXPECT_EQ(GetLineNode(tree, 5440), kids[1]);
    EXPECT_EQ(GetNextSibling(tree, kids[0]), kids[1]);
    EXPECT_EQ(GetPrevSibling(tree, kids[1]), kids[0]);
    EXPECT_EQ(GetNextSibling(tree, parent), after);
    EXPECT_EQ(GetPrevSibling(tree, after), parent);
    EXPECT_EQ(GetFirstChild(tree, parent), kids[0]);
    EXPECT_EQ(GetParentNode(tree, kids[2]), parent);
    ExpectConsistent();
}

TEST_F(TreeContentLines, WalkEdgeCases) {
    EXPECT_EQ(GetFirstChild(tree, nullptr), nullptr);
    EXPECT_EQ(GetLineNode(tree, 0), nullptr);
    TreeNode* single = Add1(nullptr, "single");
    EXPECT_EQ(GetParentNode(tree, single), nullptr);
    EXPECT_EQ(GetFirstChild(tree, nullptr), single);

    TreeNode* a = Add1(nullptr, "a");
    auto kids = Add(a, {{"a0"}, {"a1"}, {"a2"}});
    auto deep = Add(kids[0], {{"d0"}, {"d1"}, {"d2"}, {"d3"}});
    Add(deep[1], {{"e0"}});
    TreeNode* b = Add1(nullptr, "b");

    struct Case {
        const char* what;
        TreeNode* got;
        TreeNode* want;
    } cases[] = {
        {"first child when the next line is a sibling", GetFirstChild(tree, kids[1]), nullptr},
        {"first child of the last line", GetFirstChild(tree, b), nullptr},
        {"first child", GetFirstChild(tree, a), kids[0]},
        {"next sibling of a last child", GetNextSibling(tree, kids[2]), nullptr},
        {"next sibling over a subtree", GetNextSibling(tree, kids[0]), kids[1]},
        {"previous sibling of a first child", GetPrevSibling(tree, kids[0]), nullptr},
        {"previous sibling with many descendants", GetPrevSibling(tree, kids[1]), kids[0]},
        {"previous root over a subtree", GetPrevSibling(tree, b), a},
        {"parent of a root", GetParentNode(tree, a), nullptr},
        {"parent", GetParentNode(tree, deep[3]), kids[0]},
        {"null node", GetNextSibling(tree, nullptr), nullptr},
        {"line -1", GetLineNode(tree, -1), nullptr},
        {"line lineCount", GetLineNode(tree, ti->content.lineCount), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    ExpectConsistent();
}

// What a change of lines repaints, with the view's ten lines: from the first changed line down
// (and the line above it when asked and in view), the whole view when it was scrolled and the
// content no longer fills it, the top rows for a change ending in the view, nothing otherwise.
TEST_F(TreeContentLines, RefreshFromLineRepaints) {
    struct Case {
        int lines;
        int32_t top, first, count;
        int above;
        const char* want;
    } cases[] = {
        {20, 0, 3, 1, 0, "...#######"},   {20, 0, 3, 1, 1, "..########"}, // and the line above
        {20, 0, 0, 1, 1, "##########"},                                   // no line above the first
        {20, 5, 8, 1, 1, "..########"},   // scrolled: rows count from the top line
        {20, 5, 5, 2, 1, "##########"},   // the line above the top line is not shown
        {20, 5, 2, 4, 0, "##........"},   // began above the view: its rows down to the change's end
        {20, 5, 2, 2, 0, ".........."},   // all above the view
        {20, 0, 15, 3, 1, ".........."},  // all below it
        {20, 15, 17, 1, 0, "##########"}, // the view was scrolled past what now fills it
        {40, 15, 17, 1, 0, "..########"},
    };
    for (const Case& c : cases) {
        ClearTree(tree);
        Roots(c.lines);
        ti->scroll.topLine = c.top;
        WatchRepaints();
        RefreshFromLine(tree, c.first, c.count, c.above);
        EXPECT_EQ(Repainted(), c.want) << c.lines << " lines, top " << c.top << ", first "
                                       << c.first << ", count " << c.count << ", above " << c.above;
    }
}

TEST_F(TreeContentLines, ShowLineSubtreeBringsTheSubtreeIntoView) {
    auto roots = Roots(20);
    Add(roots[8], {{"c0"}, {"c1"}, {"c2"}, {"c3"}, {"c4"}});
    struct Case {
        int32_t top, line, wantTop;
    } cases[] = {
        {0, 8, 4},               // the five children below line 8 come into view under it
        {0, 2, 0},               // nothing listed below: nothing moves
        {0, 15, 15},             // below the view: the line goes to the top
        {0, -1, 0},  {0, 25, 0}, // invalid lines change nothing
    };
    for (const Case& c : cases) {
        ti->scroll.topLine = c.top;
        EXPECT_EQ(ShowLineSubtree(tree, c.line), 0);
        EXPECT_EQ(ti->scroll.topLine, c.wantTop) << c.line;
    }
}

} // namespace

// Children added and removed above and between roots, over and over: every move shifts the roots
// below it, and the entries past the table's end keep copies of roots that now sit above the
// next gap. Four moves a round, so the renumbering after a full record of moves falls on each.
TEST_F(TreeContentLines, LinesFollowManyMovesAndTheirRenumbering) {
    auto roots = Add(nullptr, {{"a"}, {"b"}, {"c"}, {"d"}});
    const std::vector<Spec> five = {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}};
    for (int round = 0; round < 4 * (LINE_SHIFT_LOG + 1); ++round) {
        for (TreeNode* parent : {roots[0], roots[2]}) {
            Add(parent, five);
            EXPECT_EQ(GetNodeLine(tree, roots[3]), 8) << round;
            RemoveChildNodes(tree, parent);
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(GetNodeLine(tree, roots[k]), k) << round;
            ExpectConsistent();
            if (HasFailure()) return;
        }
    }
}
