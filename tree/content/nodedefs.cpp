// Node definition blocks: allocation, the setters callers fill definitions with, and freeing.
#include "platform/flat_table.h"
#include "tree/content/access.h"

#include <cstring>
#include <new>

namespace {

constexpr char kSignature[] = "PKDE";

// Headers of the blocks that exist. There is no trustworthy readability probe here, so a pointer
// is only taken for a block when its header is one of these; anything else is refused unread.
plat::FlatTable<NodeDefBlock>*& LiveBlocksSlot() {
    static plat::FlatTable<NodeDefBlock>* blocks = nullptr;
    return blocks;
}

plat::FlatTable<NodeDefBlock>& LiveBlocks() {
    auto*& blocks = LiveBlocksSlot();
    if (!blocks) blocks = new plat::FlatTable<NodeDefBlock>;
    return *blocks;
}

// Freed when the library is unmapped, from its fini array: a static destructor would register
// with the host's exit list again on every load.
__attribute__((destructor)) void FreeLiveBlocks() {
    delete LiveBlocksSlot();
    LiveBlocksSlot() = nullptr;
}

uintptr_t KeyOf(const NodeDefBlock* block) {
    return reinterpret_cast<uintptr_t>(block);
}

NodeDefBlock* HeaderOf(NodeDef* first) {
    return reinterpret_cast<NodeDefBlock*>(reinterpret_cast<char*>(first) -
                                           offsetof(NodeDefBlock, defs));
}

int32_t PictureCount(HWND tree) {
    content::Parts ti = content::PartsOf(tree);
    return ti ? ti.view->pictureCount : 0;
}

int32_t ButtonCount(HWND tree) {
    content::Parts ti = content::PartsOf(tree);
    return ti ? ti.view->buttonCount : 0;
}

size_t BlockBytes(int32_t count) {
    return offsetof(NodeDefBlock, defs) + (size_t)count * sizeof(NodeDef);
}

void ForgetBlock(NodeDefBlock* block, size_t freed) {
    freed += BlockBytes(block->count);
    LiveBlocks().Erase(KeyOf(block));
    content::HeapPut(block);
    content::HeapGiveBack(freed);
}

} // namespace

NodeDef* AllocNodeDefs(HWND tree, int32_t count) {
    if (count <= 0 || count > NODEDEF_MAX) return nullptr;
    auto* block = static_cast<NodeDefBlock*>(content::HeapGet(BlockBytes(count), true));
    if (!block) return nullptr;
    try {
        LiveBlocks().Insert(KeyOf(block), block);
    } catch (const std::bad_alloc&) {
        content::HeapPut(block);
        return nullptr;
    }
    std::memcpy(block->signature, kSignature, sizeof kSignature);
    block->count = count;
    return block->defs;
}

int FreeNodeDefs(HWND tree, NodeDef* first) {
    if (!first) return TREE_ERR_BADPARAM;
    NodeDefBlock* block = HeaderOf(first);
    if (!LiveBlocks().Find(KeyOf(block))) return TREE_ERR_BADPARAM;
    // identical bytes compare equal; only anything else needs the collating comparison
    if ((std::memcmp(block->signature, kSignature, sizeof kSignature) != 0 &&
         lstrcmpA(block->signature, kSignature) != 0) ||
        block->count <= 0)
        return TREE_ERR_BADPARAM;
    size_t freed = 0;
    for (int32_t k = 0; k < block->count; ++k) {
        NodeDef& d = block->defs[k];
        if (d.text && !(d.flags & DEF_TEXT_BORROWED)) {
            freed += (size_t)d.textLength + 1;
            content::HeapPut(d.text);
        }
        if (d.dataLength != 0) {
            freed += d.dataLength;
            content::HeapPut(d.data);
        }
    }
    ForgetBlock(block, freed);
    return 0;
}

void ReleaseNodeDefs(HWND tree, NodeDef* first) {
    if (!first) return;
    ForgetBlock(HeaderOf(first), 0);
}

int SetNodeDefText(HWND tree, NodeDef* first, int index, int32_t length, const char* text,
                   uint32_t flags) {
    NodeDef& d = first[index];
    if (length < 0) {
        length &= 0x7FFFFFFF;
        flags |= DEF_TEXT_BORROWED;
    }
    if (d.flags & DEF_TEXT_BORROWED) {
        d.flags &= ~DEF_TEXT_BORROWED;
        d.text = nullptr;
        d.textLength = 0;
    }
    if ((flags & DEF_TEXT_BORROWED) || !text) {
        content::HeapPut(d.text);
        d.text = const_cast<char*>(text);
        d.textLength = length;
        d.flags |= flags;
        return 0;
    }
    // the copy stops at the end of a shorter text: bytes after it are not text
    const int32_t copied = (int32_t)strnlen(text, (size_t)length);
    char* copy = d.text;
    if (!copy || copied > d.textLength) {
        // a fresh block rather than a resize: text may point into the definition's own copy
        copy = static_cast<char*>(content::HeapGet((size_t)copied + 1, false));
        if (!copy) {
            content::HeapPut(d.text);
            d.text = nullptr;
            d.textLength = 0;
            return TREE_ERR_NOMEMORY;
        }
        content::CopyText(copy, text, (size_t)copied);
        content::HeapPut(d.text);
    } else {
        // the owned block is large enough (the usual case of one block reused for many nodes)
        std::memmove(copy, text, (size_t)copied);
        copy[copied] = '\0';
    }
    d.text = copy;
    d.textLength = copied;
    d.flags |= flags;
    return 0;
}

int SetNodeDefDisabled(HWND tree, NodeDef* first, int index, int on) {
    if (on)
        first[index].flags |= DEF_DISABLED;
    else
        first[index].flags &= ~DEF_DISABLED;
    return 0;
}

int SetNodeDefColor(HWND tree, NodeDef* first, int index, COLORREF color) {
    first[index].flags |= DEF_HAS_COLOR;
    first[index].color = color;
    return 0;
}

int SetNodeDefData(HWND tree, NodeDef* first, int index, uint32_t length, const void* data) {
    NodeDef& d = first[index];
    if (length != 0 && data) {
        // A fresh block rather than a resize: data may point into the definition's own copy.
        void* copy = content::HeapGet(length, false);
        if (!copy) {
            if (d.dataLength != 0) content::HeapPut(d.data);
            d.data = nullptr;
            d.dataLength = 0;
            return TREE_ERR_NOMEMORY;
        }
        std::memcpy(copy, data, length);
        if (d.dataLength != 0) content::HeapPut(d.data);
        d.data = copy;
        d.dataLength = length;
        return 0;
    }
    if (d.dataLength != 0) content::HeapPut(d.data);
    d.data = const_cast<void*>(data);
    d.dataLength = 0;
    return 0;
}

int SetNodeDefPicture(HWND tree, NodeDef* first, int index, int slot, int pictureIndex) {
    if (slot < 0 || slot > 3 || pictureIndex >= PictureCount(tree)) return TREE_ERR_BADPARAM;
    first[index].picture[slot] = pictureIndex + 1;
    return 0;
}

int SetNodeDefButton(HWND tree, NodeDef* first, int index, int buttonIndex) {
    if (buttonIndex < -1 || buttonIndex >= ButtonCount(tree)) return TREE_ERR_BADPARAM;
    first[index].button = buttonIndex + 1;
    return 0;
}

TreeNode* GetNodeDefNode(HWND tree, NodeDef* first, int index) {
    return first[index].node;
}
