// Shared by the painting, measuring and scrolling files of the tree control: direct line access
// and the geometry of one line.
#pragma once

#include "frame/frame.h"
#include "tree/window/window.h"

namespace render {

// The entry of a valid line, read straight from the block table (painting walks many lines).
inline LineEntry* LineAt(const LineTable* table, int32_t line) {
    return &table->blocks[(uint32_t)line / LINE_BLOCK_ENTRIES][(uint32_t)line % LINE_BLOCK_ENTRIES];
}

inline bool RootColumn(const TreeInstance* ti) {
    return (ti->view.style & TREE_STYLE_ROOTCOLUMN) != 0;
}

// endX of the node's last used slot, 0 when it uses none
inline int SlotsEnd(const TreeInstance* ti, const TreeNode* node) {
    uint32_t last = LastPictureSlot(node);
    return last < 4 ? ti->view.slots[last].endX : 0;
}

// x of the item start relative to the unscrolled left edge
inline int ItemOffset(const TreeInstance* ti, int level) {
    return level * ti->view.levelIndent + (RootColumn(ti) ? ti->view.levelIndent : 0);
}

struct LineGeometry {
    int top;           // top of the line in client coordinates
    int itemX;         // start of the item (after the node's own level column)
    int slotsEnd;      // se: end of the used picture slots, from itemX
    int right;         // item right R
    int highlightLeft; // HL: where the highlight, frame and focus rectangle begin
};

inline LineGeometry GeometryOf(const TreeInstance* ti, int level, const TreeNode* node,
                               int32_t line, int origin) {
    LineGeometry g;
    g.top = (line - ti->scroll.topLine) * ti->view.lineHeight;
    g.itemX = origin + ItemOffset(ti, level);
    g.slotsEnd = SlotsEnd(ti, node);
    int tail = node->text ? node->textWidth + ti->view.textEndGap : 0;
    g.right = g.itemX + g.slotsEnd + ti->view.textGap + tail;
    g.highlightLeft = ti->view.noHighlightPictures ? g.itemX + g.slotsEnd : g.itemX;
    return g;
}

// Fills a rectangle with a brush that becomes the selected one only for the fill.
inline void FillWith(HDC dc, HBRUSH brush, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    HGDIOBJ old = SelectObject(dc, brush);
    PatBlt(dc, x, y, width, height, PATCOPY);
    if (old) SelectObject(dc, old);
}

} // namespace render
