// Shared by the selection, notification, mouse, keyboard and scrolling files of the tree control:
// the parts of the tree's record they work on, direct line access, the selection bit with its
// counts, and the single-line repaint.
#pragma once

#include "frame/frame.h"
#include "tree/content/content.h"
#include "tree/input/input.h"
#include "tree/render/render.h"

namespace input {

// What input writes (the scroll, selection, keyboard and mouse state, the event record) and what
// it reads (the lines and the view).
struct Parts {
    LineTable* table;
    const TreeContent* content;
    const TreeView* view;
    TreeScroll* scroll;
    TreeSelection* selection;
    TreeKeyboard* keys;
    TreeMouse* mouse;
    NotifyInfo* notifyInfo;
    explicit operator bool() const { return table != nullptr; }
};

// The parts behind a tree window's slots, all null for a window without them. Defined by the
// window, whose record holds them.
Parts PartsOf(HWND tree);

inline bool ValidLine(const input::Parts& ti, int32_t line) {
    return line >= 0 && line < ti.content->lineCount;
}

// The entry of a valid line; key handling walks many lines, so no call per line.
inline LineEntry* EntryAt(const LineTable* table, int32_t line) {
    return &table->blocks[(uint32_t)line / LINE_BLOCK_ENTRIES][(uint32_t)line % LINE_BLOCK_ENTRIES];
}

inline bool IsSelected(const LineEntry* e) {
    return (e->state & LINE_SELECTED) != 0;
}

inline bool KeyHeld(int virtualKey) {
    return GetKeyState(virtualKey) < 0;
}

inline bool MultipleSelection(const input::Parts& ti) {
    return (ti.view->style & TREE_STYLE_MULTISELECT) != 0;
}

inline bool OnScreen(const input::Parts& ti, int32_t line) {
    return line >= ti.scroll->topLine && line <= ti.scroll->topLine + ti.view->visibleLineSpan + 1;
}

inline bool FullyVisible(const input::Parts& ti, int32_t line) {
    return line >= ti.scroll->topLine && line <= ti.scroll->topLine + ti.view->visibleLineSpan;
}

// Sets the bit and keeps the count and the first selected line.
inline void SelectEntry(const input::Parts& ti, LineEntry* e, int32_t line) {
    if (IsSelected(e)) return;
    e->state |= LINE_SELECTED;
    if (ti.selection->firstSelectedLine == -1 || line < ti.selection->firstSelectedLine)
        ti.selection->firstSelectedLine = line;
    ++ti.selection->selectedCount;
}

// Clears the bit; firstSelectedLine stays a lower bound of the selected lines.
inline void DeselectEntry(const input::Parts& ti, LineEntry* e) {
    if (!IsSelected(e)) return;
    e->state &= ~LINE_SELECTED;
    if (ti.selection->selectedCount > 0) --ti.selection->selectedCount;
    if (ti.selection->selectedCount == 0) ti.selection->firstSelectedLine = -1;
}

// The ends of the range between the anchor and rangeEnd, whichever way it runs.
inline int32_t RangeLow(const Parts& ti) {
    const TreeSelection* s = ti.selection;
    return s->anchorLine < s->rangeEnd ? s->anchorLine : s->rangeEnd;
}
inline int32_t RangeHigh(const Parts& ti) {
    const TreeSelection* s = ti.selection;
    return s->anchorLine < s->rangeEnd ? s->rangeEnd : s->anchorLine;
}

// How the painter must draw a line while a range may be swept over it.
inline int RangeLookUnselected(const input::Parts& ti, const LineEntry* e) {
    if (e->state & LINE_INRANGE) return ti.selection->anchorSelected == 0;
    return !IsSelected(e);
}

// Single-line paint; a line off the screen has nothing to show.
inline void Repaint(HWND tree, const input::Parts& ti, int32_t line, int notSelected) {
    if (!ValidLine(ti, line) || !OnScreen(ti, line)) return;
    PaintLineState(tree, line, ti.keys->hasFocus, notSelected, nullptr, nullptr);
}

// The owner may destroy the control inside a notification; its state is then gone.
inline Parts StillThere(HWND tree) {
    return IsWindow(tree) ? PartsOf(tree) : Parts{};
}

} // namespace input
