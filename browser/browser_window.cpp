// The directory browser window REZOZU32: creation with its tree, the start, the host messages,
// the tree's notifications and destruction.
#include "browser/browser.h"
#include "frame/frame.h"
#include "tree/input/input.h"
#include "tree/render/render.h"
#include "tree/window/window.h"

namespace {

// Posts the close rather than destroying the window at once, so the handler that failed can still
// return through a live window. The reason travels in lParam; BrowserWndProc does not read it and
// simply destroys the window.
void PostCloseReason(HWND hwnd, LPARAM reason) {
    PostMessageA(hwnd, WM_CLOSE, 0, reason);
}

// Reports to the parent as a control does: the browser's own control id in the low word, the code
// in the high word, its handle in lParam. Id 5 with code 2 arrives as wParam 0x00020005. Being
// posted, it reaches the host only after the current handler has returned.
void NotifyHost(HWND hwnd, WORD code) {
    PostMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), (LPARAM)hwnd);
}

void OnCreate(HWND hwnd) {
    // Both slots are zeroed before anything can fail, since the other handlers take a null
    // instance or tree to mean "not there".
    SetWindowLongA(hwnd, BROWSER_SLOT_INSTANCE, 0);
    SetWindowLongA(hwnd, BROWSER_SLOT_TREE, 0);
    auto* b = static_cast<BrowserInstance*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(BrowserInstance)));
    if (!b) {
        PostCloseReason(hwnd, BROWSE_CLOSE_FAILED);
        return;
    }
    SetWindowLongA(hwnd, BROWSER_SLOT_INSTANCE, (LONG_PTR)b);

    uint32_t own = (uint32_t)GetWindowLongA(hwnd, GWL_STYLE);
    // The tree covers the whole client area: the browser's own background must never be
    // painted over it (its first WM_PAINT comes after the tree has shown itself).
    SetWindowLongA(hwnd, GWL_STYLE, (LONG_PTR)(own | WS_CLIPCHILDREN));
    // The host asks for multiple selection and the Home/End variant through the browser window's
    // own style bits, which are handed on to the tree here.
    uint32_t style = TREE_STYLE_ROOTCOLUMN | WS_BORDER |
                     (own & (TREE_STYLE_MULTISELECT | TREE_STYLE_HOMEEND_LEFT));
    RECT rc = {};
    GetClientRect(hwnd, &rc);
    HWND tree = CreateTreeWindow((HINSTANCE)GetWindowLongA(hwnd, GWL_HINSTANCE), hwnd, 0, 0,
                                 rc.right - rc.left, rc.bottom - rc.top, style, 0, BROWSE_TREE_ID);
    if (!tree) {
        PostCloseReason(hwnd, BROWSE_CLOSE_FAILED);
        return;
    }
    SetWindowLongA(hwnd, BROWSER_SLOT_TREE, (LONG_PTR)tree);

    SetTextGap(tree, 4);
    SetTextEndGap(tree, 4);
    SetDottedLines(tree, 1);
    b->treeName[0] = 0;
    b->hookData = 0;
    int r = DefineButton(tree, -1, 0, nullptr, nullptr, nullptr, nullptr, BD_CLICKTOGGLES);
    // A failed definition is stored as 0 instead of a negative code. Nodes then carry button 0,
    // the value MarkEmpty also uses for a node that cannot be opened.
    b->buttonSet = r < 0 ? 0 : r;
    r = DefinePicture(tree, -1, CLASS_ROOT, g_library.objectClassPictures[0], nullptr, 0);
    b->rootPicture = r < 0 ? 0 : r;
    r = DefinePicture(tree, -1, CLASS_UNDEFINED, g_library.objectClassPictures[1], nullptr, 0);
    b->undefinedPicture = r < 0 ? 0 : r;
    SetPictureSlot(tree, 0, 23, 19, 1);
    SetPictureSlot(tree, 1, 23, 19, 1);
    SetLevelIndent(tree, 20);
    SetHighlightTextOnly(tree);
}

// WM_DESTROY reaches a parent before its children are destroyed, so the tree can still be cleared
// here. Its nodes go first, then the context they belong to, and the instance memory last because
// the release works through the window that holds it.
void OnDestroy(HWND hwnd) {
    BrowserInstance* b = GetBrowserInstance(hwnd);
    if (g_library.ndsReady && b) {
        if (HWND tree = GetBrowserTree(hwnd)) ClearTree(tree);
        ReleaseBrowseContext(hwnd);
    }
    EndWait();
    if (b) HeapFree(GetProcessHeap(), 0, b);
    SetWindowLongA(hwnd, BROWSER_SLOT_INSTANCE, 0);
}

// Starts or restarts browsing. The low word of wParam carries the flags. A missing start record or
// instance, a client that is not ready and a failed build each post a close with their own reason.
void OnStart(HWND hwnd, WPARAM wParam, const BrowseStart* start) {
    BrowserInstance* b = GetBrowserInstance(hwnd);
    if (!start || !b) {
        PostCloseReason(hwnd, BROWSE_CLOSE_START);
        return;
    }
    if (!g_library.ndsReady) {
        PostCloseReason(hwnd, BROWSE_CLOSE_NOCLIENT);
        return;
    }
    HWND tree = GetBrowserTree(hwnd);
    if (b->started) {
        // A new start replaces the old one: its context, its class table and its nodes, which
        // belong to the old context.
        if (tree) ClearTree(tree);
        ReleaseBrowseContext(hwnd);
        b->started = 0;
    }
    uint32_t flags = LOWORD(wParam);
    b->objectHook = start->objectHook;
    // Class names make ListContainer use NWDSSearch with the filter buffer; without them it uses
    // the plain NWDSList.
    b->searchMode = start->classNames ? 1 : 0;
    // Set before the context is made, so that another start after a failure below still passes
    // through the release above.
    b->started = 1;
    if (CreateBrowseContext(hwnd, flags) < 0) {
        PostCloseReason(hwnd, BROWSE_CLOSE_START);
        return;
    }
    // The filter and the class table must exist before the root is added: AddRootNode can go
    // straight on to list the start container, which uses both the filter and the class pictures.
    BuildClassFilter(hwnd, start->classNames);
    BuildClassTable(hwnd, start->classNames);
    if (!tree || AddRootNode(tree, flags) < 0) PostCloseReason(hwnd, BROWSE_CLOSE_FAILED);
    PostMessageA(hwnd, AMT_SHOWTREE, 0, 0);
}

void OnShowTree(HWND hwnd, WPARAM line) {
    HWND tree = GetBrowserTree(hwnd);
    if (!tree) return;
    if (TreeNode* node = GetLineNode(tree, (int32_t)line)) {
        SetLineColor(tree, 0);
        SetSorted(tree, node, 1);
        // Opening the start path leaves the client's name context at a deeper container; this
        // moves it to the node of the given line. ListContainer sets the context again for
        // whichever node it opens.
        if (GetBrowserInstance(hwnd) && g_library.ndsReady) SelectContainer(tree, node);
    }
    ShowWindow(tree, SW_SHOW);
    UpdateWindow(tree);
    SetFocus(tree);
}

// Toggles the activated node. Closing deletes its children instead of hiding them, so the next
// opening reads the directory again. The host is told in every case, even when the node is
// disabled or missing.
void OnActivate(HWND hwnd, HWND tree) {
    if (!tree) tree = GetBrowserTree(hwnd);
    TreeNode* node = GetEventNode(tree);
    if (node) {
        if (IsEventNodeExpanded(tree))
            RemoveChildNodes(tree, node);
        else if (!IsNodeDisabled(tree, node) && GetBrowserInstance(hwnd) && g_library.ndsReady)
            ListContainer(tree, node);
    }
    NotifyHost(hwnd, BROWSE_CMD_ACTIVATE);
}

bool IsExactRoot(const char* text) {
    return text && lstrcmpA(text, "[Root]") == 0;
}

// Length of the full dotted name of a node, counted without a work buffer so that no depth of
// path or length of name can overrun one.
int FullNameLength(HWND tree, TreeNode* node) {
    const char* text = GetNodeText(tree, node);
    int length = lstrlenA(text);
    for (TreeNode* p = GetParentNode(tree, node); p; p = GetParentNode(tree, p)) {
        const char* pt = GetNodeText(tree, p);
        if (IsExactRoot(pt)) break;
        length += 1 + lstrlenA(pt);
    }
    return length;
}

// Must walk exactly as FullNameLength does, because the caller sizes the buffer from that count
// plus one for the terminator. "Bob" below "Sales" below "Acme" below "[Root]" counts 3 + 6 + 5 =
// 14 and gives "Bob.Sales.Acme". The node itself is not tested for the root, so the root line
// yields "[Root]".
void WriteFullName(HWND tree, TreeNode* node, char* out) {
    const char* text = GetNodeText(tree, node);
    int length = lstrlenA(text);
    for (int i = 0; i < length; ++i)
        out[i] = text[i];
    for (TreeNode* p = GetParentNode(tree, node); p; p = GetParentNode(tree, p)) {
        const char* pt = GetNodeText(tree, p);
        if (IsExactRoot(pt)) break;
        out[length++] = '.';
        for (int i = 0, n = lstrlenA(pt); i < n; ++i)
            out[length++] = pt[i];
    }
    out[length] = 0;
}

LRESULT OnHostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    BrowserInstance* b = GetBrowserInstance(hwnd);
    HWND tree = GetBrowserTree(hwnd);
    switch (msg) {
    case AMT_START:
        OnStart(hwnd, wParam, reinterpret_cast<const BrowseStart*>(lParam));
        return 0;
    case AMT_SELECTLINE:
    case AMT_SELECTLINE2:
        if (tree) {
            // A single-selection browser must not end up with two selected lines.
            TreeInstance* ti = GetTreeInstance(tree);
            bool single = ti && !(ti->view.style & TREE_STYLE_MULTISELECT);
            // The old selection is dropped only when the requested line exists, so this step does
            // not clear it for a bad line number.
            if (single && GetLineNode(tree, (int32_t)wParam)) SelectLine(tree, -1, 0);
            SetFocusLine(tree, (int32_t)wParam);
            SelectLine(tree, (int32_t)wParam, 1);
        }
        return 0;
    case AMT_ISFIRSTSELECTED: {
        TreeNode* first = tree ? GetFirstSelectedNode(tree) : nullptr;
        return first && GetNodeLine(tree, first) == (int32_t)wParam ? 1 : 0;
    }
    case AMT_GETFIRSTSELECTED: {
        TreeNode* first = tree ? GetFirstSelectedNode(tree) : nullptr;
        return first ? GetNodeLine(tree, first) : -1;
    }
    // The result is the class id, or the disabled marker, which wins over it. A node without data,
    // such as the root, gives -1 although its name is still written.
    case AMT_GETLINENAME: {
        char* out = reinterpret_cast<char*>(lParam);
        TreeNode* node = tree && out ? GetLineNode(tree, (int32_t)wParam) : nullptr;
        if (!node) return -1;
        LRESULT result = -1;
        if (auto* data = static_cast<const ObjectData*>(GetNodeData(tree, node)))
            result = data->classId;
        if (IsNodeDisabled(tree, node)) result = BROWSE_DISABLED_CLASS;
        WriteFullName(tree, node, out);
        return result;
    }
    case AMT_GETLINENAMELENGTH: {
        TreeNode* node = tree ? GetLineNode(tree, (int32_t)wParam) : nullptr;
        return node ? FullNameLength(tree, node) : 0;
    }
    case AMT_GETSELCOUNT:
        return tree ? GetSelectedCount(tree) : 0;
    // The array must have room for as many entries as AMT_GETSELCOUNT reports. The return value is
    // a status, not the number of lines written.
    case AMT_GETSELLINES: {
        auto* lines = reinterpret_cast<int32_t*>(lParam);
        if (!lines) return -1;
        if (!tree) return 0;
        int i = 0;
        for (TreeNode* n = GetFirstSelectedNode(tree); n; n = GetNextSelectedNode(tree, n))
            lines[i++] = GetNodeLine(tree, n);
        return 0;
    }
    case AMT_SETTREENAME: {
        const char* name = reinterpret_cast<const char*>(lParam);
        // A longer name would be cut into the name of some other tree.
        if (!name || !b || lstrlenA(name) > NW_MAX_DN_CHARS) return 1;
        lstrcpynA(b->treeName, name, sizeof b->treeName);
        return 0;
    }
    case AMT_SETHOOKDATA:
        // Zero is refused because ListContainer reads it as "no data" and then calls the hook with
        // two arguments instead of three.
        if (!lParam || !b) return 1;
        b->hookData = (intptr_t)lParam;
        return 0;
    case AMT_GETLEFTOUT:
        // Can be -1: the client stopped at its size limit after the tree was full, so the number
        // left out is unknown.
        return b ? b->leftOut : 0;
    case AMT_SELECTNAME:
        return g_library.ndsReady ? SelectObjectNamed(hwnd, reinterpret_cast<const char*>(lParam))
                                  : BROWSE_NAME_BAD;
    case AMT_GETLINECOUNT:
        return tree ? GetLineCount(tree) : 0;
    case AMT_GETLINEINFO:
        return GetBrowserLineInfo(hwnd, (int32_t)wParam, reinterpret_cast<BrowseLineInfo*>(lParam));
    case AMT_OPENLINE:
        return OpenBrowserLine(hwnd, (int32_t)wParam, lParam != 0);
    }
    return 0;
}

} // namespace

LRESULT BrowserWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        OnCreate(hwnd);
        return 0;
    case WM_DESTROY:
        OnDestroy(hwnd);
        return 0;
    case WM_SIZE:
        if (HWND tree = GetBrowserTree(hwnd)) {
            MoveWindow(tree, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            InvalidateRect(tree, nullptr, TRUE);
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOLORCHANGE:
        // Windows sends this message to top-level windows only, so each parent has to pass it down
        // by hand.
        if (HWND tree = GetBrowserTree(hwnd)) SendMessageA(tree, msg, wParam, lParam);
        return 1;
    case WM_SETFONT:
    case WM_COMMAND:
        return 0;
    case AMT_SHOWTREE:
        OnShowTree(hwnd, wParam);
        return 0;
    case TN_SELCHANGE:
        NotifyHost(hwnd, BROWSE_CMD_SELCHANGE);
        return 0;
    case TN_ACTIVATE:
        OnActivate(hwnd, reinterpret_cast<HWND>(wParam));
        return 0;
    }
    // AMT_SHOWTREE and the tree's notifications were handled above. A number inside this range
    // without a case of its own returns 0 and does not reach DefWindowProcA.
    if (msg >= AMT_START && msg <= AMT_OPENLINE) return OnHostMessage(hwnd, msg, wParam, lParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
