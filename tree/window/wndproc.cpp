// The tree control's window: creation and the window procedure that hands messages to the parts
// that own them.
#include "frame/frame.h"
#include "tree/window/lifecycle.h"
#include "tree/window/window.h"

namespace {

void SizeChanged(HWND tree, LPARAM size) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return;
    ti->view.clientWidth = static_cast<SHORT>(LOWORD(size));
    ti->view.clientHeight = static_cast<SHORT>(HIWORD(size));
    int room = ti->view.clientHeight - ti->view.lineHeight;
    // A window lower than one line, such as one sized to zero, would otherwise give a negative
    // span.
    if (room < 0) room = 0;
    ti->view.visibleLineSpan = ti->view.lineHeight > 0 ? room / ti->view.lineHeight : 0;
    UpdateScrollBars(tree);
}

// Stores the new focus state first, because the repainting below passes hasFocus on to
// PaintLineState. Only selected lines in view and the focus line are redrawn, not the whole
// window.
void FocusChanged(HWND tree, bool gained) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti) return;
    ti->selection.addMode = 0;
    if (gained) {
        ti->keys.hasFocus = 1;
    } else {
        ti->mouse.mouseActive = 0;
        ti->keys.navKeyDown = 0;
        ti->keys.hasFocus = 0;
    }
    if (ti->content.lineCount == 0) return;
    // One past the span takes in the line cut off at the bottom edge.
    int32_t last = ti->scroll.topLine + ti->view.visibleLineSpan + 1;
    if (ti->view.style & TREE_STYLE_MULTISELECT) {
        // Each search resumes one line after the last hit, so the loop advances until a negative
        // result ends it.
        for (int32_t line = FindSelectedLine(tree, ti->scroll.topLine, last); line >= 0;
             line = FindSelectedLine(tree, line + 1, last))
            PaintLineState(tree, line, ti->keys.hasFocus, 0, nullptr, nullptr);
    }
    // The focus line needs its own pass: it may be unselected, and without multiple selection the
    // loop above is skipped.
    if (ti->selection.focusLine >= ti->scroll.topLine && ti->selection.focusLine <= last) {
        const LineEntry* entry = GetLineEntry(tree, ti->selection.focusLine);
        int notSelected = entry && (entry->state & LINE_SELECTED) ? 0 : 1;
        PaintLineState(tree, ti->selection.focusLine, ti->keys.hasFocus, notSelected, nullptr,
                       nullptr);
    }
}

LRESULT EraseBackground(HWND tree, HDC dc) {
    TreeInstance* ti = GetTreeInstance(tree);
    if (!ti || !dc) return DefWindowProcA(tree, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client{};
    GetClientRect(tree, &client);
    UnrealizeObject(ti->view.backgroundBrush);
    HGDIOBJ previous = SelectObject(dc, ti->view.backgroundBrush);
    PatBlt(dc, client.left, client.top, client.right - client.left, client.bottom - client.top,
           PATCOPY);
    // The class style asks for a private DC, which keeps its selections between uses, so the brush
    // would otherwise stay selected in it.
    if (previous) SelectObject(dc, previous);
    // Nonzero tells Windows that the background is already erased.
    return 1;
}

// Claims the keyboard from a dialog, except that Escape and Tab get the default answer so the
// dialog can still close or move the focus. The message pointer is null when the query concerns no
// particular key.
LRESULT DialogCode(HWND tree, WPARAM wParam, LPARAM lParam) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_TAB))
        return DefWindowProcA(tree, WM_GETDLGCODE, wParam, lParam);
    return DLGC_WANTALLKEYS;
}

} // namespace

HWND CreateTreeWindow(HINSTANCE instance, HWND parent, int x, int y, int width, int height,
                      uint32_t treeStyle, DWORD exStyle, int childId) {
    // For a child window the menu argument carries the control's id. WM_CREATE runs inside this
    // call, so a -1 from CreateTreeState makes it return null.
    return CreateWindowExA(
        exStyle, TREE_CLASS_NAME, TREE_WINDOW_TEXT, treeStyle | TREE_WINDOW_STYLE, x, y, width,
        height, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(childId)), instance, nullptr);
}

// Messages handled here end with their own result, while a break leads to DefWindowProcA. State
// exists only between WM_CREATE and WM_DESTROY, and messages can arrive outside that span, hence
// the repeated null checks.
LRESULT TreeWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        return CreateTreeState(hwnd, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_DESTROY:
        DestroyTreeState(hwnd);
        return 0;
    case WM_SIZE:
        SizeChanged(hwnd, lParam);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        FocusChanged(hwnd, msg == WM_SETFOCUS);
        return 0;
    case WM_ENABLE:
        if (TreeInstance* ti = GetTreeInstance(hwnd)) {
            ti->view.disabled = wParam == 0 ? 1 : 0;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_PAINT:
        // without a state nothing would validate the window, and WM_PAINT would come forever
        if (!GetTreeInstance(hwnd)) break;
        PaintTree(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return EraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_SYSCOLORCHANGE:
        RebuildColors(hwnd);
        return 0;
    case WM_SETFONT:
        ApplyFont(hwnd, reinterpret_cast<HFONT>(wParam));
        return 0;
    case WM_GETFONT: {
        TreeInstance* ti = GetTreeInstance(hwnd);
        return ti ? reinterpret_cast<LRESULT>(ti->view.font) : 0;
    }
    case WM_GETDLGCODE:
        return DialogCode(hwnd, wParam, lParam);
    case WM_KEYDOWN:
        // With no focus line, a negative index, the key is dropped and lastKeyDown keeps its old
        // value.
        if (TreeInstance* ti = GetTreeInstance(hwnd); ti && ti->selection.focusLine >= 0) {
            ti->keys.lastKeyDown = static_cast<uint32_t>(wParam);
            HandleKey(hwnd, static_cast<UINT>(wParam), lParam);
        }
        return 0;
    case WM_KEYUP:
        if (TreeInstance* ti = GetTreeInstance(hwnd)) ti->keys.navKeyDown = 0;
        return 0;
    case WM_CHAR:
        if (GetTreeInstance(hwnd)) TypeAhead(hwnd, static_cast<UINT>(wParam));
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (TreeInstance* ti = GetTreeInstance(hwnd)) {
            // Set ahead of SetFocus so that the scrolling already runs with the focused state.
            ti->keys.hasFocus = 1;
            if (msg == WM_HSCROLL)
                ScrollHorizontal(hwnd, wParam);
            else
                ScrollVertical(hwnd, wParam);
            SetFocus(hwnd);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (GetTreeInstance(hwnd)) LeftButtonHandler(hwnd, msg, wParam, lParam);
        return 0;
    case WM_RBUTTONDOWN:
        RightButtonHandler(hwnd, wParam, lParam);
        return 0;
    case WM_DROPFILES:
        // The parent gets the drop handle unchanged in wParam, and this call waits until it has
        // handled the message.
        SendMessageA(GetParent(hwnd), TN_DROPFILES, wParam, lParam);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
