// The consistency check of the line table and of the counts and references that depend on it.
#include "tree/content/access.h"

#include <sstream>
#include <unordered_map>
#include <vector>

namespace {

// Walks the line table from top to bottom and rebuilds what the stored fields should say from line
// order and levels alone, then compares the two. Block bounds are settled first, because the later
// passes read lines without testing them. One pass then derives parents, siblings and child
// counts, a second checks what depends on later lines, and a third compares the counts kept in the
// nodes. The totals, selection, scroll position and append cache come last, measured against those
// results. An early stage that fails ends the check, since the next one builds on it.
constexpr uint32_t kNodeFlagBits = NODE_LASTSLOT_MASK | NODE_COLLAPSED | NODE_EXPANDED |
                                   NODE_OWNS_DATA | NODE_HAS_TAB | NODE_OWNS_TEXT | NODE_DISABLED |
                                   NODE_TEXTMARK | NODE_HAS_COLOR | NODE_GRAYED | NODE_MULTILINE |
                                   NODE_SORTED | NODE_SORT_DESCENDANTS;
constexpr uint32_t kStateBits =
    LINE_LEVEL_MASK | LINE_HAS_PREV | LINE_HAS_NEXT | LINE_SELECTED | LINE_INRANGE;

// Writing to it is what marks the check as failed, so a message and the failed state cannot drift
// apart.
struct Failure {
    std::ostringstream text;
    bool failed = false;
    template <class T> Failure& operator<<(const T& v) {
        failed = true;
        text << v;
        return *this;
    }
};

} // namespace

// Returns true when nothing was written to f. A non-null why is overwritten in both cases and ends
// up empty on success.
bool CheckTreeInvariants(HWND tree, std::string* why) {
    Failure f;
    auto done = [&]() {
        if (why) *why = f.text.str();
        return !f.failed;
    };
    content::Parts ti = content::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti) {
        f << "no tree state behind the window";
        return done();
    }
    const int32_t count = ti.content->lineCount;
    // The range is settled before count sizes hasNext and bounds the loops.
    if (count < 0 || count > LINE_LIMIT) {
        f << "lineCount " << count << " out of range";
        return done();
    }
    // Rounds up: 0 lines need no block, 1 line needs one, a full block's worth still needs one,
    // and a single line more needs two. Spare blocks beyond this are accepted up to
    // LINE_BLOCK_COUNT.
    const int32_t blocksNeeded = (count + LINE_BLOCK_ENTRIES - 1) / LINE_BLOCK_ENTRIES;
    if (ti.content->lineBlockCount < blocksNeeded ||
        ti.content->lineBlockCount > LINE_BLOCK_COUNT) {
        f << "lineBlockCount " << ti.content->lineBlockCount << " for " << count << " lines";
        return done();
    }
    // Blocks must fill the front of the array without gaps: an index below lineBlockCount has a
    // block, and one at or above it is null.
    for (int b = 0; b < LINE_BLOCK_COUNT; ++b) {
        if ((b < ti.content->lineBlockCount) != (table->blocks[b] != nullptr)) {
            f << "block " << b << (table->blocks[b] ? " present" : " missing") << " with "
              << ti.content->lineBlockCount << " blocks counted";
            return done();
        }
    }

    // first pass: nodes, lines, levels, parents; which lines have a sibling after them
    std::vector<TreeNode*> ancestors; // ancestors[k]: the node of level k above the current line
    std::vector<int32_t> lastAtLevel; // last line of each level since its parent's line
    std::vector<uint8_t> hasNext(count, 0);
    std::unordered_map<TreeNode*, int32_t> children;
    std::unordered_map<TreeNode*, TreeNode*> lastChildOf;
    int32_t roots = 0, selected = 0, firstSelected = -1;
    TreeNode* lastRoot = nullptr;
    for (int32_t i = 0; i < count && !f.failed; ++i) {
        const LineEntry* e = content::EntryAt(table, i);
        TreeNode* node = e->node;
        const int level = LineLevel(e);
        if (!node) {
            f << "line " << i << " has no node";
            break;
        }
        // A node yields one line number, so a node listed twice fails at one of its places.
        const int32_t line = NodeLineIn(ti.content, node);
        if (line != i) f << "line " << i << " holds a node whose line is " << line;
        if (e->state & ~kStateBits)
            f << "line " << i << " has state bits 0x" << std::hex << e->state;
        if (level >= LEVEL_LIMIT) f << "line " << i << " has level " << level;
        if (level > (int)ancestors.size()) f << "line " << i << " jumps to level " << level;
        // Stops before the resize below, which would otherwise fill a skipped level with null
        // ancestors.
        if (f.failed) break;
        ancestors.resize(level);
        // Cutting off deeper levels keeps a child of one parent from counting as the previous
        // sibling of another parent's child. A level entered anew starts at -1.
        lastAtLevel.resize(level + 1, -1);
        TreeNode* parent = level > 0 ? ancestors[level - 1] : nullptr;
        if (node->parent != parent) f << "line " << i << ": parent is not the line above its level";
        const int32_t prev = lastAtLevel[level];
        if (((e->state & LINE_HAS_PREV) != 0) != (prev != -1))
            f << "line " << i << ": LINE_HAS_PREV does not match";
        if (prev != -1) hasNext[prev] = 1;
        lastAtLevel[level] = i;
        ancestors.push_back(node);
        if (parent) {
            ++children[parent];
            lastChildOf[parent] = node;
        } else {
            ++roots;
            lastRoot = node;
        }
        if (e->state & LINE_SELECTED) {
            ++selected;
            if (firstSelected == -1) firstSelected = i;
        }
        const uint32_t slot = LastPictureSlot(node);
        if (node->flags & ~kNodeFlagBits) f << "line " << i << ": undefined node flags";
        if (slot > 3 && slot != NODE_NO_PICTURE) f << "line " << i << ": lastPictureSlot " << slot;
        // Equal results mean that both flags are set or both are clear, and either is wrong.
        if (((node->flags & NODE_COLLAPSED) != 0) == ((node->flags & NODE_EXPANDED) != 0))
            f << "line " << i << ": not exactly one of collapsed and expanded";
    }
    if (f.failed) return done();

    // second pass: sibling-after flags and connector masks
    std::vector<uint8_t> ancestorNext;
    for (int32_t i = 0; i < count && !f.failed; ++i) {
        const LineEntry* e = content::EntryAt(table, i);
        const int level = LineLevel(e);
        // Entry k tells whether the ancestor at level k has a sibling further down.
        ancestorNext.resize(level);
        if (((e->state & LINE_HAS_NEXT) != 0) != (hasNext[i] != 0))
            f << "line " << i << ": LINE_HAS_NEXT does not match";
        // Bit k stands for a sibling still to come at level k. For levels 0, 1, 1, 0 the masks are
        // 0x1, 0x3, 0x1 and 0.
        uint32_t expected = hasNext[i] ? 1u << level : 0;
        for (int k = 0; k < level; ++k)
            if (ancestorNext[k]) expected |= 1u << k;
        if (e->connectors != expected)
            f << "line " << i << ": connectors 0x" << std::hex << e->connectors << " expected 0x"
              << expected;
        ancestorNext.push_back(hasNext[i]);
    }
    if (f.failed) return done();

    // counts and last children
    for (int32_t i = 0; i < count && !f.failed; ++i) {
        TreeNode* node = content::EntryAt(table, i)->node;
        auto c = children.find(node);
        const int32_t n = c == children.end() ? 0 : c->second;
        // Looked up only when children were counted, so that operator[] adds no empty entry for a
        // leaf.
        TreeNode* last = n ? lastChildOf[node] : nullptr;
        if (node->childCount != n)
            f << "line " << i << ": childCount " << node->childCount << ", listed " << n;
        else if (node->lastChild != last)
            f << "line " << i << ": lastChild is not its last listed child";
        else if (n > 0 && !(node->flags & NODE_EXPANDED))
            f << "line " << i << ": has children but is not expanded";
    }
    if (f.failed) return done();
    // From here on a mismatch doesn't end the check, so several messages can gather in the text.
    if (ti.content->rootCount != roots)
        f << "rootCount " << ti.content->rootCount << ", listed " << roots;
    if (ti.content->rootLastChild != lastRoot) f << "rootLastChild is not the last root node";

    // selection, focus and view references
    if (ti.selection->selectedCount != selected)
        f << "selectedCount " << ti.selection->selectedCount << ", lines selected " << selected;
    if ((ti.selection->selectedCount == 0) != (ti.selection->firstSelectedLine == -1))
        f << "firstSelectedLine " << ti.selection->firstSelectedLine << " with "
          << ti.selection->selectedCount << " selected";
    if (selected > 0 &&
        (ti.selection->firstSelectedLine < 0 || ti.selection->firstSelectedLine > firstSelected))
        f << "firstSelectedLine " << ti.selection->firstSelectedLine << " after selected line "
          << firstSelected;
    if (ti.selection->focusLine < -1 || ti.selection->focusLine >= count)
        f << "focusLine " << ti.selection->focusLine;
    if (ti.selection->anchorLine < -1 || ti.selection->anchorLine >= count)
        f << "anchorLine " << ti.selection->anchorLine;
    // An empty table still has topLine 0, not -1.
    if (ti.scroll->topLine < 0 || ti.scroll->topLine > (count > 0 ? count - 1 : 0))
        f << "topLine " << ti.scroll->topLine << " with " << count << " lines";
    if (ti.content->widestNode && !content::IsListed(ti, table, ti.content->widestNode))
        f << "widestNode is not a listed node";

    // the append cache, when valid, describes where the next child of its parent goes
    if (ti.content->appendLine != -1) {
        TreeNode* p = ti.content->appendParent;
        // The parent must be listed before its line may be used as an index.
        if (p && !content::IsListed(ti, table, p)) {
            f << "append cache parent is not listed";
        } else {
            const int32_t q = p ? NodeLineIn(ti.content, p) : -1;
            const int32_t end = p ? content::SubtreeEnd(ti, table, q) : count;
            const int level = p ? content::LevelAt(table, q) + 1 : 0;
            // A new last child has no sibling after it, so its mask is just the bits of its
            // ancestors, which is what the parent's own mask holds.
            const uint32_t mask = p ? content::EntryAt(table, q)->connectors : 0;
            if (ti.content->appendLine != end || ti.content->appendLevel != level ||
                ti.content->appendParentLine != q || ti.content->appendMask != mask)
                f << "append cache (line " << ti.content->appendLine << ", level "
                  << ti.content->appendLevel << ", parent line " << ti.content->appendParentLine
                  << ") expected (line " << end << ", level " << level << ", parent line " << q
                  << ")";
        }
    }
    return done();
}
