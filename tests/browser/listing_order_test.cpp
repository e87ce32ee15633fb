// The listing's one-pass ordering against the one-object-at-a-time insertion it replaces (the
// sibling in front of which an object goes, then InsertSiblingNodes in front of it or
// AddChildNodes), on random containers: classes, names that tie and differ in case and
// punctuation, hook verdicts, sorting and plain parents, the focus on the parent, a click on its
// button, and a view scrolled so that the new lines push it. The sibling is chosen by the class
// order and name comparison written out here, and FindInsertPosition must choose the same.
#include "browser/listing_order.h"
#include "browser_host.h"
#include "listing_reference.h"

#include <gtest/gtest.h>
#include "tree/input/input.h"
#include "tree/render/render.h"

#include <cstring>
#include <random>

using namespace browser_test;

namespace {

// The first child whose key is greater than the new object's; null for the end, and at the
// first child without user data.
TreeNode* SiblingToGoBefore(HWND tree, TreeNode* parent, uint32_t classId, const char* name) {
    for (TreeNode* c = GetFirstChild(tree, parent); c; c = GetNextSibling(tree, c)) {
        auto* data = static_cast<const ObjectData*>(GetNodeData(tree, c));
        if (!data) return nullptr;
        const char* text = GetNodeText(tree, c);
        if (KeyGreater(OrderOf(data->classId), text ? text : "", OrderOf(classId), name)) return c;
    }
    return nullptr;
}

struct Object {
    std::string name;
    ObjectData data;
    int picture;
    int verdict; // 0, HOOK_SKIP or HOOK_DISABLE
};

struct Shape {
    int rootsBefore, rootsAfter;
    int sortMode; // 0 plain, 1 parent sorts, 2 parent sorts and passes it on, 3 root flags sort
    bool focusOnParent, buttonClick;
};

class TreeUnderTest {
  public:
    explicit TreeUnderTest(const Shape& shape) {
        LoadLibraryOnce("");
        owner = CreateWindowExA(0, "BrowserTestHost", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 240,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        tree = CreateTreeWindow(g_library.moduleInstance, owner, 0, 0, 260, 200,
                                TREE_STYLE_ROOTCOLUMN | WS_BORDER, 0, 221);
        ShowWindow(tree, SW_SHOW);
        button = DefineButton(tree, -1, 0, nullptr, nullptr, nullptr, nullptr, BD_CLICKTOGGLES);
        for (int row = 0; row < 13; ++row)
            DefinePicture(tree, -1, kObjectClassRows[row].id, g_library.objectClassPictures[row],
                          nullptr, 0);
        for (int i = 0; i < shape.rootsBefore; ++i)
            AddRoot("before" + std::to_string(i));
        parent = AddRoot("Parent");
        for (int i = 0; i < shape.rootsAfter; ++i)
            AddRoot("after" + std::to_string(i));
        if (shape.sortMode == 1) SetSorted(tree, parent, 0);
        if (shape.sortMode == 2) SetSorted(tree, parent, 1);
        if (shape.sortMode == 3) SetSorted(tree, nullptr, 1);
        if (shape.focusOnParent) SetFocusLine(tree, GetNodeLine(tree, parent));
        GetTreeInstance(tree)->mouse.buttonClickActive = shape.buttonClick;
    }
    ~TreeUnderTest() { DestroyWindow(owner); }

    TreeNode* AddRoot(const std::string& text) {
        NodeDef* d = AllocNodeDefs(tree, 1);
        SetNodeDefText(tree, d, 0, (int32_t)text.size(), text.c_str(), 0);
        SetNodeDefButton(tree, d, 0, button);
        ObjectData data = {DS_CONTAINER_ENTRY, 3, 0};
        SetNodeDefData(tree, d, 0, sizeof data, &data);
        AddChildNodes(tree, nullptr, 1, d);
        TreeNode* n = GetNodeDefNode(tree, d, 0);
        FreeNodeDefs(tree, d);
        return n;
    }

    // The listing as one insertion per object.
    void ListOneByOne(const std::vector<Object>& objects) {
        int added = 0;
        for (const Object& o : objects) {
            if (o.verdict == HOOK_SKIP) continue;
            NodeDef* d = AllocNodeDefs(tree, 1);
            SetNodeDefText(tree, d, 0, (int32_t)o.name.size(), o.name.c_str(), 0);
            SetNodeDefData(tree, d, 0, sizeof o.data, &o.data);
            if (IsContainer(o)) SetNodeDefButton(tree, d, 0, button);
            SetNodeDefPicture(tree, d, 0, 0, o.picture);
            SetNodeDefDisabled(tree, d, 0, o.verdict == HOOK_DISABLE);
            TreeNode* sibling = nullptr;
            if (added) {
                sibling = SiblingToGoBefore(tree, parent, o.data.classId, o.name.c_str());
                TreeNode* found = reinterpret_cast<TreeNode*>(1); // to be overwritten
                FindInsertPosition(tree, parent, &found, o.data.classId, o.name.c_str());
                ASSERT_EQ(found, sibling) << o.name << " of class " << o.data.classId;
            }
            int rc = sibling ? InsertSiblingNodes(tree, sibling, 1, 1, d)
                             : AddChildNodes(tree, parent, 1, d);
            if (rc == 0) ++added;
            FreeNodeDefs(tree, d);
        }
    }

    void ListInOnePass(const std::vector<Object>& objects) {
        ListingOrder order(tree, parent);
        for (const Object& o : objects) {
            if (o.verdict == HOOK_SKIP) continue;
            ASSERT_EQ(order.Add(o.name.c_str(), o.data, o.picture, o.verdict == HOOK_DISABLE,
                                IsContainer(o), button),
                      0);
        }
        bool failed = false;
        order.Flush(&failed);
        ASSERT_FALSE(failed);
    }

    static bool IsContainer(const Object& o) {
        return o.data.classId == 2 || o.data.classId == 3 || o.data.classId == 12;
    }

    // Everything a line shows or keeps, one string per line, and the view's state.
    std::vector<std::string> Describe() {
        std::vector<std::string> out;
        TreeInstance* ti = GetTreeInstance(tree);
        for (int i = 0; i < ti->content.lineCount; ++i) {
            LineEntry* e = GetLineEntry(tree, i);
            TreeNode* n = e->node;
            std::string d = std::string(n->text ? n->text : "") + "|" + std::to_string(e->state) +
                            "|" + std::to_string(e->connectors) + "|" + std::to_string(n->flags) +
                            "|" + std::to_string(n->button) + "|" + std::to_string(n->picture[0]) +
                            "|" + std::to_string(n->childCount) + "|" +
                            std::to_string(GetNodeLine(tree, n));
            if (auto* data = static_cast<ObjectData*>(n->userData))
                d += "|" + std::to_string(data->objectFlags) + "/" + std::to_string(data->classId);
            out.push_back(d);
        }
        out.push_back("top " + std::to_string(ti->scroll.topLine) + " focus " +
                      std::to_string(ti->selection.focusLine) + " lines " +
                      std::to_string(ti->content.lineCount) + " width " +
                      std::to_string(ti->content.contentWidth));
        return out;
    }

    HWND owner = nullptr, tree = nullptr;
    TreeNode* parent = nullptr;
    int button = 0;
};

std::vector<Object> RandomContainer(std::mt19937& rng, int count) {
    static const uint32_t classes[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 5, 5};
    static const char alphabet[] = "aAbBzZ_-.1~ \xe9\xc9";
    std::vector<Object> out;
    for (int i = 0; i < count; ++i) {
        Object o;
        // Short names tie often; long ones share a prefix longer than a sort key's first bytes.
        bool longName = rng() % 4 == 0;
        int length = longName ? 1 + (int)(rng() % 6) : 1 + (int)(rng() % 5);
        if (longName)
            o.name = rng() % 2 ? "Aaaaaaaaaaaaaaaa" : rng() % 2 ? "aaaaaaaaaaaaaaaA" : "aaaaaaaA";
        for (int k = 0; k < length; ++k)
            o.name += alphabet[rng() % (sizeof alphabet - 1)];
        o.data = {0, classes[rng() % (sizeof classes / sizeof classes[0])], 0};
        if (o.data.classId == 2 || o.data.classId == 3 || o.data.classId == 12)
            o.data.objectFlags = DS_CONTAINER_ENTRY;
        o.picture = (int)(rng() % 13);
        unsigned v = rng() % 10;
        o.verdict = v == 0 ? HOOK_SKIP : v == 1 ? HOOK_DISABLE : 0;
        out.push_back(o);
    }
    return out;
}

} // namespace

TEST(BrowserListingOrder, OnePassMatchesOneByOneOnRandomContainers) {
    std::mt19937 rng(20261218);
    for (int round = 0; round < 400; ++round) {
        Shape shape = {(int)(rng() % 14), (int)(rng() % 3), (int)(rng() % 4), rng() % 2 == 0,
                       rng() % 4 == 0};
        int count = round % 50 == 0 ? 1 + (int)(rng() % 1500) : (int)(rng() % 80);
        std::vector<Object> objects = RandomContainer(rng, count);
        SCOPED_TRACE("round " + std::to_string(round) + " objects " + std::to_string(count) +
                     " sort " + std::to_string(shape.sortMode) + " focus " +
                     std::to_string(shape.focusOnParent) + " click " +
                     std::to_string(shape.buttonClick) + " roots " +
                     std::to_string(shape.rootsBefore));
        TreeUnderTest plain(shape), fast(shape);
        plain.ListOneByOne(objects);
        fast.ListInOnePass(objects);
        ASSERT_EQ(fast.Describe(), plain.Describe());
        std::string why;
        ASSERT_TRUE(CheckTreeInvariants(fast.tree, &why)) << why;
    }
}

// Names of ASCII letters, digits and spaces: A to Z folded, then byte by byte; others by the
// code page's collation (1252 here), an accented capital beside its letter.
TEST(BrowserListingOrder, KeysFoldAsciiLettersAndFollowTheCollationBeyond) {
    struct Case {
        int orderA;
        const char* a;
        int orderB;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {6, "Alice", 6, "bob", -1},
        {6, "alice", 6, "ALICE", 0},
        {6, "Zed", 12, "Abe", -1},
        {6, "a_", 6, "aZ", -1},
        {6, "\xe9", 6, "z", -1},
        {6, "\xc9", 6, "\xe9", 0},
        {6, "ab", 6, "a", 1},
        {2, "zz", 3, "aa", -1},
        {16, "", 16, "", 0},
        {6, "\xc9milie", 6, "Eva", -1},
        {6, "\xc4rger", 6, "Bauer", -1},
        {6, "Zo\xeb", 6, "zulu", -1},
        {6, "User 10", 6, "User 9", -1},
        {2, "\xc9quipe R&D", 6, "Alice", -1},
    };
    for (const Case& c : cases) {
        int r = CompareObjectKeys(c.orderA, c.a, c.orderB, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
}

// More objects than lines left: the first by key are kept (the earlier of equal keys), placed
// as the one-by-one listing of those objects alone; a long listing is thinned on the way.
TEST(BrowserListingOrder, KeepsTheFirstObjectsByKeyWhenLinesRunOut) {
    std::mt19937 rng(7);
    for (int sortMode : {0, 2}) {
        SCOPED_TRACE("sort " + std::to_string(sortMode));
        Shape shape = {LINE_LIMIT - 60, 0, sortMode, true, false};
        std::vector<Object> objects = RandomContainer(rng, 5000);
        for (Object& o : objects)
            o.verdict = 0;
        TreeUnderTest plain(shape), fast(shape);
        const int room = LINE_LIMIT - GetTreeInstance(fast.tree)->content.lineCount;
        ASSERT_EQ(room, 59);

        std::vector<int> byKey(objects.size());
        for (size_t i = 0; i < byKey.size(); ++i)
            byKey[i] = (int)i;
        std::stable_sort(byKey.begin(), byKey.end(), [&](int a, int b) {
            return KeyGreater(OrderOf(objects[b].data.classId), objects[b].name.c_str(),
                              OrderOf(objects[a].data.classId), objects[a].name.c_str());
        });
        byKey.resize(room);
        std::sort(byKey.begin(), byKey.end());
        std::vector<Object> kept;
        for (int i : byKey)
            kept.push_back(objects[i]);
        plain.ListOneByOne(kept);

        ListingOrder order(fast.tree, fast.parent);
        for (const Object& o : objects)
            ASSERT_EQ(order.Add(o.name.c_str(), o.data, o.picture, false,
                                TreeUnderTest::IsContainer(o), fast.button),
                      0);
        bool failed = false;
        EXPECT_EQ(order.Flush(&failed), room);
        EXPECT_FALSE(failed);
        EXPECT_EQ(order.LeftOut(), (int32_t)objects.size() - room);
        ASSERT_EQ(fast.Describe(), plain.Describe());
    }
}
