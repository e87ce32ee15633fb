// What a host that presents the tree another way reads of a line and does to it: its text,
// level, class and state, and opening or closing it.
#include "browser/browser.h"
#include "frame/frame.h"
#include "tree/input/input.h"
#include "tree/window/window.h"

// Lets a host read and toggle lines by number, without touching tree nodes. Each call looks the
// line up afresh and returns -1 if there is none, so a number holds only until lines are added or
// removed above it. Class id -1 marks a node without data, such as the root.
LRESULT GetBrowserLineInfo(HWND browser, int32_t line, BrowseLineInfo* out) {
    HWND tree = GetBrowserTree(browser);
    TreeNode* node = tree && out ? GetLineNode(tree, line) : nullptr;
    if (!node) return -1;
    lstrcpynA(out->text, GetNodeText(tree, node), sizeof out->text);
    out->level = GetNodeLevel(tree, node);
    auto* data = static_cast<const ObjectData*>(GetNodeData(tree, node));
    out->classId = data ? (int32_t)data->classId : -1;
    out->flags = 0;
    if (node->button > 0 || node->childCount > 0) out->flags |= BROWSE_LINE_OPENABLE;
    if ((node->flags & NODE_EXPANDED) && node->childCount > 0) out->flags |= BROWSE_LINE_OPEN;
    if (IsLineSelected(tree, line)) out->flags |= BROWSE_LINE_SELECTED;
    if (GetCurrentNode(tree) == node) out->flags |= BROWSE_LINE_FOCUS;
    if (IsNodeDisabled(tree, node)) out->flags |= BROWSE_LINE_DISABLED;
    return 0;
}

LRESULT OpenBrowserLine(HWND browser, int32_t line, bool open) {
    HWND tree = GetBrowserTree(browser);
    TreeNode* node = tree ? GetLineNode(tree, line) : nullptr;
    if (!node) return -1;
    // The focus moves even when the line is already in the wanted state or cannot be opened.
    SetFocusLine(tree, line);
    bool isOpen = (node->flags & NODE_EXPANDED) && node->childCount > 0;
    if (open == isOpen) return 0;
    if (!open) return RemoveChildNodes(tree, node) < 0 ? -1 : 0;
    if (node->button <= 0 || IsNodeDisabled(tree, node) || !GetBrowserInstance(browser) ||
        !g_library.ndsReady)
        return -1;
    // ListContainer also returns 0 for an empty container or a directory error it has reported, so
    // 0 does not prove that children appeared.
    return ListContainer(tree, node) < 0 ? -1 : 0;
}
