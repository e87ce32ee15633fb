// Scrolling of the tree control: the two scroll bars in step with content and size, scrolling by
// lines and by character columns, the x origin that horizontal scrolling gives, and bringing lines
// into view.
#include "frame/frame.h"
#include "tree/window/window.h"

namespace {

int VisibleLines(const TreeInstance* ti) {
    int visible = ti->lineHeight > 0 ? ti->clientHeight / ti->lineHeight : 0;
    return visible < 1 ? 1 : visible;
}

int Clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

void InvalidateBand(HWND tree, const TreeInstance* ti, int top, int bottom) {
    if (top < 0) top = 0;
    RECT r{0, top, ti->clientWidth, bottom};
    InvalidateRect(tree, &r, TRUE);
}

void RefreshFocusFrame(HWND tree) {
    DrawFocusOutline(tree, 1);
    DrawFocusOutline(tree, 0);
}

// One pass; true when a bar appeared or went.
bool UpdatePass(HWND tree, TreeInstance* ti) {
    const int oldTop = ti->topLine, oldMax = ti->maxTopLine;
    const int oldPos = ti->hScrollPos, oldHMax = ti->hScrollMax;
    bool layout = false;

    int maxTop = ti->lineCount - VisibleLines(ti);
    ti->maxTopLine = maxTop > 0 ? maxTop : 0;
    if (ti->topLine > ti->maxTopLine) ti->topLine = ti->maxTopLine;
    if (ti->topLine < 0) ti->topLine = 0;

    if (ti->style & WS_VSCROLL) {
        if (ti->maxTopLine == 0) {
            if (ti->scrollBarShown[0]) {
                ti->scrollBarShown[0] = 0;
                SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, -1, 0, 0, 0};
                SetScrollInfo(tree, SB_VERT, &si, FALSE);
                layout = true;
            }
        } else {
            bool setRange = ti->maxTopLine != oldMax, setPos = ti->topLine != oldTop;
            if (!ti->scrollBarShown[0]) {
                ti->scrollBarShown[0] = 1;
                ShowScrollBar(tree, SB_VERT, TRUE);
                layout = setRange = setPos = true;
            }
            if (setRange) {
                SetScrollRange(tree, SB_VERT, 0, ti->maxTopLine, FALSE);
                if (oldTop != 0 && ti->topLine != 0) setPos = true;
            }
            if (setPos) SetVScrollThumb(tree, ti->topLine, TRUE);
        }
    }

    const int cw = ti->charWidth > 0 ? ti->charWidth : 1;
    int over = ti->contentWidth - ti->clientWidth;
    ti->hScrollMax = over > 0 ? (over + cw - 1) / cw : 0;
    if (ti->hScrollPos > ti->hScrollMax) ti->hScrollPos = ti->hScrollMax;
    if (ti->hScrollPos < 0) ti->hScrollPos = 0;

    if (ti->style & WS_HSCROLL) {
        if (ti->hScrollMax == 0) {
            if (ti->scrollBarShown[1]) {
                ti->scrollBarShown[1] = 0;
                SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, -1, 0, 0, 0};
                SetScrollInfo(tree, SB_HORZ, &si, FALSE);
                layout = true;
            }
        } else {
            bool setRange = ti->hScrollMax != oldHMax, setPos = ti->hScrollPos != oldPos;
            if (!ti->scrollBarShown[1]) {
                ti->scrollBarShown[1] = 1;
                ShowScrollBar(tree, SB_HORZ, TRUE);
                layout = setRange = setPos = true;
            }
            if (setRange) {
                SetScrollRange(tree, SB_HORZ, 0, ti->hScrollMax, FALSE);
                setPos = true;
            }
            if (setPos) SetScrollPos(tree, SB_HORZ, ti->hScrollPos, TRUE);
        }
    }
    return layout;
}

} // namespace

void UpdateScrollBars(HWND tree) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return;
    // Showing or removing a bar resizes the client area, and WM_SIZE comes back here while the
    // outer call is in progress: the nested call only asks the outer one for another pass.
    if (ti->scrollBarsUpdating) {
        ti->scrollBarsAgain = 1;
        return;
    }
    ti->scrollBarsUpdating = 1;
    bool layout = false;
    // a bar that comes and goes with the client size settles within a few passes
    for (int pass = 0; pass < 4; ++pass) {
        ti->scrollBarsAgain = 0;
        layout |= UpdatePass(tree, ti);
        if (!ti->scrollBarsAgain) break;
    }
    ti->scrollBarsUpdating = 0;
    ti->scrollBarsAgain = 0;
    if (layout) UpdateWindow(tree);
}

void ScrollVertical(HWND tree, WPARAM wParam) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti || ti->lineHeight <= 0) return;
    const int visible = ti->clientHeight / ti->lineHeight;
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
        delta = (int)HIWORD(wParam) - ti->topLine;
        break;
    case SB_TOP:
        delta = -ti->topLine;
        break;
    case SB_BOTTOM:
        delta = ti->maxTopLine - ti->topLine;
        break;
    default:
        delta = 0;
        break;
    }
    delta = Clamp(delta, -ti->topLine, ti->maxTopLine - ti->topLine);
    if (delta == 0) return;
    ti->topLine += delta;
    int width = ti->contentWidth < ti->clientWidth ? ti->contentWidth : ti->clientWidth;
    RECT moved{0, 0, width, ti->clientHeight};
    ScrollWindow(tree, 0, -delta * ti->lineHeight, &moved, nullptr);
    SetVScrollThumb(tree, ti->topLine, TRUE);
    UpdateWindow(tree);
    RefreshFocusFrame(tree);
}

void ScrollHorizontal(HWND tree, WPARAM wParam) {
    TreeInstance* ti = GetTreeInstance(tree);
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
        delta = (int)HIWORD(wParam) - ti->hScrollPos;
        break;
    case SB_LEFT:
        delta = -ti->hScrollPos;
        break;
    case SB_RIGHT:
        delta = ti->hScrollMax - ti->hScrollPos;
        break;
    default:
        delta = 0;
        break;
    }
    delta = Clamp(delta, -ti->hScrollPos, ti->hScrollMax - ti->hScrollPos);
    if (delta == 0) return;
    const bool wasAtEnd = ti->hScrollPos == ti->hScrollMax;
    ti->hScrollPos += delta;
    const int extra = ti->hScrollMax * ti->charWidth + ti->clientWidth - ti->contentWidth;
    int dx = -delta * ti->charWidth;
    if (ti->hScrollPos == ti->hScrollMax)
        dx += extra;
    else if (wasAtEnd)
        dx -= extra;
    ScrollWindow(tree, dx, 0, nullptr, nullptr);
    SetScrollPos(tree, SB_HORZ, ti->hScrollPos, TRUE);
    UpdateWindow(tree);
    RefreshFocusFrame(tree);
}

int SetVScrollThumb(HWND tree, int position, int redraw) {
    return SetScrollPos(tree, SB_VERT, position, redraw);
}

void ResetHorizontalScroll(HWND tree, int update) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return;
    ti->hScrollPos = 0;
    SetScrollPos(tree, SB_HORZ, 0, TRUE);
    if (update) UpdateScrollBars(tree);
}

int ScrollLineToTop(HWND tree, int32_t line) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti || line < 0 || line >= ti->lineCount) return TREE_ERR_BADINDEX;
    const int fit = ti->visibleLineSpan + 1;
    if (fit < ti->lineCount) {
        ti->topLine = line < ti->lineCount - fit ? line : ti->lineCount - fit;
        SetVScrollThumb(tree, ti->topLine, TRUE);
    }
    InvalidateRect(tree, nullptr, TRUE);
    UpdateScrollBars(tree);
    return 0;
}

void ShowInsertedLines(HWND tree, int32_t line, int32_t count, int32_t firstChanged,
                       int repaintAbove, int ensure) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti || ti->lineHeight <= 0) return;
    const int lh = ti->lineHeight;
    const int partial = (ti->clientHeight % lh) != 0 ? 1 : 0;
    const int lastFull = ti->topLine + ti->visibleLineSpan;
    const int32_t f = firstChanged;
    auto bandFromChanged = [&] {
        int k = (repaintAbove && f > ti->topLine) ? 1 : 0;
        InvalidateBand(tree, ti, (f - ti->topLine - k) * lh, ti->clientHeight);
    };

    if (line < ti->topLine || line > lastFull + partial) {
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
    if (line > lastFull) {
        room = 0;
        last = lastFull + 1;
        need = count + 1;
    } else {
        room = lastFull - line;
        last = lastFull;
        need = count;
    }
    if (need < room) {
        bandFromChanged();
        UpdateScrollBars(tree);
        return;
    }
    const int shift = (last - ti->topLine < need ? last - ti->topLine : need) - room;
    const int oldTop = ti->topLine;
    RECT above{0, 0, ti->clientWidth, (f - oldTop) * lh};
    if (shift != 0 && above.bottom > 0) ScrollWindow(tree, 0, -shift * lh, &above, nullptr);
    ti->topLine += shift;
    InvalidateBand(tree, ti, (f - oldTop) * lh - 1, ti->clientHeight);
    SetVScrollThumb(tree, ti->topLine, TRUE);
    UpdateWindow(tree);
    RefreshFocusFrame(tree);
    if (repaintAbove && f > ti->topLine) {
        int y = (f - 1 - ti->topLine) * lh;
        InvalidateBand(tree, ti, y, y + lh);
    }
    UpdateScrollBars(tree);
}

int IsLineFullyVisible(HWND tree, int32_t line) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return 0;
    return line >= ti->topLine && line <= ti->topLine + ti->visibleLineSpan ? 1 : 0;
}

int IsLineOnScreen(HWND tree, int32_t line) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return 0;
    return line >= ti->topLine && line <= ti->topLine + ti->visibleLineSpan + 1 ? 1 : 0;
}

int IsFocusLineVisible(HWND tree) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti || ti->focusLine < 0) return 0;
    return IsLineFullyVisible(tree, ti->focusLine);
}

int IsNodeLineVisible(HWND tree, TreeNode* node) {
    if (!node || node->line < 0) return 0;
    return IsLineFullyVisible(tree, node->line);
}

int ScrollEndCorrection(HWND tree) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti || ti->hScrollMax == 0 || ti->hScrollPos != ti->hScrollMax) return 0;
    return ti->hScrollPos * ti->charWidth + ti->clientWidth - ti->contentWidth;
}

int LineOrigin(HWND tree) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return 0;
    return ScrollEndCorrection(tree) - ti->hScrollPos * ti->charWidth;
}

void InvalidateNodeLine(HWND tree, TreeNode* node) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti || !node || ti->lineHeight <= 0) return;
    const int32_t line = node->line;
    if (line < ti->topLine || line > ti->topLine + ti->clientHeight / ti->lineHeight + 1) return;
    int y = (line - ti->topLine) * ti->lineHeight;
    InvalidateBand(tree, ti, y, y + ti->lineHeight);
}
