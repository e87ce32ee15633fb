// The focus, the selection, the range and the top line following the lines the content inserts
// and removes.
#include "tree/input/access.h"

using namespace input;

// Lines at or below the insertion point move down by count: with at 5 and count 3, an anchor on 7
// becomes 10 and one on 4 stays.
void FollowInsertedLines(HWND tree, int32_t at, int32_t count, int hadLines) {
    Parts ti = PartsOf(tree);
    if (!ti) return;
    TreeSelection* s = ti.selection;
    if (s->focusLine != -1 && hadLines && s->focusLine >= at) s->focusLine += count;
    if (s->anchorLine >= at) s->anchorLine += count;
    if (s->rangeEnd >= at) s->rangeEnd += count;
    // Strictly greater: when the insertion is at the top line itself, the view stays put and the
    // new lines show there.
    if (ti.scroll->topLine > at) ti.scroll->topLine += count;
}

// The removed block is parentLine + 1 to parentLine + count. Returns 1 when the focus was inside
// it and has fallen back to the parent.
int FollowRemovedLines(HWND tree, int32_t parentLine, int32_t count, int32_t selectedRemoved) {
    Parts ti = PartsOf(tree);
    if (!ti) return 0;
    TreeSelection* s = ti.selection;
    const int32_t q = parentLine, r = count;
    auto inRange = [&](int32_t line) { return line >= q + 1 && line <= q + r; };
    s->selectedCount -= selectedRemoved < s->selectedCount ? selectedRemoved : s->selectedCount;
    if (s->selectedCount == 0) {
        s->firstSelectedLine = s->anchorLine = s->rangeEnd = -1;
    } else if (s->firstSelectedLine >= q + 1) {
        // With parent 4 and count 3, a first selected line of 6 becomes 5, the line now following
        // the parent, and 9 becomes 6.
        s->firstSelectedLine = inRange(s->firstSelectedLine) ? q + 1 : s->firstSelectedLine - r;
    }
    if (s->anchorLine != -1) {
        if (inRange(s->anchorLine))
            s->anchorLine = -1;
        else if (s->anchorLine > q + r)
            s->anchorLine -= r;
    }
    // A range needs both ends, so losing its moving end clears the anchor too.
    if (s->anchorLine != -1) {
        if (inRange(s->rangeEnd))
            s->anchorLine = s->rangeEnd = -1;
        else if (s->rangeEnd > q + r)
            s->rangeEnd -= r;
    }
    TreeScroll* scroll = ti.scroll;
    if (q + r + 1 < scroll->topLine)
        scroll->topLine = scroll->topLine - r > 0 ? scroll->topLine - r : 0;
    if (s->focusLine > q + r) {
        s->focusLine -= r;
    } else if (inRange(s->focusLine)) {
        s->focusLine = q;
        return 1;
    }
    return 0;
}

void ForgetSelection(HWND tree) {
    Parts ti = PartsOf(tree);
    if (!ti) return;
    ti.selection->anchorLine = -1;
    ti.selection->focusLine = -1;
    ti.selection->firstSelectedLine = -1;
    ti.selection->selectedCount = 0;
}
