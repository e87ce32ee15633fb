// Random sequences of additions (children, siblings before and after, sorted and unsorted
// parents, several definitions at once), removals, clears and changes of focus, selection and
// view, with allocation failures injected: after every step the line table's invariants hold,
// every definition names its own node, sorted children are in order and each sorted insertion
// put its nodes where the reference search puts them (equal texts included), and at the end of
// each sequence nothing is left allocated.
#include "sorted_reference.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>

using namespace content_test;

namespace {

const char* const kTexts[] = {"a", "B", "c", "A", "b", "ab", "Ab", "", "zz", "m\tn", "p\nq"};

class TreeContentRandom : public ContentTree {
  protected:
    std::mt19937 rng;
    // parents whose children must be in text order (null: the root level)
    std::map<TreeNode*, bool> ordered;

    int Pick(int n) { return n > 0 ? (int)(rng() % (unsigned)n) : 0; }
    bool Chance(int percent) { return Pick(100) < percent; }

    TreeNode* AnyNode() {
        if (ti->content.lineCount == 0 || Chance(10)) return nullptr;
        return GetLineNode(tree, Pick(ti->content.lineCount));
    }

    bool SortsChildren(TreeNode* p) {
        return (ti->content.rootFlags & NODE_SORTED) || (p && (p->flags & NODE_SORTED));
    }

    void CheckOrder(TreeNode* parent) {
        TreeNode* prev = nullptr;
        for (TreeNode* c = GetFirstChild(tree, parent); c; c = GetNextSibling(tree, c)) {
            if (prev) {
                const char* a = prev->text ? prev->text : "";
                const char* b = c->text ? c->text : "";
                ASSERT_LE(lstrcmpiA(a, b), 0) << "children out of order: " << a << " > " << b;
            }
            prev = c;
        }
    }

    // The lines are one of the outcomes the reference gives for the insertion of the texts, each
    // definition that got a node taking part (a batch with many equal texts has too many
    // outcomes to list; its order is left to CheckOrder).
    void ExpectSortedPlacement(const Model& before, int32_t parentLine, NodeDef* d,
                               const std::vector<const char*>& texts) {
        std::vector<RefCopy> copies;
        for (size_t k = 0; k < texts.size(); ++k)
            copies.push_back({texts[k], GetNodeDefNode(tree, d, (int)k) != nullptr});
        const std::vector<Model> outcomes = RefSortedOutcomes(before, parentLine, copies, 120);
        if (outcomes.empty()) return;
        const Model got = Snapshot(tree);
        EXPECT_TRUE(std::find(outcomes.begin(), outcomes.end(), got) != outcomes.end())
            << "a sorted insertion under line " << parentLine << " went elsewhere";
    }

    // One random step; failures are reported through gtest.
    void Step() {
        const int op = Pick(100);
        TreeNode* x = AnyNode();
        if (op < 60) {
            const bool sibling = op >= 40 && x;
            const int before = Pick(2);
            const int32_t n = Chance(80) ? 1 + Pick(3) : 1 + Pick(20);
            NodeDef* d = AllocNodeDefs(tree, n);
            ASSERT_NE(d, nullptr);
            static int value = 7;
            std::vector<const char*> texts(n);
            for (int32_t k = 0; k < n; ++k) {
                texts[k] = kTexts[Pick((int)(sizeof kTexts / sizeof *kTexts))];
                const int32_t len = lstrlenA(texts[k]);
                if (Chance(20)) {
                    SetNodeDefText(tree, d, k, (int32_t)(0x80000000u | (uint32_t)len), texts[k], 0);
                } else {
                    const uint32_t flags = Chance(10) ? DEF_DISABLED : 0;
                    ASSERT_EQ(SetNodeDefText(tree, d, k, len, texts[k], flags), 0);
                }
                if (Chance(30)) {
                    ASSERT_EQ(SetNodeDefData(tree, d, k, sizeof value, &value), 0);
                }
                if (Chance(20)) d[k].node = reinterpret_cast<TreeNode*>(&value); // stale
            }
            TreeNode* parent = sibling ? x->parent : x;
            const bool sortedAdd = !sibling && SortsChildren(x);
            const Model lines = sortedAdd ? Snapshot(tree) : Model{};
            const int32_t parentLine = x ? GetNodeLine(tree, x) : -1;
            const bool inject = Chance(20);
            if (inject) PlatFailAllocation(1 + Pick(2 * n + 3), FALSE);
            const int r =
                sibling ? InsertSiblingNodes(tree, x, before, n, d) : AddChildNodes(tree, x, n, d);
            PlatFailAllocation(0, FALSE);
            if (r != 0) {
                const bool allowed = (r == TREE_ERR_NOMEMORY && inject) || r == TREE_ERR_LEVELLIMIT;
                EXPECT_TRUE(allowed) << "result " << r;
            }
            for (int32_t k = 0; k < n; ++k) {
                TreeNode* made = GetNodeDefNode(tree, d, k);
                if (r == 0) {
                    EXPECT_NE(made, nullptr) << k;
                }
                ASSERT_NE(made, reinterpret_cast<TreeNode*>(&value)) << "a node of an earlier call";
                if (!made) continue;
                ASSERT_EQ(GetLineNode(tree, GetNodeLine(tree, made)), made)
                    << "definition names no listed node";
                EXPECT_STREQ(made->text ? made->text : "", texts[k]);
                ordered[made] = true;
            }
            if (!sortedAdd) ordered[parent] = false;
            if (sortedAdd) ExpectSortedPlacement(lines, parentLine, d, texts);
            ASSERT_EQ(FreeNodeDefs(tree, d), 0);
        } else if (op < 75) {
            RemoveChildNodes(tree, x);
            if (x) {
                ordered[x] = true;
            } else {
                ordered.clear();
                ordered[nullptr] = true;
            }
        } else if (op < 80) {
            SetSorted(tree, x, Pick(2));
        } else if (op < 82) {
            ClearTree(tree);
            ordered.clear();
            ordered[nullptr] = true;
        } else if (ti->content.lineCount > 0) {
            switch (Pick(4)) {
            case 0:
                ti->selection.focusLine = Chance(20) ? -1 : Pick(ti->content.lineCount);
                break;
            case 1:
                Select(Pick(ti->content.lineCount));
                break;
            case 2:
                ti->selection.anchorLine = Pick(ti->content.lineCount);
                ti->selection.rangeEnd = Pick(ti->content.lineCount);
                break;
            default:
                ti->scroll.topLine = Pick(ti->content.lineCount);
                break;
            }
        }
        std::string why;
        ASSERT_TRUE(CheckTreeInvariants(tree, &why)) << why;
        // the widest line, kept up incrementally, is the widest there is
        int32_t widest = 0;
        for (int32_t line = 0; line < ti->content.lineCount; ++line) {
            TreeNode* node = GetLineNode(tree, line);
            widest =
                std::max(widest, TextStartX(tree, node) + node->textWidth + ti->view.textEndGap);
        }
        ASSERT_EQ(ti->content.contentWidth, widest);
        if (ti->content.lineCount > 0) {
            ASSERT_NE(ti->content.widestNode, nullptr);
            ASSERT_EQ(TextStartX(tree, ti->content.widestNode) + ti->content.widestNode->textWidth +
                          ti->view.textEndGap,
                      widest);
        }
        // keys of removed nodes are never followed: only listed nodes are looked up
        if (ordered[nullptr]) CheckOrder(nullptr);
        for (int32_t line = 0; line < ti->content.lineCount; ++line) {
            TreeNode* node = GetLineNode(tree, line);
            auto it = ordered.find(node);
            if (it != ordered.end() && it->second && node->childCount > 1) CheckOrder(node);
        }
    }

    void Run(unsigned seed, int sequences, int steps, int32_t prefix) {
        rng.seed(seed);
        const long baseline = PlatLiveAllocations();
        for (int s = 0; s < sequences; ++s) {
            ClearTree(tree);
            ti->content.rootFlags = 0;
            ti->selection.focusLine = ti->selection.anchorLine = -1;
            ordered.clear();
            ordered[nullptr] = true;
            if (Chance(25)) SetSorted(tree, nullptr, Pick(2));
            for (int32_t left = prefix; left > 0; left -= 512) {
                NodeDef* d = AllocNodeDefs(tree, left > 512 ? 512 : left);
                ASSERT_EQ(AddChildNodes(tree, nullptr, left > 512 ? 512 : left, d), 0);
                FreeNodeDefs(tree, d);
                ordered[nullptr] = false;
            }
            for (int k = 0; k < steps; ++k) {
                Step();
                if (HasFatalFailure() || HasFailure()) {
                    ADD_FAILURE() << "seed " << seed << ", sequence " << s << ", step " << k;
                    return;
                }
            }
            ClearTree(tree);
            ASSERT_EQ(PlatLiveAllocations(), baseline) << "leak in sequence " << s;
        }
    }
};

unsigned Seed() {
    const char* env = std::getenv("VES_RANDOM_SEED");
    return env ? (unsigned)std::strtoul(env, nullptr, 10) : 20261218u;
}

TEST_F(TreeContentRandom, SmallTrees) {
    Run(Seed(), 2500, 40, 0);
}

// A long run of root lines first, so that the changes happen across the first block boundary.
TEST_F(TreeContentRandom, AcrossTheBlockBoundary) {
    Run(Seed() + 1, 40, 60, 5440 - 30);
}

} // namespace
