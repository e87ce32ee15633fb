/*
 * Draws and runs a push button as a window class, which has to be registered before a button can
 * be created. The window procedure keeps the pressed state and the font in the window's extra
 * bytes, so each button carries its own. Input and focus messages invalidate the window, and
 * painting reads the state back. A finished click or a key press ends as a WM_COMMAND posted to
 * the parent.
 */
#include "apps/vesdir-pick/buttons.h"

namespace {

const char kButtonClass[] = "VesPickButton";
const int kSlotPressed = 0; // 1 while the mouse button went down on it
const int kSlotFont = 4;    // WM_SETFONT's font, or null

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        bool pressed = GetWindowLongA(hwnd, kSlotPressed) != 0;
        HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        FillRect(dc, &r, face);
        DeleteObject(face);
        // A press swaps the light and dark edges, so the button looks sunken.
        HBRUSH light =
            CreateSolidBrush(GetSysColor(pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
        HBRUSH dark =
            CreateSolidBrush(GetSysColor(pressed ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW));
        RECT t = {r.left, r.top, r.right, r.top + 1}, l = {r.left, r.top, r.left + 1, r.bottom};
        RECT b = {r.left, r.bottom - 1, r.right, r.bottom},
             rr = {r.right - 1, r.top, r.right, r.bottom};
        FillRect(dc, &t, light);
        FillRect(dc, &l, light);
        FillRect(dc, &b, dark);
        FillRect(dc, &rr, dark);
        DeleteObject(light);
        DeleteObject(dark);
        char text[64] = {};
        GetWindowTextA(hwnd, text, sizeof text);
        HFONT font = (HFONT)GetWindowLongPtrA(hwnd, kSlotFont);
        HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        SIZE sz;
        GetTextExtentPointA(dc, text, lstrlenA(text), &sz);
        // The label moves one pixel right and down with the press: in a client area 80 wide, a
        // text 30 wide starts at 25, or at 26 while pressed.
        int off = pressed ? 1 : 0;
        TextOutA(dc, (r.right - sz.cx) / 2 + off, (r.bottom - sz.cy) / 2 + off, text,
                 lstrlenA(text));
        if (oldFont) SelectObject(dc, oldFont);
        if (GetFocus() == hwnd) {
            RECT focus = {r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
            DrawFocusRect(dc, &focus);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The focus rectangle is drawn only while painting, so a change of focus needs a repaint
        // to show or remove it.
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_KEYDOWN:
        // A focused button is pressed with Enter or Space, as in a dialog.
        if (wParam == VK_RETURN || wParam == VK_SPACE)
            PostMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), 0),
                         (LPARAM)hwnd);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        // Capture brings the release here even when the pointer has left the button; otherwise the
        // pressed state could stay set.
        SetCapture(hwnd);
        SetWindowLongA(hwnd, kSlotPressed, 1);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONUP: {
        // The state is read before it is cleared, because the click below needs both a press that
        // began here and a release inside the button. Dragging off before releasing cancels it.
        bool wasPressed = GetWindowLongA(hwnd, kSlotPressed) != 0;
        SetWindowLongA(hwnd, kSlotPressed, 0);
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        RECT r;
        GetClientRect(hwnd, &r);
        // Under capture the pointer may be left of or above the button, so the coordinates must be
        // read as signed.
        POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (wasPressed && PtInRect(&r, pt))
            PostMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), 0),
                         (LPARAM)hwnd);
        return 0;
    }
    case WM_SETFONT:
        SetWindowLongPtrA(hwnd, kSlotFont, (LONG_PTR)wParam);
        if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

bool RegisterButtonClass(HINSTANCE instance) {
    WNDCLASSA c = {};
    c.lpfnWndProc = ButtonProc;
    c.hInstance = instance;
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.hbrBackground = (HBRUSH)(intptr_t)(COLOR_BTNFACE + 1);
    c.cbWndExtra = 8;
    c.lpszClassName = kButtonClass;
    return RegisterClassA(&c) != 0;
}

HWND CreateButton(HWND parent, int id, const char* text, HFONT font, HINSTANCE instance) {
    HWND b = CreateWindowExA(0, kButtonClass, text, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                             (HMENU)(intptr_t)id, instance, nullptr);
    // The zero last argument asks for no repaint. The button only borrows the font, so the caller
    // must keep it alive while the button uses it.
    if (b && font) SendMessageA(b, WM_SETFONT, (WPARAM)font, 0);
    return b;
}
