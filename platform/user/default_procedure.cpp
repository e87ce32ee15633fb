// DefWindowProcA: what a window does with the messages its own procedure leaves alone.
#include "platform/user/window_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace plat;
using namespace plat::user;

namespace {

// Answers a message by a switch on its number, once the handle has been resolved to a window; an
// unknown handle yields 0. Some cases read or set the window's text, others start painting,
// scrolling or destruction, and wheel and cursor messages may go to the parent through
// SendMessageA. Such calls can run procedures that destroy the window, so the handle is kept and
// looked up again before the window is used further.
LRESULT EraseBackground(Window* w, HDC dc) {
    HBRUSH brush = w->cls->wc.hbrBackground;
    if (!brush || !dc) return 0;
    RECT r = ClientRect(w);
    auto value = reinterpret_cast<uintptr_t>(brush);
    if (value <= COLOR_COUNT) {
        // A class brush given as a colour index + 1 stands for that system colour.
        HBRUSH solid = CreateSolidBrush(GetSysColor(static_cast<int>(value) - 1));
        FillRect(dc, &r, solid);
        DeleteObject(solid);
    } else {
        FillRect(dc, &r, brush);
    }
    return 1;
}

LRESULT Wheel(Window* w, WPARAM wp, LPARAM lp) {
    HWND h = w->handle;
    if (w->bars[SB_VERT].visible && !w->bars[SB_VERT].disabled) {
        // Deltas smaller than a notch add up here. With WHEEL_DELTA at 120, a remainder of 90 and
        // a delta of 60 make 150: one notch is scrolled and 30 is carried over.
        w->wheelRemainder += static_cast<SHORT>(HIWORD(wp));
        int notches = w->wheelRemainder / WHEEL_DELTA;
        w->wheelRemainder -= notches * WHEEL_DELTA;
        UINT code = notches > 0 ? SB_LINEUP : SB_LINEDOWN;
        for (int i = 0; i < std::abs(notches) * 3; ++i) {
            // The scroll handler of the previous step may have destroyed the window.
            if (!(w = Find(h))) return 0;
            CallProc(w, WM_VSCROLL, code, 0);
        }
        return 0;
    }
    if (w->parent) return SendMessageA(w->parent->handle, WM_MOUSEWHEEL, wp, lp);
    return 0;
}

} // namespace

extern "C" LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // A name that is really a small integer must not be read as a string pointer.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE:
        return 0;
    case WM_NCHITTEST: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        POINT o = WindowOriginOnScreen(w);
        // Hit testing works in window coordinates, with the origin at the window's outer corner
        // and not at its client area.
        POINT wp{pt.x - o.x, pt.y - o.y};
        RECT wr{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
        if (!PtInRect(&wr, wp)) return HTNOWHERE;
        NcLayout l = Layout(w);
        if (PtInRect(&l.client, wp)) return HTCLIENT;
        int bar = ScrollHitTest(w, wp);
        if (bar != HTNOWHERE) return bar;
        // What is left is border, except the corner, which answers to no mouse action.
        return PtInRect(&l.corner, wp) ? HTNOWHERE : HTBORDER;
    }
    case WM_NCPAINT:
        DrawNonClient(w);
        return 0;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTVSCROLL || wParam == HTHSCROLL)
            TrackScrollBar(w, wParam == HTVSCROLL ? SB_VERT : SB_HORZ,
                           POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return EraseBackground(w, reinterpret_cast<HDC>(wParam));
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_MOUSEWHEEL:
        return Wheel(w, wParam, lParam);
    case WM_GETDLGCODE:
        return 0;
    case WM_SETTEXT: {
        auto* text = reinterpret_cast<LPCSTR>(lParam);
        w->text = text ? text : "";
        if (!w->parent) NotifyTop(w, PLAT_TOP_TITLE);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<LPSTR>(lParam);
        if (!out || wParam == 0) return 0;
        // One byte is kept for the terminator: a buffer of 4 and the text "Hello" give "Hel" and a
        // result of 3. The test for zero above keeps wParam - 1 from wrapping.
        size_t n = std::min<size_t>(w->text.size(), wParam - 1);
        std::memcpy(out, w->text.data(), n);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_SETCURSOR: {
        // The parent has the first say, as on the desktop.
        if (w->parent && SendMessageA(w->parent->handle, WM_SETCURSOR, wParam, lParam)) return TRUE;
        // The parent's procedure has just run and may have destroyed this window.
        if (!(w = Find(hwnd))) return FALSE;
        // Asked on behalf of a child: the child's own class cursor is the one to show.
        if (reinterpret_cast<HWND>(wParam) != hwnd) return FALSE;
        if (LOWORD(lParam) == HTCLIENT) {
            if (w->cls->wc.hCursor) {
                SetCursor(w->cls->wc.hCursor);
                return TRUE;
            }
            return FALSE;
        }
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return FALSE;
    }
    default:
        return 0;
    }
}
