// Adding nodes: where lines open, the sibling flags and connector masks of the lines around them,
// the counts, the append cache, the shifted references, the limits and allocation failures.
#include "content_fixture.h"

using namespace content_test;

namespace {

using TreeContentInsert = ContentTree;

// These short names keep the expected rows readable: a lone node has neither flag, a first sibling
// has N alone, a last one P alone, and one in the middle has both.
constexpr uint32_t P = LINE_HAS_PREV, N = LINE_HAS_NEXT;

struct LineWant {
    const char* text;
    int level;
    uint32_t flags;
    // Bit L is set when the node at level L on the path from the root to this line, the line's own
    // node included, has a next sibling. For c0 under r5 that is bit 0 (r6 follows r5) plus bit 1
    // (c1 follows c0), so 3; the last child c2 keeps only bit 0, so 1.
    uint32_t connectors;
};

// The rows are variadic because the preprocessor splits at the commas inside braces, and
// __VA_ARGS__ joins them again into one initializer list. Each row is compared with the next line
// down from first, so rows must be given in line order without gaps. The do/while makes the macro
// a single statement.
#define EXPECT_LINES(first, ...)                                                                   \
    do {                                                                                           \
        const LineWant want_[] = {__VA_ARGS__};                                                    \
        int32_t line_ = (first);                                                                   \
        for (const LineWant& w_ : want_) {                                                         \
            EXPECT_EQ(Text(line_), w_.text) << "line " << line_;                                   \
            EXPECT_EQ(Level(line_), w_.level) << "line " << line_;                                 \
            EXPECT_EQ(Flags(line_), w_.flags) << "line " << line_;                                 \
            EXPECT_EQ(Connectors(line_), w_.connectors) << "line " << line_;                       \
            ++line_;                                                                               \
        }                                                                                          \
    } while (0)

TEST_F(TreeContentInsert, ThreeChildrenOnLineFiveOfTen) {
    auto roots = Roots(10);
    auto kids = Add(roots[5], {{"c0"}, {"c1"}, {"c2"}});
    EXPECT_EQ(ti->content.lineCount, 13);
    EXPECT_LINES(5, {"r5", 0, P | N, 1}, {"c0", 1, N, 3}, {"c1", 1, P | N, 3}, {"c2", 1, P, 1},
                 {"r6", 0, P | N, 1});
    for (int k = 6; k <= 9; ++k)
        EXPECT_EQ(GetNodeLine(tree, roots[k]), k + 3);
    EXPECT_TRUE(roots[5]->flags & NODE_EXPANDED);
    EXPECT_FALSE(roots[5]->flags & NODE_COLLAPSED);
    EXPECT_EQ(roots[5]->childCount, 3);
    EXPECT_EQ(roots[5]->lastChild, kids[2]);
    EXPECT_EQ(kids[0]->parent, roots[5]);
    ExpectConsistent();
}

TEST_F(TreeContentInsert, SecondCallAppendsThroughTheCache) {
    auto roots = Roots(10);
    auto kids = Add(roots[5], {{"c0"}, {"c1"}, {"c2"}});
    // The cache holds the line just after the parent's last child: 5 + 1 + 3 = 9. The next append
    // to the same parent starts there and moves it on by the two new lines, to 11.
    EXPECT_EQ(ti->content.appendLine, 9);
    EXPECT_EQ(ti->content.appendParent, roots[5]);
    auto more = Add(roots[5], {{"c3"}, {"c4"}});
    EXPECT_EQ(ti->content.appendLine, 11);
    // c2 was the last child with mask 1. Once c3 follows it, it gains N and bit 1, so appending
    // must also rewrite the previous last sibling and not just the new lines.
    EXPECT_LINES(8, {"c2", 1, P | N, 3}, {"c3", 1, P | N, 3}, {"c4", 1, P, 1}, {"r6", 0, P | N, 1});
    EXPECT_EQ(roots[5]->childCount, 5);
    EXPECT_EQ(roots[5]->lastChild, more[1]);
    ExpectConsistent();
}

TEST_F(TreeContentInsert, AppendAfterALastChildWithASubtree) {
    auto roots = Roots(10);
    auto kids = Add(roots[5], {{"c0"}, {"c1"}, {"c2"}});
    Add(kids[2], {{"x0"}, {"x1"}}); // takes the cache over
    EXPECT_EQ(ti->content.appendParent, kids[2]);
    Add(roots[5], {{"c3"}, {"c4"}});
    EXPECT_LINES(8, {"c2", 1, P | N, 3}, {"x0", 2, N, 7}, {"x1", 2, P, 3}, {"c3", 1, P | N, 3},
                 {"c4", 1, P, 1});
    ExpectConsistent();
}

TEST_F(TreeContentInsert, RootAfterARootWithASubtree) {
    TreeNode* a = Add1(nullptr, "a");
    auto kids = Add(a, {{"a0"}, {"a1"}});
    Add(kids[1], {{"b0"}});
    EXPECT_LINES(0, {"a", 0, 0, 0}, {"a0", 1, N, 2}, {"a1", 1, P, 0}, {"b0", 2, 0, 0});
    // A new last root gives a a next sibling, which sets bit 0 on a and on its whole subtree: a0
    // goes from 2 to 3, a1 and b0 from 0 to 1. The own flags of these descendants do not change.
    TreeNode* z = Add1(nullptr, "z");
    EXPECT_LINES(0, {"a", 0, N, 1}, {"a0", 1, N, 3}, {"a1", 1, P, 1}, {"b0", 2, 0, 1},
                 {"z", 0, P, 0});
    EXPECT_EQ(ti->content.rootCount, 2);
    EXPECT_EQ(ti->content.rootLastChild, z);
    ExpectConsistent();
}

// The second argument of Siblings selects the side, 1 for before and 0 for after. Inserting before
// the first child takes the first place from k0, which gains P, while the parent's lastChild must
// stay k1.
TEST_F(TreeContentInsert, SiblingBeforeAFirstChild) {
    TreeNode* a = Add1(nullptr, "a");
    auto kids = Add(a, {{"k0"}, {"k1"}});
    auto added = Siblings(kids[0], 1, {{"n0"}, {"n1"}});
    EXPECT_LINES(1, {"n0", 1, N, 2}, {"n1", 1, P | N, 2}, {"k0", 1, P | N, 2}, {"k1", 1, P, 0});
    EXPECT_EQ(a->childCount, 4);
    EXPECT_EQ(a->lastChild, kids[1]);
    EXPECT_EQ(added[0]->parent, a);
    EXPECT_EQ(ti->content.appendLine, -1);
    ExpectConsistent();
}

TEST_F(TreeContentInsert, SiblingAfterALastChildWithASubtree) {
    TreeNode* a = Add1(nullptr, "a");
    TreeNode* b = Add1(nullptr, "b");
    auto kids = Add(a, {{"k0"}, {"k1"}});
    Add(kids[1], {{"d0"}, {"d1"}});
    auto added = Siblings(kids[1], 0, {{"n"}});
    EXPECT_LINES(0, {"a", 0, N, 1}, {"k0", 1, N, 3}, {"k1", 1, P | N, 3}, {"d0", 2, N, 7},
                 {"d1", 2, P, 3}, {"n", 1, P, 1}, {"b", 0, P, 0});
    EXPECT_EQ(a->lastChild, added[0]);
    EXPECT_EQ(a->childCount, 3);
    // and after a middle root: no change of the last child
    auto mid = Siblings(a, 0, {{"m"}});
    EXPECT_EQ(GetNodeLine(tree, mid[0]), 6);
    EXPECT_EQ(ti->content.rootLastChild, b);
    EXPECT_EQ(ti->content.rootCount, 3);
    ExpectConsistent();
}

TEST_F(TreeContentInsert, ReferencesShift) {
    struct Case {
        int32_t focus, top, anchor, rangeEnd;
        int32_t wantFocus, wantTop, wantAnchor, wantRangeEnd;
    } cases[] = {
        {7, 7, 7, 9, 10, 7, 10, 12},
        {7, 8, 6, 8, 10, 11, 6, 11},
        {6, 0, -1, 0, 6, 0, -1, 0},
        {-1, 0, -1, 0, -1, 0, -1, 0},
    };
    for (const Case& c : cases) {
        ClearTree(tree);
        auto roots = Roots(20);
        // These are set only after the roots exist, so that building the tree cannot alter them
        // and only the insertion below is measured.
        ti->selection.focusLine = c.focus;
        ti->scroll.topLine = c.top;
        ti->selection.anchorLine = c.anchor;
        ti->selection.rangeEnd = c.rangeEnd;
        Siblings(roots[7], 1, {{"n0"}, {"n1"}, {"n2"}});
        EXPECT_EQ(ti->selection.focusLine, c.wantFocus) << c.focus << "/" << c.top;
        EXPECT_EQ(ti->scroll.topLine, c.wantTop) << c.focus << "/" << c.top;
        EXPECT_EQ(ti->selection.anchorLine, c.wantAnchor) << c.focus << "/" << c.top;
        EXPECT_EQ(ti->selection.rangeEnd, c.wantRangeEnd) << c.focus << "/" << c.top;
        ExpectConsistent();
    }
}

TEST_F(TreeContentInsert, NewChildrenComeIntoView) {
    struct Case {
        const char* what;
        int32_t focus;
        int buttonClick;
        int32_t wantTop;
    } cases[] = {
        {"children of the focus line at the bottom", 9, 0, 3},
        {"children opened by an expand-button click", -1, 1, 3},
        {"children of another line", 2, 0, 0},
    };
    for (const Case& c : cases) {
        ClearTree(tree);
        auto roots = Roots(20);
        ti->scroll.topLine = 0;
        ti->selection.focusLine = c.focus;
        ti->mouse.buttonClickActive = c.buttonClick;
        Add(roots[9], {{"c0"}, {"c1"}, {"c2"}});
        ti->mouse.buttonClickActive = 0;
        EXPECT_EQ(ti->scroll.topLine, c.wantTop) << c.what;
    }
}

// What an insertion repaints: from the first line that changed (the parent's, whose button
// and connector change, or the previous sibling's) down, and the whole view when the widest line
// changed while the view is scrolled to its right end.
TEST_F(TreeContentInsert, WhatAnInsertionRepaints) {
    const std::string wide(40, 'W'), wider(50, 'W');
    enum Kind { FirstChildren, MoreChildren, SiblingBefore, WiderBelow, NarrowerBelow };
    struct Case {
        const char* what;
        Kind kind;
        bool atRightEnd;
        const char* want;
    } cases[] = {
        {"first children of line 5", FirstChildren, false, ".....#####"},
        {"more children after a last child on line 8", MoreChildren, false, "........##"},
        {"a sibling before line 3", SiblingBefore, false, "...#######"},
        {"a wider line below the view, at the right end", WiderBelow, true, "##########"},
        {"a wider line below the view, scrolled left", WiderBelow, false, ".........."},
        {"a narrower line below the view, at the right end", NarrowerBelow, true, ".........."},
    };
    for (const Case& c : cases) {
        ClearTree(tree);
        auto roots = Roots(20);
        if (c.kind == MoreChildren) Add(roots[5], {{"c0"}, {"c1"}, {"c2"}});
        if (c.kind == WiderBelow || c.kind == NarrowerBelow) {
            Add1(roots[15], wide);
            UpdateScrollBars(tree);
            // With a maximum of 0 the right end and the left end would be the same position, and
            // the rows that differ only in atRightEnd would prove nothing.
            ASSERT_GT(ti->scroll.hScrollMax, 0) << c.what;
            ti->scroll.hScrollPos = c.atRightEnd ? ti->scroll.hScrollMax : 0;
        }
        // Recording starts after the setup, whose own insertions and scrolling would otherwise
        // count as repaints.
        WatchRepaints();
        switch (c.kind) {
        case FirstChildren:
        case MoreChildren:
            Add(roots[5], {{"n0"}, {"n1"}});
            break;
        case SiblingBefore:
            Siblings(roots[3], 1, {{"n"}});
            break;
        case WiderBelow:
            Add1(roots[17], wider);
            break;
        case NarrowerBelow:
            Add1(roots[17], "n");
            break;
        }
        EXPECT_EQ(Repainted(), c.want) << c.what;
    }
}

TEST_F(TreeContentInsert, LineLimitWithTenDefinitions) {
    // This leaves room for seven lines, so definitions 0 to 6 of the ten are inserted and the call
    // still reports the limit. Nodes made before the limit is met are kept.
    FillRoots(32767 - 7);
    std::vector<Spec> ten;
    for (int k = 0; k < 10; ++k)
        ten.push_back({std::string("n").append(std::to_string(k))});
    NodeDef* d = Defs(ten);
    // Stale values are planted in definitions the call does not get to. It must clear their node
    // fields as well, or the caller would take an old pointer for a new node.
    d[8].node = d[9].node = reinterpret_cast<TreeNode*>(d); // left from an earlier use
    EXPECT_EQ(AddChildNodes(tree, nullptr, 10, d), TREE_ERR_TOOMANYNODES);
    EXPECT_EQ(ti->content.lineCount, 32767);
    for (int k = 0; k < 7; ++k)
        EXPECT_NE(GetNodeDefNode(tree, d, k), nullptr) << k;
    for (int k = 7; k < 10; ++k)
        EXPECT_EQ(GetNodeDefNode(tree, d, k), nullptr) << k;
    EXPECT_EQ(ti->content.rootLastChild, GetNodeDefNode(tree, d, 6));
    // With the table full, not even a single line is accepted, and the count stays as it was.
    EXPECT_EQ(AddChildNodes(tree, nullptr, 1, d), TREE_ERR_TOOMANYNODES);
    EXPECT_EQ(ti->content.lineCount, 32767);
    FreeNodeDefs(tree, d);
    ExpectConsistent();
}

TEST_F(TreeContentInsert, LevelLimit) {
    TreeNode* n = Add1(nullptr, "0");
    // Each node is the only child of the one before, so the chain ends at level 31 and takes 32
    // lines. One level more would need a 33rd bit in the 32-bit connector mask.
    for (int level = 1; level < 32; ++level)
        n = Add1(n, std::to_string(level));
    ASSERT_EQ(GetNodeLevel(tree, n), 31);
    int result = 0;
    auto none = Add(n, {{"too deep"}}, &result);
    EXPECT_EQ(result, TREE_ERR_LEVELLIMIT);
    EXPECT_EQ(none[0], nullptr);
    EXPECT_EQ(ti->content.lineCount, 32);
    // A refusal for depth leaves the parent collapsed, unlike the failed allocation in
    // NoRoomForALineBlock, which leaves its parent expanded.
    EXPECT_TRUE(n->flags & NODE_COLLAPSED);
    // siblings of the deepest node are fine
    auto sib = Siblings(n, 0, {{"31b"}});
    EXPECT_EQ(GetNodeLevel(tree, sib[0]), 31);
    EXPECT_EQ(Connectors(31), 1u << 31);
    ExpectConsistent();
}

TEST_F(TreeContentInsert, BadParameters) {
    TreeNode* a = Add1(nullptr, "a");
    NodeDef* d = AllocNodeDefs(tree, 1);
    // The calls run while the table is being initialized, one after the other on the same tree,
    // and the loop only compares their results. A null parent means the root list for
    // AddChildNodes, but a null node gives InsertSiblingNodes no place to insert at.
    struct Case {
        const char* what;
        int result;
    } cases[] = {
        {"count 0", AddChildNodes(tree, a, 0, d)},
        {"negative count", AddChildNodes(tree, a, -2, d)},
        {"no definitions", AddChildNodes(tree, a, 1, nullptr)},
        {"sibling of no node", InsertSiblingNodes(tree, nullptr, 1, 1, d)},
        {"sibling after no node", InsertSiblingNodes(tree, nullptr, 0, 1, d)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, TREE_ERR_BADPARAM) << c.what;
    EXPECT_EQ(ti->content.lineCount, 1);
    FreeNodeDefs(tree, d);
    ExpectConsistent();
}

TEST_F(TreeContentInsert, NoRoomForALineBlock) {
    // One block holds 5440 lines, so these roots fill it exactly and one more line needs a second
    // block.
    FillRoots(5440);
    TreeNode* last = GetLineNode(tree, 5440 - 1);
    NodeDef* d = Defs({{"c"}});
    const long before = PlatLiveAllocations();
    // A count of n makes the n-th allocation from here fail, and 0 switches this off again. It is
    // armed after the definitions are built, so that the failure falls inside the insertion.
    PlatFailAllocation(1, FALSE);
    EXPECT_EQ(AddChildNodes(tree, last, 1, d), TREE_ERR_NOMEMORY);
    PlatFailAllocation(0, FALSE);
    EXPECT_EQ(GetNodeDefNode(tree, d, 0), nullptr);
    EXPECT_EQ(ti->content.lineCount, 5440);
    EXPECT_EQ(ti->content.lineBlockCount, 1);
    EXPECT_EQ(PlatLiveAllocations(), before);
    ExpectConsistent();
    // the parent shows as expanded without children; the next try works
    EXPECT_TRUE(last->flags & NODE_EXPANDED);
    EXPECT_EQ(AddChildNodes(tree, last, 1, d), 0);
    EXPECT_EQ(ti->content.lineCount, 5440 + 1);
    FreeNodeDefs(tree, d);
    ExpectConsistent();
}

TEST_F(TreeContentInsert, FirstNodeFailsAndTheTailGoesBack) {
    auto roots = Roots(6);
    // The insertion opens two lines ahead of r2 before it has a node to put there. When the first
    // node cannot be made, r2 to r5 must move back up, and comparing the outlines shows that they
    // did.
    const std::string outline = Outline();
    const long before = PlatLiveAllocations();
    NodeDef* d = Defs({{"n0"}, {"n1"}});
    for (int nth = 1; nth <= 1; ++nth) { // the node with its text
        PlatFailAllocation(nth, FALSE);
        EXPECT_EQ(InsertSiblingNodes(tree, roots[2], 1, 2, d), TREE_ERR_NOMEMORY);
        PlatFailAllocation(0, FALSE);
        EXPECT_EQ(Outline(), outline);
        EXPECT_EQ(GetNodeDefNode(tree, d, 0), nullptr);
        ExpectConsistent();
    }
    FreeNodeDefs(tree, d);
    EXPECT_EQ(PlatLiveAllocations(), before);
}

TEST_F(TreeContentInsert, ALaterNodeFailsAndTheFirstStay) {
    auto roots = Roots(4);
    ti->selection.focusLine = 3;
    NodeDef* d = Defs({{"n0"}, {"n1"}, {"n2"}});
    PlatFailAllocation(2, FALSE); // the second node
    EXPECT_EQ(InsertSiblingNodes(tree, roots[1], 0, 3, d), TREE_ERR_NOMEMORY);
    PlatFailAllocation(0, FALSE);
    EXPECT_EQ(Outline(), "r0/0 r1/0 n0/0 r2/0 r3/0");
    EXPECT_EQ(GetNodeDefNode(tree, d, 1), nullptr);
    EXPECT_EQ(GetNodeDefNode(tree, d, 2), nullptr);
    EXPECT_EQ(ti->selection.focusLine, 4);
    FreeNodeDefs(tree, d);
    ExpectConsistent();
}

} // namespace

namespace {

// Every allocation an insertion makes fails in turn: the call reports it (or succeeds when the
// failure fell after its last allocation), the tree stays consistent and nothing leaks.
TEST_F(TreeContentInsert, EachAllocationFailsInTurn) {
    // Sorted and SortedEmpty differ in whether the parent already has children. Before and After
    // use its first child as the reference node, and the remaining kinds go through AddChildNodes.
    enum Kind { Append, Sorted, SortedEmpty, Before, After, NewBlock };
    struct Case {
        const char* what;
        Kind kind;
    } cases[] = {{"append children", Append},
                 {"sorted among children", Sorted},
                 {"sorted into no children", SortedEmpty},
                 {"siblings before", Before},
                 {"siblings after", After},
                 {"children needing a new line block", NewBlock}};
    int value = 9;
    for (const Case& c : cases) {
        bool reachedTheEnd = false;
        // The failure point moves one allocation further on each pass until the call gets through
        // untouched. The bound of 40 only keeps the loop finite, and the check after it reports a
        // case that never got that far.
        for (int nth = 1; nth < 40 && !reachedTheEnd; ++nth) {
            // Taken before the tree and the definitions are built, so it can be compared again
            // once both have been released.
            const long baseline = PlatLiveAllocations();
            auto roots = Roots(c.kind == NewBlock ? 5440 - 2 : 6);
            TreeNode* p = roots[3];
            if (c.kind == Sorted || c.kind == SortedEmpty) SetSorted(tree, p, 1);
            if (c.kind != SortedEmpty) Add(p, {{"b"}, {"d"}, {"f"}});
            // The names are out of order and interleave with b, d and f, so a sorted insertion has
            // to find a separate place for each one.
            NodeDef* d = Defs({{"e"}, {"a"}, {"g"}, {"c"}});
            SetNodeDefData(tree, d, 1, sizeof value, &value);
            SetNodeDefData(tree, d, 2, sizeof value, &value);
            const std::string outline = Outline();

            PlatFailAllocation(nth, FALSE);
            const long attempts = PlatAllocationCount();
            int r = 0;
            TreeNode* firstKid = GetFirstChild(tree, p);
            switch (c.kind) {
            case Before:
                r = InsertSiblingNodes(tree, firstKid, 1, 4, d);
                break;
            case After:
                r = InsertSiblingNodes(tree, firstKid, 0, 4, d);
                break;
            default:
                r = AddChildNodes(tree, c.kind == NewBlock ? roots.back() : p, 4, d);
                break;
            }
            // The failure was met only if the call tried at least nth allocations. With nth 5 and
            // four attempts it was never reached, so the call must return 0 and this case is
            // finished.
            const bool failed = PlatAllocationCount() - attempts >= nth;
            PlatFailAllocation(0, FALSE);
            if (failed) {
                EXPECT_EQ(r, TREE_ERR_NOMEMORY) << c.what << " #" << nth;
            } else {
                EXPECT_EQ(r, 0) << c.what << " #" << nth;
                reachedTheEnd = true;
            }
            // A failed call may have inserted some nodes already. The definitions that received a
            // node give their number, and the line count must agree with it exactly; with none
            // made, the outline must be the old one.
            int made = 0;
            for (int k = 0; k < 4; ++k)
                made += GetNodeDefNode(tree, d, k) != nullptr;
            EXPECT_EQ(ti->content.lineCount,
                      (int32_t)(roots.size() + (c.kind == SortedEmpty ? 0 : 3) + made))
                << c.what << " #" << nth;
            if (made == 0) {
                EXPECT_EQ(Outline(), outline) << c.what << " #" << nth;
            }
            std::string why;
            EXPECT_TRUE(CheckTreeInvariants(tree, &why)) << c.what << " #" << nth << ": " << why;
            FreeNodeDefs(tree, d);
            ClearTree(tree);
            EXPECT_EQ(PlatLiveAllocations(), baseline) << c.what << " #" << nth;
            // Stops at the first failed pass, since later passes would start from a tree or an
            // allocation count that is already off.
            if (HasFailure()) return;
        }
        EXPECT_TRUE(reachedTheEnd) << c.what;
    }
}

} // namespace
