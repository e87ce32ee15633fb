/*
 * Implements two windows, a one-line text field and a list of results, on one record type and one
 * shared handler for creation, destruction, painting and focus. Each window procedure fetches its
 * record from the window's extra bytes and tries the shared handler first, then its own messages.
 * Keys and clicks change the record and invalidate the window, or tell the parent through
 * WM_COMMAND codes. The host reads the text and loads the results through the functions at the
 * end, which do nothing or return an empty value when a window has no record.
 */
#include "apps/vesdir-pick/find_field.h"

namespace {

const char kFieldClass[] = "VesPickFindField";
const char kListClass[] = "VesPickResultList";

// The instance record of either window, behind its first slot.
struct FindWindow {
    // Borrowed from the host and not deleted with the record.
    HFONT font = nullptr;
    std::string text;               // the field's text
    std::vector<std::string> lines; // the list's results
    // An index into lines, or -1 when nothing is selected.
    int selected = -1;
    int top = 0; // the first line shown
};

// Null before WM_CREATE has stored a record and again after WM_DESTROY, since the extra bytes
// start as zero.
FindWindow* Record(HWND hwnd) {
    return reinterpret_cast<FindWindow*>(GetWindowLongPtrA(hwnd, 0));
}

// Sent, not posted, so the parent has acted by the time this returns. It may have replaced the
// results meanwhile, and the window procedures don't use the record after the call.
void Notify(HWND hwnd, int code) {
    SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), (LPARAM)hwnd);
}

int LineHeight(HWND hwnd, FindWindow* w) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = w->font ? SelectObject(dc, w->font) : nullptr;
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    // The four extra pixels leave two above the text, where the list draws it, and two below: a
    // font 16 high gives lines of 20.
    return tm.tmHeight + 4;
}

void Fill(HDC dc, const RECT& r, int color) {
    HBRUSH b = CreateSolidBrush(GetSysColor(color));
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void PaintField(HWND hwnd, FindWindow* w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    Fill(dc, r, COLOR_WINDOW);
    RECT edges[] = {{r.left, r.top, r.right, r.top + 1},
                    {r.left, r.bottom - 1, r.right, r.bottom},
                    {r.left, r.top, r.left + 1, r.bottom},
                    {r.right - 1, r.top, r.right, r.bottom}};
    for (const RECT& e : edges)
        Fill(dc, e, COLOR_BTNSHADOW);
    HGDIOBJ old = w->font ? SelectObject(dc, w->font) : nullptr;
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    int y = (r.bottom - tm.tmHeight) / 2;
    SetBkMode(dc, TRANSPARENT);
    bool focused = GetFocus() == hwnd;
    // The prompt shows only while the field is empty and without focus; with focus, an empty field
    // shows just the caret.
    const std::string& shown = w->text.empty() && !focused ? "Find (Ctrl+F)" : w->text;
    SetTextColor(dc, GetSysColor(w->text.empty() ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    TextOutA(dc, 6, y, shown.c_str(), (int)shown.size());
    if (focused) {
        SIZE sz = {0, 0};
        GetTextExtentPointA(dc, w->text.c_str(), (int)w->text.size(), &sz);
        // The caret is a painted bar right after the text, because typing and Backspace work only
        // at the end.
        RECT caret = {6 + sz.cx, y, 6 + sz.cx + 1, y + tm.tmHeight};
        Fill(dc, caret, COLOR_WINDOWTEXT);
    }
    if (old) SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

// Drops the last character, whole: a UTF-8 or double-byte one takes more than a byte.
void DropLastCharacter(std::string& s) {
    // The walk starts at the front because a trailing byte can't be told from a whole character
    // when read backwards. last stays one character behind p: for "abc" it stops at offset 2,
    // leaving "ab". An empty string stays empty.
    const char* begin = s.c_str();
    const char* last = begin;
    for (const char* p = begin; *p; p = CharNextA(p))
        last = p;
    s.resize((size_t)(last - begin));
}

// What the field and the list answer alike: their record's life, painting and the focus
// drawn. True when msg was one of these.
bool CommonMessage(HWND hwnd, UINT msg, FindWindow* w, void (*paint)(HWND, FindWindow*)) {
    switch (msg) {
    case WM_CREATE:
        SetWindowLongPtrA(hwnd, 0, (LONG_PTR) new FindWindow);
        return true;
    case WM_DESTROY:
        delete w;
        // Clearing the slot makes later lookups find null instead of the deleted record.
        SetWindowLongPtrA(hwnd, 0, 0);
        return true;
    case WM_PAINT:
        paint(hwnd, w);
        return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, TRUE);
        return true;
    default:
        return false;
    }
}

LRESULT FieldProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    FindWindow* w = Record(hwnd);
    // This must come before any use of w, which is still null while WM_CREATE is handled.
    if (CommonMessage(hwnd, msg, w, PaintField)) return 0;
    switch (msg) {
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) Notify(hwnd, FIND_SEARCH);
        if (wParam == VK_ESCAPE) Notify(hwnd, FIND_BACK);
        if (wParam == VK_DOWN) Notify(hwnd, FIND_TO_LIST);
        if (wParam == VK_BACK && !w->text.empty()) {
            DropLastCharacter(w->text);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_GETTEXT:
        if (!lParam || !wParam) return 0;
        // The size in wParam counts the terminating zero: "hello" with a size of 4 is copied as
        // "hel" and 3 is returned.
        return lstrlenA(lstrcpynA(reinterpret_cast<char*>(lParam), w->text.c_str(), (int)wParam));
    case WM_GETTEXTLENGTH:
        return (LRESULT)w->text.size();
    case WM_CHAR:
        // Control characters come as keys; the rest is text. A character of several bytes
        // (double-byte, or UTF-8 as the code page) comes whole, its first byte lowest.
        if ((unsigned char)wParam >= 0x20 && wParam != 0x7F && w->text.size() < 256) {
            // Bytes are taken from the lowest up until one is zero: 0xA9C3 appends C3, then A9.
            for (WPARAM rest = wParam; rest & 0xFF; rest >>= 8)
                w->text.push_back((char)(rest & 0xFF));
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

void PaintList(HWND hwnd, FindWindow* w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    Fill(dc, r, COLOR_WINDOW);
    HGDIOBJ old = w->font ? SelectObject(dc, w->font) : nullptr;
    int lh = LineHeight(hwnd, w);
    SetBkMode(dc, TRANSPARENT);
    bool focused = GetFocus() == hwnd;
    // Painting starts at the first line in view and stops once a line would begin below the
    // window, so the last one drawn may be cut off.
    for (int i = w->top, y = 0; i < (int)w->lines.size() && y < r.bottom; ++i, y += lh) {
        RECT line = {r.left, y, r.right, y + lh};
        bool sel = i == w->selected;
        // Without focus the selection stays visible in the button colour.
        if (sel) Fill(dc, line, focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        SetTextColor(dc, GetSysColor(sel && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const std::string& s = w->lines[(size_t)i];
        TextOutA(dc, 6, y + 2, s.c_str(), (int)s.size());
    }
    if (old) SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

// Moves the selection and keeps it in view.
void Select(HWND hwnd, FindWindow* w, int line) {
    if (w->lines.empty()) return;
    if (line < 0) line = 0;
    if (line >= (int)w->lines.size()) line = (int)w->lines.size() - 1;
    w->selected = line;
    RECT r;
    GetClientRect(hwnd, &r);
    int lh = LineHeight(hwnd, w);
    int visible = r.bottom / lh > 0 ? r.bottom / lh : 1;
    if (line < w->top) w->top = line;
    if (line >= w->top + visible) w->top = line - visible + 1;
    InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    FindWindow* w = Record(hwnd);
    if (CommonMessage(hwnd, msg, w, PaintList)) return 0;
    switch (msg) {
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        int line = w->top + GET_Y_LPARAM(lParam) / LineHeight(hwnd, w);
        if (line < (int)w->lines.size()) {
            Select(hwnd, w, line);
            Notify(hwnd, FIND_CHOSEN);
        }
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // Only the sign of the wheel movement counts, hence the cast to short; each message
        // scrolls three lines and leaves the selection alone.
        int delta = (short)HIWORD(wParam) > 0 ? -3 : 3;
        int top = w->top + delta;
        int last = (int)w->lines.size() - 1;
        // Keeps top between 0 and the last line: with ten lines, 8 plus 3 becomes 9. An empty list
        // gives 0.
        w->top = top < 0 ? 0 : top > last ? (last < 0 ? 0 : last) : top;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_KEYDOWN: {
        RECT r;
        GetClientRect(hwnd, &r);
        int page = r.bottom / LineHeight(hwnd, w);
        switch (wParam) {
        case VK_UP:
            Select(hwnd, w, w->selected - 1);
            break;
        case VK_DOWN:
            Select(hwnd, w, w->selected + 1);
            break;
        case VK_PRIOR:
            Select(hwnd, w, w->selected - page);
            break;
        case VK_NEXT:
            Select(hwnd, w, w->selected + page);
            break;
        case VK_HOME:
            Select(hwnd, w, 0);
            break;
        case VK_END:
            Select(hwnd, w, (int)w->lines.size() - 1);
            break;
        case VK_RETURN:
            if (w->selected >= 0) Notify(hwnd, FIND_CHOSEN);
            break;
        case VK_ESCAPE:
            Notify(hwnd, FIND_BACK);
            break;
        }
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

bool RegisterFindClasses(HINSTANCE instance) {
    WNDCLASSA c = {};
    c.hInstance = instance;
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.hbrBackground = (HBRUSH)(intptr_t)(COLOR_WINDOW + 1);
    // Room for the one pointer to the window's record.
    c.cbWndExtra = sizeof(void*);
    c.lpfnWndProc = FieldProc;
    c.lpszClassName = kFieldClass;
    if (!RegisterClassA(&c)) return false;
    // The same structure serves the second class; just the procedure and the name differ.
    c.lpfnWndProc = ListProc;
    c.lpszClassName = kListClass;
    return RegisterClassA(&c) != 0;
}

HWND CreateFindField(HWND parent, int id, HINSTANCE instance) {
    return CreateWindowExA(0, kFieldClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                           (HMENU)(intptr_t)id, instance, nullptr);
}

HWND CreateResultList(HWND parent, int id, HINSTANCE instance) {
    // Made without WS_VISIBLE, so the list stays hidden until it is shown.
    return CreateWindowExA(0, kListClass, "", WS_CHILD | WS_BORDER, 0, 0, 10, 10, parent,
                           (HMENU)(intptr_t)id, instance, nullptr);
}

void SetFindFont(HWND window, HFONT font) {
    // Does not repaint; the new font appears with the next painting. The caller must keep it alive
    // while the window uses it.
    if (FindWindow* w = Record(window)) w->font = font;
}

std::string FindFieldText(HWND field) {
    FindWindow* w = Record(field);
    return w ? w->text : std::string();
}

void SetFindFieldText(HWND field, const std::string& text) {
    if (FindWindow* w = Record(field)) {
        // Replaces the text without notifying the parent, so no search starts from here.
        w->text = text;
        InvalidateRect(field, nullptr, TRUE);
    }
}

void SetResults(HWND list, const std::vector<std::string>& lines) {
    FindWindow* w = Record(list);
    if (!w) return;
    w->lines = lines;
    w->top = 0;
    // The first result is selected at once, so Enter in the list can choose it without an arrow
    // key.
    w->selected = lines.empty() ? -1 : 0;
    InvalidateRect(list, nullptr, TRUE);
}

// The index refers to the lines last given to SetResults; -1 means there is no selection.
int ResultSelection(HWND list) {
    FindWindow* w = Record(list);
    return w ? w->selected : -1;
}
