// Nodes: making one from a definition, its text and width, freeing it, and the small queries.
#include "tree/content/access.h"

#include <cstring>

namespace {

// A node made from a definition carries room for its text copy right behind it and its own copy
// of the user data after that, in the same heap block: one allocation per node instead of three.
// The maker hands the size of that room to the text setting that follows.
constexpr size_t kDataAlign = 16;
char* InlineText(TreeNode* node) {
    return reinterpret_cast<char*>(node + 1);
}

bool HasOwnBlock(TreeNode* node) {
    return (node->flags & NODE_OWNS_TEXT) && node->text && node->text != InlineText(node);
}

void DropText(TreeNode* node) {
    if (HasOwnBlock(node)) content::HeapPut(node->text);
    node->flags &= ~(NODE_OWNS_TEXT | NODE_HAS_TAB | NODE_MULTILINE);
    node->text = nullptr;
    node->textLength = 0;
}

// Whether the first length characters of text hold c, stepping by characters of the code page.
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

// The NODE_HAS_TAB and NODE_MULTILINE flags of a text. A TAB or line feed byte is never the
// second byte of a double-byte character, so a text without either byte (the usual case, found
// in one pass) holds neither character.
uint32_t ControlFlags(const char* text, int32_t length) {
    bool tab = false, feed = false;
    for (int32_t i = 0; i < length && text[i] != '\0'; ++i) {
        tab |= text[i] == '\t';
        feed |= text[i] == '\n';
    }
    if (!tab && !feed) return 0;
    return (tab && HoldsChar(text, length, '\t') ? NODE_HAS_TAB : 0) |
           (feed && HoldsChar(text, length, '\n') ? NODE_MULTILINE : 0);
}

// StoreNodeText with the bytes of inline room the node has unused (0: none).
int StoreText(TreeNode* node, int32_t length, const char* text, uint32_t flags, size_t room) {
    if (!node) return 0;
    if (flags & DEF_TEXTMARK) node->flags |= NODE_TEXTMARK;
    DropText(node);
    if (length <= 0 || !text) {
        node->textWidth = 0;
        return 1;
    }
    if (flags & DEF_TEXT_BORROWED) {
        node->text = const_cast<char*>(text);
        node->textLength = length;
    } else {
        char* copy;
        if ((size_t)length + 1 <= room) {
            copy = InlineText(node);
        } else {
            copy = static_cast<char*>(content::HeapGet((size_t)length + 1, false));
            if (!copy) return 0;
        }
        node->text = copy;
        // bytes after the end of a shorter text are not part of it
        node->textLength = content::CopyText(copy, text, (size_t)length);
        node->flags |= NODE_OWNS_TEXT;
    }
    node->flags |= ControlFlags(node->text, node->textLength);
    return 1;
}

} // namespace

TreeNode* content::MakeNodeIn(const content::Parts& ti, NodeDef* def, TreeNode* parent,
                              int32_t line, size_t* textRoom) {
    const bool copiesText = def->text && def->textLength > 0 && !(def->flags & DEF_TEXT_BORROWED);
    const size_t room = copiesText ? (size_t)def->textLength + 1 : 0;
    const size_t dataAt = (sizeof(TreeNode) + room + kDataAlign - 1) & ~(kDataAlign - 1);
    const size_t bytes = def->dataLength != 0 ? dataAt + def->dataLength : sizeof(TreeNode) + room;
    auto* node = static_cast<TreeNode*>(content::HeapGet(bytes, false));
    def->node = node;
    *textRoom = node ? room : 0;
    if (!node) return nullptr;
    std::memset(node, 0, sizeof(TreeNode));
    node->flags = NODE_COLLAPSED | ((def->flags & DEF_DISABLED) ? NODE_DISABLED : 0);
    if (def->dataLength != 0) {
        void* copy = reinterpret_cast<char*>(node) + dataAt;
        std::memcpy(copy, def->data, def->dataLength);
        node->userData = copy;
        node->flags |= NODE_OWNS_DATA;
    } else {
        node->userData = def->data;
    }
    node->parent = parent;
    if (ti)
        SetNodeLineIn(ti.content, node, line);
    else
        node->line = StampLine(line, 0);
    node->button = def->button;
    if (def->flags & DEF_GRAYED) node->flags |= NODE_GRAYED;
    const int32_t pictures = ti ? ti.view->pictureCount : 0;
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

// Outside the insertion nothing hands the room on, and a text stored later gets a block of its own.
TreeNode* MakeNode(HWND tree, NodeDef* def, TreeNode* parent, int32_t line) {
    size_t room;
    return content::MakeNodeIn(content::PartsOf(tree), def, parent, line, &room);
}

int StoreNodeText(HWND tree, TreeNode* node, int32_t length, const char* text, uint32_t flags) {
    return StoreText(node, length, text, flags, 0);
}

int content::SetNodeTextIn(HWND tree, const content::Parts& ti, HDC dc, int level, TreeNode* node,
                           int32_t length, const char* text, uint32_t flags, size_t textRoom) {
    if (!ti || !node) return 0;
    if (length != 0 && text) {
        if (!StoreText(node, length, text, flags, textRoom)) return 0;
        node->textWidth = MeasureNodeText(tree, dc, node);
    } else {
        DropText(node);
        node->textWidth = 0;
        if (flags & DEF_TEXTMARK) node->flags |= NODE_TEXTMARK;
    }
    const uint32_t last = LastPictureSlot(node);
    int extent = level * ti.view->levelIndent;
    if (ti.view->style & TREE_STYLE_ROOTCOLUMN) extent += ti.view->levelIndent;
    if (last < 4) extent += ti.view->slots[last].endX;
    extent += ti.view->textGap + node->textWidth + ti.view->textEndGap;
    if (extent > ti.content->contentWidth) {
        ti.content->contentWidth = extent;
        ti.content->widestNode = node;
    }
    return 1;
}

int SetNodeText(HWND tree, HDC dc, int level, TreeNode* node, int32_t length, const char* text,
                uint32_t flags) {
    return content::SetNodeTextIn(tree, content::PartsOf(tree), dc, level, node, length, text,
                                  flags, 0);
}

void FreeNode(HWND tree, TreeNode* node) {
    if (!node) return;
    if (HasOwnBlock(node)) content::HeapPut(node->text);
    content::HeapPut(node); // an owned data copy lives in the node's block
}

int IsNodeDisabled(HWND tree, TreeNode* node) {
    return node && (node->flags & NODE_DISABLED) ? 1 : 0;
}

int32_t GetNodeLine(HWND tree, TreeNode* node) {
    if (!node) return -1;
    content::Parts ti = content::PartsOf(tree);
    return ti ? NodeLineIn(ti.content, node) : (int16_t)node->line;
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
    content::Parts ti = content::PartsOf(tree);
    LineTable* table = ti.table;
    if (!node || !ti) return -1;
    const int32_t line = NodeLineIn(ti.content, node);
    if (line < 0 || line >= ti.content->lineCount) return -1;
    return content::LevelAt(table, line);
}
