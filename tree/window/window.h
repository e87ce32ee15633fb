// The tree control's per-window state and its window.
#pragma once

#include "platform/win32.h"
#include "tree/content/content.h"
#include "tree/input/input.h"
#include "tree/render/render.h"

#include <cstdint>

#define TREE_CLASS_NAME "ZELKVADAZU32"
#define TREE_WINDOW_TEXT "VADAZU32"
#define TREE_SLOT_LINES 0
#define TREE_SLOT_INSTANCE 4
#define TREE_CLASS_STYLE (CS_GLOBALCLASS | CS_OWNDC | CS_DBLCLKS)
#define TREE_WINDOW_STYLE                                                                          \
    (WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_GROUP | WS_TABSTOP)

// The window's record: the parts each folder of the control writes, side by side.
struct TreeInstance {
    HWND window;            // the tree window itself
    LineTable* lines;       // slot 0's line table, here too so that one slot lookup finds all
    NotifyInfo* notifyInfo; // what the owner reads in a notification, made with the window
    TreeContent content;    // tree/content
    TreeView view;          // tree/render
    TreeScroll scroll;      // tree/input, as the three below
    TreeSelection selection;
    TreeKeyboard keys;
    TreeMouse mouse;
};

// The state behind a tree window's slots; null for a window without it.
inline TreeInstance* GetTreeInstance(HWND tree) {
    return tree ? reinterpret_cast<TreeInstance*>(GetWindowLongA(tree, TREE_SLOT_INSTANCE))
                : nullptr;
}
inline LineTable* GetLineTable(HWND tree) {
    return tree ? reinterpret_cast<LineTable*>(GetWindowLongA(tree, TREE_SLOT_LINES)) : nullptr;
}

HWND CreateTreeWindow(HINSTANCE instance, HWND parent, int x, int y, int width, int height,
                      uint32_t treeStyle, DWORD exStyle, int childId);
LRESULT TreeWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
