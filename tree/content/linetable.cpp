// The line table: its blocks, the moves of lines within it, the repaint after a change of lines,
// and the walks from a node to its relatives.
#include "tree/content/access.h"

#include <cstring>

namespace {

// Keeps lines in fixed-size blocks that are added as needed, so growing the table doesn't move
// existing entries. Space is reserved first, then runs of lines are moved to open or close gaps,
// and trailing blocks can be released afterwards. Since nodes store their own line, a move is
// noted in a short log, and nodes are renumbered once that log is full. The relative lookups rest
// on line order: a subtree directly follows its node, and levels show where it ends.
constexpr SIZE_T kBlockBytes = sizeof(LineEntry) * LINE_BLOCK_ENTRIES;

// The table keeps plain pointers to blocks that stay locked while in use, so the handle is
// recovered from the pointer and unlocked before it is freed.
void FreeBlock(LineEntry* block) {
    HGLOBAL handle = GlobalHandle(block);
    if (!handle) return;
    GlobalUnlock(handle);
    GlobalFree(handle);
}

} // namespace

namespace content {

void HeapGiveBack(size_t freedBytes) {
    constexpr size_t kWorthCompacting = 256 * 1024;
    static size_t gathered = 0;
    // The sum is capped instead of added, so a huge freedBytes cannot wrap it. With 200 KiB
    // gathered, another 100 KiB exceeds the 56 KiB left, which sets the cap and triggers a
    // compaction.
    gathered = freedBytes > kWorthCompacting - gathered ? kWorthCompacting : gathered + freedBytes;
    if (gathered < kWorthCompacting) return;
    gathered = 0;
    HeapCompact(GetProcessHeap(), 0);
}

// Entries may cross block borders, so the move is cut into runs that stay inside one source and
// one target block. The target lines must already have blocks. Listed lines below the run are not
// renumbered, so the run has to reach the last listed line.
void MoveLines(TreeContent* c, LineTable* table, int32_t from, int32_t to, int32_t count) {
    if (count <= 0 || from == to) return;
    const uint32_t per = LINE_BLOCK_ENTRIES;
    if (to > from) {
        // downwards: copy from the end so that nothing is overwritten before it has moved
        int32_t left = count;
        while (left > 0) {
            const int32_t srcEnd = from + left, dstEnd = to + left; // exclusive
            const uint32_t srcOff = (uint32_t)(srcEnd - 1) % per,
                           dstOff = (uint32_t)(dstEnd - 1) % per;
            // If a block held 100 entries, moving 50 lines from 80 to 90 would take runs of 30, 10
            // and 10, starting at the end.
            int32_t run = (int32_t)(srcOff < dstOff ? srcOff : dstOff) + 1;
            if (run > left) run = left;
            std::memmove(EntryAt(table, dstEnd - run), EntryAt(table, srcEnd - run),
                         (size_t)run * sizeof(LineEntry));
            left -= run;
        }
    } else {
        // Upwards the copy starts at the front, for the same reason. In blocks of 100, moving 50
        // lines from 90 to 80 takes runs of 10, 10 and 30.
        int32_t done = 0;
        while (done < count) {
            const uint32_t srcOff = (uint32_t)(from + done) % per,
                           dstOff = (uint32_t)(to + done) % per;
            int32_t run = (int32_t)(per - (srcOff > dstOff ? srcOff : dstOff));
            if (run > count - done) run = count - done;
            std::memmove(EntryAt(table, to + done), EntryAt(table, from + done),
                         (size_t)run * sizeof(LineEntry));
            done += run;
        }
    }
    // Logging the move spares a visit to each moved node. Start and distance are kept in 16 bits,
    // so both must fit.
    if (c->shiftCount < LINE_SHIFT_LOG) {
        c->shifts[c->shiftCount++] = LineShift{(int16_t)from, (int16_t)(to - from)};
        return;
    }
    // The lines above the move and the moved run hold listed nodes; the places a run moved down
    // from, and whatever lies beyond the table's end, hold copies of others or freed ones.
    c->shiftCount = 0;
    const int32_t above = from < to ? from : to;
    for (int32_t k = 0; k < above; ++k)
        EntryAt(table, k)->node->line = StampLine(k, 0);
    for (int32_t k = to; k < to + count; ++k)
        EntryAt(table, k)->node->line = StampLine(k, 0);
}

// Frees blocks from index keep upwards and clears their slots, so the blocks left still fill the
// front of the array. The caller must keep enough for lineCount.
void ReleaseLineBlocks(const content::Parts& ti, int32_t keep) {
    LineTable* table = ti.table;
    for (int32_t b = keep; b < ti.content->lineBlockCount; ++b) {
        if (table->blocks[b]) FreeBlock(table->blocks[b]);
        table->blocks[b] = nullptr;
    }
    if (ti.content->lineBlockCount > keep) ti.content->lineBlockCount = keep;
}

} // namespace content

void SplitLineIndex(uint32_t line, uint32_t* block, uint32_t* entry) {
    if (block) *block = line / LINE_BLOCK_ENTRIES;
    if (entry) *entry = line % LINE_BLOCK_ENTRIES;
}

// Checks for an existing block, not against lineCount, so a reserved line that is not yet in use
// also gives an entry.
LineEntry* GetLineEntry(HWND tree, int32_t line) {
    LineTable* table = content::PartsOf(tree).table;
    if (!table) return nullptr;
    uint32_t block, entry;
    SplitLineIndex((uint32_t)line, &block, &entry);
    if (block >= LINE_BLOCK_COUNT || !table->blocks[block]) return nullptr;
    return &table->blocks[block][entry];
}

// Makes room for count lines beyond lineCount, which itself stays unchanged. On failure, blocks
// already added remain counted, and a later call carries on from them.
int content::ReserveLinesIn(const content::Parts& ti, int32_t count) {
    LineTable* table = ti.table;
    if (count < 0) return TREE_ERR_NOMEMORY;
    // Summed in 64 bits, so a large count is refused below instead of overflowing.
    const int64_t lines = (int64_t)ti.content->lineCount + count;
    const int64_t needed = (lines + LINE_BLOCK_ENTRIES - 1) / LINE_BLOCK_ENTRIES;
    if (needed > LINE_BLOCK_COUNT) return TREE_ERR_NOMEMORY;
    while (ti.content->lineBlockCount < needed) {
        HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kBlockBytes);
        if (!handle) return TREE_ERR_NOMEMORY;
        auto* block = static_cast<LineEntry*>(GlobalLock(handle));
        if (!block) {
            GlobalFree(handle);
            return TREE_ERR_NOMEMORY;
        }
        table->blocks[ti.content->lineBlockCount++] = block;
    }
    return 0;
}

int ReserveLines(HWND tree, int32_t count) {
    content::Parts ti = content::PartsOf(tree);
    if (!ti) return TREE_ERR_NOMEMORY;
    return content::ReserveLinesIn(ti, count);
}

void content::RefreshFromLineIn(HWND tree, const content::Parts& ti, int32_t first, int32_t count,
                                int repaintAbove) {
    // Taken before UpdateScrollBars, which may change topLine; the tests below need both the old
    // and the new position.
    const int32_t oldTop = ti.scroll->topLine;
    const int32_t oldLast = oldTop + ti.view->visibleLineSpan + 1;
    int32_t f = first;
    if (repaintAbove && f != 0 && f > oldTop) --f;
    UpdateScrollBars(tree);
    const int32_t top = ti.scroll->topLine;
    const int lh = ti.view->lineHeight;
    if (f >= top) {
        if (f > oldLast) return;
        // A scrolled view that reached past the present last line is repainted whole, not just
        // from f down.
        if (oldTop > 0 && oldTop + ti.view->visibleLineSpan + 1 > ti.content->lineCount) {
            InvalidateRect(tree, nullptr, TRUE);
        } else {
            int y = (f - top) * lh;
            RECT r{0, y > 0 ? y : 0, ti.view->clientWidth, ti.view->clientHeight};
            InvalidateRect(tree, &r, TRUE);
        }
        return;
    }
    if (f + count >= top) {
        RECT r{0, 0, ti.view->clientWidth, (f - top + count + 1) * lh};
        InvalidateRect(tree, &r, TRUE);
    }
}

void RefreshFromLine(HWND tree, int32_t first, int32_t count, int repaintAbove) {
    content::Parts ti = content::PartsOf(tree);
    if (ti) content::RefreshFromLineIn(tree, ti, first, count, repaintAbove);
}

int32_t GetLineCount(HWND tree) {
    content::Parts ti = content::PartsOf(tree);
    return ti ? ti.content->lineCount : 0;
}

TreeNode* GetLineNode(HWND tree, int32_t line) {
    content::Parts ti = content::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti || line < 0 || line >= ti.content->lineCount) return nullptr;
    return content::EntryAt(table, line)->node;
}

TreeNode* GetParentNode(HWND tree, TreeNode* node) {
    content::Parts ti = content::PartsOf(tree);
    // A table of one line holds just a root, so there is no parent to return.
    if (!node || !ti || ti.content->lineCount <= 1 ||
        NodeLineIn(ti.content, node) > ti.content->lineCount - 1)
        return nullptr;
    return node->parent;
}

TreeNode* GetFirstChild(HWND tree, TreeNode* node) {
    content::Parts ti = content::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti) return nullptr;
    if (!node) return ti.content->lineCount > 0 ? content::EntryAt(table, 0)->node : nullptr;
    const int32_t line = NodeLineIn(ti.content, node);
    if (ti.content->lineCount == 0 || line < 0 || line + 1 >= ti.content->lineCount) return nullptr;
    const LineEntry* next = content::EntryAt(table, line + 1);
    return LineLevel(next) > content::LevelAt(table, line) ? next->node : nullptr;
}

TreeNode* GetNextSibling(HWND tree, TreeNode* node) {
    content::Parts ti = content::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti || !node || ti.content->lineCount == 0) return nullptr;
    const int32_t line = NodeLineIn(ti.content, node);
    if (line < 0 || line >= ti.content->lineCount - 1) return nullptr;
    const LineEntry* own = content::EntryAt(table, line);
    if (!(own->state & LINE_HAS_NEXT)) return nullptr;
    const int level = LineLevel(own);
    for (int32_t i = line + 1; i < ti.content->lineCount; ++i) {
        const LineEntry* e = content::EntryAt(table, i);
        if (LineLevel(e) <= level) return e->node;
    }
    return nullptr;
}

TreeNode* GetPrevSibling(HWND tree, TreeNode* node) {
    content::Parts ti = content::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti || !node || ti.content->lineCount == 0) return nullptr;
    const int32_t line = NodeLineIn(ti.content, node);
    if (line < 0 || line > ti.content->lineCount - 1) return nullptr;
    const LineEntry* own = content::EntryAt(table, line);
    // A first child has to stop here, because the walk upwards would otherwise return its parent.
    if (!(own->state & LINE_HAS_PREV)) return nullptr;
    const int level = LineLevel(own);
    for (int32_t i = line - 1; i >= 0; --i) {
        const LineEntry* e = content::EntryAt(table, i);
        if (LineLevel(e) <= level) return e->node;
    }
    return nullptr;
}

int ShowLineSubtree(HWND tree, int32_t line) {
    content::Parts ti = content::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti || line < 0 || line >= ti.content->lineCount) return 0;
    const int32_t end = content::SubtreeEnd(ti, table, line);
    ShowInsertedLines(tree, line, end - line - 1, end < ti.content->lineCount ? line + 1 : line, 0,
                      1);
    return 0;
}
