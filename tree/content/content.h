// The tree control's content records: definition blocks, nodes, the line table, and the
// operations that add, remove and walk them.
#pragma once

#include "platform/win32.h"

#include <cstdint>
#include <string>

// ---- definition blocks

#define DEF_TEXT_BORROWED 0x01u
#define DEF_DISABLED 0x02u
#define DEF_TEXTMARK 0x04u
#define DEF_GRAYED 0x08u
#define DEF_HAS_COLOR 0x10u

#define NODEDEF_MAX 512

struct TreeNode;

struct NodeDef {
    uint32_t flags;
    TreeNode* node;
    uint32_t dataLength;
    void* data;
    int32_t textLength;
    char* text;
    COLORREF color;
    int32_t picture[4];
    int32_t button;
    int32_t sortIndex;
};

struct NodeDefBlock {
    char signature[8]; // "PKDE" and its NUL, padded
    int32_t count;
    int32_t reserved;
    NodeDef defs[1]; // count definitions follow the header
};

// ---- nodes

#define NODE_LASTSLOT_MASK 0xFFu
#define NODE_COLLAPSED 0x100u
#define NODE_EXPANDED 0x200u
#define NODE_OWNS_DATA 0x400u
#define NODE_HAS_TAB 0x800u
#define NODE_OWNS_TEXT 0x1000u
#define NODE_DISABLED 0x8000u
#define NODE_TEXTMARK 0x10000u
#define NODE_HAS_COLOR 0x20000u
#define NODE_GRAYED 0x40000u
#define NODE_MULTILINE 0x80000u
#define NODE_SORTED 0x200000u
#define NODE_SORT_DESCENDANTS 0x400000u
#define NODE_NO_PICTURE 0xFFu

// Packed to 4 bytes, as the record is on a 32-bit system: with natural alignment each 64-bit
// pointer after a single 32-bit field leaves a hole, 12 bytes a node. (GCC binds a constant
// reference to a field through a copy and refuses any other reference.)
struct __attribute__((packed, aligned(4))) TreeNode {
    uint32_t flags;
    // The line as it was when last written, with the count of line shifts of the content then
    // (see LineShift); read it through NodeLineIn, GetNodeLine.
    int32_t line;
    TreeNode* lastChild;
    void* userData;
    int32_t textLength;
    char* text;
    COLORREF color;
    int32_t textWidth;
    int32_t picture[4];
    int32_t button;
    TreeNode* parent;
    int32_t childCount;
};

inline uint32_t LastPictureSlot(const TreeNode* n) {
    return n->flags & NODE_LASTSLOT_MASK;
}

// ---- line table

#define LINE_BLOCK_ENTRIES 5440
#define LINE_BLOCK_COUNT 7
#define LINE_LIMIT 32767
#define LEVEL_LIMIT 32

#define LINE_LEVEL_MASK 0x0000FFFFu
#define LINE_HAS_PREV 0x80000000u
#define LINE_HAS_NEXT 0x40000000u
#define LINE_SELECTED 0x20000000u
#define LINE_INRANGE 0x10000000u

struct LineEntry {
    TreeNode* node;
    uint32_t state;
    uint32_t connectors;
};

struct LineTable {
    LineEntry* blocks[LINE_BLOCK_COUNT];
};

inline int LineLevel(const LineEntry* e) {
    return (int)(e->state & LINE_LEVEL_MASK);
}

// An insertion or removal moves the whole tail of the table: lines from at on by delta. The
// moves are written down instead of renumbering every node below; a node's line is brought up
// to date when it is read, and once the record is full all nodes are renumbered at once.
#define LINE_SHIFT_LOG 512

struct LineShift {
    int16_t at;
    int16_t delta;
};

// ---- the content's state (a part of the window's record)

struct TreeContent {
    int32_t lineCount;       // lines in the line table
    int32_t lineBlockCount;  // line blocks allocated
    uint32_t rootFlags;      // the sort flags of the top level, which has no node
    int32_t rootCount;       // nodes on level 0
    TreeNode* rootLastChild; // the last of them
    // Child-mode insertions one after the other under one parent go where the last one ended,
    // without looking for the end of the parent's subtree again.
    int32_t appendLine;       // the line after the last one appended; -1: nothing to go on
    int32_t appendLevel;      // the level of appendParent's children
    int32_t appendParentLine; // appendParent's line, -1 for the top level
    uint32_t appendMask;      // appendParent's connector bits
    TreeNode* appendParent;   // null for the top level
    int32_t contentWidth;     // the widest line's extent, for the horizontal scroll range
    TreeNode* widestNode;     // the node on that line
    int32_t shiftCount;       // the moves of lines written down since the last renumbering
    LineShift shifts[LINE_SHIFT_LOG];
};

inline int32_t StampLine(int32_t line, int32_t shiftCount) {
    return (int32_t)(((uint32_t)shiftCount << 16) | (uint16_t)line);
}
inline void SetNodeLineIn(const TreeContent* c, TreeNode* node, int32_t line) {
    node->line = StampLine(line, c->shiftCount);
}
// The node's line now (-1 for a record that was written under another content's count).
inline int32_t NodeLineIn(const TreeContent* c, const TreeNode* node) {
    const uint32_t stamp = (uint32_t)node->line;
    int32_t line = (int16_t)(stamp & 0xFFFFu);
    const int32_t seen = (int32_t)(stamp >> 16);
    if (seen > c->shiftCount) return -1;
    for (int32_t k = seen; k < c->shiftCount; ++k)
        if (line >= c->shifts[k].at) line += c->shifts[k].delta;
    return line;
}

// ---- definition blocks (window first for uniformity; only picture/button setters use it)
NodeDef* AllocNodeDefs(HWND tree, int32_t count);
int FreeNodeDefs(HWND tree, NodeDef* first);
void ReleaseNodeDefs(HWND tree, NodeDef* first);
int SetNodeDefText(HWND tree, NodeDef* first, int index, int32_t length, const char* text,
                   uint32_t flags);
int SetNodeDefDisabled(HWND tree, NodeDef* first, int index, int on);
int SetNodeDefColor(HWND tree, NodeDef* first, int index, COLORREF color);
int SetNodeDefData(HWND tree, NodeDef* first, int index, uint32_t length, const void* data);
int SetNodeDefPicture(HWND tree, NodeDef* first, int index, int slot, int pictureIndex);
int SetNodeDefButton(HWND tree, NodeDef* first, int index, int buttonIndex);
TreeNode* GetNodeDefNode(HWND tree, NodeDef* first, int index);

// ---- nodes
TreeNode* MakeNode(HWND tree, NodeDef* def, TreeNode* parent, int32_t line);
int StoreNodeText(HWND tree, TreeNode* node, int32_t length, const char* text, uint32_t flags);
int SetNodeText(HWND tree, HDC dc, int level, TreeNode* node, int32_t length, const char* text,
                uint32_t flags);
void FreeNode(HWND tree, TreeNode* node);
int IsNodeDisabled(HWND tree, TreeNode* node);
int32_t GetNodeLine(HWND tree, TreeNode* node);
void* GetNodeData(HWND tree, TreeNode* node);
char* GetNodeText(HWND tree, TreeNode* node);
char* GetLineText(HWND tree, int32_t line);
int GetNodeLevel(HWND tree, TreeNode* node);

// ---- line table and navigation
void SplitLineIndex(uint32_t line, uint32_t* block, uint32_t* entry);
LineEntry* GetLineEntry(HWND tree, int32_t line);
int ReserveLines(HWND tree, int32_t count);
void RefreshFromLine(HWND tree, int32_t first, int32_t count, int repaintAbove);
TreeNode* GetLineNode(HWND tree, int32_t line);
TreeNode* GetParentNode(HWND tree, TreeNode* node);
TreeNode* GetFirstChild(HWND tree, TreeNode* node);
TreeNode* GetNextSibling(HWND tree, TreeNode* node);
TreeNode* GetPrevSibling(HWND tree, TreeNode* node);
int ShowLineSubtree(HWND tree, int32_t line);

// ---- adding
int AddChildNodes(HWND tree, TreeNode* parent, int32_t count, NodeDef* defs);
int InsertSiblingNodes(HWND tree, TreeNode* reference, int before, int32_t count, NodeDef* defs);
int SetSorted(HWND tree, TreeNode* node, int descendants);
int InsertLines(HWND tree, int siblingMode, TreeNode* node, int before, int32_t count,
                NodeDef* defs);
int AddSortedNodes(HWND tree, TreeNode* parent, int32_t count, NodeDef* defs);
// Appends the definitions after parent's last child as InsertLines in child mode does, and only
// repaints the new lines: nothing is brought into view. For a caller that adds many children
// in several calls and shows them once at the end. Stops at the first definition that gets no
// line, as InsertLines does.
int AppendChildLines(HWND tree, TreeNode* parent, int32_t count, NodeDef* defs);
// 1 when AddChildNodes puts parent's new children in text order (null: the top level).
int SortsChildren(HWND tree, TreeNode* parent);
// Lines in the tree.
int32_t GetLineCount(HWND tree);
struct SortedPosition {
    TreeNode* found;
    int32_t mid;
    int before;
};
SortedPosition FindSortedPosition(HWND tree, int32_t lo, int32_t hi, int level, const char* text);
void InheritSortFlags(HWND tree, TreeNode* parent, TreeNode* node);
int CompareDefTexts(const void* a, const void* b);

// ---- removing
int RemoveChildNodes(HWND tree, TreeNode* node);
int ClearTree(HWND tree);
int RemoveLines(HWND tree, TreeNode* node);

// ---- consistency: the line table's invariants and the counts that depend on it. Returns true
// when everything holds; otherwise false with a description in why.
bool CheckTreeInvariants(HWND tree, std::string* why);
