// The standard scroll bars of a window: their state, their classic look and their mouse tracking.
#include "platform/user/window_state.h"

#include <algorithm>

namespace plat::user {

namespace {

constexpr UINT_PTR kScrollTimer = 0xFFFE; // the bar's own repeat timer
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 50;
// Lower limit for a thumb sized by the page; without a page the thumb is as long as the bar is
// thick.
constexpr int kMinThumb = 8;

// Everything is in window coordinates, and the int fields run along the bar: y for a vertical one,
// x for a horizontal one. This lets drawing, hit testing and tracking share one code path.
struct BarGeo {
    RECT bar{};
    bool vert = true;
    int start = 0, end = 0; // along the bar
    int arrow = 0;
    int trackStart = 0, trackEnd = 0;
    bool hasThumb = false;
    int thumbStart = 0, thumbLen = 0;
    int posRange = 0; // positions the thumb can take, minus one
};

// The last position at which the page still fits: range 0 to 99 with page 10 gives 90, while page
// 0 or 1 gives 99. It never falls below min, which the clamps elsewhere rely on.
int PosMax(const ScrollBar& b) {
    int m = b.max - std::max<int>(static_cast<int>(b.page) - 1, 0);
    return std::max(m, b.min);
}

// pos is passed in and not read from the bar, so that DrawBar can show the thumb at the drag
// position.
BarGeo Geometry(Window* w, int bar, int pos) {
    BarGeo g;
    NcLayout l = Layout(w);
    const ScrollBar& b = w->bars[bar];
    g.vert = bar == SB_VERT;
    g.bar = g.vert ? l.vbar : l.hbar;
    g.start = g.vert ? g.bar.top : g.bar.left;
    g.end = g.vert ? g.bar.bottom : g.bar.right;
    int thick = g.vert ? g.bar.right - g.bar.left : g.bar.bottom - g.bar.top;
    int len = std::max(0, g.end - g.start);
    // On a short bar the arrows share the length: 20 long and 16 thick gives two arrows of 10 and
    // no track.
    g.arrow = std::min(thick, len / 2);
    g.trackStart = g.start + g.arrow;
    g.trackEnd = g.end - g.arrow;
    int track = g.trackEnd - g.trackStart;
    int range = b.max - b.min;
    if (b.disabled || range <= 0 || track <= 0) return g;
    if (b.page == 0) {
        g.thumbLen = thick;
    } else {
        // The thumb takes the page's share of the track: a track of 100 with range 0 to 99 and
        // page 10 gives 10. The product is formed in 64 bits because large ranges would overflow
        // an int.
        long long t = static_cast<long long>(track) * b.page / (static_cast<long long>(range) + 1);
        g.thumbLen = std::max<int>(static_cast<int>(t), kMinThumb);
    }
    // If even the shortest thumb does not fit, the bar keeps its arrows and track but has no
    // thumb.
    if (g.thumbLen > track) return g;
    g.hasThumb = true;
    g.posRange = PosMax(b) - b.min;
    int span = track - g.thumbLen;
    int p = std::clamp(pos, b.min, PosMax(b));
    // Continuing that example, span and posRange are both 90, so position 45 puts the thumb 45
    // past the start of the track.
    g.thumbStart =
        g.trackStart +
        (g.posRange > 0 ? static_cast<int>(static_cast<long long>(p - b.min) * span / g.posRange)
                        : 0);
    return g;
}

int PartAt(const BarGeo& g, POINT windowPt) {
    if (!PtInRect(&g.bar, windowPt)) return PartNone;
    int a = g.vert ? windowPt.y : windowPt.x;
    // Arrows are tested before the thumb, so they are still reported on a bar without one; its
    // track then counts as PartNone.
    if (a < g.trackStart) return PartLineUp;
    if (a >= g.trackEnd) return PartLineDown;
    if (!g.hasThumb) return PartNone;
    if (a < g.thumbStart) return PartPageUp;
    if (a >= g.thumbStart + g.thumbLen) return PartPageDown;
    return PartThumb;
}

RECT Along(const BarGeo& g, int from, int to) {
    if (g.vert) return RECT{g.bar.left, from, g.bar.right, to};
    return RECT{from, g.bar.top, to, g.bar.bottom};
}

void RaisedBox(NcPainter& p, RECT r) {
    if (RectEmpty(r)) return;
    p.Fill(r, SysColor(COLOR_BTNFACE));
    p.Fill(RECT{r.left, r.top, r.right - 1, r.top + 1}, SysColor(COLOR_3DLIGHT));
    p.Fill(RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, SysColor(COLOR_3DLIGHT));
    p.Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, SysColor(COLOR_3DDKSHADOW));
    p.Fill(RECT{r.right - 1, r.top, r.right, r.bottom - 1}, SysColor(COLOR_3DDKSHADOW));
    // The inner ring needs more than two pixels each way; smaller boxes get only the outer one.
    if (r.right - r.left > 2 && r.bottom - r.top > 2) {
        p.Fill(RECT{r.left + 1, r.top + 1, r.right - 2, r.top + 2}, SysColor(COLOR_BTNHIGHLIGHT));
        p.Fill(RECT{r.left + 1, r.top + 2, r.left + 2, r.bottom - 2}, SysColor(COLOR_BTNHIGHLIGHT));
        p.Fill(RECT{r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1},
               SysColor(COLOR_BTNSHADOW));
        p.Fill(RECT{r.right - 2, r.top + 1, r.right - 1, r.bottom - 2}, SysColor(COLOR_BTNSHADOW));
    }
}

void PressedBox(NcPainter& p, RECT r) {
    if (RectEmpty(r)) return;
    p.Fill(r, SysColor(COLOR_BTNFACE));
    COLORREF s = SysColor(COLOR_BTNSHADOW);
    p.Fill(RECT{r.left, r.top, r.right, r.top + 1}, s);
    p.Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, s);
    p.Fill(RECT{r.left, r.top, r.left + 1, r.bottom}, s);
    p.Fill(RECT{r.right - 1, r.top, r.right, r.bottom}, s);
}

// A small solid triangle pointing up, down, left or right (0..3), centred in r.
void Arrow(NcPainter& p, RECT r, int dir, COLORREF c, int shift) {
    int w = r.right - r.left, h = r.bottom - r.top;
    int size = std::max(1, std::min(w, h) / 4); // rows of the triangle
    int cx = r.left + w / 2 + shift, cy = r.top + h / 2 + shift;
    for (int i = 0; i < size; ++i) {
        int half = i;
        // Each step is two pixels wider than the one before, starting at one. A 16 by 16 button
        // gives four steps at offsets -2 to 1; directions 1 and 3 negate the offset and so turn
        // the triangle round.
        int along = i - size / 2;
        switch (dir) {
        case 0:
            p.Fill(RECT{cx - half, cy + along, cx + half + 1, cy + along + 1}, c);
            break;
        case 1:
            p.Fill(RECT{cx - half, cy - along, cx + half + 1, cy - along + 1}, c);
            break;
        case 2:
            p.Fill(RECT{cx + along, cy - half, cx + along + 1, cy + half + 1}, c);
            break;
        default:
            p.Fill(RECT{cx - along, cy - half, cx - along + 1, cy + half + 1}, c);
            break;
        }
    }
}

void DrawBar(Window* w, int bar, NcPainter& p) {
    const ScrollBar& b = w->bars[bar];
    if (!b.visible) return;
    // Tracking does not change b.pos, so during a thumb drag the picture has to follow trackPos.
    BarGeo g = Geometry(w, bar, b.tracking && b.pressed == PartThumb ? b.trackPos : b.pos);
    if (RectEmpty(g.bar)) return;
    bool inactive = b.disabled || !g.hasThumb || (w->style & WS_DISABLED);
    COLORREF glyph = SysColor(inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    RECT up = Along(g, g.start, g.start + g.arrow), down = Along(g, g.end - g.arrow, g.end);
    bool upPressed = b.tracking && b.pressed == PartLineUp;
    bool downPressed = b.tracking && b.pressed == PartLineDown;
    upPressed ? PressedBox(p, up) : RaisedBox(p, up);
    downPressed ? PressedBox(p, down) : RaisedBox(p, down);
    Arrow(p, up, g.vert ? 0 : 2, glyph, upPressed ? 1 : 0);
    Arrow(p, down, g.vert ? 1 : 3, glyph, downPressed ? 1 : 0);
    if (g.trackEnd <= g.trackStart) return;
    COLORREF track = SysColor(COLOR_SCROLLBAR), dark = SysColor(COLOR_3DDKSHADOW);
    if (!g.hasThumb) {
        p.Fill(Along(g, g.trackStart, g.trackEnd), track);
        return;
    }
    int ts = g.thumbStart, te = g.thumbStart + g.thumbLen;
    p.Fill(Along(g, g.trackStart, ts), b.tracking && b.pressed == PartPageUp ? dark : track);
    p.Fill(Along(g, te, g.trackEnd), b.tracking && b.pressed == PartPageDown ? dark : track);
    RaisedBox(p, Along(g, ts, te));
}

// Thumb codes are missing because they carry a position; TrackScrollBar builds those itself.
UINT CodeFor(int part) {
    switch (part) {
    case PartLineUp:
        return SB_LINEUP;
    case PartPageUp:
        return SB_PAGEUP;
    case PartPageDown:
        return SB_PAGEDOWN;
    case PartLineDown:
        return SB_LINEDOWN;
    default:
        return SB_ENDSCROLL;
    }
}

void SetVisible(Window* w, int bar, bool show) {
    ScrollBar& b = w->bars[bar];
    if (b.visible == show) return;
    // Taken before the flag changes, since ClientAreaChanged needs the old size to compare with.
    // Handlers may run from there, so callers look the window up again afterwards.
    RECT old = ClientRect(w);
    b.visible = show;
    w->ncDirty = true;
    if (IsVisible(w)) DrawNonClient(w);
    ClientAreaChanged(w, old.right, old.bottom);
}

// Draws just the bars and reports the change itself, unlike DrawScrollBars, which leaves that to
// DrawNonClient.
void Redraw(Window* w) {
    if (!IsVisible(w)) return;
    NcPainter p(w);
    if (p.visible.empty()) return;
    DrawBar(w, SB_VERT, p);
    DrawBar(w, SB_HORZ, p);
    SurfaceTouched(p.surface);
}

POINT ToWindow(Window* w, POINT screen) {
    POINT o = WindowOriginOnScreen(w);
    return POINT{screen.x - o.x, screen.y - o.y};
}

} // namespace

void InitScrollBars(Window* w) {
    // The styles only give the starting state. SetVisible later changes the flag and not the
    // style, so drawing and hit testing go by the flag.
    w->bars[SB_VERT].visible = w->style & WS_VSCROLL;
    w->bars[SB_HORZ].visible = w->style & WS_HSCROLL;
}

void DrawScrollBars(Window* w) {
    NcPainter p(w);
    if (p.visible.empty()) return;
    DrawBar(w, SB_VERT, p);
    DrawBar(w, SB_HORZ, p);
}

int ScrollHitTest(Window* w, POINT windowPt) {
    NcLayout l = Layout(w);
    if (w->bars[SB_VERT].visible && PtInRect(&l.vbar, windowPt)) return HTVSCROLL;
    if (w->bars[SB_HORZ].visible && PtInRect(&l.hbar, windowPt)) return HTHSCROLL;
    return HTNOWHERE;
}

// Runs its own message loop and returns only when the drag is over. Handlers called on the way may
// destroy the window, so w and b are looked up again after each call that can reach one.
void TrackScrollBar(Window* w, int bar, POINT screenPt) {
    HWND h = w->handle;
    ScrollBar* b = &w->bars[bar];
    // The tracking test also stops a second loop from starting on the same bar while a handler
    // runs inside the first.
    if (!b->visible || b->disabled || (w->style & WS_DISABLED) || b->tracking) return;
    UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    BarGeo g = Geometry(w, bar, b->pos);
    POINT wp = ToWindow(w, screenPt);
    int part = PartAt(g, wp);
    if (part == PartNone) return;
    State& st = S();
    SetCapture(h);
    if (!(w = Find(h))) return;
    b = &w->bars[bar];
    b->tracking = true;
    b->pressed = part;
    b->trackPos = b->pos;
    // Both values stay fixed for the whole drag. The thumb is placed by the distance from the
    // press, so rounding errors do not add up and the thumb does not jump to the pointer.
    int downAlong = g.vert ? wp.y : wp.x;
    int thumbAtDown = g.thumbStart;
    Redraw(w);
    if (part != PartThumb) {
        // The first step comes at once, then a longer pause before the faster repeat, so a short
        // click scrolls only once.
        CallProc(w, msg, CodeFor(part), 0);
        if (!Find(h)) return;
        SetTimer(h, kScrollTimer, kFirstRepeatMs, nullptr);
    }
    POINT last = screenPt;
    for (;;) {
        // Losing the capture to another window ends the drag just as a release does.
        if (!(w = Find(h)) || GetCapture() != h) break;
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (!(st.asyncKeys[VK_LBUTTON] & 0x80)) break; // released where we could not hear it
            if (st.waiter) st.waiter(st.waiterCtx, kRepeatMs);
            continue;
        }
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam)); // for the loop outside
            break;
        }
        if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) break;
        if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
            last = m.pt;
            if (!(w = Find(h))) break;
            b = &w->bars[bar];
            POINT p = ToWindow(w, last);
            if (part == PartThumb) {
                BarGeo now = Geometry(w, bar, b->pos);
                int span = (now.trackEnd - now.trackStart) - now.thumbLen;
                int along = now.vert ? p.y : p.x;
                int start = std::clamp(thumbAtDown + along - downAlong, now.trackStart,
                                       now.trackStart + std::max(span, 0));
                int pos = b->min;
                // The inverse of Geometry, rounded to the nearest position by adding half the
                // span: 33 pixels along a span of 80 with posRange 200 gives (6600 + 40) / 80 =
                // 83.
                if (span > 0)
                    pos += static_cast<int>(
                        (static_cast<long long>(start - now.trackStart) * now.posRange + span / 2) /
                        span);
                // Sent only when the position changes. The message has room for 16 bits of it;
                // GetScrollInfo with SIF_TRACKPOS returns the full value.
                if (pos != b->trackPos) {
                    b->trackPos = pos;
                    Redraw(w);
                    CallProc(w, msg, MAKEWPARAM(SB_THUMBTRACK, pos), 0);
                }
            } else {
                BarGeo now = Geometry(w, bar, b->pos);
                // Off the part it was pressed on, the button pops up again, but the drag goes on
                // and coming back presses it anew.
                int pressed = PartAt(now, p) == part ? part : PartNone;
                if (pressed != b->pressed) {
                    b->pressed = pressed;
                    Redraw(w);
                }
            }
            continue;
        }
        if (m.message == WM_TIMER && m.hwnd == h && m.wParam == kScrollTimer) {
            if (!(w = Find(h))) break;
            b = &w->bars[bar];
            BarGeo now = Geometry(w, bar, b->pos);
            // Geometry is recomputed on each tick, so paging pauses once the thumb has come under
            // the pointer and PartAt answers PartThumb.
            if (PartAt(now, ToWindow(w, last)) == part) {
                CallProc(w, msg, CodeFor(part), 0);
                if (!Find(h)) break;
            }
            // Set again even when nothing was sent, so repeating resumes when the pointer comes
            // back; the first tick also switches to the shorter interval here.
            SetTimer(h, kScrollTimer, kRepeatMs, nullptr);
            continue;
        }
        if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
            (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
            (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCLBUTTONDBLCLK))
            continue; // the bar owns the mouse and keyboard until the release
        // Everything else, such as paint messages and other timers, is still delivered while the
        // button is held.
        DispatchMessageA(&m);
    }
    KillTimer(h, kScrollTimer);
    if (!(w = Find(h))) return;
    b = &w->bars[bar];
    // Saved now, because a handler can run before it is used up. pos itself is left for the
    // handler to set.
    int finalPos = b->trackPos;
    b->pressed = PartNone;
    if (part == PartThumb) {
        CallProc(w, msg, MAKEWPARAM(SB_THUMBPOSITION, finalPos), 0);
        if (!(w = Find(h))) return;
    }
    CallProc(w, msg, SB_ENDSCROLL, 0);
    if (!(w = Find(h))) return;
    // Kept until after the last messages, so that a handler asking for SIF_TRACKPOS still gets the
    // drag position.
    w->bars[bar].tracking = false;
    if (GetCapture() == h) ReleaseCapture();
    if ((w = Find(h))) Redraw(w);
}

} // namespace plat::user

using namespace plat;
using namespace plat::user;

static bool BarIndex(int bar) {
    return bar == SB_HORZ || bar == SB_VERT;
}

extern "C" {

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
    Window* w = Find(hwnd);
    if (!w || !info || !BarIndex(bar)) return 0;
    ScrollBar& b = w->bars[bar];
    if (info->fMask & SIF_RANGE) {
        b.min = info->nMin;
        b.max = info->nMax;
    }
    if (info->fMask & SIF_PAGE) b.page = info->nPage;
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        long long span = static_cast<long long>(b.max) - b.min + 1;
        // The page cannot exceed the number of positions: range 0 to 99 allows at most 100, and a
        // range with max below min minus one forces 0.
        b.page = static_cast<UINT>(std::clamp<long long>(b.page, 0, std::max(span, 0LL)));
    }
    if (info->fMask & SIF_POS) b.pos = info->nPos;
    // Runs on every call, so narrowing the range or growing the page also pulls an old position
    // back inside.
    b.pos = std::clamp(b.pos, b.min, PosMax(b));
    HWND h = hwnd;
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        // Nothing to scroll when the page covers the whole range: with 0 to 99, page 100 counts as
        // empty, page 99 does not.
        bool empty = b.max <= b.min || (b.page && static_cast<long long>(b.page) > b.max - b.min);
        bool wasDisabled = b.disabled;
        // With SIF_DISABLENOSCROLL such a bar stays in view, disabled; without it the bar is
        // hidden and its space goes back to the client area.
        if (empty && (info->fMask & SIF_DISABLENOSCROLL)) {
            b.disabled = true;
            SetVisible(w, bar, true);
        } else {
            b.disabled = false;
            SetVisible(w, bar, !empty);
        }
        if (!(w = Find(h))) return 0;
        // A switch between enabled and disabled changes the look, so it is drawn even if the
        // caller asked for no redraw.
        if (wasDisabled != w->bars[bar].disabled) redraw = TRUE;
    }
    if (redraw) Redraw(w);
    return w->bars[bar].pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    Window* w = Find(hwnd);
    if (!w || !info || !BarIndex(bar)) return FALSE;
    const ScrollBar& b = w->bars[bar];
    if (info->fMask & SIF_RANGE) {
        info->nMin = b.min;
        info->nMax = b.max;
    }
    if (info->fMask & SIF_PAGE) info->nPage = b.page;
    if (info->fMask & SIF_POS) info->nPos = b.pos;
    // Outside a drag trackPos may be left over from an earlier one, so the plain position is
    // returned.
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b.tracking ? b.trackPos : b.pos;
    return TRUE;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    if (!Find(hwnd) || !BarIndex(bar)) return FALSE;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE;
    si.nMin = minPos;
    si.nMax = maxPos;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
    Window* w = Find(hwnd);
    if (!w || !BarIndex(bar)) return FALSE;
    if (minPos) *minPos = w->bars[bar].min;
    if (maxPos) *maxPos = w->bars[bar].max;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    Window* w = Find(hwnd);
    if (!w || !BarIndex(bar)) return 0;
    int old = w->bars[bar].pos;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(hwnd, bar, &si, redraw);
    // Returns the position before the change, while SetScrollInfo returns the new, clamped one.
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    Window* w = Find(hwnd);
    if (!w || !BarIndex(bar)) return 0;
    return w->bars[bar].pos;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    Window* w = Find(hwnd);
    if (!w || !(BarIndex(bar) || bar == SB_BOTH)) return FALSE;
    if (bar == SB_BOTH) {
        SetVisible(w, SB_HORZ, show);
        // Showing the first bar may run handlers that destroy the window, so it is looked up again
        // before the second.
        if ((w = Find(hwnd))) SetVisible(w, SB_VERT, show);
    } else {
        SetVisible(w, bar, show);
    }
    return TRUE;
}

} // extern "C"
