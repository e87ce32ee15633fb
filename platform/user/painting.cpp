// Update regions, WM_PAINT, window device contexts, ScrollWindow and the top-level surfaces.
#include "platform/user/window_state.h"

#include <algorithm>
#include <cstring>

namespace plat::user {

// COLORREF keeps red in the low byte, the surface keeps blue there. RGB(255, 128, 0) is 0x000080FF
// as a COLORREF and becomes 0x00FF8000 as a pixel; the top byte stays zero. PlatGetClientPixel
// undoes this.
static uint32_t ToPixel(COLORREF c) {
    return (static_cast<uint32_t>(GetRValue(c)) << 16) |
           (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// r is in client coordinates, and null means the whole client area. The part outside the client
// area is dropped before anything is recorded.
void InvalidateClient(Window* w, const RECT* r, bool erase) {
    RECT c = ClientRect(w);
    RECT a = r ? RectIntersect(*r, c) : c;
    if (RectEmpty(a)) return;
    RegionAdd(w->update, a);
    // The flag is only ever raised here, so a later call with erase false does not cancel an erase
    // that is still pending.
    if (erase) w->erase = true;
    // Without WS_CLIPCHILDREN the parent's paint covers its children, so they repaint too.
    if (w->style & WS_CLIPCHILDREN) return;
    for (Window* k : w->children) {
        if (!(k->style & WS_VISIBLE)) continue;
        RECT i = RectIntersect(a, k->rect);
        if (RectEmpty(i)) continue;
        // The overlap may touch the child's frame as well as its client area, so the frame is
        // marked too and redrawn as a whole.
        k->ncDirty = true;
        NcLayout l = Layout(k);
        // From the parent's client coordinates to the child's: with the child at 50 and its client
        // area 2 further in, an overlap starting at 60 starts at 8. Parts over the frame come out
        // negative and are clipped away by the recursive call.
        RECT in = RectOffset(i, -k->rect.left - l.client.left, -k->rect.top - l.client.top);
        InvalidateClient(k, &in, erase);
    }
}

// Walks the children itself because InvalidateClient stops at a WS_CLIPCHILDREN window. Children
// reached both ways do no harm, since RegionAdd ignores area already recorded.
void InvalidateWholeWindow(Window* w) {
    w->ncDirty = true;
    InvalidateClient(w, nullptr, true);
    for (Window* k : w->children)
        if (k->style & WS_VISIBLE) InvalidateWholeWindow(k);
}

// For a window that moves, hides or goes away: w->rect is in the parent's client coordinates, so
// it can be handed to the parent as it is. A top-level window has no parent and nothing happens.
void InvalidateParentArea(Window* w) {
    Window* p = w->parent;
    if (!p) return;
    RECT r = w->rect;
    InvalidateClient(p, &r, true);
    if (!(p->style & WS_CLIPCHILDREN)) return; // the siblings were reached above
    // A parent with WS_CLIPCHILDREN will not paint over its children, so siblings that share the
    // area have to be invalidated one by one.
    for (Window* s : p->children) {
        if (s == w || !(s->style & WS_VISIBLE)) continue;
        RECT i = RectIntersect(r, s->rect);
        if (RectEmpty(i)) continue;
        s->ncDirty = true;
        NcLayout l = Layout(s);
        RECT in = RectOffset(i, -s->rect.left - l.client.left, -s->rect.top - l.client.top);
        InvalidateClient(s, &in, true);
    }
}

// Recomputes origin and clip of the DCs held by w and its descendants. It must run after a change
// of position, visibility or surface, or the DCs go on drawing with the old geometry.
static void RepointWindow(Window* w, Surface* s) {
    if (!w->dcs.empty()) {
        POINT o = ClientOriginInSurface(w);
        Region vis = VisibleClientRegion(w);
        for (DCEntry& e : w->dcs) {
            Region clip = vis;
            // paintClip is stored in client coordinates, so it stays usable when the window moves
            // in the middle of a paint; it is shifted to surface coordinates afresh each time.
            if (e.painting) {
                Region pc = e.paintClip;
                RegionOffset(pc, o.x, o.y);
                clip = RegionIntersectRegion(vis, pc);
            }
            SetSurfaceDCGeometry(e.dc, s, o, clip);
        }
    }
    for (Window* k : w->children)
        RepointWindow(k, s);
}

void RepointDCs(Window* top) {
    if (top && top->surface) RepointWindow(top, top->surface.get());
}

// Frees the window's own DC as well as temporary ones and those still inside BeginPaint, so
// handles given out earlier are dead afterwards.
void FreeWindowDCs(Window* w) {
    for (DCEntry& e : w->dcs)
        FreeSurfaceDC(e.dc);
    w->dcs.clear();
}

// The pixels belong to top->pixels; the Surface only points into that vector. Whatever reallocates
// the vector must also renew surface->pixels.
void CreateSurface(Window* top) {
    int width = top->rect.right - top->rect.left, height = top->rect.bottom - top->rect.top;
    top->surface = std::make_unique<Surface>();
    top->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height),
                       ToPixel(SysColor(COLOR_WINDOW)));
    top->surface->pixels = top->pixels.empty() ? nullptr : top->pixels.data();
    top->surface->width = width;
    top->surface->height = height;
}

// Keeps the Surface object and changes only its contents, so pointers to the Surface stay good
// while pointers to its pixels do not.
void ResizeSurface(Window* top) {
    int width = top->rect.right - top->rect.left, height = top->rect.bottom - top->rect.top;
    Surface* s = top->surface.get();
    std::vector<uint32_t> fresh(static_cast<size_t>(width) * static_cast<size_t>(height),
                                ToPixel(SysColor(COLOR_WINDOW)));
    // What was there stays where it was until the repaint arrives.
    int cw = std::max(0, std::min(width, s->width)), ch = std::max(0, std::min(height, s->height));
    // With no columns to copy, one of the two buffers may be empty, and taking the address of an
    // element in it would be out of range; so no rows are copied either.
    if (cw == 0) ch = 0;
    for (int y = 0; y < ch; ++y)
        std::memcpy(&fresh[static_cast<size_t>(y) * width],
                    &top->pixels[static_cast<size_t>(y) * s->width],
                    static_cast<size_t>(cw) * sizeof(uint32_t));
    // The old pixels are freed when fresh goes out of scope, so the pointer and sizes below have
    // to be renewed before returning.
    top->pixels.swap(fresh);
    s->pixels = top->pixels.empty() ? nullptr : top->pixels.data();
    s->width = width;
    s->height = height;
}

// Takes a snapshot of origin and visible region. A painter must not be kept across anything that
// moves, hides or covers the window.
NcPainter::NcPainter(Window* w) {
    surface = TopOf(w)->surface.get();
    origin = WindowOriginInSurface(w);
    visible = VisibleWindowRegion(w);
}

// windowRect counts from the window's top left corner, frame included. It is shifted to surface
// coordinates and filled once per visible piece, so covered parts are left alone.
void NcPainter::Fill(const RECT& windowRect, COLORREF color) {
    RECT r = RectOffset(windowRect, origin.x, origin.y);
    for (const RECT& v : visible) {
        RECT i = RectIntersect(r, v);
        if (!RectEmpty(i)) FillSurface(surface, i, color);
    }
}

void DrawNonClient(Window* w) {
    // Cleared before the visibility test, so a hidden window loses the mark too. Code that shows a
    // window has to set ncDirty again to get its frame drawn.
    w->ncDirty = false;
    if (!IsVisible(w)) return;
    NcLayout l = Layout(w);
    int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    if (l.border == 0 && l.edge == 0 && !w->bars[0].visible && !w->bars[1].visible) return;
    NcPainter p(w);
    if (p.visible.empty()) return;
    int b = l.border;
    if (b) {
        COLORREF f = SysColor(COLOR_WINDOWFRAME);
        // The top and bottom rows take the full width, and the side columns leave those rows out,
        // so no pixel is filled twice.
        p.Fill(RECT{0, 0, width, 1}, f);
        p.Fill(RECT{0, height - 1, width, height}, f);
        p.Fill(RECT{0, 1, 1, height - 1}, f);
        p.Fill(RECT{width - 1, 1, width, height - 1}, f);
    }
    if (l.edge) {
        // A sunken edge: shadow and dark shadow above and left, highlight and light below.
        RECT o{b, b, width - b, height - b};
        // Order matters at the corners: the light lines come after the dark ones and win the top
        // right and bottom left pixels, in the outer ring and again in the inner one. With a
        // border of 1 on a 100 by 50 window, the outer ring lies on {1, 1, 99, 49}.
        COLORREF sh = SysColor(COLOR_BTNSHADOW), hi = SysColor(COLOR_BTNHIGHLIGHT);
        COLORREF dk = SysColor(COLOR_3DDKSHADOW), lt = SysColor(COLOR_3DLIGHT);
        p.Fill(RECT{o.left, o.top, o.right, o.top + 1}, sh);
        p.Fill(RECT{o.left, o.top + 1, o.left + 1, o.bottom}, sh);
        p.Fill(RECT{o.left, o.bottom - 1, o.right, o.bottom}, hi);
        p.Fill(RECT{o.right - 1, o.top, o.right, o.bottom - 1}, hi);
        p.Fill(RECT{o.left + 1, o.top + 1, o.right - 1, o.top + 2}, dk);
        p.Fill(RECT{o.left + 1, o.top + 2, o.left + 2, o.bottom - 1}, dk);
        p.Fill(RECT{o.left + 1, o.bottom - 2, o.right - 1, o.bottom - 1}, lt);
        p.Fill(RECT{o.right - 2, o.top + 1, o.right - 1, o.bottom - 2}, lt);
    }
    if (!RectEmpty(l.corner)) p.Fill(l.corner, SysColor(COLOR_BTNFACE));
    DrawScrollBars(w);
    // DrawScrollBars does not report its drawing, so this one call stands for frame, edge and bars
    // together.
    SurfaceTouched(p.surface);
}

// Searches parent first, then children in list order, and skips a hidden window with its whole
// subtree. On the way it draws dirty frames, so a search that finds nothing can still change
// pixels.
static Window* FirstToPaint(Window* w) {
    if (!(w->style & WS_VISIBLE)) return nullptr;
    if (w->ncDirty) DrawNonClient(w);
    if (!w->update.empty()) return w;
    for (Window* k : w->children)
        if (Window* f = FirstToPaint(k)) return f;
    return nullptr;
}

Window* NextPaintWindow(HWND filter) {
    if (filter) {
        Window* f = Find(filter);
        // FirstToPaint tests only the window's own WS_VISIBLE bit, so a search that starts in the
        // middle of the tree needs IsVisible first.
        return f && IsVisible(f) ? FirstToPaint(f) : nullptr;
    }
    for (Window* t : S().topLevels)
        if (Window* f = FirstToPaint(t)) return f;
    return nullptr;
}

void PaintWindowNow(Window* w) {
    HWND h = w->handle;
    if (w->ncDirty) DrawNonClient(w);
    if (w->update.empty()) return;
    // BeginPaint and ValidateRect both raise this counter. If it has not moved after WM_PAINT, the
    // handler did neither, and the region is dropped here; otherwise the same window would be
    // found for painting again and again.
    long before = w->validations;
    CallProc(w, WM_PAINT, 0, 0);
    // The handler may destroy the window, so the old pointer is replaced by a new lookup before it
    // is used.
    if ((w = Find(h)) && w->validations == before) ValidateRect(h, nullptr);
}

static void UpdateTree(HWND h) {
    Window* w = Find(h);
    if (!w || !IsVisible(w)) return;
    PaintWindowNow(w);
    if (!(w = Find(h))) return;
    // Handles, not pointers, are collected: painting one child may destroy another or change the
    // list being walked.
    std::vector<HWND> kids;
    for (Window* k : w->children)
        kids.push_back(k->handle);
    for (HWND k : kids)
        UpdateTree(k);
}

static Surface& ScreenSurface() {
    static Surface s; // the screen DC draws nowhere
    return s;
}

// Remembers the DCs given out by GetDC(nullptr), which belong to no window, so that ReleaseDC can
// recognise them.
static std::vector<HDC>& ScreenDCs() {
    static std::vector<HDC> dcs;
    return dcs;
}

// A DC for the client area clipped to region (client coordinates), or to all it may cover.
static HDC MakeClientDC(Window* w, const Region* region) {
    POINT o = ClientOriginInSurface(w);
    Region vis = VisibleClientRegion(w);
    if (region) {
        // A copy is shifted, so the caller's region stays in client coordinates and can be stored
        // as paintClip afterwards.
        Region pc = *region;
        RegionOffset(pc, o.x, o.y);
        vis = RegionIntersectRegion(vis, pc);
    }
    return MakeSurfaceDC(w->handle, TopOf(w)->surface.get(), o, vis);
}

} // namespace plat::user

using namespace plat;
using namespace plat::user;

namespace plat {

// Finds the owner by comparing pointers. The screen surface belongs to no top-level window, so
// drawing there notifies nobody. It returns right after the notification, so the walk does not go
// on over a list the hook may have changed.
void SurfaceTouched(Surface* s) {
    if (!s) return;
    for (Window* t : user::S().topLevels)
        if (t->surface.get() == s) {
            NotifyTop(t, PLAT_TOP_DIRTY);
            return;
        }
}

} // namespace plat

extern "C" {

// A null window means all top-level windows with their visible children, and rect and erase are
// then ignored: everything is repainted and erased.
BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase) {
    if (!hwnd) {
        for (Window* t : S().topLevels)
            InvalidateWholeWindow(t);
        return TRUE;
    }
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    InvalidateClient(w, rect, erase);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, LPCRECT rect) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    if (rect) {
        RegionSubtract(w->update, *rect);
    } else {
        w->update.clear();
    }
    // The pending erase lasts as long as any part of the region does; validating only a part
    // leaves it set.
    if (w->update.empty()) w->erase = false;
    // Counted even when nothing was removed, because PaintWindowNow reads it as a sign that the
    // handler dealt with its WM_PAINT.
    ++w->validations;
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    // The client area may have shrunk since the region was recorded, so it is clipped again. An
    // empty result is still written to rect, with FALSE returned.
    RECT b = RegionBounds(RegionIntersect(w->update, ClientRect(w)));
    if (rect) *rect = b;
    if (RectEmpty(b)) return FALSE;
    if (erase && w->erase) {
        // Cleared before the message goes out, so a handler that calls BeginPaint or GetUpdateRect
        // does not start a second erase. The update region itself stays pending.
        w->erase = false;
        Region region = w->update;
        HDC dc = MakeClientDC(w, &region);
        CallProc(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        // This DC was never added to w->dcs, so it must be freed here. w is not used after the
        // call, since the handler may have destroyed it.
        FreeSurfaceDC(dc);
    }
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    if (!Find(hwnd)) return FALSE;
    UpdateTree(hwnd);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = Find(hwnd);
    if (!w || !ps) return nullptr;
    if (w->ncDirty) DrawNonClient(w);
    Region region = RegionIntersect(w->update, ClientRect(w));
    bool erase = w->erase;
    // The region is taken over and cleared before any handler runs. What gets invalidated during
    // the paint is then new work for another WM_PAINT and is not lost.
    w->update.clear();
    w->erase = false;
    ++w->validations;
    HDC dc = nullptr;
    // A window with its own DC paints through it and keeps the DC's state; the painting flag makes
    // RepointWindow narrow its clip to the update region.
    for (DCEntry& e : w->dcs) {
        if (!e.own) continue;
        e.painting = true;
        e.paintClip = region;
        dc = e.dc;
        break;
    }
    if (dc) {
        RepointDCs(TopOf(w));
    } else {
        DCEntry e;
        e.dc = MakeClientDC(w, &region);
        e.painting = true;
        e.paintClip = region;
        e.temporary = true;
        dc = e.dc;
        // Listed with the window so that RepointDCs keeps it aligned if the window moves during
        // the paint, and so that EndPaint can find it.
        w->dcs.push_back(e);
    }
    *ps = PAINTSTRUCT{};
    ps->hdc = dc;
    ps->rcPaint = RegionBounds(region);
    if (erase && !region.empty()) {
        LRESULT done = CallProc(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        // fErase TRUE tells the caller that the background is still to be erased. It also stays
        // FALSE when no erase was due or the region was empty.
        ps->fErase = done ? FALSE : TRUE;
    }
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    Window* w = Find(hwnd);
    if (!w || !ps) return FALSE;
    for (auto it = w->dcs.begin(); it != w->dcs.end(); ++it) {
        // Only a DC in use by BeginPaint matches, so a second EndPaint with the same structure
        // returns FALSE.
        if (it->dc != ps->hdc || !it->painting) continue;
        if (it->own) {
            it->painting = false;
            it->paintClip.clear();
            // With painting off, this gives the window's own DC back its full visible client area
            // as clip.
            RepointDCs(TopOf(w));
        } else {
            FreeSurfaceDC(it->dc);
            w->dcs.erase(it);
        }
        return TRUE;
    }
    return FALSE;
}

// Three rectangles steer the move: area is what scrolls, limit is where pixels may change, moved
// is where area lands inside limit. For a 100 by 100 client area and dy -10, moved is {0, 0, 100,
// 90}.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    RECT cr = ClientRect(w);
    RECT area = scrollRect ? RectIntersect(*scrollRect, cr) : cr;
    RECT limit = clipRect ? RectIntersect(*clipRect, area) : area;
    if (RectEmpty(limit)) return TRUE;
    RECT moved = RectIntersect(RectOffset(area, dx, dy), limit);

    // Only pixels that were on screen and land on screen can be moved; the rest is repainted.
    POINT o = ClientOriginInSurface(w);
    Region vis = VisibleClientRegion(w);
    RegionOffset(vis, -o.x, -o.y);
    // The visible region shifted by the scroll distance marks the targets whose source was
    // visible. Intersected with vis and moved, it leaves the targets that are good at both ends.
    Region visSrc = vis;
    RegionOffset(visSrc, dx, dy);
    Region valid = RegionIntersectRegion(RegionIntersect(vis, moved), visSrc);

    Surface* s = TopOf(w)->surface.get();
    if (s && s->pixels && !valid.empty() && (dx || dy)) {
        // All pieces are saved before any is written: source and target overlap, and writing one
        // piece could destroy the source of another.
        std::vector<std::vector<uint32_t>> saved;
        for (const RECT& d : valid) {
            int rw = d.right - d.left;
            std::vector<uint32_t> buf(static_cast<size_t>(rw) * (d.bottom - d.top));
            for (int y = d.top; y < d.bottom; ++y) {
                const uint32_t* src =
                    s->pixels + static_cast<size_t>(y - dy + o.y) * s->width + (d.left - dx + o.x);
                std::memcpy(&buf[static_cast<size_t>(y - d.top) * rw], src, rw * sizeof(uint32_t));
            }
            saved.push_back(std::move(buf));
        }
        for (size_t i = 0; i < valid.size(); ++i) {
            const RECT& d = valid[i];
            int rw = d.right - d.left;
            for (int y = d.top; y < d.bottom; ++y)
                std::memcpy(s->pixels + static_cast<size_t>(y + o.y) * s->width + (d.left + o.x),
                            &saved[i][static_cast<size_t>(y - d.top) * rw], rw * sizeof(uint32_t));
        }
        SurfaceTouched(s);
    }

    // The pending update region moves with the pixels inside the scrolled rectangle.
    Region inside = RegionIntersect(w->update, area);
    // Pending area inside the scroll rectangle but outside limit: no pixel changes there, so it
    // stays in place while the rest of the inside moves.
    Region stays = RegionIntersect(w->update, area);
    RegionSubtract(stays, limit);
    Region outside = w->update;
    RegionSubtract(outside, area);
    RegionOffset(inside, dx, dy);
    inside = RegionIntersect(inside, limit);
    Region fresh = outside;
    for (const RECT& r : stays)
        RegionAdd(fresh, r);
    for (const RECT& r : inside)
        RegionAdd(fresh, r);
    // What no valid pixel reached must be repainted. In the example above that is {0, 90, 100,
    // 100}, plus any part whose source was covered.
    Region uncovered{limit};
    if (dx || dy)
        RegionSubtractRegion(uncovered, valid);
    else
        uncovered.clear();
    for (const RECT& r : uncovered)
        RegionAdd(fresh, r);
    w->update.swap(fresh);
    if (!uncovered.empty()) w->erase = true;
    if (!scrollRect && (dx || dy) && !w->children.empty()) {
        // Scrolling the whole client area takes the child windows along.
        std::vector<HWND> kids;
        for (Window* k : w->children) {
            // All children move before the first WM_MOVE is sent, and the DCs are realigned in
            // between, so each handler sees the final layout.
            k->rect = RectOffset(k->rect, dx, dy);
            kids.push_back(k->handle);
        }
        RepointDCs(TopOf(w));
        for (HWND k : kids) {
            Window* c = Find(k);
            if (!c) continue;
            NcLayout l = Layout(c);
            // WM_MOVE carries the position of the client area, not of the frame: a child at 20
            // whose client area starts 2 in reports 22.
            CallProc(c, WM_MOVE, 0,
                     MAKELPARAM(c->rect.left + l.client.left, c->rect.top + l.client.top));
        }
    }
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    if (!hwnd) {
        // The empty clip region leaves nothing for this DC to draw on.
        HDC dc = MakeSurfaceDC(nullptr, &ScreenSurface(), POINT{0, 0}, {});
        if (dc) ScreenDCs().push_back(dc);
        return dc;
    }
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    // A window's own DC is handed out again and again without a count; ReleaseDC leaves it in
    // place to match.
    for (DCEntry& e : w->dcs)
        if (e.own) return e.dc;
    DCEntry e;
    e.dc = MakeClientDC(w, nullptr);
    e.temporary = true;
    if (!e.dc) return nullptr;
    w->dcs.push_back(e);
    return e.dc;
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    if (!hdc) return 0;
    auto& screen = ScreenDCs();
    // Screen DCs are looked up first, so they are released whatever window the caller names.
    auto sit = std::find(screen.begin(), screen.end(), hdc);
    if (sit != screen.end()) {
        FreeSurfaceDC(hdc);
        screen.erase(sit);
        return 1;
    }
    Window* w = Find(hwnd);
    // If the named window does not hold this DC, the window recorded in the DC itself is tried
    // instead.
    if (!w ||
        std::none_of(w->dcs.begin(), w->dcs.end(), [hdc](const DCEntry& e) { return e.dc == hdc; }))
        w = Find(DCWindow(hdc));
    if (!w) return 0;
    for (auto it = w->dcs.begin(); it != w->dcs.end(); ++it) {
        if (it->dc != hdc) continue;
        if (it->own) return 1;      // kept, with its state, for the window's life
        if (it->painting) return 0; // EndPaint's to release
        FreeSurfaceDC(hdc);
        w->dcs.erase(it);
        return 1;
    }
    return 0;
}

// Returns the buffer of the whole top-level window even for a child, with rows *width pixels
// apart. ResizeSurface replaces that buffer, so the pointer must be fetched again after a resize.
const uint32_t* PlatGetFramebuffer(HWND hwnd, int* width, int* height) {
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    Surface* s = TopOf(w)->surface.get();
    if (width) *width = s->width;
    if (height) *height = s->height;
    return s->pixels;
}

COLORREF PlatGetClientPixel(HWND hwnd, int x, int y) {
    Window* w = Find(hwnd);
    if (!w) return CLR_INVALID;
    POINT o = ClientOriginInSurface(w);
    POINT p{o.x + x, o.y + y};
    Region vis = VisibleClientRegion(w);
    // A point that is covered or outside the client area gives CLR_INVALID, not the colour of
    // whatever lies on top.
    if (std::none_of(vis.begin(), vis.end(), [p](const RECT& r) { return PtInRect(&r, p); }))
        return CLR_INVALID;
    Surface* s = TopOf(w)->surface.get();
    uint32_t px = s->pixels[static_cast<size_t>(p.y) * s->width + p.x];
    return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

void PlatPaintAll(void) {
    // A bound, so that a window that invalidates itself from its own paint cannot hang us.
    for (int i = 0; i < 100000; ++i) {
        // Each round searches from the start, because a paint may destroy windows or invalidate
        // some that were already passed.
        Window* w = NextPaintWindow(nullptr);
        if (!w) return;
        PaintWindowNow(w);
    }
}

BOOL PlatWritePng(HWND hwnd, const char* path) {
    Window* w = Find(hwnd);
    if (!w || !path) return FALSE;
    Surface* s = TopOf(w)->surface.get();
    POINT o = WindowOriginInSurface(w);
    // The window may reach beyond the surface; only the part inside is written. A child 100 wide
    // that starts at 950 on a surface 1000 wide gives an image 50 wide.
    RECT r = RectIntersect(
        RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)},
        RECT{0, 0, s->width, s->height});
    int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return FALSE;
    // Rows in the surface are s->width apart, but the buffer holds them without gaps, so they are
    // copied one at a time.
    std::vector<uint32_t> buf(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(&buf[static_cast<size_t>(y) * width],
                    s->pixels + static_cast<size_t>(r.top + y) * s->width + r.left,
                    static_cast<size_t>(width) * sizeof(uint32_t));
    return PlatWritePngBuffer(buf.data(), width, height, path);
}

// The counter belongs to the shared surface, so naming a child resets the count for its whole
// top-level window.
void PlatResetPixelWriteCount(HWND top) {
    if (Window* w = Find(top)) TopOf(w)->surface->writes = 0;
}

long PlatPixelWriteCount(HWND top) {
    Window* w = Find(top);
    return w ? TopOf(w)->surface->writes : 0;
}

} // extern "C"
