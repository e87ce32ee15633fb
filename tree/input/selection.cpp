// Selection and focus of the tree control: the focus line, the selected lines and their counts,
// the sole selection, keyboard ranges from an anchor and the range bits of a mouse sweep.
#include "tree/input/access.h"

using namespace input;

// Keeps the focus line, the selected lines and the keyboard or mouse range in step with the
// screen. The shared selection state holds the focus line, the count and first selected line that
// bound searches, and an anchor whose remembered state decides what a range does to its lines. A
// keyboard range changes lines as it moves, while a mouse sweep first marks them and CommitRange
// turns the marks into selection.
int SetCurrentNode(HWND tree, TreeNode* node, int ensureVisible, int notify) {
    input::Parts ti = input::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti) return TREE_ERR_BADPARAM;
    UpdateWindow(tree);
    const int32_t old = ti.selection->focusLine;
    // Cleared before the old line is repainted, so that it is drawn without the focus; it stays -1
    // when the node is null or refused.
    ti.selection->focusLine = -1;
    if (ValidLine(ti, old)) Repaint(tree, ti, old, !IsSelected(EntryAt(table, old)));
    if (!node) return 0;

    // A node that is not on its line (stale or foreign) is refused like a bad index.
    const int32_t line = NodeLineIn(ti.content, node);
    if (!ValidLine(ti, line) || EntryAt(table, line)->node != node) return TREE_ERR_BADINDEX;
    ti.selection->focusLine = line;
    if (FullyVisible(ti, line))
        Repaint(tree, ti, line, !IsSelected(EntryAt(table, line)));
    else if (ensureVisible)
        ShowLineSubtree(tree, line);
    // The next Shift move in KeyMoveFocus then starts a fresh range from the focus line.
    ti.selection->anchorLine = -1;
    FillSelectionEvent(tree, line, 0, 0);
    // Comes last, because the owner may change the lines while it handles this.
    if (notify) NotifyOwner(tree, TN_SELCHANGE);
    return 0;
}

int SetFocusLine(HWND tree, int32_t line) {
    input::Parts ti = input::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti) return TREE_ERR_BADPARAM;
    TreeNode* node = ValidLine(ti, line) ? EntryAt(table, line)->node : nullptr;
    return SetCurrentNode(tree, node, 1, 1);
}

TreeNode* GetCurrentNode(HWND tree) {
    input::Parts ti = input::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti || !ValidLine(ti, ti.selection->focusLine)) return nullptr;
    return EntryAt(table, ti.selection->focusLine)->node;
}

int SetLineSelected(HWND tree, int32_t line, int select) {
    input::Parts ti = input::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti) return TREE_ERR_BADINDEX;
    UpdateWindow(tree);
    if (!ValidLine(ti, line)) return TREE_ERR_BADINDEX;
    LineEntry* e = EntryAt(table, line);
    const bool was = IsSelected(e);
    if (select) {
        SelectEntry(ti, e, line);
    } else if (was) {
        DeselectEntry(ti, e);
        // Dropping the first selected line moves firstSelectedLine to the next one: with 3 and 7
        // selected, dropping 3 searches from 4 and stores 7. If none is left the search gives -1.
        if (line == ti.selection->firstSelectedLine)
            ti.selection->firstSelectedLine =
                FindSelectedLine(tree, line + 1, ti.content->lineCount);
    }
    if (was != IsSelected(e)) Repaint(tree, ti, line, select == 0);
    return 0;
}

int SelectLine(HWND tree, int32_t line, int select) {
    if (line == -1) {
        SelectAllLines(tree, select);
        return 0;
    }
    return SetLineSelected(tree, line, select);
}

void SelectAllLines(HWND tree, int select) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti) return;
    if (select) {
        for (int32_t i = 0; i < ti.content->lineCount; ++i)
            SetLineSelected(tree, i, 1);
        return;
    }
    // The step past the last line is an invalid start, for which the search returns -1 and the
    // loop ends.
    for (int32_t i = FindSelectedLine(tree, 0, ti.content->lineCount - 1); i != -1;
         i = FindSelectedLine(tree, i + 1, ti.content->lineCount - 1))
        SetLineSelected(tree, i, 0);
}

// Searches from and to inclusive and returns -1 for an empty selection or an invalid start, which
// lets callers pass line + 1 without a check. If the first selected line is 5, a search from 2
// starts at 5.
int32_t FindSelectedLine(HWND tree, int32_t from, int32_t to) {
    input::Parts ti = input::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti || ti.selection->selectedCount == 0 || !ValidLine(ti, from)) return -1;
    // no selected line lies before firstSelectedLine
    int32_t start = from;
    if (ti.selection->firstSelectedLine > start) start = ti.selection->firstSelectedLine;
    for (int32_t i = start; i < ti.content->lineCount && i <= to; ++i)
        if (IsSelected(EntryAt(table, i))) return i;
    return -1;
}

int32_t GetSelectedCount(HWND tree) {
    input::Parts ti = input::PartsOf(tree);
    return ti ? ti.selection->selectedCount : 0;
}

int32_t GetFirstSelectedLine(HWND tree) {
    input::Parts ti = input::PartsOf(tree);
    return ti ? FindSelectedLine(tree, 0, ti.content->lineCount - 1) : -1;
}

int32_t GetNextSelectedLine(HWND tree, int32_t line) {
    input::Parts ti = input::PartsOf(tree);
    return ti ? FindSelectedLine(tree, line + 1, ti.content->lineCount - 1) : -1;
}

TreeNode* GetFirstSelectedNode(HWND tree) {
    return GetLineNode(tree, GetFirstSelectedLine(tree));
}

TreeNode* GetNextSelectedNode(HWND tree, TreeNode* node) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti || !node) return nullptr;
    return GetLineNode(
        tree, FindSelectedLine(tree, NodeLineIn(ti.content, node) + 1, ti.content->lineCount - 1));
}

int IsLineSelected(HWND tree, int32_t line) {
    input::Parts ti = input::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti || !ValidLine(ti, line)) return 0;
    return IsSelected(EntryAt(table, line)) ? 1 : 0;
}

void MakeSoleSelection(HWND tree, int32_t target, int32_t old) {
    input::Parts ti = input::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti || !ValidLine(ti, target)) return;
    LineEntry* te = EntryAt(table, target);
    if (ti.selection->selectedCount == 1 && target == old && IsSelected(te)) return;

    const bool oldValid = ValidLine(ti, old);
    int32_t n = ti.selection->selectedCount;
    // The old line needs a repaint even if it was not selected, so it counts as one more to visit.
    if (oldValid && !IsSelected(EntryAt(table, old))) ++n;
    int32_t start = ti.selection->firstSelectedLine;
    if (old < start || start == -1) start = old;
    if (start < 0) start = 0;

    // Reset first because the loop clears the bits itself, without DeselectEntry; SelectEntry then
    // starts from an empty selection.
    ti.selection->firstSelectedLine = -1;
    ti.selection->selectedCount = 0;
    for (int32_t i = start; i < ti.content->lineCount && n > 0; ++i) {
        LineEntry* e = EntryAt(table, i);
        if (IsSelected(e) || i == old) {
            e->state &= ~LINE_SELECTED;
            --n;
            Repaint(tree, ti, i, 1);
        }
    }
    if (!IsSelected(te)) {
        SelectEntry(ti, te, target);
        Repaint(tree, ti, target, 0);
    }
}

// Moves the focus for a key: Shift drives the range, add mode leaves the selection alone, and
// otherwise the target becomes the sole selection. Fills the event but does not call NotifyOwner.
int KeyMoveFocus(HWND tree, int32_t target, UINT key) {
    input::Parts ti = input::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti || !ValidLine(ti, target)) return 0;
    const int32_t old = ti.selection->focusLine;
    ti.selection->focusLine = target;
    const bool multiple = MultipleSelection(ti);
    const bool shift = KeyHeld(VK_SHIFT);
    if (multiple && shift) {
        if (old != target && ValidLine(ti, old))
            Repaint(tree, ti, old, !IsSelected(EntryAt(table, old)));
        if (ti.selection->anchorLine == -1) {
            // Without a previous focus line the range starts at the target itself.
            const int32_t from = ValidLine(ti, old) ? old : target;
            // The range copies the state of the line it starts at: from an unselected line it
            // deselects.
            ti.selection->anchorSelected = IsSelected(EntryAt(table, from)) ? 1 : 0;
            ti.selection->anchorLine = ti.selection->rangeEnd = from;
        }
        if (target != ti.selection->rangeEnd) {
            if (target > ti.selection->rangeEnd) {
                int s = ti.selection->anchorLine < ti.selection->rangeEnd ? 1 : 0;
                for (int32_t i = ti.selection->rangeEnd; i < target; ++i) {
                    if (i == ti.selection->anchorLine) {
                        SetRangeLineState(tree, i, ti.selection->anchorSelected != 0);
                        s = !s;
                    } else {
                        SetRangeLineState(tree, i, s);
                    }
                }
            } else {
                int s = ti.selection->anchorLine > ti.selection->rangeEnd ? 1 : 0;
                for (int32_t i = ti.selection->rangeEnd; i > target; --i) {
                    if (i == ti.selection->anchorLine) {
                        SetRangeLineState(tree, i, ti.selection->anchorSelected != 0);
                        s = !s;
                    } else {
                        SetRangeLineState(tree, i, s);
                    }
                }
            }
            ti.selection->rangeEnd = target;
            SetRangeLineState(tree, target, ti.selection->anchorSelected != 0);
        }
    } else if (multiple && ti.selection->addMode) {
        if (old != target && ValidLine(ti, old))
            Repaint(tree, ti, old, !IsSelected(EntryAt(table, old)));
        Repaint(tree, ti, target, !IsSelected(EntryAt(table, target)));
    } else {
        ti.selection->anchorLine = -1;
        MakeSoleSelection(tree, target, old);
    }
    FillSelectionEvent(tree, target, 1, key);
    return 1;
}

// A line that leaves the range ends up deselected, whatever it was before the range reached it;
// the anchor itself is only repainted.
int SetRangeLineState(HWND tree, int32_t line, int inRange) {
    input::Parts ti = input::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti || !ValidLine(ti, line)) return 0;
    LineEntry* e = EntryAt(table, line);
    if (line != ti.selection->anchorLine) {
        if (inRange && ti.selection->anchorSelected)
            SelectEntry(ti, e, line);
        else
            DeselectEntry(ti, e);
    }
    Repaint(tree, ti, line, inRange ? ti.selection->anchorSelected == 0 : !IsSelected(e));
    return 1;
}

// Only marks the line, so the sweep can shrink again without losing the line's selection; with
// Ctrl and Shift it selects at once and ignores inRange.
int MarkSweepLine(HWND tree, int32_t line, int inRange, UINT keys) {
    input::Parts ti = input::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti || !ValidLine(ti, line)) return 0;
    LineEntry* e = EntryAt(table, line);
    if ((keys & MK_CONTROL) && (keys & MK_SHIFT)) {
        SelectEntry(ti, e, line);
        Repaint(tree, ti, line, 0);
        return 1;
    }
    if (inRange)
        e->state |= LINE_INRANGE;
    else
        e->state &= ~LINE_INRANGE;
    Repaint(tree, ti, line, inRange ? ti.selection->anchorSelected == 0 : !IsSelected(e));
    return 1;
}

// Deselects the lines but marks them, so that CommitRange gives them the anchor's state; with Ctrl
// it selects them directly. The anchor is skipped, and high may lie past the last line.
void ResetRange(HWND tree, int32_t low, int32_t high, UINT keys) {
    input::Parts ti = input::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti) return;
    if (low < 0) low = 0;
    for (int32_t i = low; i <= high && i < ti.content->lineCount; ++i) {
        if (i == ti.selection->anchorLine) continue;
        LineEntry* e = EntryAt(table, i);
        if (keys & MK_CONTROL) {
            SelectEntry(ti, e, i);
        } else {
            e->state |= LINE_INRANGE;
            DeselectEntry(ti, e);
        }
    }
}

// Gives marked lines the anchor's state and drops the marks; unmarked lines in between keep their
// selection.
void CommitRange(HWND tree, int32_t low, int32_t high, int x, int y) {
    input::Parts ti = input::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti) return;
    if (low < 0) low = 0;
    for (int32_t i = low; i <= high && i < ti.content->lineCount; ++i) {
        LineEntry* e = EntryAt(table, i);
        if (!(e->state & LINE_INRANGE)) continue;
        if (ti.selection->anchorSelected)
            SelectEntry(ti, e, i);
        else
            DeselectEntry(ti, e);
        e->state &= ~LINE_INRANGE;
    }
    if (ValidLine(ti, ti.selection->focusLine)) HitTestLine(tree, x, ti.selection->focusLine);
}
