// Sorted insertion: a private sorted copy of the definitions and a binary search among the
// sibling lines for each of them; the sort flags; and AddChildNodes, which sorts or appends.
// Built on the line insertion (insert.cpp), which knows nothing of sorting.
#include "tree/content/access.h"

#include <cstdlib>
#include <cstring>

using content::LevelAt;

namespace {

const char* TextOrEmpty(const char* text) {
    return text ? text : "";
}

TreeNode* LastChildOf(const content::Parts& ti, const TreeNode* parent) {
    return parent ? parent->lastChild : ti.content->rootLastChild;
}

} // namespace

int CompareDefTexts(const void* a, const void* b) {
    return lstrcmpiA(TextOrEmpty(static_cast<const NodeDef*>(a)->text),
                     TextOrEmpty(static_cast<const NodeDef*>(b)->text));
}

SortedPosition FindSortedPosition(HWND tree, int32_t lo, int32_t hi, int level, const char* text) {
    content::Parts ti = content::PartsOf(tree);
    LineTable* table = ti.table;
    SortedPosition pos{nullptr, lo, 0};
    if (!ti || ti.content->lineCount == 0 || hi < lo || lo < 0 || hi >= ti.content->lineCount)
        return pos;
    text = TextOrEmpty(text);
    int32_t mid = lo;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        const bool narrowing = lo != hi;
        // The walk may pass lo: lo is the first child of the sibling found last time when the
        // previous definition went in behind that sibling's subtree.
        if (narrowing)
            while (mid > 0 && LevelAt(table, mid) != level)
                --mid;
        pos.found = content::EntryAt(table, mid)->node;
        const int r = lstrcmpiA(text, TextOrEmpty(pos.found->text));
        if (r < 0) {
            hi = mid - 1;
            if (narrowing)
                while (hi > lo && LevelAt(table, hi) != level)
                    --hi;
            pos.before = 1;
        } else if (r > 0) {
            lo = mid + 1;
            if (narrowing)
                while (lo < hi && LevelAt(table, lo) != level)
                    ++lo;
            pos.before = 0;
        } else {
            break;
        }
    }
    pos.mid = mid;
    return pos;
}

int AddSortedNodes(HWND tree, TreeNode* parent, int32_t count, NodeDef* defs) {
    content::Parts ti = content::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti || !defs || count <= 0) return TREE_ERR_BADPARAM;
    if (parent && !content::IsListed(ti, table, parent)) return TREE_ERR_BADPARAM;
    if (count > NODEDEF_MAX) return TREE_ERR_NOMEMORY; // more than any block holds: no copy
    NodeDef* copy = AllocNodeDefs(tree, count);
    if (!copy) {
        // no definition keeps a node of an earlier call
        for (int32_t k = 0; k < count; ++k)
            defs[k].node = nullptr;
        return TREE_ERR_NOMEMORY;
    }
    std::memcpy(copy, defs, (size_t)count * sizeof(NodeDef));
    for (int32_t k = 0; k < count; ++k) {
        copy[k].sortIndex = k;
        copy[k].node = nullptr;
    }
    std::qsort(copy, (size_t)count, sizeof(NodeDef), CompareDefTexts);

    const int32_t parentLine = parent ? content::ListedLine(ti, parent) : -1;
    const int level = parent ? LevelAt(table, parentLine) + 1 : 0;
    int32_t lo = parentLine + 1;
    int result = 0;
    if (!LastChildOf(ti, parent)) {
        result = InsertLines(tree, 0, parent, 0, count, copy);
    } else {
        int32_t hi = content::ListedLine(ti, LastChildOf(ti, parent));
        for (int32_t k = 0; k < count; ++k) {
            if (ti.content->lineCount >= LINE_LIMIT) {
                result = TREE_ERR_TOOMANYNODES;
                break;
            }
            SortedPosition pos = FindSortedPosition(tree, lo, hi, level, copy[k].text);
            result = InsertLines(tree, 1, pos.found, pos.before, 1, &copy[k]);
            if (result != 0) break;
            lo = pos.mid + 1;
            hi = content::ListedLine(ti, LastChildOf(ti, parent));
        }
    }
    // every node made here follows the parent's sort flags, also when the call stopped early
    for (int32_t k = 0; k < count; ++k) {
        if (copy[k].node) InheritSortFlags(tree, parent, copy[k].node);
        NodeDef& own = defs[copy[k].sortIndex];
        own.node = copy[k].node;
        // a length with its top bit set became DEF_TEXT_BORROWED in the copy; the caller's
        // definition must say so too, or FreeNodeDefs frees the text the node now borrows
        own.flags = copy[k].flags;
        own.textLength = copy[k].textLength;
    }
    ReleaseNodeDefs(tree, copy);
    return result;
}

int AddChildNodes(HWND tree, TreeNode* parent, int32_t count, NodeDef* defs) {
    content::Parts ti = content::PartsOf(tree);
    if (!ti) return TREE_ERR_BADPARAM;
    if (content::SortsChildrenOf(ti, parent)) return AddSortedNodes(tree, parent, count, defs);
    return content::InsertLinesIn(tree, ti, 0, parent, 0, count, defs);
}

int SortsChildren(HWND tree, TreeNode* parent) {
    content::Parts ti = content::PartsOf(tree);
    return ti && content::SortsChildrenOf(ti, parent) ? 1 : 0;
}

int SetSorted(HWND tree, TreeNode* node, int descendants) {
    content::Parts ti = content::PartsOf(tree);
    uint32_t* flags = node ? &node->flags : (ti ? &ti.content->rootFlags : nullptr);
    if (!flags) return 0;
    *flags |= NODE_SORTED;
    if (descendants)
        *flags |= NODE_SORT_DESCENDANTS;
    else
        *flags &= ~NODE_SORT_DESCENDANTS;
    return 0;
}

void InheritSortFlags(HWND tree, TreeNode* parent, TreeNode* node) {
    content::Parts ti = content::PartsOf(tree);
    if (!node) return;
    const uint32_t flags = parent ? parent->flags : (ti ? ti.content->rootFlags : 0);
    if (flags & NODE_SORT_DESCENDANTS) node->flags |= NODE_SORTED | NODE_SORT_DESCENDANTS;
}
