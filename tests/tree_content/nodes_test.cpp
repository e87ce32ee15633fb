// Nodes made from definitions: flags, pictures, texts, user data, the widest line, the queries,
// and what an allocation failure while making one leaves behind.
#include "content_fixture.h"

using namespace content_test;

namespace {

class TreeContentNodes : public ContentTree {
  protected:
    // One root node from a definition prepared by fill.
    template <class Fill> TreeNode* MakeOne(Fill fill, int* result = nullptr) {
        NodeDef* d = AllocNodeDefs(tree, 1);
        fill(d);
        int r = AddChildNodes(tree, nullptr, 1, d);
        if (result) *result = r;
        TreeNode* node = GetNodeDefNode(tree, d, 0);
        FreeNodeDefs(tree, d);
        return node;
    }
};

TEST_F(TreeContentNodes, PicturesKeepOnlyValidNumbers) {
    ti->view.pictureCount = 3;
    struct Case {
        int32_t in[4];
        int32_t out[4];
        uint32_t lastSlot;
    } cases[] = {
        {{2, 0, 5, 0}, {2, 0, 0, 0}, 0},
        {{0, 0, 1, 0}, {0, 0, 1, 0}, 2},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, NODE_NO_PICTURE},
        {{-1, 4, 0, 0}, {0, 0, 0, 0}, NODE_NO_PICTURE},
        {{1, 2, 3, 3}, {1, 2, 3, 3}, 3},
    };
    for (const Case& c : cases) {
        TreeNode* n = MakeOne([&](NodeDef* d) {
            for (int k = 0; k < 4; ++k)
                d->picture[k] = c.in[k];
        });
        ASSERT_NE(n, nullptr);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(n->picture[k], c.out[k]) << k;
        EXPECT_EQ(LastPictureSlot(n), c.lastSlot);
    }
    ExpectConsistent();
}

TEST_F(TreeContentNodes, FlagsFromDefinitionAndText) {
    struct Case {
        const char* text;
        int32_t length;
        uint32_t defFlags;
        uint32_t nodeFlags; // expected beyond NODE_COLLAPSED and the picture slot
    } cases[] = {
        {"plain", 5, 0, NODE_OWNS_TEXT},
        {"a\tb", 3, 0, NODE_OWNS_TEXT | NODE_HAS_TAB},
        {"a\nb", 3, 0, NODE_OWNS_TEXT | NODE_MULTILINE},
        {"a\tb\nc", 5, 0, NODE_OWNS_TEXT | NODE_HAS_TAB | NODE_MULTILINE},
        {"ab\tc", 2, 0, NODE_OWNS_TEXT}, // the tab lies beyond the length
        {"text", 0, 0, 0},
        {"x", 1, DEF_DISABLED | DEF_GRAYED, NODE_OWNS_TEXT | NODE_DISABLED | NODE_GRAYED},
        {"x", 1, DEF_TEXTMARK, NODE_OWNS_TEXT | NODE_TEXTMARK},
        {"", 0, DEF_TEXTMARK, NODE_TEXTMARK},
    };
    for (const Case& c : cases) {
        TreeNode* n =
            MakeOne([&](NodeDef* d) { SetNodeDefText(tree, d, 0, c.length, c.text, c.defFlags); });
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->flags & ~NODE_LASTSLOT_MASK, NODE_COLLAPSED | c.nodeFlags) << c.text;
        if (c.length == 0) {
            EXPECT_EQ(n->text, nullptr);
            EXPECT_EQ(n->textWidth, 0);
        } else {
            EXPECT_EQ(std::string(n->text), std::string(c.text, c.length));
            EXPECT_GT(n->textWidth, 0);
        }
        EXPECT_EQ(IsNodeDisabled(tree, n), (c.defFlags & DEF_DISABLED) ? 1 : 0);
    }

    TreeNode* colored = MakeOne([&](NodeDef* d) { SetNodeDefColor(tree, d, 0, RGB(1, 2, 3)); });
    EXPECT_TRUE(colored->flags & NODE_HAS_COLOR);
    EXPECT_EQ(colored->color, RGB(1, 2, 3));
    ExpectConsistent();
}

// A top bit set directly in the definition's length: the node keeps the caller's pointer and
// freeing the block leaves the text alone, also through the sorted insertion's private copy.
TEST_F(TreeContentNodes, BorrowedTextStaysTheCallers) {
    struct Case {
        const char* what;
        uint32_t rootFlags;
        const char* sibling; // a root listed first, or null
    } cases[] = {{"appended", 0, nullptr},
                 {"sorted into no siblings", NODE_SORTED, nullptr},
                 {"sorted among siblings", NODE_SORTED, "sibling"}};
    for (const Case& c : cases) {
        ClearTree(tree);
        ti->content.rootFlags = c.rootFlags;
        if (c.sibling) Add1(nullptr, c.sibling);
        // the caller's own heap block, so that a wrong free of it is seen
        auto* text = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, 9));
        ASSERT_NE(text, nullptr);
        std::memcpy(text, "borrowed", 9);
        NodeDef* d = AllocNodeDefs(tree, 1);
        d->text = text;
        d->textLength = (int32_t)(0x80000000u | 8u);
        ASSERT_EQ(AddChildNodes(tree, nullptr, 1, d), 0) << c.what;
        TreeNode* n = GetNodeDefNode(tree, d, 0);
        ASSERT_NE(n, nullptr) << c.what;
        // the definition itself now says what the length's top bit meant
        EXPECT_TRUE(d->flags & DEF_TEXT_BORROWED) << c.what;
        EXPECT_EQ(d->textLength, 8) << c.what;
        const long before = PlatLiveAllocations();
        EXPECT_EQ(FreeNodeDefs(tree, d), 0);
        EXPECT_EQ(PlatLiveAllocations(), before - 1) << c.what << ": only the block is freed";
        EXPECT_EQ(n->text, text) << c.what;
        EXPECT_EQ(n->textLength, 8) << c.what;
        EXPECT_FALSE(n->flags & NODE_OWNS_TEXT) << c.what;
        EXPECT_STREQ(GetNodeText(tree, n), "borrowed") << c.what;
        ClearTree(tree);
        EXPECT_STREQ(text, "borrowed") << c.what;
        HeapFree(GetProcessHeap(), 0, text);
    }
    ti->content.rootFlags = 0;
}

TEST_F(TreeContentNodes, UserDataCopiedOrBorrowed) {
    const long before = PlatLiveAllocations();
    unsigned char bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    TreeNode* owned = MakeOne([&](NodeDef* d) { SetNodeDefData(tree, d, 0, 12, bytes); });
    TreeNode* plain = MakeOne([&](NodeDef* d) { SetNodeDefData(tree, d, 0, 0, bytes); });
    ASSERT_TRUE(owned && plain);
    EXPECT_TRUE(owned->flags & NODE_OWNS_DATA);
    EXPECT_NE(GetNodeData(tree, owned), bytes);
    EXPECT_EQ(std::memcmp(GetNodeData(tree, owned), bytes, 12), 0);
    EXPECT_FALSE(plain->flags & NODE_OWNS_DATA);
    EXPECT_EQ(GetNodeData(tree, plain), bytes);
    EXPECT_EQ(GetNodeData(tree, nullptr), nullptr);
    ClearTree(tree);
    EXPECT_EQ(bytes[11], 12);
    EXPECT_EQ(PlatLiveAllocations(), before);
}

TEST_F(TreeContentNodes, Queries) {
    TreeNode* root = Add1(nullptr, "root");
    TreeNode* child = Add1(root, "child");
    EXPECT_EQ(GetNodeLevel(tree, root), 0);
    EXPECT_EQ(GetNodeLevel(tree, child), 1);
    EXPECT_EQ(GetNodeLevel(tree, nullptr), -1);
    EXPECT_EQ(GetNodeLine(tree, child), 1);
    EXPECT_STREQ(GetNodeText(tree, child), "child");
    EXPECT_STREQ(GetLineText(tree, 0), "root");
    EXPECT_EQ(GetLineText(tree, -1), nullptr);
    EXPECT_EQ(GetLineText(tree, ti->content.lineCount), nullptr);
}

TEST_F(TreeContentNodes, WidestLineFollowsInsertions) {
    TreeNode* a = Add1(nullptr, "aaaa");
    EXPECT_EQ(ti->content.widestNode, a);
    const int32_t w = ti->content.contentWidth;
    EXPECT_EQ(w, a->textWidth + ti->view.textEndGap); // level 0, no slots, no text gap
    TreeNode* b = Add1(nullptr, "aaaa");              // as wide: the first keeps it
    EXPECT_EQ(ti->content.widestNode, a);
    TreeNode* c = Add1(b, "aaaa"); // one level deeper
    EXPECT_EQ(ti->content.widestNode, c);
    EXPECT_EQ(ti->content.contentWidth, w + ti->view.levelIndent);
    ti->view.style |= TREE_STYLE_ROOTCOLUMN;
    ti->view.slots[0].endX = 23;
    ti->view.textGap = 4;
    ti->view.pictureCount = 1;
    TreeNode* d = MakeOne([&](NodeDef* def) {
        SetNodeDefText(tree, def, 0, 4, "aaaa", 0);
        def->picture[0] = 1;
    });
    EXPECT_EQ(ti->content.widestNode, d);
    EXPECT_EQ(ti->content.contentWidth,
              ti->view.levelIndent + 23 + 4 + d->textWidth + ti->view.textEndGap);
}

// Each allocation of a node (the node with room for its text, its user-data copy) can fail;
// what was made before it stays, nothing leaks, and the failing definition has no node.
TEST_F(TreeContentNodes, AllocationFailureWhileMaking) {
    const long before = PlatLiveAllocations();
    TreeNode* root = Add1(nullptr, "root");
    int value = 1;
    for (int failing = 0; failing <= 1; ++failing) {
        NodeDef* d = AllocNodeDefs(tree, 2);
        SetNodeDefText(tree, d, 0, 5, "first", 0);
        SetNodeDefText(tree, d, 1, 6, "second", 0);
        SetNodeDefData(tree, d, failing, sizeof value, &value);
        const int32_t lines = ti->content.lineCount;
        // one allocation a node: its text and data copies live in its own block
        PlatFailAllocation(2, FALSE);
        EXPECT_EQ(AddChildNodes(tree, root, 2, d), TREE_ERR_NOMEMORY) << failing;
        PlatFailAllocation(0, FALSE);
        TreeNode* made = GetNodeDefNode(tree, d, 0);
        ASSERT_NE(made, nullptr) << failing;
        EXPECT_STREQ(made->text, "first");
        if (failing == 0) {
            ASSERT_NE(made->userData, nullptr);
            EXPECT_NE(made->userData, d[0].data) << "a copy of its own";
            EXPECT_EQ(*static_cast<int*>(made->userData), value);
        }
        EXPECT_EQ(GetNodeDefNode(tree, d, 1), nullptr) << failing;
        EXPECT_EQ(ti->content.lineCount, lines + 1) << failing;
        ExpectConsistent();
        FreeNodeDefs(tree, d);
    }
    ClearTree(tree);
    EXPECT_EQ(PlatLiveAllocations(), before);
}

// A text stored later needs a block of its own; when that fails the node has no text.
TEST_F(TreeContentNodes, StoredTextOutOfMemory) {
    const long before = PlatLiveAllocations();
    TreeNode* n = Add1(nullptr, "short");
    EXPECT_EQ(StoreNodeText(tree, n, 11, "much longer", 0), 1);
    EXPECT_STREQ(n->text, "much longer");
    PlatFailAllocation(1, FALSE);
    EXPECT_EQ(StoreNodeText(tree, n, 12, "longer still", 0), 0);
    PlatFailAllocation(0, FALSE);
    EXPECT_EQ(n->text, nullptr);
    EXPECT_EQ(n->textLength, 0);
    EXPECT_FALSE(n->flags & NODE_OWNS_TEXT);
    ClearTree(tree);
    EXPECT_EQ(PlatLiveAllocations(), before);
}

} // namespace
