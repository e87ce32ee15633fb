// Left-button handling of the tree control: clicks with Ctrl and Shift, double clicks, single-click
// buttons, and the capture loop that sweeps ranges and scrolls automatically.
#include "tree/input/access.h"

#include <cstdlib>

using namespace input;

namespace {

// Judges the record that HitTestLine filled last, so the point in question must have been
// hit-tested first.
bool ButtonTogglesOnClick(const input::Parts& ti) {
    const NotifyInfo* ni = ti.notifyInfo;
    if (!(ni->flags & NF_BUTTON)) return false;
    const int index = ni->pictureIndex;
    // The index is -1 when the hit found no picture, so it is checked before it is used on the
    // button table.
    if (!ti.view->buttons || index < 0 || index >= ti.view->buttonCount) return false;
    return (ti.view->buttons[index].flags & BD_CLICKTOGGLES) != 0;
}

void StopAutoScroll(HWND tree, const input::Parts& ti) {
    if (!ti.mouse->autoScrollTimer) return;
    KillTimer(tree, AUTOSCROLL_TIMER_ID);
    ti.mouse->autoScrollTimer = 0;
}

// A click on a partly shown line brings it in by one line; a double click that follows is read
// at the line's new place.
void ScrollClickedLineIn(HWND tree, const input::Parts& ti, int* y) {
    // The line moves up the screen by one line height, so y follows it: with a height of 20, a
    // click at 190 is remembered as 170. LeftButtonHandler reads that value if a double click
    // comes next.
    ti.mouse->clickScrolled = 1;
    *y -= ti.view->lineHeight;
    if (*y < 0) *y = 0;
    ti.mouse->clickScrolledY = *y;
    ScrollVertical(tree, SB_LINEDOWN);
}

// A sweep cut short by a lost capture commits nothing; its lines must not go on looking swept.
void DropSweptMarks(HWND tree, const input::Parts& ti) {
    LineTable* table = ti.table;
    if (!table || ti.selection->anchorLine == -1) return;
    int32_t lo = RangeLow(ti);
    int32_t hi = RangeHigh(ti);
    if (lo < 0) lo = 0;
    for (int32_t i = lo; i <= hi && i < ti.content->lineCount; ++i) {
        LineEntry* e = EntryAt(table, i);
        if (!(e->state & LINE_INRANGE)) continue;
        e->state &= ~LINE_INRANGE;
        // Repainted after the sweep bit is cleared, so the line goes back to the look of its own
        // selection state.
        Repaint(tree, ti, i, !IsSelected(e));
    }
}

} // namespace

// Returns 0 when the point is on no line, and 1 otherwise, even if nothing was selected. A double
// click changes neither focus nor selection here; it just refreshes the event record.
int ClickSelect(HWND tree, UINT msg, UINT keys, int x, int y) {
    input::Parts ti = input::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti || ti.view->lineHeight <= 0) return 0;
    const int32_t line = ti.scroll->topLine + y / ti.view->lineHeight;
    // The test on y is needed besides the line check: division truncates toward zero, so y = -5
    // would otherwise count as the top line.
    if (y < 0 || !ValidLine(ti, line)) return 0;
    HitTestLine(tree, x, line);
    // A press on such a button leaves focus and selection alone; LeftButtonHandler makes the same
    // test again and notifies the owner.
    if (ButtonTogglesOnClick(ti)) return 1;
    if (msg != WM_LBUTTONDBLCLK) {
        const int32_t old = ti.selection->focusLine;
        ti.selection->focusLine = line;
        if (MultipleSelection(ti) && (keys & (MK_CONTROL | MK_SHIFT))) {
            if (!(keys & MK_SHIFT)) {
                // The focus has already moved, so this repaint shows the old line without it.
                if (old != line && ValidLine(ti, old))
                    Repaint(tree, ti, old, RangeLookUnselected(ti, EntryAt(table, old)));
                LineEntry* e = EntryAt(table, line);
                if (IsSelected(e))
                    DeselectEntry(ti, e);
                else
                    SelectEntry(ti, e, line);
                Repaint(tree, ti, line, !IsSelected(e));
            } else {
                // Without an anchor, Shift extends from the line that had the focus before this
                // click. That can be -1 too, which is why the anchor is tested again below.
                if (ti.selection->anchorLine == -1)
                    ti.selection->anchorLine = ti.selection->rangeEnd = old;
                if (ti.selection->anchorLine == -1) {
                    // no line to extend from: only the focus moves, and its frame must show
                    Repaint(tree, ti, line, RangeLookUnselected(ti, EntryAt(table, line)));
                } else {
                    ti.selection->anchorSelected = 1;
                    // Both bounds are read while rangeEnd still holds the old extent;
                    // ExtendRangeToPoint moves it afterwards.
                    const int32_t lo = RangeLow(ti);
                    const int32_t hi = RangeHigh(ti);
                    ResetRange(tree, lo, hi, keys);
                    ExtendRangeToPoint(tree, keys, x, y);
                }
            }
        } else {
            MakeSoleSelection(tree, line, old);
        }
    }
    // The first hit test ran before the selection changed. This one brings the selected and
    // multiple flags in the record up to date for the notification that follows.
    HitTestLine(tree, x, line);
    return 1;
}

// Handles a press or a double click from selection to notification. Presses are ignored while a
// navigation key is down. A plain press ends in TrackMouse, which does not return until the
// capture is over.
void LeftButtonHandler(HWND tree, UINT msg, WPARAM keys, LPARAM point) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti || ti.keys->navKeyDown) return;
    ti.mouse->pendingClick = 0;
    ti.mouse->mouseActive = 1;
    const int x = GET_X_LPARAM(point);
    int y = GET_Y_LPARAM(point);
    if (ti.mouse->clickScrolled && msg == WM_LBUTTONDBLCLK) y = ti.mouse->clickScrolledY;
    ti.mouse->clickScrolled = 0;
    if (GetFocus() != tree) {
        SetFocus(tree);
        // SetFocus sends messages before it returns, and their handlers may destroy the control,
        // so the parts are fetched again.
        if (!(ti = StillThere(tree))) return;
    }
    ti.keys->hasFocus = 1;
    ti.selection->addMode = 0;

    if (!ClickSelect(tree, msg, (UINT)keys, x, y)) {
        if (msg == WM_LBUTTONDOWN) {
            ti.mouse->downX = -1;
            ti.mouse->sweepActive = 0;
        }
        ti.mouse->pendingClick = 0;
        ti.mouse->mouseActive = 0;
        return;
    }
    if (ButtonTogglesOnClick(ti)) {
        // The press before this double click has acted already; acting again would undo it.
        if (msg == WM_LBUTTONDBLCLK) {
            ti.mouse->mouseActive = 0;
            return;
        }
        const int32_t line = ti.scroll->topLine + y / ti.view->lineHeight;
        if (!FullyVisible(ti, line)) ScrollClickedLineIn(tree, ti, &y);
        // Raised just for the time of the notification, so that the owner can call
        // IsExpandButtonClick from its handler and learn that a button caused the event.
        ti.mouse->buttonClickActive = 1;
        NotifyOwner(tree, TN_ACTIVATE);
        if (!(ti = StillThere(tree))) return;
        ti.mouse->buttonClickActive = 0;
        ti.mouse->mouseActive = 0;
        return;
    }
    // A double click is reported at once. For a press, the selection change is held here until
    // TrackMouse sees the button released, so a whole sweep gives one notification.
    ti.mouse->pendingClick = msg == WM_LBUTTONDBLCLK ? TN_ACTIVATE : TN_SELCHANGE;
    if (msg == WM_LBUTTONDBLCLK) {
        NotifyOwner(tree, TN_ACTIVATE);
        if ((ti = StillThere(tree))) ti.mouse->mouseActive = 0;
        return;
    }
    // Shift extends a range from the anchor only where there are ranges; a single-selection
    // control sweeps from the pressed line whatever the keys.
    if (ValidLine(ti, ti.selection->focusLine) && (!(keys & MK_SHIFT) || !MultipleSelection(ti))) {
        // Remembers how the click left the line: a Ctrl press that deselected it gives 0, and
        // ExtendRangeToPoint then paints the end of the sweep as unselected.
        ti.selection->anchorSelected = IsLineSelected(tree, ti.selection->focusLine) ? 1 : 0;
        ti.selection->anchorLine = ti.selection->rangeEnd = ti.selection->focusLine;
    }
    // The drag thresholds are measured from here. The point is stored before ScrollClickedLineIn
    // changes y, because the pointer itself has not moved.
    ti.mouse->downX = x;
    ti.mouse->downY = y;
    ti.mouse->sweepActive = 0;
    if (!FullyVisible(ti, ti.selection->focusLine)) ScrollClickedLineIn(tree, ti, &y);
    TrackMouse(tree, (UINT)keys);
}

// Runs its own message loop while the control holds the capture. Queued messages outside the three
// ranges below wait until it ends, but sent messages are still delivered inside PeekMessage and
// can take the capture away, which ends the loop.
void TrackMouse(HWND tree, UINT keys) {
    input::Parts ti = input::PartsOf(tree);
    if (!ti) return;
    SetCapture(tree);
    bool released = false;
    while (GetCapture() == tree) {
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MBUTTONDBLCLK, PM_REMOVE) &&
            !PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) &&
            !PeekMessageA(&msg, tree, WM_TIMER, WM_TIMER, PM_REMOVE))
            continue;
        POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        if (msg.message != WM_TIMER && msg.hwnd && msg.hwnd != tree) {
            // queued for another window before the capture began: its point is in that window
            ClientToScreen(msg.hwnd, &pt);
            ScreenToClient(tree, &pt);
        }
        const int x = pt.x, y = pt.y;
        if (msg.message == WM_TIMER) {
            // A tick extends the sweep even though the mouse stands still, as long as the pointer
            // was last seen beyond an edge.
            if (msg.hwnd == tree && msg.wParam == AUTOSCROLL_TIMER_ID) AutoScrollStep(tree);
        } else if (msg.message == WM_LBUTTONUP) {
            StopAutoScroll(tree, ti);
            // The sweep is committed before the owner is told, so the owner finds the final
            // selection when the notification arrives.
            if (ti.selection->anchorLine != -1) {
                const int32_t lo = RangeLow(ti);
                const int32_t hi = RangeHigh(ti);
                CommitRange(tree, lo, hi, x, y);
            }
            released = true;
            NotifyOwner(tree, ti.mouse->pendingClick);
            // The owner may have destroyed the control; nothing of it may be touched after that,
            // not even to release the capture.
            if (!(ti = StillThere(tree))) return;
            ti.mouse->pendingClick = 0;
            break;
        } else if (msg.message == WM_MOUSEMOVE) {
            const bool outside =
                x < 0 || y < 0 || x >= ti.view->clientWidth || y >= ti.view->clientHeight;
            // Leaving the client area counts as a move at once. Inside it, with a threshold of 4
            // and a press at x 100, 103 is still a click and 104 starts the sweep.
            const bool moved = outside ||
                               std::abs(x - ti.mouse->downX) >= ti.mouse->dragThresholdX ||
                               std::abs(y - ti.mouse->downY) >= ti.mouse->dragThresholdY;
            if (msg.wParam & MK_LBUTTON) {
                // Once started, a sweep stays active even if the pointer comes back to the pressed
                // point.
                if (!ti.mouse->sweepActive && moved) ti.mouse->sweepActive = 1;
                if (ti.mouse->sweepActive) {
                    // Timer ticks carry no key state, so AutoScrollStep uses the keys of the last
                    // move.
                    ti.mouse->autoScrollKeys = (UINT)msg.wParam;
                    ExtendRangeToPoint(tree, (UINT)msg.wParam, x, y);
                }
            }
        }
        // Other mouse messages and every key message are dropped while the button is held.
    }
    // After a release the capture is still held and is given up here. If it was lost with the
    // button still down, the marks of the unfinished sweep are removed instead.
    if (GetCapture() == tree)
        ReleaseCapture();
    else if (!released)
        DropSweptMarks(tree, ti);
    StopAutoScroll(tree, ti);
    ti.mouse->mouseActive = 0;
}

// Moves the free end of the range to the line at y, marking or unmarking the lines in between, and
// starts or stops automatic scrolling. The anchor stays where it is.
void ExtendRangeToPoint(HWND tree, UINT keys, int x, int y) {
    input::Parts ti = input::PartsOf(tree);
    LineTable* table = ti.table;
    if (!ti || ti.selection->anchorLine == -1 || ti.view->lineHeight <= 0) return;
    bool up = false, down = false;
    if (y < 0) {
        up = true;
        // The point is pulled back to the edge, so the sweep reaches the first shown line now and
        // further lines as the timer scrolls.
        y = 0;
    } else if (ti.view->visibleLineSpan + 1 >= ti.content->lineCount) {
        if (y >= ti.content->lineCount * ti.view->lineHeight)
            y = (ti.content->lineCount - ti.scroll->topLine - 1) * ti.view->lineHeight;
    } else if (y > ti.view->clientHeight) {
        down = true;
        y = ti.view->clientHeight;
    }
    int32_t line = ti.scroll->topLine + y / ti.view->lineHeight;
    if (line < 0) line = 0;

    if (line != ti.selection->rangeEnd) {
        if (MultipleSelection(ti)) {
            const int32_t anchor = ti.selection->anchorLine, from = ti.selection->rangeEnd;
            // 1 means that the lines passed first are to be unmarked, because the target already
            // lies in the range or is the anchor and the range shrinks; 0 means that they are to
            // be marked.
            int e = (ValidLine(ti, line) && (EntryAt(table, line)->state & LINE_INRANGE)) ||
                            line == anchor
                        ? 1
                        : 0;
            int32_t end = line;
            if (line > from) {
                if (anchor > from && line > anchor) e = !e;
                for (int32_t i = from; i <= line; ++i) {
                    int m;
                    if (i == anchor && i != from) {
                        e = !e;
                        m = 1;
                    } else {
                        m = 1 - e;
                    }
                    // When the range shrinks, the target stays part of it: going back from 8 to 6
                    // with anchor 5 unmarks 8 and 7 but keeps 6.
                    if (i == line && m == 0) break;
                    if (!MarkSweepLine(tree, i, m, keys)) {
                        // A line that MarkSweepLine turns down stops the walk, and the range ends
                        // at the line before it in the direction of travel.
                        end = i - 1;
                        break;
                    }
                }
            } else {
                if (anchor < from && line < anchor) e = !e;
                for (int32_t i = from; i >= line && i >= 0; --i) {
                    int m;
                    if (i == anchor && i != from) {
                        e = !e;
                        m = 1;
                    } else {
                        m = 1 - e;
                    }
                    if (i == line && m == 0) break;
                    if (!MarkSweepLine(tree, i, m, keys)) {
                        end = i + 1;
                        break;
                    }
                }
            }
            // The end may have fallen outside the lines; the previous end is kept then, since the
            // focus is set to it next.
            if (!ValidLine(ti, end)) end = ti.selection->rangeEnd;
            ti.selection->rangeEnd = end;
            const int32_t old = ti.selection->focusLine;
            ti.selection->focusLine = end;
            if (old != end && ValidLine(ti, old))
                Repaint(tree, ti, old, RangeLookUnselected(ti, EntryAt(table, old)));
            Repaint(tree, ti, end, ti.selection->anchorSelected == 0);
        } else if (line != ti.selection->focusLine) {
            // With single selection there are no marks: each new line under the pointer is
            // selected as if it had been pressed.
            if (!ClickSelect(tree, WM_LBUTTONDOWN, keys, x, y)) {
                // past the last line: the last line takes the focus, and the selection with it,
                // as a single-selection control never has the two apart
                line = ti.content->lineCount - 1;
                const int32_t old = ti.selection->focusLine;
                ti.selection->focusLine = line;
                MakeSoleSelection(tree, line, old);
            }
            ti.selection->rangeEnd = ti.selection->focusLine = line;
        }
    }

    if (up || down) {
        // The flag is set only if the timer was created, so after a failure the next move beyond
        // the edge tries again. Windows raises the period of 0 to its own minimum.
        if (!ti.mouse->autoScrollTimer && SetTimer(tree, AUTOSCROLL_TIMER_ID, 0, nullptr))
            ti.mouse->autoScrollTimer = 1;
        ti.mouse->autoScrollUp = up ? 1 : 0;
    } else {
        StopAutoScroll(tree, ti);
    }
}

void AutoScrollStep(HWND tree) {
    input::Parts ti = input::PartsOf(tree);
    // KillTimer leaves a tick that is already queued, so one can still arrive after the stop and
    // must do nothing.
    if (!ti || !ti.mouse->autoScrollTimer) return;
    if (ti.mouse->autoScrollUp) {
        ScrollVertical(tree, SB_LINEUP);
        // A y above the client area makes ExtendRangeToPoint take the new top line and keep the
        // timer running upwards. The downward case passes a y below the bottom edge for the same
        // reason.
        ExtendRangeToPoint(tree, ti.mouse->autoScrollKeys, 0, -1);
    } else {
        ScrollVertical(tree, SB_LINEDOWN);
        ExtendRangeToPoint(tree, ti.mouse->autoScrollKeys, 0,
                           2 * ti.view->lineHeight + ti.view->clientHeight);
    }
}

int IsExpandButtonClick(HWND tree) {
    input::Parts ti = input::PartsOf(tree);
    return ti && ti.mouse->buttonClickActive ? 1 : 0;
}
