// Adding nodes: the line insertion with its append cache and the operations that are that
// insertion alone.
#include "tree/content/access.h"

using content::EntryAt;
using content::LevelAt;

namespace {

// Definitions that got no node must not keep a node of an earlier call.
void ClearLeftOut(NodeDef* defs, int32_t from, int32_t to) {
    for (int32_t k = from; k < to; ++k)
        defs[k].node = nullptr;
}

} // namespace

// Finds the insertion line i, opens a gap of n lines there, fills it with nodes and then repairs
// the links, connectors and counts around it. A null x means the top level and is valid in child
// mode only. An error need not mean that nothing was added: past the parameter check, the
// definitions whose node is not null are the ones that got a line.
int content::InsertLinesIn(HWND tree, const content::Parts& ti, int siblingMode, TreeNode* x,
                           int before, int32_t count, NodeDef* defs, bool bringIntoView) {
    LineTable* table = ti.table;
    if (!ti || count <= 0 || !defs) return TREE_ERR_BADPARAM;
    // a reference node must be listed here; a sibling needs one
    if (x ? !content::IsListed(ti, table, x) : siblingMode) return TREE_ERR_BADPARAM;

    const int32_t asked = count;
    int32_t n = count;
    int result = 0;
    // With 32760 lines and 10 definitions the sum passes 32767, so n becomes 7: seven nodes are
    // still inserted, the last three definitions get a null node, and TREE_ERR_TOOMANYNODES is
    // returned.
    if (ti.content->lineCount + n > LINE_LIMIT) {
        result = TREE_ERR_TOOMANYNODES;
        if (ti.content->lineCount >= LINE_LIMIT) {
            ClearLeftOut(defs, 0, asked);
            return result;
        }
        n = LINE_LIMIT - ti.content->lineCount;
    }

    const bool keepWidth =
        ti.scroll->hScrollPos == ti.scroll->hScrollMax && ti.scroll->hScrollMax != 0;
    const int32_t oldWidth = ti.content->contentWidth;
    // A sibling insertion can move the line where the last append ended, so the cache is dropped
    // before anything changes.
    if (siblingMode) ti.content->appendLine = -1;

    int32_t i, q, level;
    uint32_t mask;
    // appendParent is also null for the top level, so it cannot show whether the cache is filled;
    // appendLine being -1 does that.
    if (!siblingMode && ti.content->appendLine != -1 && ti.content->appendParent == x) {
        i = ti.content->appendLine;
        level = ti.content->appendLevel;
        q = ti.content->appendParentLine;
        mask = ti.content->appendMask;
    } else {
        int32_t parentLevel;
        if (x) {
            q = content::ListedLine(ti, x);
            const LineEntry* e = EntryAt(table, q);
            parentLevel = LineLevel(e);
            mask = e->connectors;
            if (!siblingMode) {
                // Levels run from 0 to 31, which keeps 1u << level within the 32 connector bits. A
                // parent on level 30 can still take children, one on level 31 cannot.
                if (parentLevel + 1 >= LEVEL_LIMIT) {
                    ClearLeftOut(defs, 0, asked);
                    return TREE_ERR_LEVELLIMIT;
                }
                x->flags = (x->flags & ~NODE_COLLAPSED) | NODE_EXPANDED;
            }
            i = (!siblingMode || !before) ? content::SubtreeEnd(ti, table, q) : q;
        } else {
            q = -1;
            parentLevel = -1;
            i = ti.content->lineCount;
            mask = 0;
        }
        if (!siblingMode) {
            level = parentLevel + 1;
            ti.content->appendLevel = level;
            ti.content->appendParentLine = q;
            ti.content->appendMask = mask;
            ti.content->appendParent = x;
            // The cache stays invalid until the lines are really in place; a failed reservation
            // below then leaves nothing that a later append could trust.
            ti.content->appendLine = -1;
        } else {
            level = parentLevel;
        }
    }

    // The blocks must exist before the tail moves into them. A failure here returns with the table
    // still as it was.
    if (content::ReserveLinesIn(ti, n) != 0) {
        ClearLeftOut(defs, 0, asked);
        return TREE_ERR_NOMEMORY;
    }

    const int32_t oldCount = ti.content->lineCount;
    const int32_t tail = oldCount - i;
    content::MoveLines(ti.content, table, i, i + n, tail);

    // Each level has one connector bit, for example 0x4 for level 2. The new lines start with it
    // set, as if each had a sibling below; endSiblings takes it from the last one where that is
    // not so.
    const uint32_t levelBit = 1u << level;
    mask |= levelBit;
    HDC dc = GetDC(tree);
    HGDIOBJ oldFont = (dc && ti.view->font) ? SelectObject(dc, ti.view->font) : nullptr;
    TreeNode* parent = siblingMode ? x->parent : x;
    int32_t added = 0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t j = i + k;
        NodeDef& d = defs[k];
        size_t textRoom;
        TreeNode* node = content::MakeNodeIn(ti, &d, parent, j, &textRoom);
        if (!node) break;
        LineEntry* e = EntryAt(table, j);
        e->node = node;
        e->state = (uint32_t)level | LINE_HAS_PREV | LINE_HAS_NEXT;
        e->connectors = mask;
        if (!content::SetNodeTextIn(tree, ti, dc, level, node, d.textLength, d.text, d.flags,
                                    textRoom)) {
            FreeNode(tree, node);
            d.node = nullptr;
            e->node = nullptr;
            break;
        }
        ++added;
    }
    if (oldFont) SelectObject(dc, oldFont);
    if (dc) ReleaseDC(tree, dc);
    // The range runs to asked, not n, so it also covers the definitions cut off by the line limit.
    ClearLeftOut(defs, added, asked);

    // Lines added behind everything the focus, the range and the scroll point at move none of
    // them, which spares the usual append a call.
    const TreeSelection* s = ti.selection;
    // lineCount still has its old value during this call; it grows only once the links are
    // repaired.
    if (s->focusLine >= i || s->anchorLine >= i || s->rangeEnd >= i || ti.scroll->topLine > i)
        FollowInsertedLines(tree, i, added, oldCount > 0);
    if (!siblingMode) ti.content->appendLine = i + added;

    if (added < n) {
        content::MoveLines(ti.content, table, i + n, i + added, tail);
        result = TREE_ERR_NOMEMORY;
        if (added == 0) return result;
        n = added;
    }

    // the sibling before the new lines, and the lines of its subtree that now pass a connector
    int32_t touched = 0, prev = -1;
    bool prevHadNext = false;
    if ((!siblingMode || !before) && i > 0) {
        // Going up from the gap, deeper lines belong to the previous sibling's subtree, the first
        // line on the same level is that sibling, and a shallower one is the parent, which ends
        // the search.
        for (int32_t j = i - 1; j >= 0; --j) {
            LineEntry* e = EntryAt(table, j);
            const int l = LineLevel(e);
            if (l > level) {
                e->connectors |= levelBit;
                ++touched;
                continue;
            }
            if (l == level) {
                // The flag is read before it is set: it tells the sibling-after case below whether
                // the new lines end the row of siblings.
                prevHadNext = (e->state & LINE_HAS_NEXT) != 0;
                e->state |= LINE_HAS_NEXT;
                e->connectors |= levelBit;
                ++touched;
                prev = j;
            }
            break;
        }
    }

    LineEntry* firstNew = EntryAt(table, i);
    LineEntry* lastNew = EntryAt(table, i + n - 1);
    int32_t firstChanged;
    int repaintAbove;
    // Makes the last new line the last of its siblings: nothing follows it, no connector passes
    // it, and its parent, or the top level, points to it as the last child.
    auto endSiblings = [&] {
        lastNew->state &= ~LINE_HAS_NEXT;
        lastNew->connectors &= ~levelBit;
        TreeNode* owner = lastNew->node->parent;
        if (owner)
            owner->lastChild = lastNew->node;
        else
            ti.content->rootLastChild = lastNew->node;
    };
    if (!siblingMode) {
        if ((q != -1 && i == q + 1) || (q == -1 && i == 0)) firstNew->state &= ~LINE_HAS_PREV;
        endSiblings();
        repaintAbove = 1;
        firstChanged = i;
    } else if (before) {
        touched = 1;
        // The reference has moved down by n. If it was the first sibling, that role passes to the
        // first new line.
        LineEntry* ref = EntryAt(table, i + n);
        if (!(ref->state & LINE_HAS_PREV)) {
            ref->state |= LINE_HAS_PREV;
            firstNew->state &= ~LINE_HAS_PREV;
        }
        repaintAbove = 1;
        firstChanged = i + 1;
    } else {
        firstChanged = q + 1;
        repaintAbove = 0;
        if (!prevHadNext) {
            endSiblings();
            repaintAbove = 1;
        }
    }

    ti.content->lineCount += n;
    if (!siblingMode) {
        if (x)
            x->childCount += n;
        else
            ti.content->rootCount += n;
    } else if (x->parent) {
        x->parent->childCount += n;
    } else {
        ti.content->rootCount += n;
    }
    if (prev != -1) {
        firstChanged = prev;
        repaintAbove = 0;
    }

    if (!bringIntoView)
        content::RefreshFromLineIn(tree, ti, firstChanged, n + touched, repaintAbove);
    else if (!siblingMode && x && ti.mouse->buttonClickActive) {
        int32_t parentLine = NodeLineIn(ti.content, x); // replays the recorded moves: once
        ShowInsertedLines(tree, parentLine, x->childCount, parentLine + 1, repaintAbove, 0);
    } else if (q == ti.selection->focusLine && ti.selection->focusLine != -1)
        ShowInsertedLines(tree, ti.selection->focusLine, n + touched, firstChanged, repaintAbove,
                          0);
    else
        content::RefreshFromLineIn(tree, ti, firstChanged, n + touched, repaintAbove);

    // The view stood at the right end of its scroll range before the insertion; if the content
    // width has changed since, the whole window is repainted, not just the lines from firstChanged
    // on.
    if (keepWidth && oldWidth > 0 && ti.content->contentWidth != oldWidth)
        InvalidateRect(tree, nullptr, TRUE);
    return result;
}

// For a window without a tree record PartsOf gives null parts, which InsertLinesIn answers with
// TREE_ERR_BADPARAM.
int InsertLines(HWND tree, int siblingMode, TreeNode* x, int before, int32_t count, NodeDef* defs) {
    return content::InsertLinesIn(tree, content::PartsOf(tree), siblingMode, x, before, count,
                                  defs);
}

int AppendChildLines(HWND tree, TreeNode* parent, int32_t count, NodeDef* defs) {
    return content::InsertLinesIn(tree, content::PartsOf(tree), 0, parent, 0, count, defs, false);
}

// Sibling mode has no top-level form, so a null reference is refused; before chooses between the
// reference's own line and the end of its subtree.
int InsertSiblingNodes(HWND tree, TreeNode* reference, int before, int32_t count, NodeDef* defs) {
    return InsertLines(tree, 1, reference, before, count, defs);
}
