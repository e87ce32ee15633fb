// The blocks nodes live in, each holding the node with its text and user-data copies: blocks of
// every size, with data and without, keep their contents while others come and go, and a tree
// cleared holds none of them.
#include "content_fixture.h"

#include <map>
#include <random>

using namespace content_test;

namespace {

struct Expected {
    std::string text;
    std::vector<unsigned char> data;
};

class TreeContentRecords : public ContentTree {
  protected:
    std::map<TreeNode*, Expected> made;
    std::mt19937 random{11};

    int Pick(int n) { return (int)(random() % (unsigned)n); }

    // A text of length n and data of dataLength bytes, both telling this node from the others.
    Expected Make(size_t n, size_t dataLength) {
        static int serial = 0;
        ++serial;
        Expected e;
        for (size_t k = 0; k < n; ++k)
            e.text.push_back((char)('a' + (serial + k) % 26));
        for (size_t k = 0; k < dataLength; ++k)
            e.data.push_back((unsigned char)(serial * 7 + k));
        return e;
    }

    // Children of parent (root nodes for null) from the given expectations; gives the nodes.
    std::vector<TreeNode*> AddMade(TreeNode* parent, const std::vector<Expected>& nodes) {
        NodeDef* d = AllocNodeDefs(tree, (int32_t)nodes.size());
        for (size_t k = 0; k < nodes.size(); ++k) {
            SetNodeDefText(tree, d, (int)k, (int32_t)nodes[k].text.size(), nodes[k].text.c_str(),
                           0);
            if (!nodes[k].data.empty())
                SetNodeDefData(tree, d, (int)k, (uint32_t)nodes[k].data.size(),
                               nodes[k].data.data());
        }
        EXPECT_EQ(AddChildNodes(tree, parent, (int32_t)nodes.size(), d), 0);
        std::vector<TreeNode*> out;
        for (size_t k = 0; k < nodes.size(); ++k) {
            TreeNode* n = GetNodeDefNode(tree, d, (int)k);
            out.push_back(n);
            made[n] = nodes[k];
        }
        FreeNodeDefs(tree, d);
        return out;
    }

    // Every listed node still has its own text and data, and every one made is listed.
    void ExpectContents(const char* when) {
        size_t listed = 0;
        for (int32_t i = 0; i < ti->content.lineCount; ++i) {
            TreeNode* n = GetLineNode(tree, i);
            auto it = made.find(n);
            ASSERT_NE(it, made.end()) << when << ": line " << i;
            const Expected& e = it->second;
            ++listed;
            EXPECT_EQ(n->textLength, (int32_t)e.text.size()) << when;
            EXPECT_EQ(std::string(n->text ? n->text : ""), e.text) << when << ": line " << i;
            if (e.data.empty()) continue;
            ASSERT_TRUE(n->flags & NODE_OWNS_DATA) << when;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(n->userData) % 16, 0u) << when;
            EXPECT_EQ(std::memcmp(n->userData, e.data.data(), e.data.size()), 0)
                << when << ": line " << i;
        }
        EXPECT_EQ(listed, made.size()) << when;
    }

    // Forgets the nodes below parent, as its children are removed.
    void Forget(TreeNode* parent) {
        const int level = Level(GetNodeLine(tree, parent));
        for (int32_t i = GetNodeLine(tree, parent) + 1;
             i < ti->content.lineCount && Level(i) > level; ++i)
            made.erase(GetLineNode(tree, i));
    }
};

// Texts from none to 420 bytes, data from none to 40 bytes, added in batches under random
// containers and removed a container's children at a time.
TEST_F(TreeContentRecords, BlocksOfEverySizeKeepTheirContents) {
    const long baseline = PlatLiveAllocations();
    std::vector<TreeNode*> containers = AddMade(nullptr, {Make(3, 0), Make(9, 4), Make(0, 0)});
    for (int round = 0; round < 300; ++round) {
        std::vector<Expected> batch;
        const int n = 1 + Pick(20);
        for (int k = 0; k < n; ++k) {
            const size_t length = Pick(4) == 0 ? (size_t)Pick(420) : (size_t)Pick(40);
            const size_t data = Pick(2) ? (size_t)Pick(41) : 0;
            batch.push_back(Make(length, data));
        }
        TreeNode* parent = containers[Pick((int)containers.size())];
        if (ti->content.lineCount + n < 2000 && Level(GetNodeLine(tree, parent)) < 20)
            for (TreeNode* node : AddMade(parent, batch))
                if (Pick(3) == 0) containers.push_back(node);
        if (Pick(4) == 0) {
            TreeNode* victim = containers[Pick((int)containers.size())];
            Forget(victim);
            RemoveChildNodes(tree, victim);
            std::vector<TreeNode*> still;
            for (TreeNode* c : containers)
                if (made.count(c)) still.push_back(c);
            containers = still;
        }
        ExpectContents(("round " + std::to_string(round)).c_str());
        ExpectConsistent();
        if (HasFailure()) return;
    }
    ClearTree(tree);
    made.clear();
    EXPECT_EQ(PlatLiveAllocations(), baseline);
}

} // namespace
