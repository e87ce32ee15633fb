// Scrolling of the tree control: the two scroll bars in step with content and size, scrolling by
// lines and by character columns, the x origin that horizontal scrolling gives, and bringing lines
// into view.
#include "tree/input/access.h"

namespace {

// At least 1, even when the window is lower than a line, so the largest top line is still a line
// that exists.
int VisibleLines(const input::Parts& ti) {
    int visible = ti.view->lineHeight > 0 ? ti.view->clientHeight / ti.view->lineHeight : 0;
    return visible < 1 ? 1 : visible;
}

int Clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

void InvalidateBand(HWND tree, const input::Parts& ti, int top, int bottom) {
    if (top < 0) top = 0;
    RECT r{0, top, ti.view->clientWidth, bottom};
    InvalidateRect(tree, &r, TRUE);
}

void RefreshFocusFrame(HWND tree) {
    DrawFocusOutline(tree, 1);
    DrawFocusOutline(tree, 0);
}

// One pass; true when a bar appeared or went.
bool UpdatePass(HWND tree, const input::Parts& ti) {
    // The old values are taken before anything is clamped; comparing with them shows which bar
    // needs a new range or thumb position.
    const int oldTop = ti.scroll->topLine, oldMax = ti.scroll->maxTopLine;
    const int oldPos = ti.scroll->hScrollPos, oldHMax = ti.scroll->hScrollMax;
    bool layout = false;

    // With 100 lines and 12 visible the top line goes up to 88, which puts the last line at the
    // bottom of the view.
    int maxTop = ti.content->lineCount - VisibleLines(ti);
    ti.scroll->maxTopLine = maxTop > 0 ? maxTop : 0;
    // After lines were removed or the window grew, the top line may lie too far down and is pulled
    // back.
    if (ti.scroll->topLine > ti.scroll->maxTopLine) ti.scroll->topLine = ti.scroll->maxTopLine;
    if (ti.scroll->topLine < 0) ti.scroll->topLine = 0;

    if (ti.view->style & WS_VSCROLL) {
        if (ti.scroll->maxTopLine == 0) {
            if (ti.scroll->scrollBarShown[0]) {
                // The flag changes before the call that resizes the client area, so the state is
                // already right when WM_SIZE arrives.
                ti.scroll->scrollBarShown[0] = 0;
                // A maximum below the minimum leaves nothing to scroll, and Windows takes the bar
                // away.
                SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, -1, 0, 0, 0};
                SetScrollInfo(tree, SB_VERT, &si, FALSE);
                layout = true;
            }
        } else {
            bool setRange = ti.scroll->maxTopLine != oldMax, setPos = ti.scroll->topLine != oldTop;
            if (!ti.scroll->scrollBarShown[0]) {
                ti.scroll->scrollBarShown[0] = 1;
                ShowScrollBar(tree, SB_VERT, TRUE);
                layout = setRange = setPos = true;
            }
            if (setRange) {
                // Set without redrawing, as SetVScrollThumb redraws the bar when the position is
                // set as well.
                SetScrollRange(tree, SB_VERT, 0, ti.scroll->maxTopLine, FALSE);
                if (oldTop != 0 && ti.scroll->topLine != 0) setPos = true;
            }
            if (setPos) SetVScrollThumb(tree, ti.scroll->topLine, TRUE);
        }
    }

    // Keeps the division below from dividing by zero while no character width is known.
    const int cw = ti.view->charWidth > 0 ? ti.view->charWidth : 1;
    int over = ti.content->contentWidth - ti.view->clientWidth;
    // Rounded up to whole columns, so that the last pixels can be reached: 50 pixels too many with
    // a width of 8 give 57 / 8 = 7 columns.
    ti.scroll->hScrollMax = over > 0 ? (over + cw - 1) / cw : 0;
    if (ti.scroll->hScrollPos > ti.scroll->hScrollMax)
        ti.scroll->hScrollPos = ti.scroll->hScrollMax;
    if (ti.scroll->hScrollPos < 0) ti.scroll->hScrollPos = 0;

    if (ti.view->style & WS_HSCROLL) {
        if (ti.scroll->hScrollMax == 0) {
            if (ti.scroll->scrollBarShown[1]) {
                ti.scroll->scrollBarShown[1] = 0;
                SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, -1, 0, 0, 0};
                SetScrollInfo(tree, SB_HORZ, &si, FALSE);
                layout = true;
            }
        } else {
            bool setRange = ti.scroll->hScrollMax != oldHMax,
                 setPos = ti.scroll->hScrollPos != oldPos;
            if (!ti.scroll->scrollBarShown[1]) {
                ti.scroll->scrollBarShown[1] = 1;
                ShowScrollBar(tree, SB_HORZ, TRUE);
                layout = setRange = setPos = true;
            }
            if (setRange) {
                SetScrollRange(tree, SB_HORZ, 0, ti.scroll->hScrollMax, FALSE);
                setPos = true;
            }
            if (setPos) SetScrollPos(tree, SB_HORZ, ti.scroll->hScrollPos, TRUE);
        }
    }
    return layout;
}

} // namespace

void UpdateScrollBars(HWND tree) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti) return;
    // Showing or removing a bar resizes the client area, and WM_SIZE comes back here while the
    // outer call is in progress: the nested call only asks the outer one for another pass.
    if (ti.scroll->scrollBarsUpdating) {
        ti.scroll->scrollBarsAgain = 1;
        return;
    }
    ti.scroll->scrollBarsUpdating = 1;
    bool layout = false;
    // a bar that comes and goes with the client size settles within a few passes
    for (int pass = 0; pass < 4; ++pass) {
        // Cleared before each pass, so that just a resize during this pass asks for another one.
        ti.scroll->scrollBarsAgain = 0;
        layout |= UpdatePass(tree, ti);
        if (!ti.scroll->scrollBarsAgain) break;
    }
    ti.scroll->scrollBarsUpdating = 0;
    // After the fourth pass a request may still be open; it is dropped here so that it does not
    // linger.
    ti.scroll->scrollBarsAgain = 0;
    if (layout) UpdateWindow(tree);
}

// Serves the scroll bar and the code that scrolls by itself, such as AutoScrollStep, which passes
// a bare SB_ code. Codes not listed, SB_THUMBPOSITION among them, do nothing.
void ScrollVertical(HWND tree, WPARAM wParam) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti || ti.view->lineHeight <= 0) return;
    const int visible = ti.view->clientHeight / ti.view->lineHeight;
    // A page keeps one line of the old view for orientation: 12 visible lines scroll by 11. With
    // one or two visible lines it still moves by 1.
    const int page = visible - 1 < 2 ? 1 : visible - 1;
    int delta;
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        delta = -1;
        break;
    case SB_LINEDOWN:
        delta = 1;
        break;
    case SB_PAGEUP:
        delta = -page;
        break;
    case SB_PAGEDOWN:
        delta = page;
        break;
    case SB_THUMBTRACK:
        delta = (int)HIWORD(wParam) - ti.scroll->topLine;
        break;
    case SB_TOP:
        delta = -ti.scroll->topLine;
        break;
    case SB_BOTTOM:
        delta = ti.scroll->maxTopLine - ti.scroll->topLine;
        break;
    default:
        delta = 0;
        break;
    }
    delta = Clamp(delta, -ti.scroll->topLine, ti.scroll->maxTopLine - ti.scroll->topLine);
    if (delta == 0) return;
    // Must change before ScrollWindow and UpdateWindow, because the uncovered lines are painted
    // from the new top line.
    ti.scroll->topLine += delta;
    // The area to the right of the widest line is blank and need not be moved.
    int width = ti.content->contentWidth < ti.view->clientWidth ? ti.content->contentWidth
                                                                : ti.view->clientWidth;
    RECT moved{0, 0, width, ti.view->clientHeight};
    // Scrolling down moves the picture up, hence the minus sign.
    ScrollWindow(tree, 0, -delta * ti.view->lineHeight, &moved, nullptr);
    SetVScrollThumb(tree, ti.scroll->topLine, TRUE);
    UpdateWindow(tree);
    RefreshFocusFrame(tree);
}

void ScrollHorizontal(HWND tree, WPARAM wParam) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti) return;
    int delta;
    switch (LOWORD(wParam)) {
    case SB_LINELEFT:
        delta = -1;
        break;
    case SB_LINERIGHT:
        delta = 1;
        break;
    case SB_PAGELEFT:
        delta = -8;
        break;
    case SB_PAGERIGHT:
        delta = 8;
        break;
    case SB_THUMBTRACK:
        delta = (int)HIWORD(wParam) - ti.scroll->hScrollPos;
        break;
    case SB_LEFT:
        delta = -ti.scroll->hScrollPos;
        break;
    case SB_RIGHT:
        delta = ti.scroll->hScrollMax - ti.scroll->hScrollPos;
        break;
    default:
        delta = 0;
        break;
    }
    delta = Clamp(delta, -ti.scroll->hScrollPos, ti.scroll->hScrollMax - ti.scroll->hScrollPos);
    if (delta == 0) return;
    const bool wasAtEnd = ti.scroll->hScrollPos == ti.scroll->hScrollMax;
    ti.scroll->hScrollPos += delta;
    // The column count was rounded up, so the last position would overshoot the content. With 7
    // columns of 8, a client width of 200 and a content width of 250, this is 56 + 200 - 250 = 6
    // pixels.
    const int extra = ti.scroll->hScrollMax * ti.view->charWidth + ti.view->clientWidth -
                      ti.content->contentWidth;
    int dx = -delta * ti.view->charWidth;
    // The step that reaches the end is shorter by those pixels, and so is the step that leaves it:
    // with the numbers above, -8 + 6 = -2 going in and 8 - 6 = 2 coming back. The shift must agree
    // with ScrollEndCorrection, or moved and newly painted parts would not line up.
    if (ti.scroll->hScrollPos == ti.scroll->hScrollMax)
        dx += extra;
    else if (wasAtEnd)
        dx -= extra;
    ScrollWindow(tree, dx, 0, nullptr, nullptr);
    SetScrollPos(tree, SB_HORZ, ti.scroll->hScrollPos, TRUE);
    UpdateWindow(tree);
    RefreshFocusFrame(tree);
}

int SetVScrollThumb(HWND tree, int position, int redraw) {
    return SetScrollPos(tree, SB_VERT, position, redraw);
}

void ResetHorizontalScroll(HWND tree, int update) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti) return;
    ti.scroll->hScrollPos = 0;
    SetScrollPos(tree, SB_HORZ, 0, TRUE);
    // A caller that passes 0 has to call UpdateScrollBars itself if the content width has changed
    // too.
    if (update) UpdateScrollBars(tree);
}

int ScrollLineToTop(HWND tree, int32_t line) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti || line < 0 || line >= ti.content->lineCount) return TREE_ERR_BADINDEX;
    const int fit = ti.view->visibleLineSpan + 1;
    if (fit < ti.content->lineCount) {
        ti.scroll->topLine =
            line < ti.content->lineCount - fit ? line : ti.content->lineCount - fit;
        SetVScrollThumb(tree, ti.scroll->topLine, TRUE);
    }
    InvalidateRect(tree, nullptr, TRUE);
    UpdateScrollBars(tree);
    return 0;
}

// Repaints after count lines were added below a line and, where they do not fit, scrolls to show
// as many as possible without pushing that line off the top. The content must already hold the new
// lines, as the scroll bars are set from its line count.
void ShowInsertedLines(HWND tree, int32_t line, int32_t count, int32_t firstChanged,
                       int repaintAbove, int ensure) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti || ti.view->lineHeight <= 0) return;
    const int lh = ti.view->lineHeight;
    const int partial = (ti.view->clientHeight % lh) != 0 ? 1 : 0;
    const int lastFull = ti.scroll->topLine + ti.view->visibleLineSpan;
    const int32_t f = firstChanged;
    auto bandFromChanged = [&] {
        // Takes in the line above the first changed one when asked to, provided it is not above
        // the view.
        int k = (repaintAbove && f > ti.scroll->topLine) ? 1 : 0;
        InvalidateBand(tree, ti, (f - ti.scroll->topLine - k) * lh, ti.view->clientHeight);
    };

    // The line itself is out of sight, so there is nothing to move step by step: either it goes to
    // the top or just the bars are updated.
    if (line < ti.scroll->topLine || line > lastFull + partial) {
        if (ensure)
            ScrollLineToTop(tree, line);
        else
            UpdateScrollBars(tree);
        return;
    }
    if (f != line + 1 && !ensure) {
        if (f <= lastFull + partial + (repaintAbove ? 1 : 0)) bandFromChanged();
        UpdateScrollBars(tree);
        return;
    }
    int room, last, need;
    // Here the line is the partly shown one at the bottom. No full line lies below it, and it
    // needs a place itself, hence count + 1.
    if (line > lastFull) {
        room = 0;
        last = lastFull + 1;
        need = count + 1;
    } else {
        room = lastFull - line;
        last = lastFull;
        need = count;
    }
    // The new lines fit below without scrolling, so a repaint from the first changed line is
    // enough.
    if (need < room) {
        bandFromChanged();
        UpdateScrollBars(tree);
        return;
    }
    const int shift = (last - ti.scroll->topLine < need ? last - ti.scroll->topLine : need) - room;
    const int oldTop = ti.scroll->topLine;
    // Just the part above the first changed line still shows valid pixels and can be moved;
    // everything from there down is repainted.
    RECT above{0, 0, ti.view->clientWidth, (f - oldTop) * lh};
    if (shift != 0 && above.bottom > 0) ScrollWindow(tree, 0, -shift * lh, &above, nullptr);
    ti.scroll->topLine += shift;
    InvalidateBand(tree, ti, (f - oldTop) * lh - 1, ti.view->clientHeight);
    SetVScrollThumb(tree, ti.scroll->topLine, TRUE);
    UpdateWindow(tree);
    RefreshFocusFrame(tree);
    if (repaintAbove && f > ti.scroll->topLine) {
        // Worked out from the new top line, since the line above has moved along with the rest.
        int y = (f - 1 - ti.scroll->topLine) * lh;
        InvalidateBand(tree, ti, y, y + lh);
    }
    UpdateScrollBars(tree);
}

int IsLineFullyVisible(HWND tree, int32_t line) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti) return 0;
    return line >= ti.scroll->topLine && line <= ti.scroll->topLine + ti.view->visibleLineSpan ? 1
                                                                                               : 0;
}

// Allows one line more than IsLineFullyVisible, for a line cut off by the bottom edge.
int IsLineOnScreen(HWND tree, int32_t line) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti) return 0;
    return line >= ti.scroll->topLine && line <= ti.scroll->topLine + ti.view->visibleLineSpan + 1
               ? 1
               : 0;
}

int IsFocusLineVisible(HWND tree) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti || ti.selection->focusLine < 0) return 0;
    return IsLineFullyVisible(tree, ti.selection->focusLine);
}

int IsNodeLineVisible(HWND tree, TreeNode* node) {
    const int32_t line = GetNodeLine(tree, node);
    if (line < 0) return 0;
    return IsLineFullyVisible(tree, line);
}

// Pixels by which the last scroll position would overshoot, the same amount that ScrollHorizontal
// works out. It is 0 at every other position and when nothing scrolls sideways.
int ScrollEndCorrection(HWND tree) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti || ti.scroll->hScrollMax == 0 || ti.scroll->hScrollPos != ti.scroll->hScrollMax)
        return 0;
    return ti.scroll->hScrollPos * ti.view->charWidth + ti.view->clientWidth -
           ti.content->contentWidth;
}

// The x at which lines begin, 0 or negative in a scrolled view: position 3 with a character width
// of 8 gives -24. At the end the correction makes it client width minus content width, so the
// widest line ends at the right edge.
int LineOrigin(HWND tree) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti) return 0;
    return ScrollEndCorrection(tree) - ti.scroll->hScrollPos * ti.view->charWidth;
}

void InvalidateNodeLine(HWND tree, TreeNode* node) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti || !node || ti.view->lineHeight <= 0) return;
    const int32_t line = NodeLineIn(ti.content, node);
    // A negative line number is caught here as well, because the top line is kept at 0 or above.
    if (line < ti.scroll->topLine ||
        line > ti.scroll->topLine + ti.view->clientHeight / ti.view->lineHeight + 1)
        return;
    int y = (line - ti.scroll->topLine) * ti.view->lineHeight;
    InvalidateBand(tree, ti, y, y + ti.view->lineHeight);
}
