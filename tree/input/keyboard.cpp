// Keyboard handling of the tree control: cursor keys, sibling jumps, pages, Home and End,
// sideways scrolling, activation keys and the keyboard add mode.
#include "tree/input/access.h"

using namespace input;

namespace {

// KeyMoveFocus fills the event record for the recorded key, so a move has to come before Notify.
void MoveTo(HWND tree, const input::Parts& ti, int32_t target) {
    KeyMoveFocus(tree, target, ti.keys->lastKeyDown);
}

void InvalidateAll(HWND tree) {
    InvalidateRect(tree, nullptr, TRUE);
}

// Callers store the new topLine first; the thumb is then set from it and the window painted at
// once.
void RedrawAtTop(HWND tree, const input::Parts& ti) {
    InvalidateAll(tree);
    SetVScrollThumb(tree, ti.scroll->topLine, TRUE);
    UpdateWindow(tree);
}

// A line out of view comes in at the nearer edge of the window.
void BringToViewEdge(HWND tree, const input::Parts& ti, int32_t target) {
    if (FullyVisible(ti, target)) return;
    // With topLine 10 and a span of 5, target 30 gives top 25, making it the last fully visible
    // line, while target 3 gives top 3. The result is then held between 0 and maxTopLine.
    int32_t top = ti.scroll->topLine < target ? target - ti.view->visibleLineSpan : target;
    if (top > ti.scroll->maxTopLine) top = ti.scroll->maxTopLine;
    if (top < 0) top = 0;
    ti.scroll->topLine = top;
    RedrawAtTop(tree, ti);
}

// Sends the record that the preceding move filled. The owner may destroy the control meanwhile, so
// the key handlers touch nothing after it.
void Notify(HWND tree) {
    NotifyOwner(tree, TN_SELCHANGE);
}

// Up and PageUp also finish here when they reach the start, and leave the notification to this
// function.
void Home(HWND tree, const input::Parts& ti) {
    if (ti.content->lineCount <= 0) return;
    if (ti.scroll->hScrollPos != 0 && (ti.view->style & TREE_STYLE_HOMEEND_LEFT)) {
        InvalidateAll(tree);
        ResetHorizontalScroll(tree, 1);
    }
    if (ti.scroll->topLine != 0) {
        InvalidateAll(tree);
        ScrollVertical(tree, SB_TOP);
    }
    MoveTo(tree, ti, 0);
    Notify(tree);
}

void End(HWND tree, const input::Parts& ti) {
    if (ti.content->lineCount <= 0) return;
    const int32_t last = ti.content->lineCount - 1;
    // The view moves if the focus line is not fully visible, or if the last line lies below the
    // view and is not yet the focus. With 100 lines, topLine 80, span 10 and focus 85, 90 is less
    // than 99, so it scrolls.
    bool scroll =
        !FullyVisible(ti, ti.selection->focusLine) ||
        (ti.selection->focusLine != last && ti.scroll->topLine + ti.view->visibleLineSpan < last);
    if (ti.scroll->hScrollPos != 0 && (ti.view->style & TREE_STYLE_HOMEEND_LEFT)) {
        InvalidateAll(tree);
        ResetHorizontalScroll(tree, 1);
        scroll = true;
    }
    if (scroll) {
        InvalidateAll(tree);
        ScrollVertical(tree, SB_BOTTOM);
    }
    MoveTo(tree, ti, last);
    Notify(tree);
}

// With Ctrl held the focus jumps to the previous sibling, or beeps if there is none. A sibling on
// the line directly above needs no jump and takes the plain one-line step below.
void Up(HWND tree, const input::Parts& ti) {
    if (ti.content->lineCount == 0) return;
    if (KeyHeld(VK_CONTROL)) {
        TreeNode* p = GetPrevSibling(tree, GetCurrentNode(tree));
        if (!p) {
            MessageBeep(0xFFFFFFFF);
            return;
        }
        const int32_t target = NodeLineIn(ti.content, p);
        if (target != ti.selection->focusLine - 1) {
            MoveTo(tree, ti, target);
            BringToViewEdge(tree, ti, target);
            Notify(tree);
            return;
        }
    }
    const int32_t target = ti.selection->focusLine > 0 ? ti.selection->focusLine - 1 : 0;
    if (FullyVisible(ti, ti.selection->focusLine)) {
        // From the top visible line the focus moves one line above the view, then the view scrolls
        // up one line to show it.
        if (ti.selection->focusLine == ti.scroll->topLine && ti.scroll->topLine > 0) {
            MoveTo(tree, ti, ti.scroll->topLine - 1);
            ScrollVertical(tree, SB_LINEUP);
        } else {
            MoveTo(tree, ti, target);
        }
    } else {
        MoveTo(tree, ti, target);
        BringToViewEdge(tree, ti, target);
    }
    if (ti.selection->focusLine != 0)
        Notify(tree);
    else
        Home(tree, ti);
}

void Down(HWND tree, const input::Parts& ti) {
    if (ti.content->lineCount == 0) return;
    const int32_t last = ti.content->lineCount - 1;
    if (KeyHeld(VK_CONTROL)) {
        TreeNode* n = GetNextSibling(tree, GetCurrentNode(tree));
        if (!n) {
            MessageBeep(0xFFFFFFFF);
            return;
        }
        const int32_t target = NodeLineIn(ti.content, n);
        if (target != ti.selection->focusLine + 1) {
            MoveTo(tree, ti, target);
            BringToViewEdge(tree, ti, target);
            Notify(tree);
            return;
        }
    }
    // MoveTo can change focusLine, so the old line is kept for the scroll test that follows the
    // move.
    const int32_t was = ti.selection->focusLine;
    const int32_t target = was < last ? was + 1 : was;
    if (FullyVisible(ti, was)) {
        MoveTo(tree, ti, target);
        if (was == ti.scroll->topLine + ti.view->visibleLineSpan) ScrollVertical(tree, SB_LINEDOWN);
    } else {
        MoveTo(tree, ti, target);
        BringToViewEdge(tree, ti, target);
    }
    // Reaching the last line hands over to End, which repeats the move and sends the notification.
    if (ti.selection->focusLine != last)
        Notify(tree);
    else
        End(tree, ti);
}

void PageUp(HWND tree, const input::Parts& ti) {
    if (ti.content->lineCount == 0) return;
    const int32_t page = ti.view->visibleLineSpan;
    // A view this small has no useful page, so the key steps a single line.
    if (page <= 1) return Up(tree, ti);
    if (ti.selection->focusLine > page) {
        const int32_t target = ti.selection->focusLine - page;
        // With focus 30, page 10 and topLine 20, the target is 20, which is already the top line,
        // so no full redraw is needed. A focus line no greater than page goes to Home instead.
        const bool sameView = ti.selection->focusLine == ti.scroll->topLine + page;
        ti.scroll->topLine = target;
        MoveTo(tree, ti, target);
        if (!sameView) RedrawAtTop(tree, ti);
        Notify(tree);
        return;
    }
    Home(tree, ti);
}

void PageDown(HWND tree, const input::Parts& ti) {
    if (ti.content->lineCount == 0) return;
    const int32_t page = ti.view->visibleLineSpan;
    if (page <= 1) return Down(tree, ti);
    // The focus line becomes the top line and the focus moves a page below it: from focus 20 with
    // page 10, topLine is 20 and the target 30. From maxTopLine onwards the view cannot follow
    // that way, so End takes over.
    if (ti.selection->focusLine < ti.scroll->maxTopLine) {
        const bool sameView = ti.selection->focusLine == ti.scroll->topLine;
        // This must precede MoveTo, which can change focusLine.
        ti.scroll->topLine = ti.selection->focusLine;
        int32_t target = ti.selection->focusLine + page;
        if (target > ti.content->lineCount - 1) target = ti.content->lineCount - 1;
        MoveTo(tree, ti, target);
        if (!sameView) RedrawAtTop(tree, ti);
        Notify(tree);
        return;
    }
    End(tree, ti);
}

// Nothing is expanded or collapsed here; the owner is told through TN_ACTIVATE. Plus on an
// expanded node and minus on one that is not are dropped, while Return goes through in either
// state.
void Activate(HWND tree, const input::Parts& ti, UINT key) {
    TreeNode* node = GetCurrentNode(tree);
    if (!node) return;
    const bool expanded = (node->flags & NODE_EXPANDED) != 0;
    if ((key == VK_ADD && expanded) || (key == VK_SUBTRACT && !expanded)) return;
    if (!FullyVisible(ti, ti.selection->focusLine)) ShowLineSubtree(tree, ti.selection->focusLine);
    FillSelectionEvent(tree, ti.selection->focusLine, 1, key);
    NotifyOwner(tree, TN_ACTIVATE);
}

void SwitchAddMode(HWND tree, const input::Parts& ti) {
    if (!KeyHeld(VK_SHIFT)) return;
    if (ti.selection->addMode == 1) {
        ti.selection->addMode = 0;
        return;
    }
    // The focus line becomes both ends of a new range, and its own selection state is what that
    // range will give its lines. Leaving add mode keeps the anchor.
    ti.selection->anchorSelected = IsLineSelected(tree, ti.selection->focusLine) ? 1 : 0;
    ti.selection->anchorLine = ti.selection->rangeEnd = ti.selection->focusLine;
    ti.selection->addMode = 1;
}

} // namespace

// Keys are ignored while a left button press is being handled. The first switch filters out other
// keys, so navKeyDown is set only for the listed ones, including F8 without Shift, which then does
// nothing more.
void HandleKey(HWND tree, UINT virtualKey, LPARAM keyData) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti || ti.mouse->mouseActive) return;
    switch (virtualKey) {
    case VK_RETURN:
    case VK_ADD:
    case VK_SUBTRACT:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_F8:
        break;
    default:
        return;
    }
    ti.keys->navKeyDown = 1;
    switch (virtualKey) {
    case VK_RETURN:
    case VK_ADD:
    case VK_SUBTRACT:
        return Activate(tree, ti, virtualKey);
    case VK_PRIOR:
        return PageUp(tree, ti);
    case VK_NEXT:
        return PageDown(tree, ti);
    case VK_END:
        return End(tree, ti);
    case VK_HOME:
        return Home(tree, ti);
    case VK_LEFT:
        // Left and Right scroll sideways by a page and do not go through MoveTo or Notify.
        return ScrollHorizontal(tree, SB_PAGELEFT);
    case VK_UP:
        return Up(tree, ti);
    case VK_RIGHT:
        return ScrollHorizontal(tree, SB_PAGERIGHT);
    case VK_DOWN:
        return Down(tree, ti);
    case VK_F8:
        return SwitchAddMode(tree, ti);
    }
}
