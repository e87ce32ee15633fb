// Shared by the selection, notification, mouse and keyboard files of the tree control: direct line
// access, the selection bit with its counts, and the single-line repaint.
#pragma once

#include "frame/frame.h"
#include "tree/window/window.h"

namespace input {

inline bool ValidLine(const TreeInstance* ti, int32_t line) {
    return line >= 0 && line < ti->content.lineCount;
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

inline bool MultipleSelection(const TreeInstance* ti) {
    return (ti->view.style & TREE_STYLE_MULTISELECT) != 0;
}

inline bool OnScreen(const TreeInstance* ti, int32_t line) {
    return line >= ti->scroll.topLine && line <= ti->scroll.topLine + ti->view.visibleLineSpan + 1;
}

inline bool FullyVisible(const TreeInstance* ti, int32_t line) {
    return line >= ti->scroll.topLine && line <= ti->scroll.topLine + ti->view.visibleLineSpan;
}

// Sets the bit and keeps the count and the first selected line.
inline void SelectEntry(TreeInstance* ti, LineEntry* e, int32_t line) {
    if (IsSelected(e)) return;
    e->state |= LINE_SELECTED;
    if (ti->selection.firstSelectedLine == -1 || line < ti->selection.firstSelectedLine)
        ti->selection.firstSelectedLine = line;
    ++ti->selection.selectedCount;
}

// Clears the bit; firstSelectedLine stays a lower bound of the selected lines.
inline void DeselectEntry(TreeInstance* ti, LineEntry* e) {
    if (!IsSelected(e)) return;
    e->state &= ~LINE_SELECTED;
    if (ti->selection.selectedCount > 0) --ti->selection.selectedCount;
    if (ti->selection.selectedCount == 0) ti->selection.firstSelectedLine = -1;
}

// How the painter must draw a line while a range may be swept over it.
inline int RangeLookUnselected(const TreeInstance* ti, const LineEntry* e) {
    if (e->state & LINE_INRANGE) return ti->selection.anchorSelected == 0;
    return !IsSelected(e);
}

// Single-line paint; a line off the screen has nothing to show.
inline void Repaint(HWND tree, const TreeInstance* ti, int32_t line, int notSelected) {
    if (!ValidLine(ti, line) || !OnScreen(ti, line)) return;
    PaintLineState(tree, line, ti->keys.hasFocus, notSelected, nullptr, nullptr);
}

// The owner may destroy the control inside a notification; its state is then gone.
inline TreeInstance* StillThere(HWND tree) {
    return IsWindow(tree) ? GetTreeInstance(tree) : nullptr;
}

} // namespace input
