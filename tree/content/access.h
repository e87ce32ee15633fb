// Shared by the content files: the parts of the tree's record they work on, the heap calls every
// content allocation goes through, and direct access to lines for the walks that visit many of
// them.
#pragma once

#include "frame/frame.h"
#include "tree/content/content.h"
#include "tree/input/input.h"
#include "tree/render/render.h"

#include <cstddef>
#include <cstring>

namespace content {

// What the content writes (its own state and the line table) and what it reads of the others:
// the view measures and repaints, the focus and the mouse say how new lines are shown. The
// focus, the selection and the top line follow the lines through input's operations.
struct Parts {
    LineTable* table;
    TreeContent* content;
    const TreeView* view;
    const TreeScroll* scroll;
    const TreeSelection* selection;
    const TreeMouse* mouse;
    explicit operator bool() const { return table != nullptr; }
};

// The parts behind a tree window's slots, all null for a window without them. Defined by the
// window, whose record holds them.
Parts PartsOf(HWND tree);

inline void* HeapGet(size_t bytes, bool zero) {
    return HeapAlloc(GetProcessHeap(), zero ? HEAP_ZERO_MEMORY : 0, bytes);
}
inline void HeapPut(void* p) {
    if (p) HeapFree(GetProcessHeap(), 0, p);
}
// The heap hands the memory it no longer uses back to the system. Small frees (a definition
// block per listed object) are gathered until they amount to something worth a compaction,
// which walks the whole heap; removals and clearing compact at once.
void HeapGiveBack(size_t freedBytes = (size_t)-1);

// Copies src up to its end or max bytes, whichever comes first, and ends the copy; gives the
// bytes copied.
inline int32_t CopyText(char* dest, const char* src, size_t max) {
    const size_t n = strnlen(src, max);
    std::memcpy(dest, src, n);
    dest[n] = '\0';
    return (int32_t)n;
}

inline LineEntry* EntryAt(const LineTable* table, int32_t line) {
    return &table->blocks[(uint32_t)line / LINE_BLOCK_ENTRIES][(uint32_t)line % LINE_BLOCK_ENTRIES];
}
inline int LevelAt(const LineTable* table, int32_t line) {
    return LineLevel(EntryAt(table, line));
}

// True when node sits on a line of this tree (a pointer that is not listed here is refused).
inline bool IsListed(const content::Parts& ti, const LineTable* table, TreeNode* node) {
    if (!node) return false;
    const int32_t line = NodeLineIn(ti.content, node);
    if (line < 0 || line >= ti.content->lineCount || EntryAt(table, line)->node != node)
        return false;
    SetNodeLineIn(ti.content, node, line); // ours: the next read is direct
    return true;
}

// The line of a node of this tree, kept up to date in the node for the next read.
inline int32_t ListedLine(const content::Parts& ti, TreeNode* node) {
    const int32_t line = NodeLineIn(ti.content, node);
    SetNodeLineIn(ti.content, node, line);
    return line;
}

// The first line after line q whose level is not greater than q's own (the end of q's subtree).
inline int32_t SubtreeEnd(const content::Parts& ti, const LineTable* table, int32_t q) {
    const int level = LevelAt(table, q);
    int32_t i = q + 1;
    while (i < ti.content->lineCount && LevelAt(table, i) > level)
        ++i;
    return i;
}

// AddChildNodes sorts the children of a sorting parent, and all of them when the top level sorts.
inline bool SortsChildrenOf(const Parts& ti, const TreeNode* parent) {
    return (parent && (parent->flags & NODE_SORTED)) || (ti.content->rootFlags & NODE_SORTED);
}

// Moves the tail of the table, count entries from line from on, to line to (the ranges may
// overlap, in either direction, across block boundaries); the moved nodes' lines follow.
void MoveLines(TreeContent* c, LineTable* table, int32_t from, int32_t to, int32_t count);

// The operations of the same names for callers that hold the window's state already (each
// lookup of a window slot is a search in the window table).
// bringIntoView false: the new lines are only repainted, whatever holds the focus or the mouse.
int InsertLinesIn(HWND tree, const content::Parts& ti, int siblingMode, TreeNode* x, int before,
                  int32_t count, NodeDef* defs, bool bringIntoView = true);
int ReserveLinesIn(const content::Parts& ti, int32_t count);
// textRoom: the bytes the new node keeps for its text copy in its own block, which the
// SetNodeTextIn for it uses instead of an allocation of its own.
TreeNode* MakeNodeIn(const content::Parts& ti, NodeDef* def, TreeNode* parent, int32_t line,
                     size_t* textRoom);
int SetNodeTextIn(HWND tree, const content::Parts& ti, HDC dc, int level, TreeNode* node,
                  int32_t length, const char* text, uint32_t flags, size_t textRoom);
void RefreshFromLineIn(HWND tree, const content::Parts& ti, int32_t first, int32_t count,
                       int repaintAbove);

// Releases the line blocks from keep on and leaves keep of them.
void ReleaseLineBlocks(const content::Parts& ti, int32_t keep);

} // namespace content
