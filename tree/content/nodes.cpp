// Nodes: making one from a definition, its text and width, freeing it, and the small queries.
#include "tree/content/access.h"

#include <cstring>

namespace {

// Whether the first length characters of text hold c; stops at the text's end.
bool HoldsChar(const char* text, int32_t length, char c) {
    const char* p = text;
    while (p - text < length && *p != '\0') {
        if (*p == c) return true;
        const char* next = CharNextA(p);
        if (next == p) break;
        p = next;
    }
    return false;
}

} // namespace

TreeNode* MakeNode(HWND tree, NodeDef* def, TreeNode* parent, int32_t line) {
    TreeInstance* ti = GetTreeInstance(tree);
    auto* node = static_cast<TreeNode*>(content::HeapGet(sizeof(TreeNode), true));
    def->node = node;
    if (!node) return nullptr;
    node->flags = NODE_COLLAPSED | ((def->flags & DEF_DISABLED) ? NODE_DISABLED : 0);
    if (def->dataLength != 0) {
        void* copy = content::HeapGet(def->dataLength, false);
        if (!copy) {
            content::HeapPut(node);
            def->node = nullptr;
            return nullptr;
        }
        std::memcpy(copy, def->data, def->dataLength);
        node->userData = copy;
        node->flags |= NODE_OWNS_DATA;
    } else {
        node->userData = def->data;
    }
    node->parent = parent;
    node->line = line;
    node->button = def->button;
    if (def->flags & DEF_GRAYED) node->flags |= NODE_GRAYED;
    const int32_t pictures = ti ? ti->pictureCount : 0;
    uint32_t last = NODE_NO_PICTURE;
    for (int k = 0; k < 4; ++k) {
        if (def->picture[k] >= 1 && def->picture[k] <= pictures) {
            node->picture[k] = def->picture[k];
            last = (uint32_t)k;
        }
    }
    node->flags |= last;
    if (def->flags & DEF_HAS_COLOR) {
        node->color = def->color;
        node->flags |= NODE_HAS_COLOR;
    }
    if (def->textLength < 0) {
        def->flags |= DEF_TEXT_BORROWED;
        def->textLength &= 0x7FFFFFFF;
    }
    return node;
}

int StoreNodeText(HWND tree, TreeNode* node, int32_t length, const char* text, uint32_t flags) {
    if (!node) return 0;
    if (flags & DEF_TEXTMARK) node->flags |= NODE_TEXTMARK;
    if ((node->flags & NODE_OWNS_TEXT) && node->text) content::HeapPut(node->text);
    node->flags &= ~(NODE_OWNS_TEXT | NODE_HAS_TAB | NODE_MULTILINE);
    node->text = nullptr;
    node->textLength = 0;
    if (length <= 0 || !text) {
        node->textWidth = 0;
        return 1;
    }
    if (flags & DEF_TEXT_BORROWED) {
        node->text = const_cast<char*>(text);
        node->textLength = length;
    } else {
        auto* copy = static_cast<char*>(content::HeapGet((size_t)length + 1, false));
        if (!copy) return 0;
        lstrcpynA(copy, text, length + 1);
        node->text = copy;
        // bytes after the end of a shorter text are not part of it
        node->textLength = lstrlenA(copy);
        node->flags |= NODE_OWNS_TEXT;
    }
    if (HoldsChar(node->text, node->textLength, '\t')) node->flags |= NODE_HAS_TAB;
    if (HoldsChar(node->text, node->textLength, '\n')) node->flags |= NODE_MULTILINE;
    return 1;
}

int SetNodeText(HWND tree, HDC dc, int level, TreeNode* node, int32_t length, const char* text,
                uint32_t flags) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti || !node) return 0;
    if (length != 0 && text) {
        if (!StoreNodeText(tree, node, length, text, flags)) return 0;
        node->textWidth = MeasureNodeText(tree, dc, node);
    } else {
        if ((node->flags & NODE_OWNS_TEXT) && node->text) content::HeapPut(node->text);
        node->flags &= ~(NODE_OWNS_TEXT | NODE_HAS_TAB | NODE_MULTILINE);
        node->text = nullptr;
        node->textLength = 0;
        node->textWidth = 0;
        if (flags & DEF_TEXTMARK) node->flags |= NODE_TEXTMARK;
    }
    const uint32_t last = LastPictureSlot(node);
    int extent = level * ti->levelIndent;
    if (ti->style & TREE_STYLE_ROOTCOLUMN) extent += ti->levelIndent;
    if (last < 4) extent += ti->slots[last].endX;
    extent += ti->textGap + node->textWidth + ti->textEndGap;
    if (extent > ti->contentWidth) {
        ti->contentWidth = extent;
        ti->widestNode = node;
    }
    return 1;
}

void FreeNode(HWND tree, TreeNode* node) {
    if (!node) return;
    if ((node->flags & NODE_OWNS_TEXT) && node->text) content::HeapPut(node->text);
    if (node->flags & NODE_OWNS_DATA) content::HeapPut(node->userData);
    content::HeapPut(node);
}

int IsNodeDisabled(HWND tree, TreeNode* node) {
    return node && (node->flags & NODE_DISABLED) ? 1 : 0;
}

int32_t GetNodeLine(HWND tree, TreeNode* node) {
    return node ? node->line : -1;
}

void* GetNodeData(HWND tree, TreeNode* node) {
    return node ? node->userData : nullptr;
}

char* GetNodeText(HWND tree, TreeNode* node) {
    return node ? node->text : nullptr;
}

char* GetLineText(HWND tree, int32_t line) {
    TreeNode* node = GetLineNode(tree, line);
    return node ? node->text : nullptr;
}

int GetNodeLevel(HWND tree, TreeNode* node) {
    TreeInstance* ti = GetTreeInstance(tree);
    LineTable* table = GetLineTable(tree);
    if (!node || !ti || !table || node->line < 0 || node->line >= ti->lineCount) return -1;
    return content::LevelAt(table, node->line);
}
