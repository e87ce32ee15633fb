// Picture and button tables: chosen and first free indexes, growth, redefinition and limits.
#include "tree_fixture.h"

using namespace render_test;

namespace {

// Checks the two tables that nodes refer to by index, one for pictures and one for buttons. A
// define call takes a chosen index, or -1 for the first free entry, and returns the index used or
// an error code; the tests then read the entries back through ti->view or GetPictureValue. The
// tables store the bitmap handles they are given, and the test keeps ownership of the bitmaps.
// TearDown therefore destroys the tree first and deletes the two bitmaps afterwards.
class TreeRenderTables : public TreeFixture {
  protected:
    HBITMAP a = nullptr, b = nullptr;
    void SetUp() override {
        TreeFixture::SetUp();
        MakeTree(200, 100);
        a = SolidBitmap(4, 4, RGB(1, 2, 3));
        b = SolidBitmap(4, 4, RGB(4, 5, 6));
    }
    void TearDown() override {
        TreeFixture::TearDown();
        DeleteObject(a);
        DeleteObject(b);
    }
};

// Defining index 5 with two entries present grows the table to six and leaves 2 to 4 empty. The
// next call with -1 takes 2, the lowest free entry, instead of appending at 6.
TEST_F(TreeRenderTables, GrowingToAChosenIndexLeavesFreeEntriesForLater) {
    ASSERT_EQ(DefinePicture(tree, -1, 10, a, nullptr, 0), 0);
    ASSERT_EQ(DefinePicture(tree, -1, 11, b, nullptr, 0), 1);
    EXPECT_EQ(DefinePicture(tree, 5, 15, a, b, 0x77), 5);
    ASSERT_EQ(ti->view.pictureCount, 6);
    for (int i = 2; i <= 4; ++i) {
        EXPECT_EQ(ti->view.pictures[i].normalBitmap, nullptr);
        EXPECT_EQ(ti->view.pictures[i].flags, 0u);
    }
    const PictureDef& e = ti->view.pictures[5];
    EXPECT_EQ(e.value, 15);
    EXPECT_EQ(e.flags, PD_BITMAP); // the options have no effect
    EXPECT_EQ(e.alternateBitmap, b);
    EXPECT_EQ(DefinePicture(tree, -1, 12, b, nullptr, 0), 2);
    // Values set before and after the growth must both survive it.
    EXPECT_EQ(GetPictureValue(tree, 5), 15);
    EXPECT_EQ(GetPictureValue(tree, 0), 10);
}

// Only a normal bitmap marks a picture entry as taken. The second define gets index 1 and its
// value can be read, but the next call with -1 receives the same index and replaces value 2 with
// 3.
TEST_F(TreeRenderTables, AnEntryWithoutBitmapCountsAsFree) {
    ASSERT_EQ(DefinePicture(tree, -1, 1, a, nullptr, 0), 0);
    ASSERT_EQ(DefinePicture(tree, -1, 2, nullptr, nullptr, 0), 1);
    EXPECT_EQ(GetPictureValue(tree, 1), 2);
    EXPECT_EQ(DefinePicture(tree, -1, 3, b, nullptr, 0), 1);
    EXPECT_EQ(GetPictureValue(tree, 1), 3);
    // a redefinition overwrites the entry
    EXPECT_EQ(DefinePicture(tree, 0, 9, b, nullptr, 0), 0);
    EXPECT_EQ(ti->view.pictures[0].normalBitmap, b);
    EXPECT_EQ(GetPictureValue(tree, 0), 9);
    EXPECT_EQ(ti->view.pictureCount, 2);
}

// The control's plus and minus boxes are used only when neither main bitmap is given, and the
// alternates passed with them are then dropped. With just an expanded bitmap, the collapsed one
// stays null and gets no default.
TEST_F(TreeRenderTables, ButtonsDefaultToTheControlsBoxes) {
    EXPECT_EQ(DefineButton(tree, -1, 0, nullptr, b, nullptr, b, BD_CLICKTOGGLES), 0);
    const ButtonDef& d = ti->view.buttons[0];
    EXPECT_EQ(d.flags, 0x82u);
    EXPECT_EQ(d.expandedBitmap, ti->view.minusBitmap);
    EXPECT_EQ(d.collapsedBitmap, ti->view.plusBitmap);
    EXPECT_EQ(d.expandedAlternate, nullptr);
    EXPECT_EQ(d.collapsedAlternate, nullptr);
    EXPECT_NE(ti->view.minusBitmap, nullptr);

    EXPECT_EQ(DefineButton(tree, -1, 5, a, b, nullptr, nullptr, 0), 1);
    const ButtonDef& own = ti->view.buttons[1];
    EXPECT_EQ(own.expandedBitmap, a);
    EXPECT_EQ(own.expandedAlternate, b);
    EXPECT_EQ(own.collapsedBitmap, nullptr);
    // The call passes no options, so BD_DEFINED is set by the define itself.
    EXPECT_EQ(own.flags, BD_DEFINED);
    EXPECT_EQ(own.value, 5);
    // a button with only a collapsed bitmap is in use too
    EXPECT_EQ(DefineButton(tree, -1, 6, nullptr, nullptr, a, nullptr, 0), 2);
    EXPECT_EQ(ti->view.buttons[2].expandedBitmap, nullptr);
    EXPECT_EQ(ti->view.buttonCount, 3);
}

// Valid indexes run from 0 to 511. While -1 asks a define call for the first free entry,
// GetPictureValue treats it as a bad index.
TEST_F(TreeRenderTables, IndexesOutsideTheTable) {
    struct Case {
        int index;
        int expected;
    };
    // The refused indexes come first, while the tables are still empty; 511 then grows them to
    // their full size in one step.
    const Case cases[] = {{512, TREE_ERR_BADDEFINDEX}, {100000, TREE_ERR_BADDEFINDEX}, {511, 511}};
    for (const Case& c : cases) {
        EXPECT_EQ(DefinePicture(tree, c.index, 1, a, nullptr, 0), c.expected) << c.index;
        EXPECT_EQ(DefineButton(tree, c.index, 1, a, nullptr, a, nullptr, 0), c.expected) << c.index;
    }
    EXPECT_EQ(ti->view.pictureCount, 512);
    EXPECT_EQ(GetPictureValue(tree, -1), TREE_ERR_BADDEFINDEX);
    EXPECT_EQ(GetPictureValue(tree, 512), TREE_ERR_BADDEFINDEX);
    EXPECT_EQ(GetPictureValue(tree, 511), 1);
}

TEST_F(TreeRenderTables, AFullTableRefusesTheFirstFreeIndex) {
    // The bitmap must not be null here: an entry without one counts as free, and every call would
    // return 0.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(DefinePicture(tree, -1, i, a, nullptr, 0), i);
    EXPECT_EQ(DefinePicture(tree, -1, 1, a, nullptr, 0), TREE_ERR_BADDEFINDEX);
    EXPECT_EQ(ti->view.pictureCount, 512);
}

// A failed growth must leave the old table and its count untouched, so that entries defined
// earlier remain usable.
TEST_F(TreeRenderTables, NoMemoryToGrowKeepsTheTable) {
    ASSERT_EQ(DefinePicture(tree, -1, 7, a, nullptr, 0), 0);
    ASSERT_EQ(DefineButton(tree, -1, 7, a, nullptr, a, nullptr, 0), 0);
    // The failure stays in force beyond the first allocation, because both define calls below have
    // to run into it.
    PlatFailAllocation(1, TRUE);
    EXPECT_EQ(DefinePicture(tree, 40, 1, b, nullptr, 0), TREE_ERR_NOMEMORY);
    EXPECT_EQ(DefineButton(tree, 40, 1, b, nullptr, b, nullptr, 0), TREE_ERR_NOMEMORY);
    // redefining an existing entry needs no memory
    EXPECT_EQ(DefinePicture(tree, 0, 8, b, nullptr, 0), 0);
    PlatFailAllocation(0, FALSE);
    EXPECT_EQ(ti->view.pictureCount, 1);
    EXPECT_EQ(ti->view.buttonCount, 1);
    // The picture shows the redefinition, while the button still has its first bitmap because its
    // only later call failed.
    EXPECT_EQ(ti->view.pictures[0].normalBitmap, b);
    EXPECT_EQ(ti->view.buttons[0].expandedBitmap, a);
}

} // namespace
