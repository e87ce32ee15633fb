// Sorted insertion: the order children end up in, the search among siblings against a reference,
// the sort flags, the caller's definitions receiving their own nodes, and the failures.
#include "sorted_reference.h"

#include <random>

using namespace content_test;

namespace {

class TreeContentSorted : public ContentTree {
  protected:
    // The texts of parent's children in line order.
    std::string Children(TreeNode* parent) {
        std::string s;
        // A null parent walks the root level, as SortFlags uses it.
        for (TreeNode* c = GetFirstChild(tree, parent); c; c = GetNextSibling(tree, c)) {
            if (!s.empty()) s += ' ';
            s += c->text ? c->text : "";
        }
        return s;
    }
    std::vector<Spec> Specs(std::initializer_list<const char*> texts) {
        std::vector<Spec> v;
        for (const char* t : texts)
            v.push_back({t});
        return v;
    }
};

TEST_F(TreeContentSorted, WhereNewChildrenGo) {
    struct Case {
        std::vector<const char*> initial;
        std::vector<const char*> added;
        const char* want;
    } cases[] = {
        {{}, {"Cherry", "apple", "banana"}, "apple banana Cherry"},
        {{"apple", "Cherry"}, {"banana"}, "apple banana Cherry"},
        {{"apple", "Cherry"}, {"APPLE"}, "apple APPLE Cherry"},
        // equal text after the upper bound moved down: it goes in front
        {{"apple", "banana", "Cherry"}, {"APPLE"}, "APPLE apple banana Cherry"},
        {{"b", "d", "f"}, {"g", "a", "e", "c"}, "a b c d e f g"},
        {{"m"}, {"z", "a"}, "a m z"},
    };
    for (const Case& c : cases) {
        ClearTree(tree);
        TreeNode* p = Add1(nullptr, "parent");
        // Sorting does not reorder children already there, so the flag has to be on before the
        // initial texts are added.
        SetSorted(tree, p, 0);
        std::vector<Spec> initial, added;
        for (const char* t : c.initial)
            initial.push_back({t});
        for (const char* t : c.added)
            added.push_back({t});
        if (!initial.empty()) Add(p, initial);
        Add(p, added);
        EXPECT_EQ(Children(p), c.want);
        ExpectConsistent();
    }
}

TEST_F(TreeContentSorted, BatchAmongExpandedSiblings) {
    TreeNode* p = Add1(nullptr, "p");
    SetSorted(tree, p, 0);
    auto kids = Add(p, Specs({"b", "d", "f"}));
    Add(kids[1], Specs({"d2", "d1"})); // d is not sorted: its children keep their order
    Add(kids[2], Specs({"f1"}));
    Add(p, Specs({"e", "da", "a", "g", "c", "D"}));
    EXPECT_EQ(Children(p), "a b c d D da e f g");
    EXPECT_EQ(Children(kids[1]), "d2 d1");
    ExpectConsistent();
}

TEST_F(TreeContentSorted, DefinitionsReceiveTheirOwnNodes) {
    TreeNode* p = Add1(nullptr, "p");
    SetSorted(tree, p, 0);
    for (int round = 0; round < 2; ++round) { // into no children, then among children
        auto specs = round == 0 ? Specs({"q", "c", "x"}) : Specs({"z", "a", "m"});
        // The lines come out as c, q, x, yet nodes[0] must be the node of q: the sort may not
        // disturb which definition gets which node.
        auto nodes = Add(p, specs);
        for (size_t k = 0; k < specs.size(); ++k) {
            ASSERT_NE(nodes[k], nullptr);
            EXPECT_EQ(nodes[k]->text, specs[k].text);
        }
    }
    EXPECT_EQ(Children(p), "a c m q x z");
}

TEST_F(TreeContentSorted, SortFlags) {
    SetSorted(tree, nullptr, 1);
    EXPECT_EQ(ti->content.rootFlags, NODE_SORTED | NODE_SORT_DESCENDANTS);
    auto roots = Add(nullptr, Specs({"y", "b"}));
    EXPECT_EQ(Children(nullptr), "b y");
    for (TreeNode* r : roots)
        EXPECT_EQ(r->flags & (NODE_SORTED | NODE_SORT_DESCENDANTS),
                  NODE_SORTED | NODE_SORT_DESCENDANTS);

    // a root-level sort flag sorts children of any parent
    ClearTree(tree);
    EXPECT_TRUE(ti->content.rootFlags & NODE_SORTED); // clearing keeps it
    // Written directly to leave out the descendants flag, so plain inherits nothing and its
    // children can be sorted on account of the root flag alone.
    ti->content.rootFlags = NODE_SORTED;
    TreeNode* plain = Add1(nullptr, "plain");
    EXPECT_FALSE(plain->flags & NODE_SORTED);
    auto kids = Add(plain, Specs({"k", "c"}));
    EXPECT_EQ(Children(plain), "c k");
    EXPECT_FALSE(kids[0]->flags & NODE_SORTED);

    // descendants = 0 clears the descendants flag again; children do not inherit
    SetSorted(tree, plain, 1);
    SetSorted(tree, plain, 0);
    EXPECT_EQ(plain->flags & (NODE_SORTED | NODE_SORT_DESCENDANTS), NODE_SORTED);
}

// Pins down the last probe, not just the resulting place. For b among a, c, e the first probe is
// c, which moves hi to 0; the next is a, and b is greater, so the answer is a with before 0 rather
// than c with before 1.
TEST_F(TreeContentSorted, FindSortedPositionBounds) {
    SortedPosition empty = FindSortedPosition(tree, 0, 5, 0, "x");
    EXPECT_EQ(empty.found, nullptr);
    EXPECT_EQ(empty.mid, 0);
    auto roots = Add(nullptr, Specs({"a", "c", "e"}));
    SortedPosition none = FindSortedPosition(tree, 2, 1, 0, "x");
    EXPECT_EQ(none.found, nullptr);
    EXPECT_EQ(none.mid, 2);
    struct Case {
        const char* text;
        TreeNode* found;
        int before;
    } cases[] = {{"b", roots[0], 0},
                 {"d", roots[2], 1},
                 {"f", roots[2], 0},
                 {"C", roots[1], 0},
                 {"0", roots[0], 1}};
    for (const Case& c : cases) {
        SortedPosition pos = FindSortedPosition(tree, 0, 2, 0, c.text);
        EXPECT_EQ(pos.found, c.found) << c.text;
        EXPECT_EQ(pos.before, c.before) << c.text;
    }
}

// The search among children listed before their parent sorted (so in no order), some with
// children of their own, and with texts equal but for case, against the search written out in
// sorted_reference.h: first on its own from every start a batch can give it, then whole batches.
TEST_F(TreeContentSorted, SearchFollowsTheReferenceOnRandomTrees) {
    static const char* const pool[] = {"a", "A", "ab", "aB", "Ab", "b", "B", "ba",
                                       "c", "C", "m",  "M",  "mm", "z", "Z"};
    constexpr int kPool = sizeof pool / sizeof *pool;
    // A fixed seed and a plain modulo give the same trees with any standard library; the library's
    // distributions would not promise that.
    std::mt19937 rng(20261219);
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    auto texts = [&](int n) {
        std::vector<Spec> v;
        for (int k = 0; k < n; ++k)
            v.push_back({pool[pick(kPool)]});
        return v;
    };
    auto format = [](const Model& m) {
        std::string s;
        for (const ModelLine& l : m)
            s += (s.empty() ? "" : " ") + l.text + "/" + std::to_string(l.level);
        return s;
    };
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ClearTree(tree);
        Roots(pick(3));
        TreeNode* p = Add1(nullptr, "parent");
        Roots(pick(3), "s");
        const int kids = pick(12);
        std::vector<TreeNode*> children = kids ? Add(p, texts(kids)) : std::vector<TreeNode*>{};
        for (TreeNode* c : children) {
            // About a third of the children get children of their own, so the middle of a search
            // range often falls on a line that is not a sibling.
            if (pick(3) != 0) continue;
            auto grandchildren = Add(c, texts(1 + pick(4)));
            if (pick(2) == 0) Add(grandchildren[0], texts(1 + pick(2)));
        }
        SetSorted(tree, p, pick(2));
        for (int batch = 0; batch < 4; ++batch) {
            if (p->lastChild) {
                const Model m = Snapshot(tree);
                const int32_t hi = GetNodeLine(tree, p->lastChild);
                std::vector<int32_t> starts = {GetNodeLine(tree, p) + 1};
                for (TreeNode* c = GetFirstChild(tree, p); c; c = GetNextSibling(tree, c))
                    if (GetNodeLine(tree, c) + 1 <= hi) starts.push_back(GetNodeLine(tree, c) + 1);
                for (int32_t lo : starts) {
                    const char* text = pool[pick(kPool)];
                    const RefPosition want = RefFindSortedPosition(m, lo, hi, 1, text);
                    const SortedPosition got = FindSortedPosition(tree, lo, hi, 1, text);
                    ASSERT_NE(got.found, nullptr);
                    EXPECT_EQ(GetNodeLine(tree, got.found), want.found)
                        << text << " from " << lo << " in " << format(m);
                    EXPECT_EQ(got.mid, want.mid) << text << " from " << lo;
                    EXPECT_EQ(got.before, want.before) << text << " from " << lo;
                }
            }
            const std::vector<Spec> added = texts(1 + pick(5));
            std::vector<RefCopy> copies;
            for (const Spec& a : added)
                copies.push_back({a.text, true});
            // Worked out before Add changes the tree. At most five texts are added, so equal texts
            // have at most 5! = 120 orders, and the limit of 720 is not reached.
            const std::vector<Model> outcomes =
                RefSortedOutcomes(Snapshot(tree), GetNodeLine(tree, p), copies, 720);
            ASSERT_FALSE(outcomes.empty());
            Add(p, added);
            const Model got = Snapshot(tree);
            EXPECT_TRUE(std::find(outcomes.begin(), outcomes.end(), got) != outcomes.end())
                << "got  " << format(got) << "\nwant " << format(outcomes[0]);
            ExpectConsistent();
            // EXPECT failures do not end the test; leaving here keeps one wrong insertion from
            // spreading into later batches and rounds.
            if (HasFailure()) return;
        }
    }
}

TEST_F(TreeContentSorted, NoSortedCopy) {
    TreeNode* p = Add1(nullptr, "p");
    SetSorted(tree, p, 0);
    Add(p, Specs({"b"}));
    const std::string outline = Outline();
    // Made before the allocation failure is armed, so that AddChildNodes is the one call that runs
    // under it.
    NodeDef* d = Defs(Specs({"a", "c"}));
    PlatFailAllocation(1, FALSE);
    EXPECT_EQ(AddChildNodes(tree, p, 2, d), TREE_ERR_NOMEMORY);
    PlatFailAllocation(0, FALSE);
    EXPECT_EQ(Outline(), outline);
    EXPECT_EQ(GetNodeDefNode(tree, d, 0), nullptr);
    FreeNodeDefs(tree, d);
    // more definitions than a block holds: no copy either
    std::vector<NodeDef> many(513);
    EXPECT_EQ(AddChildNodes(tree, p, 513, many.data()), TREE_ERR_NOMEMORY);
    EXPECT_EQ(Outline(), outline);
    ExpectConsistent();
}

// 32764 filler lines, p and m leave room for one line of 32767. The batch goes in sorted, so a
// takes that line, c fails and z is not added. The nodes follow the caller's order c, a, z, so
// just the middle one is set.
TEST_F(TreeContentSorted, LineLimitInsideABatch) {
    std::vector<Spec> filler(512);
    for (int32_t left = 32767 - 3; left > 0; left -= 512) {
        filler.resize(left > 512 ? 512 : left);
        Add(nullptr, filler);
    }
    TreeNode* p = Add1(nullptr, "p");
    SetSorted(tree, p, 1);
    Add(p, Specs({"m"}));
    int result = 0;
    auto nodes = Add(p, Specs({"c", "a", "z"}), &result);
    EXPECT_EQ(result, TREE_ERR_TOOMANYNODES);
    EXPECT_EQ(ti->content.lineCount, 32767);
    EXPECT_EQ(nodes[0], nullptr);
    ASSERT_NE(nodes[1], nullptr);
    EXPECT_EQ(nodes[2], nullptr);
    EXPECT_EQ(Children(p), "a m");
    EXPECT_TRUE(nodes[1]->flags & NODE_SORTED);
    ExpectConsistent();
}

// The parent has no children here, a case the reference handles without a search. 32765 filler
// lines and p leave one line, which a takes, and a must carry the inherited flags although the
// batch then fails.
TEST_F(TreeContentSorted, LineLimitInAnEmptyParentStillInheritsFlags) {
    std::vector<Spec> filler(512);
    for (int32_t left = 32767 - 2; left > 0; left -= 512) {
        filler.resize(left > 512 ? 512 : left);
        Add(nullptr, filler);
    }
    TreeNode* p = Add1(nullptr, "p");
    SetSorted(tree, p, 1);
    int result = 0;
    auto nodes = Add(p, Specs({"c", "a", "z"}), &result);
    EXPECT_EQ(result, TREE_ERR_TOOMANYNODES);
    EXPECT_EQ(Children(p), "a");
    ASSERT_NE(nodes[1], nullptr);
    EXPECT_EQ(nodes[0], nullptr);
    EXPECT_EQ(nodes[2], nullptr);
    EXPECT_TRUE(nodes[1]->flags & NODE_SORT_DESCENDANTS);
    ExpectConsistent();
}

} // namespace
