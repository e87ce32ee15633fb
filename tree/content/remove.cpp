// Removing nodes: all listed descendants of one node at once, or the whole tree.
#include "tree/content/access.h"

using content::EntryAt;

int RemoveChildNodes(HWND tree, TreeNode* node) {
    return RemoveLines(tree, node);
}

int RemoveLines(HWND tree, TreeNode* x) {
    TreeInstance* ti = GetTreeInstance(tree);
    LineTable* table = GetLineTable(tree);
    if (!ti || !table) return 0;
    ti->appendLine = -1;
    if (!x) return ClearTree(tree);
    if (!content::IsListed(ti, table, x)) return 0;

    const int32_t oldWidth = ti->contentWidth, oldHMax = ti->hScrollMax, oldHPos = ti->hScrollPos;
    const int32_t oldCount = ti->lineCount;
    const int32_t q = x->line;
    x->flags = (x->flags & ~NODE_EXPANDED) | NODE_COLLAPSED;
    x->lastChild = nullptr;

    const int level = content::LevelAt(table, q);
    bool widestGone = false;
    int32_t e = q + 1;
    for (; e < oldCount; ++e) {
        LineEntry* entry = EntryAt(table, e);
        if (LineLevel(entry) <= level) break;
        TreeNode* node = entry->node;
        if (node == ti->widestNode) widestGone = true;
        if (entry->state & LINE_SELECTED) {
            if (ti->selectedCount > 0) --ti->selectedCount;
            if (ti->selectedCount == 0) ti->firstSelectedLine = -1;
        }
        if (node->parent == x) --x->childCount;
        FreeNode(tree, node);
        entry->node = nullptr;
    }
    if (e == q + 1) return 0;

    const int32_t r = e - q - 1;
    content::MoveLines(table, e, q + 1, oldCount - e);
    auto inRange = [&](int32_t line) { return line >= q + 1 && line <= q + r; };

    if (ti->selectedCount == 0) {
        ti->firstSelectedLine = ti->anchorLine = ti->rangeEnd = -1;
    } else if (ti->firstSelectedLine >= q + 1) {
        ti->firstSelectedLine = inRange(ti->firstSelectedLine) ? q + 1 : ti->firstSelectedLine - r;
    }
    if (ti->anchorLine != -1) {
        if (inRange(ti->anchorLine))
            ti->anchorLine = -1;
        else if (ti->anchorLine > q + r)
            ti->anchorLine -= r;
    }
    if (ti->anchorLine != -1) {
        if (inRange(ti->rangeEnd))
            ti->anchorLine = ti->rangeEnd = -1;
        else if (ti->rangeEnd > q + r)
            ti->rangeEnd -= r;
    }
    if (e < ti->topLine) ti->topLine = ti->topLine - r > 0 ? ti->topLine - r : 0;
    ti->lineCount = oldCount - r;
    int repaintAbove = 0;
    if (ti->focusLine >= e) {
        ti->focusLine -= r;
    } else if (inRange(ti->focusLine)) {
        ti->focusLine = q;
        repaintAbove = 1;
    }

    if (widestGone) UpdateTextWidths(tree, nullptr, 0);
    content::RefreshFromLineIn(tree, ti, q, r, repaintAbove);
    if (ti->hScrollMax != oldHMax && ti->contentWidth != oldWidth && oldHPos != 0)
        InvalidateRect(tree, nullptr, TRUE);

    content::ReleaseLineBlocks(ti, table,
                               (ti->lineCount + LINE_BLOCK_ENTRIES - 1) / LINE_BLOCK_ENTRIES);
    content::HeapGiveBack();
    return 0;
}

int ClearTree(HWND tree) {
    TreeInstance* ti = GetTreeInstance(tree);
    LineTable* table = GetLineTable(tree);
    if (!ti || !table) return 0;
    for (int32_t line = 0; line < ti->lineCount; ++line) {
        LineEntry* e = EntryAt(table, line);
        FreeNode(tree, e->node);
        e->node = nullptr;
    }
    content::ReleaseLineBlocks(ti, table, 0);
    ti->anchorLine = -1;
    ti->appendLine = -1;
    ti->lineBlockCount = 0;
    ti->lineCount = 0;
    ti->contentWidth = 0;
    ResetHorizontalScroll(tree, 0);
    ti->focusLine = -1;
    ti->firstSelectedLine = -1;
    ti->selectedCount = 0;
    ti->widestNode = nullptr;
    ti->rootCount = 0;
    ti->rootLastChild = nullptr;
    InvalidateRect(tree, nullptr, TRUE);
    UpdateScrollBars(tree);
    content::HeapGiveBack();
    return 0;
}
