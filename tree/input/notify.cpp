// The tree control's event record and the notifications it sends to its parent.
#include "tree/input/access.h"

using namespace input;

namespace {

// Bits every fill shares: the node's state and the selection and key state.
uint32_t CommonFlags(const input::Parts& ti, const LineEntry* e) {
    const TreeNode* node = e->node;
    // Exactly one of the two is set; collapsed just means that the node is not expanded, whether
    // or not it has children.
    uint32_t flags = (node->flags & NODE_EXPANDED) ? NF_EXPANDED : NF_COLLAPSED;
    if (node->flags & NODE_TEXTMARK) flags |= NF_TEXTMARK;
    if (IsSelected(e)) flags |= NF_SELECTED;
    // Needs at least two selected lines; a single one gives NF_SELECTED without this.
    if (ti.selection->selectedCount > 1) flags |= NF_MULTIPLE;
    if (KeyHeld(VK_CONTROL)) flags |= NF_CONTROL;
    if (KeyHeld(VK_SHIFT)) flags |= NF_SHIFT;
    if (ti.selection->addMode) flags |= NF_ADDMODE;
    return flags;
}

} // namespace

// Fills the shared record for a selection change that has no mouse point. On an invalid line the
// record keeps its earlier content.
void FillSelectionEvent(HWND tree, int32_t line, int keyEvent, UINT key) {
    input::Parts ti = input::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti || !ti.notifyInfo || !ValidLine(ti, line)) return;
    const LineEntry* e = EntryAt(table, line);
    NotifyInfo* ni = ti.notifyInfo;
    uint32_t flags = CommonFlags(ti, e);
    if (keyEvent) {
        flags |= NF_KEYBOARD;
        if (e->node->flags & NODE_DISABLED) flags |= NF_DISABLED;
    }
    // No part of the line was hit, so every part field is -1, the same value HitTestLine uses for
    // a part it did not find.
    ni->slot = ni->pictureId = ni->pictureIndex = ni->reserved4 = ni->partLeft = -1;
    ni->flags = flags;
    ni->key = keyEvent ? key : 0;
    ni->node = e->node;
    ni->topLine = ti.scroll->topLine;
    ni->reserved11 = ni->reserved12 = 0;
}

// Finds the part of a line under x, going from left to right: indent and button, picture slots,
// text, and the space after it. Overwrites the shared record and returns the left edge of the
// button or slot that was hit, or -1 for anything else.
int HitTestLine(HWND tree, int x, int32_t line) {
    input::Parts ti = input::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti || !ti.notifyInfo || !ValidLine(ti, line)) return -1;
    const LineEntry* e = EntryAt(table, line);
    const TreeNode* node = e->node;
    NotifyInfo* ni = ti.notifyInfo;
    int slot = -1, pictureId = -1, pictureIndex = -1, partLeft = -1;
    uint32_t flags = 0;

    // With origin 0, level 2 and indent 16 the line's pictures start at 32, or at 48 with a root
    // column. The origin is negative when the view is scrolled sideways.
    int x0 = LineOrigin(tree) + LineLevel(e) * ti.view->levelIndent;
    if (ti.view->style & TREE_STYLE_ROOTCOLUMN) x0 += ti.view->levelIndent;
    if (x < x0) {
        flags |= NF_INDENT;
        // The button sits in the last indent column before the pictures. Button numbers count from
        // 1, and 0 means none, hence the index one lower.
        if (node->button > 0 && x > x0 - ti.view->levelIndent) {
            flags |= NF_BUTTON;
            pictureIndex = node->button - 1;
            partLeft = x0 - ti.view->levelIndent;
        }
    } else {
        int pos = x0;
        bool hit = false;
        const uint32_t last = LastPictureSlot(node);
        if (last != NODE_NO_PICTURE) {
            for (uint32_t i = 0; i <= last && i < 4; ++i) {
                // Holds the right edge of slot i: from 48 with widths 16 and 20 the edges are 64
                // and 84, so x 70 hits slot 1, whose left edge is 64.
                pos += ti.view->slots[i].width;
                if (x < pos) {
                    flags |= NF_SLOT | NF_PICTURE;
                    slot = (int)i;
                    partLeft = pos - ti.view->slots[i].width;
                    const int p = node->picture[i];
                    // An empty slot still counts as hit, but its picture index and value stay -1.
                    if (p > 0) {
                        pictureIndex = p - 1;
                        pictureId = GetPictureValue(tree, p - 1);
                    }
                    hit = true;
                    break;
                }
            }
        }
        // The position is now the right edge of the last slot, or the line's start if it has no
        // pictures, and the text is measured from there.
        if (!hit)
            flags |= x > pos + ti.view->textGap + node->textWidth + ti.view->textEndGap
                         ? NF_RIGHTOFTEXT
                         : NF_TEXT;
    }
    flags |= NF_MOUSE | CommonFlags(ti, e);
    if (node->flags & NODE_DISABLED) flags |= NF_DISABLED;

    ni->slot = slot;
    ni->pictureId = pictureId;
    ni->pictureIndex = pictureIndex;
    ni->reserved4 = -1;
    ni->flags = flags;
    ni->key = 0;
    ni->node = e->node;
    ni->topLine = ti.scroll->topLine;
    ni->partLeft = partLeft;
    ni->reserved11 = ni->reserved12 = 0;
    return partLeft;
}

// Returns the control's own record, which the next hit test or selection event overwrites. A point
// outside the client area or on no line gives null and leaves the record alone.
NotifyInfo* HitTestPoint(HWND tree, int x, int y) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti || ti.view->lineHeight <= 0) return nullptr;
    if (y < 0 || y >= ti.view->clientHeight || x < 0 || x >= ti.view->clientWidth) return nullptr;
    const int32_t line = y / ti.view->lineHeight + ti.scroll->topLine;
    if (!ValidLine(ti, line)) return nullptr;
    HitTestLine(tree, x, line);
    return ti.notifyInfo;
}

// Sends the record as it stands, so it must be filled beforehand. The owner runs before
// SendMessageA returns and may destroy the control, so callers must check for that before they use
// its parts again.
int NotifyOwner(HWND tree, UINT notification) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti || !ti.notifyInfo) return 1;
    // The view may have scrolled since the record was filled, as it does when a clicked line is
    // brought in.
    ti.notifyInfo->topLine = ti.scroll->topLine;
    if (notification != TN_SELCHANGE && notification != TN_ACTIVATE &&
        notification != TN_RIGHTCLICK)
        return 1;
    SendMessageA(GetParent(tree), notification, (WPARAM)tree, (LPARAM)ti.notifyInfo);
    return 1;
}

// Gives the node of the last event filled in, which need not be the node that has the focus now.
TreeNode* GetEventNode(HWND tree) {
    input::Parts ti = input::PartsOf(tree);
    return ti && ti.notifyInfo ? ti.notifyInfo->node : nullptr;
}

int IsEventNodeExpanded(HWND tree) {
    input::Parts ti = input::PartsOf(tree);
    return ti && ti.notifyInfo && (ti.notifyInfo->flags & NF_EXPANDED) ? 1 : 0;
}
