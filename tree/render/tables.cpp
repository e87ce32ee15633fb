// The picture and expand-button tables: entries at a chosen or the first free index, growing on
// demand up to 512 entries, redefinable, never removed before the control goes.
#include "frame/frame.h"
#include "tree/window/window.h"

#include <cstring>

namespace {

// Hands out slots in two growing arrays and fills them with bitmaps, flags and a host value.
// DefinePicture and DefineButton first claim an index through the shared Claim template, which
// finds or makes room and clears the entry, and then write the fields. No separate "in use" mark
// is consulted: an entry is free as long as its main bitmap handles are null, so a claimed index
// stays free until it is filled.
bool PictureFree(const PictureDef& e) {
    return e.normalBitmap == nullptr;
}
bool ButtonFree(const ButtonDef& e) {
    return !e.expandedBitmap && !e.collapsedBitmap;
}

template <typename Entry, typename IsFree>
int Claim(Entry*& table, int32_t& count, int index, IsFree isFree) {
    if (index >= PICTURE_TABLE_MAX) return TREE_ERR_BADDEFINDEX;
    // A negative index asks for the first free entry, or for one past the end if there is none.
    if (index < 0) {
        index = count;
        for (int i = 0; i < count; ++i) {
            if (isFree(table[i])) {
                index = i;
                break;
            }
        }
        // a full table has no index left to hand out
        if (index >= PICTURE_TABLE_MAX) return TREE_ERR_BADDEFINDEX;
    }
    // Growth may leave gaps: with 3 entries, index 5 makes the count 6, and the empty 3 and 4 can
    // be handed out later.
    if (index >= count) {
        SIZE_T bytes = sizeof(Entry) * (SIZE_T)(index + 1);
        void* grown = table ? HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, table, bytes)
                            : HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes);
        // A failed reallocation leaves the old block valid, so table and count stay as they were.
        if (!grown) return TREE_ERR_NOMEMORY;
        table = static_cast<Entry*>(grown);
        // zero the new tail ourselves: a reallocation is not bound to do it
        std::memset(table + count, 0, sizeof(Entry) * (SIZE_T)(index + 1 - count));
        count = index + 1;
    }
    // Redefining an entry starts from zero; the bitmaps it held are forgotten here, not deleted.
    std::memset(&table[index], 0, sizeof(Entry));
    return index;
}

} // namespace

int ClaimPictureEntry(HWND tree, int index) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return TREE_ERR_BADPARAM;
    return Claim(ti->view.pictures, ti->view.pictureCount, index, PictureFree);
}

int ClaimButtonEntry(HWND tree, int index) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return TREE_ERR_BADPARAM;
    return Claim(ti->view.buttons, ti->view.buttonCount, index, ButtonFree);
}

int DefinePicture(HWND tree, int index, int32_t value, HBITMAP normal, HBITMAP alternate,
                  uint32_t options) {
    int at = ClaimPictureEntry(tree, index);
    if (at < 0) return at;
    // Fetch the array only after the claim, since growing can move it.
    PictureDef& e = GetTreeInstance(tree)->view.pictures[at];
    e.normalBitmap = normal;
    e.alternateBitmap = alternate;
    e.flags = PD_BITMAP;
    e.value = value;
    return at;
}

int DefineButton(HWND tree, int index, int32_t value, HBITMAP expanded, HBITMAP expandedAlternate,
                 HBITMAP collapsed, HBITMAP collapsedAlternate, uint32_t options) {
    int at = ClaimButtonEntry(tree, index);
    if (at < 0) return at;
    TreeInstance* ti = GetTreeInstance(tree);
    // Only when both main bitmaps are missing do the built-in buttons step in, and the caller's
    // alternates are then dropped. The handles are shared with the view, which deletes them
    // itself.
    if (!expanded && !collapsed) {
        expanded = ti->view.minusBitmap;
        collapsed = ti->view.plusBitmap;
        expandedAlternate = nullptr;
        collapsedAlternate = nullptr;
    }
    ButtonDef& e = ti->view.buttons[at];
    e.expandedBitmap = expanded;
    e.expandedAlternate = expandedAlternate;
    e.collapsedBitmap = collapsed;
    e.collapsedAlternate = collapsedAlternate;
    e.flags = options | BD_DEFINED;
    e.value = value;
    return at;
}

// An entry left as a gap by growth reports 0.
int GetPictureValue(HWND tree, int index) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti || index < 0 || index >= ti->view.pictureCount) return TREE_ERR_BADDEFINDEX;
    return ti->view.pictures[index].value;
}
