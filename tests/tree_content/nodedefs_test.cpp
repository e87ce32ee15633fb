// Definition blocks: sizes, the setters' ownership rules, out-of-memory outcomes and the refusal
// of pointers that are not live blocks.
#include "content_fixture.h"

#include <cstring>

using namespace content_test;

namespace {

// Definitions are allocated, filled and freed here without ever being inserted into the tree.
// Comparing the live allocation count before and after shows that the copies a definition owns are
// released, and the callers' own buffers are checked afterwards to show that borrowed memory is
// left alone. The setters replace what a definition held before, so the order of calls within a
// test matters.
class TreeContentDefs : public ContentTree {};

TEST_F(TreeContentDefs, BlockSizesAndZeroedDefinitions) {
    struct Case {
        int32_t count;
        bool made;
    } cases[] = {{1, true}, {512, true}, {513, false}, {0, false}, {-1, false}};
    // Counts from 1 to 512 give a block; 0, negative counts and 513 give null, and then there is
    // nothing to inspect or free.
    for (const Case& c : cases) {
        NodeDef* d = AllocNodeDefs(tree, c.count);
        EXPECT_EQ(d != nullptr, c.made) << c.count;
        if (!d) continue;
        NodeDef zero{};
        for (int32_t k = 0; k < c.count; ++k)
            ASSERT_EQ(std::memcmp(&d[k], &zero, sizeof zero), 0) << c.count << " #" << k;
        EXPECT_EQ(FreeNodeDefs(tree, d), 0);
    }
}

TEST_F(TreeContentDefs, TextOwnershipAndFlags) {
    const long before = PlatLiveAllocations();
    NodeDef* d = AllocNodeDefs(tree, 4);
    ASSERT_NE(d, nullptr);
    char borrowed[] = "hello world";

    // a length with its top bit set borrows the caller's text
    ASSERT_EQ(SetNodeDefText(tree, d, 0, (int32_t)(0x80000000u | 5u), borrowed, 0), 0);
    EXPECT_EQ(d[0].text, borrowed);
    // Only the low bits are the length. The borrowed text runs on after "hello" with no terminator
    // at 5, so textLength is what ends it.
    EXPECT_EQ(d[0].textLength, 5);
    EXPECT_TRUE(d[0].flags & DEF_TEXT_BORROWED);
    // a positive length afterwards copies into a fresh block and the text is no longer borrowed
    ASSERT_EQ(SetNodeDefText(tree, d, 0, 4, "copy", 0), 0);
    EXPECT_NE(d[0].text, borrowed);
    EXPECT_STREQ(d[0].text, "copy");
    EXPECT_FALSE(d[0].flags & DEF_TEXT_BORROWED);

    // An owned text is cut to the given length and terminated. A length beyond the end of the text
    // is reduced, 9 to 3 for "abc", while a null text keeps the length it was given, here 5.
    struct Case {
        int32_t length;
        const char* text;
        uint32_t flags;
        const char* stored;
        int32_t storedLength;
        uint32_t flagsAfter;
    } cases[] = {
        {3, "abcdef", 0, "abc", 3, 0},
        {6, "abcdef", DEF_DISABLED, "abcdef", 6, DEF_DISABLED},
        {9, "abc", 0, "abc", 3, 0}, // the text ends before the length: bytes after it are not text
        {5, nullptr, 0, nullptr, 5, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SetNodeDefText(tree, d, 1, c.length, c.text, c.flags), 0);
        if (c.stored) {
            EXPECT_STREQ(d[1].text, c.stored);
        } else {
            EXPECT_EQ(d[1].text, nullptr);
        }
        EXPECT_EQ(d[1].textLength, c.storedLength) << c.length;
        EXPECT_EQ(d[1].flags, c.flagsAfter) << c.length;
        // Cleared so that the flags expected in the next row do not depend on this one; otherwise
        // DEF_DISABLED could carry over from the second row.
        d[1].flags = 0;
    }

    // the definition's own text as the source: truncation in place
    ASSERT_EQ(SetNodeDefText(tree, d, 2, 7, "tabular", 0), 0);
    // Source and destination are the same definition, so the old block must not be released before
    // its first three characters have been taken.
    ASSERT_EQ(SetNodeDefText(tree, d, 2, 3, d[2].text, 0), 0);
    EXPECT_STREQ(d[2].text, "tab");

    EXPECT_EQ(FreeNodeDefs(tree, d), 0);
    EXPECT_STREQ(borrowed, "hello world");
    EXPECT_EQ(PlatLiveAllocations(), before);
}

TEST_F(TreeContentDefs, TextCopyOutOfMemory) {
    const long before = PlatLiveAllocations();
    NodeDef* d = AllocNodeDefs(tree, 1);
    ASSERT_EQ(SetNodeDefText(tree, d, 0, 3, "old", 0), 0);
    PlatFailAllocation(1, FALSE); // a longer text needs a new block
    // The failed call loses the old text too, leaving null with length 0, so no length is left
    // that describes a missing text. The new flag is not applied either.
    EXPECT_EQ(SetNodeDefText(tree, d, 0, 5, "newer", DEF_GRAYED), TREE_ERR_NOMEMORY);
    EXPECT_EQ(d[0].text, nullptr);
    EXPECT_EQ(d[0].textLength, 0);
    EXPECT_FALSE(d[0].flags & DEF_GRAYED);
    EXPECT_EQ(FreeNodeDefs(tree, d), 0);
    EXPECT_EQ(PlatLiveAllocations(), before);
}

TEST_F(TreeContentDefs, DataOwnership) {
    const long before = PlatLiveAllocations();
    NodeDef* d = AllocNodeDefs(tree, 2);
    unsigned char bytes[12];
    for (int k = 0; k < 12; ++k)
        bytes[k] = (unsigned char)(k * 7);
    // A length above 0 makes the definition own a copy. With 0 it only stores the pointer, and
    // neither the setter nor FreeNodeDefs may free it.
    ASSERT_EQ(SetNodeDefData(tree, d, 0, 12, bytes), 0);
    EXPECT_NE(d[0].data, bytes);
    EXPECT_EQ(d[0].dataLength, 12u);
    EXPECT_EQ(std::memcmp(d[0].data, bytes, 12), 0);
    // a length of 0 keeps the caller's pointer, also over an owned copy (which goes)
    ASSERT_EQ(SetNodeDefData(tree, d, 0, 0, bytes), 0);
    EXPECT_EQ(d[0].data, bytes);
    EXPECT_EQ(d[0].dataLength, 0u);
    ASSERT_EQ(SetNodeDefData(tree, d, 1, 4, bytes), 0);
    PlatFailAllocation(1, FALSE);
    EXPECT_EQ(SetNodeDefData(tree, d, 1, 8, bytes), TREE_ERR_NOMEMORY);
    // As with texts, a failed replacement leaves neither the old copy nor a length behind.
    EXPECT_EQ(d[1].data, nullptr);
    EXPECT_EQ(d[1].dataLength, 0u);
    EXPECT_EQ(FreeNodeDefs(tree, d), 0);
    EXPECT_EQ(bytes[11], 77); // the plain pointer was not freed or written
    EXPECT_EQ(PlatLiveAllocations(), before);
}

// Indexes are stored plus one, so 0 in a zeroed definition means none: picture 2 is kept as 3, and
// -1 clears the field to 0. Slots run from 0 to 3, and the index must be below the count set in
// the view.
TEST_F(TreeContentDefs, PictureAndButtonIndexes) {
    ti->view.pictureCount = 3;
    ti->view.buttonCount = 2;
    NodeDef* d = AllocNodeDefs(tree, 1);
    struct Case {
        int slot, index, result, stored;
    } pictures[] = {{0, 0, 0, 1},
                    {3, 2, 0, 3},
                    {4, 0, TREE_ERR_BADPARAM, -1},
                    {-1, 0, TREE_ERR_BADPARAM, -1},
                    {1, 3, TREE_ERR_BADPARAM, -1},
                    {2, -1, 0, 0}};
    for (const Case& c : pictures) {
        // The old value is read only for a slot that exists, since slots -1 and 4 are outside the
        // array. The -1 in the rejected rows is never compared; those rows check that the old
        // value survived.
        int32_t old = c.slot >= 0 && c.slot < 4 ? d[0].picture[c.slot] : 0;
        EXPECT_EQ(SetNodeDefPicture(tree, d, 0, c.slot, c.index), c.result)
            << c.slot << "," << c.index;
        if (c.slot >= 0 && c.slot < 4) {
            EXPECT_EQ(d[0].picture[c.slot], c.result == 0 ? c.stored : old);
        }
    }
    // The rows build on each other: index 1 stores 2, the two rejected calls must leave that 2 in
    // place, and -1 then resets it to 0.
    struct ButtonCase {
        int index, result, stored;
    } buttons[] = {
        {0, 0, 1}, {1, 0, 2}, {2, TREE_ERR_BADPARAM, 2}, {-2, TREE_ERR_BADPARAM, 2}, {-1, 0, 0}};
    for (const ButtonCase& c : buttons) {
        EXPECT_EQ(SetNodeDefButton(tree, d, 0, c.index), c.result) << c.index;
        EXPECT_EQ(d[0].button, c.stored) << c.index;
    }
    EXPECT_EQ(FreeNodeDefs(tree, d), 0);
}

TEST_F(TreeContentDefs, FreeRefusesWhatIsNotALiveBlock) {
    // a look-alike header in memory that never was a block
    struct FakeBlock {
        char signature[8] = "PKDE";
        int32_t count = 1;
        int32_t reserved = 0;
        NodeDef defs[1]{};
    } fake;
    char text[] = "mine";
    fake.defs[0].text = text;
    const long before = PlatLiveAllocations();
    EXPECT_EQ(FreeNodeDefs(tree, fake.defs), TREE_ERR_BADPARAM);
    EXPECT_EQ(FreeNodeDefs(tree, nullptr), TREE_ERR_BADPARAM);

    NodeDef* d = AllocNodeDefs(tree, 2);
    EXPECT_EQ(FreeNodeDefs(tree, d + 1), TREE_ERR_BADPARAM); // not the first definition
    EXPECT_EQ(FreeNodeDefs(tree, d), 0);
    // The block is gone by now, so the refusal cannot depend on reading its header.
    EXPECT_EQ(FreeNodeDefs(tree, d), TREE_ERR_BADPARAM); // freed already
    EXPECT_EQ(PlatLiveAllocations(), before);
    EXPECT_STREQ(text, "mine");
}

TEST_F(TreeContentDefs, FreeReleasesOwnedTextsAndDataOnly) {
    const long before = PlatLiveAllocations();
    NodeDef* d = AllocNodeDefs(tree, 3);
    char borrowed[] = "borrowed";
    int value = 5;
    SetNodeDefText(tree, d, 0, 4, "own0", 0);
    SetNodeDefText(tree, d, 1, (int32_t)(0x80000000u | 8u), borrowed, 0);
    SetNodeDefData(tree, d, 1, sizeof value, &value);
    SetNodeDefData(tree, d, 2, 0, &value);
    // The three allocations are the definition block, the copy of "own0" and the copied int. The
    // borrowed text and the data stored with length 0 add none.
    EXPECT_EQ(PlatLiveAllocations(), before + 3);
    EXPECT_EQ(FreeNodeDefs(tree, d), 0);
    EXPECT_EQ(PlatLiveAllocations(), before);
}

} // namespace
