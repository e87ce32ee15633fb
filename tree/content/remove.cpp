// Removing nodes: all listed descendants of one node at once, or the whole tree.
#include "tree/content/access.h"

using content::EntryAt;

int RemoveChildNodes(HWND tree, TreeNode* node) {
    return RemoveLines(tree, node);
}

// The descendants of x are the unbroken run of lines after it with a deeper level, so one forward
// walk finds them. A null x clears the whole tree, and an unlisted x changes no line.
int RemoveLines(HWND tree, TreeNode* x) {
    content::Parts ti = content::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti) return 0;
    ti.content->appendLine = -1;
    if (!x) return ClearTree(tree);
    if (!content::IsListed(ti, table, x)) return 0;

    const int32_t oldWidth = ti.content->contentWidth, oldHMax = ti.scroll->hScrollMax,
                  oldHPos = ti.scroll->hScrollPos;
    const int32_t oldCount = ti.content->lineCount;
    const int32_t q = NodeLineIn(ti.content, x);
    // x ends up collapsed even if the walk below finds no descendant, because the early return
    // comes later.
    x->flags = (x->flags & ~NODE_EXPANDED) | NODE_COLLAPSED;
    x->lastChild = nullptr;

    const int level = content::LevelAt(table, q);
    bool widestGone = false;
    int32_t selectedRemoved = 0;
    int32_t e = q + 1;
    for (; e < oldCount; ++e) {
        LineEntry* entry = EntryAt(table, e);
        if (LineLevel(entry) <= level) break;
        // The node's fields are read before FreeNode; only direct children lower x's childCount.
        TreeNode* node = entry->node;
        if (node == ti.content->widestNode) widestGone = true;
        if (entry->state & LINE_SELECTED) ++selectedRemoved;
        if (node->parent == x) --x->childCount;
        FreeNode(tree, node);
        entry->node = nullptr;
    }
    if (e == q + 1) return 0;

    const int32_t r = e - q - 1;
    content::MoveLines(ti.content, table, e, q + 1, oldCount - e);
    ti.content->lineCount = oldCount - r;
    // The removed entries are already overwritten or past the end here, so the selected ones had
    // to be counted during the walk.
    const int repaintAbove = FollowRemovedLines(tree, q, r, selectedRemoved);

    if (widestGone) UpdateTextWidths(tree, nullptr, 0);
    content::RefreshFromLineIn(tree, ti, q, r, repaintAbove);
    if (ti.scroll->hScrollMax != oldHMax && ti.content->contentWidth != oldWidth && oldHPos != 0)
        InvalidateRect(tree, nullptr, TRUE);

    content::ReleaseLineBlocks(ti, (ti.content->lineCount + LINE_BLOCK_ENTRIES - 1) /
                                       LINE_BLOCK_ENTRIES);
    content::HeapGiveBack();
    return 0;
}

// Nodes are freed through their line entries, so this must come before the blocks are released and
// lineCount is zeroed.
int ClearTree(HWND tree) {
    content::Parts ti = content::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti) return 0;
    for (int32_t line = 0; line < ti.content->lineCount; ++line) {
        LineEntry* e = EntryAt(table, line);
        FreeNode(tree, e->node);
        e->node = nullptr;
    }
    content::ReleaseLineBlocks(ti, 0);
    ForgetSelection(tree);
    ti.content->appendLine = -1;
    ti.content->lineBlockCount = 0;
    ti.content->lineCount = 0;
    ti.content->contentWidth = 0;
    ResetHorizontalScroll(tree, 0);
    ti.content->widestNode = nullptr;
    ti.content->rootCount = 0;
    ti.content->rootLastChild = nullptr;
    InvalidateRect(tree, nullptr, TRUE);
    UpdateScrollBars(tree);
    content::HeapGiveBack();
    return 0;
}
