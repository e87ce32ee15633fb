// Window classes, window creation and destruction, window data, the window tree and geometry.
#include "platform/user/window_state.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace plat::user {

// Keeps the window tree and turns handles into records. A handle packs a slot number and a
// generation, so looking one up is a table index plus a check that the handle is not stale.
// Creation links a record into the tree and then sends the creation messages; destruction runs the
// handlers, unlinks the record and parks it in a graveyard. Any window procedure may destroy any
// window, so after a call the code looks its window up again by handle instead of trusting the
// pointer. Parked records are freed only when the shared call depth returns to zero. Positions are
// summed up the parent chain, and drawing regions and hit tests are built on those sums.
State& S() {
    static State* state = new State; // never destroyed: windows may die in static destructors
    return *state;
}

// A handle's number is its generation above its slot.
constexpr uintptr_t kFirstHandle = 0x1000;
// Handles are multiples of this apart, so a number that falls between two steps can be rejected
// without touching the table.
constexpr uintptr_t kHandleStep = 4;
// Twenty bits give 1048576 slots; the generation takes the bits above them.
constexpr unsigned kSlotBits = 20;
constexpr uintptr_t kSlotMask = (uintptr_t{1} << kSlotBits) - 1;

// Undoes the packing and masks the generation away: 0x40100C less 0x1000 is 0x40000C, a quarter of
// that is 0x100003, and the low twenty bits leave slot 3. The result means nothing for a number
// below kFirstHandle, which Find rules out first.
size_t HandleSlotOf(HWND h) {
    return ((reinterpret_cast<uintptr_t>(h) - kFirstHandle) / kHandleStep) & kSlotMask;
}

// Returns null for a null, malformed or stale handle, so callers can pass whatever they were
// given.
Window* Find(HWND h) {
    const auto a = reinterpret_cast<uintptr_t>(h);
    if (a < kFirstHandle || (a - kFirstHandle) % kHandleStep != 0) return nullptr;
    const auto& table = S().byHandle;
    const size_t k = HandleSlotOf(h);
    Window* w = k < table.size() ? table[k].window : nullptr;
    // The slot may have been reused. Comparing the whole handle also compares the generation, so
    // an old handle does not reach the new window in its slot.
    return w && w->handle == h ? w : nullptr;
}

// False when every slot is taken.
bool AssignHandle(State& st, Window* w) {
    size_t k;
    // Freed slots are taken before the table grows, the most recently freed first.
    if (!st.freeSlots.empty()) {
        k = st.freeSlots.back();
        st.freeSlots.pop_back();
    } else {
        if (st.byHandle.size() > kSlotMask) return false;
        k = st.byHandle.size();
        st.byHandle.emplace_back();
    }
    State::HandleSlot& slot = st.byHandle[k];
    slot.window = w;
    // Slot 3 in generation 0 gives 0x1000 + 3 * 4 = 0x100C; after one release the same slot gives
    // 0x40100C.
    w->handle =
        reinterpret_cast<HWND>(kFirstHandle + (slot.generation << kSlotBits | k) * kHandleStep);
    return true;
}

// Expects a handle that is still live: the slot is not checked, and a second release would put the
// same slot on the free list twice.
void ReleaseHandle(State& st, HWND h) {
    const size_t k = HandleSlotOf(h);
    st.byHandle[k].window = nullptr;
    ++st.byHandle[k].generation;
    st.freeSlots.push_back(static_cast<uint32_t>(k));
}

Window* TopOf(Window* w) {
    while (w && w->parent)
        w = w->parent;
    return w;
}

// One hidden ancestor hides the whole branch. A null window counts as visible because the loop
// finds nothing hidden, so callers check for null first.
bool IsVisible(Window* w) {
    for (; w; w = w->parent)
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

// A null w yields false, which lets callers pass the result of Find for a focus or capture that
// may be unset.
bool IsDescendant(Window* ancestor, Window* w) {
    for (; w; w = w->parent)
        if (w == ancestor) return true;
    return false;
}

// Runs the window's procedure with the call depth raised, so that records destroyed inside it stay
// allocated until the outermost call returns. At that point they are freed before this returns, so
// the caller's Window pointer may dangle and must be fetched again with Find.
LRESULT CallProc(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
    if (!w || !w->proc) return 0;
    // Both values are copied out first, since the handler may replace the procedure or destroy the
    // window.
    HWND h = w->handle;
    WNDPROC proc = w->proc;
    ++S().callDepth;
    LRESULT r = proc(h, msg, wp, lp);
    if (--S().callDepth == 0) FlushGraveyard();
    return r;
}

// Does nothing while a procedure is still running, because frames further up the stack may hold
// pointers to parked records.
void FlushGraveyard() {
    if (S().callDepth == 0) S().graveyard.clear();
}

// Child windows are ignored, so callers need not test for them; without a hook nothing happens.
void NotifyTop(Window* top, int what) {
    if (top && !top->parent && S().topHook) S().topHook(S().topHookCtx, top->handle, what);
}

// Splits the window into client area, scroll bars and corner, from the outside in. With a border,
// a client edge and 16-pixel bars, a 200 x 100 window has inner {3,3,197,97}, client {3,3,181,81},
// vertical bar {181,3,197,81}, horizontal bar {3,81,181,97} and corner {181,81,197,97}. It is
// computed afresh on each call, so it follows style and bar changes at once.
NcLayout Layout(Window* w) {
    NcLayout l;
    int width = std::max<LONG>(0, w->rect.right - w->rect.left);
    int height = std::max<LONG>(0, w->rect.bottom - w->rect.top);
    // A caption or sizing frame belongs to the display's own window; a plain border is ours.
    if ((w->style & WS_CAPTION) == WS_BORDER) l.border = 1;
    if (w->exStyle & WS_EX_CLIENTEDGE) l.edge = 2;
    int b = l.border + l.edge;
    // The lower bound b keeps the rectangle from turning inside out when the window is smaller
    // than its own frame.
    RECT inner{b, b, std::max(b, width - b), std::max(b, height - b)};
    bool v = w->bars[SB_VERT].visible, hz = w->bars[SB_HORZ].visible;
    int sx = GetSystemMetrics(SM_CXVSCROLL), sy = GetSystemMetrics(SM_CYHSCROLL);
    l.client = inner;
    if (v) l.client.right = std::max(inner.left, inner.right - sx);
    if (hz) l.client.bottom = std::max(inner.top, inner.bottom - sy);
    if (v) l.vbar = RECT{l.client.right, inner.top, inner.right, l.client.bottom};
    if (hz) l.hbar = RECT{inner.left, l.client.bottom, l.client.right, inner.bottom};
    if (v && hz) l.corner = RECT{l.client.right, l.client.bottom, inner.right, inner.bottom};
    return l;
}

// Each rect is relative to the parent's client area, so every step up adds the parent's client
// offset too. A top-level window yields (0,0), as the surface begins at its corner; its screen
// position plays no part here.
POINT WindowOriginInSurface(Window* w) {
    POINT p{0, 0};
    for (; w && w->parent; w = w->parent) {
        NcLayout pl = Layout(w->parent);
        p.x += w->rect.left + pl.client.left;
        p.y += w->rect.top + pl.client.top;
    }
    return p;
}

POINT ClientOriginInSurface(Window* w) {
    POINT p = WindowOriginInSurface(w);
    NcLayout l = Layout(w);
    p.x += l.client.left;
    p.y += l.client.top;
    return p;
}

// Only the top-level rect is in screen coordinates, so it is added once, after the climb to the
// surface origin.
POINT WindowOriginOnScreen(Window* w) {
    POINT p = WindowOriginInSurface(w);
    Window* top = TopOf(w);
    p.x += top->rect.left;
    p.y += top->rect.top;
    return p;
}

RECT ClientRect(Window* w) {
    NcLayout l = Layout(w);
    return RECT{0, 0, l.client.right - l.client.left, l.client.bottom - l.client.top};
}

static RECT WindowRectInSurface(Window* w) {
    POINT o = WindowOriginInSurface(w);
    return RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left),
                o.y + (w->rect.bottom - w->rect.top)};
}

static RECT ClientRectInSurface(Window* w) {
    POINT o = ClientOriginInSurface(w);
    RECT c = ClientRect(w);
    return RectOffset(c, o.x, o.y);
}

// The window's rectangle cut by its ancestors' client areas and the siblings above it.
static Region ClippedByAncestors(Window* w, RECT r) {
    // The region starts as one rectangle and can only shrink on the way up, so the result may be
    // several pieces or empty.
    Region reg{r};
    if (!IsVisible(w)) return {};
    for (Window* c = w; c; c = c->parent) {
        if (c->parent) {
            reg = RegionIntersect(reg, ClientRectInSurface(c->parent));
            // Tested at each level, so a sibling above an ancestor cuts this window too if that
            // ancestor has the style.
            if (c->style & WS_CLIPSIBLINGS) {
                for (Window* sib : c->parent->children) {
                    // Children are listed topmost first: those before c cover it, those after it
                    // lie below and take nothing away.
                    if (sib == c) break;
                    if (sib->style & WS_VISIBLE) RegionSubtract(reg, WindowRectInSurface(sib));
                }
            }
        } else {
            // Top-level windows each have their own surface and do not clip one another. Without a
            // surface the bounds are empty, and so is the region.
            Surface* s = c->surface.get();
            reg = RegionIntersect(reg, RECT{0, 0, s ? s->width : 0, s ? s->height : 0});
        }
    }
    return reg;
}

Region VisibleWindowRegion(Window* w) {
    return ClippedByAncestors(w, WindowRectInSurface(w));
}

// Only the client area of w itself is cut here. With WS_CLIPCHILDREN the shown children are taken
// out as well, so that the parent does not paint over them.
Region VisibleClientRegion(Window* w) {
    Region reg = ClippedByAncestors(w, ClientRectInSurface(w));
    if (w->style & WS_CLIPCHILDREN)
        for (Window* c : w->children)
            if (c->style & WS_VISIBLE) RegionSubtract(reg, WindowRectInSurface(c));
    return reg;
}

// The caller passes the client size from before its change. The device contexts are repointed even
// if the size turns out equal, and before WM_SIZE, whose handler may draw.
void ClientAreaChanged(Window* w, int oldWidth, int oldHeight) {
    RECT c = ClientRect(w);
    HWND h = w->handle;
    RepointDCs(TopOf(w));
    if (c.right != oldWidth || c.bottom != oldHeight) {
        CallProc(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
        if (!(w = Find(h)) || !IsVisible(w)) return;
        // As on Windows: the whole window is redrawn only for a class that asks for it in the
        // direction that changed; otherwise the client keeps its pixels and only what the
        // change uncovered is invalid.
        const UINT cs = w->cls ? w->cls->wc.style : 0;
        // The WM_SIZE handler may have resized the window again, so the size is read once more
        // before deciding what to invalidate.
        c = ClientRect(w);
        if (((cs & CS_HREDRAW) && c.right != oldWidth) ||
            ((cs & CS_VREDRAW) && c.bottom != oldHeight)) {
            InvalidateWholeWindow(w);
            return;
        }
        // Growing from 100 x 50 to 120 x 60 invalidates {100,0,120,60} here and {0,50,120,60}
        // below; the strips share the corner. Shrinking uncovers nothing and invalidates nothing.
        if (c.right > oldWidth) {
            RECT strip{oldWidth, 0, c.right, c.bottom};
            InvalidateClient(w, &strip, true);
        }
        if (c.bottom > oldHeight) {
            RECT strip{0, oldHeight, c.right, c.bottom};
            InvalidateClient(w, &strip, true);
        }
    }
}

// Names compare without regard to case. A class of the same instance wins at once; a global class
// of another instance is kept only as the fallback. Integer atoms are refused, so classes are
// found by name alone.
static WindowClass* FindClass(LPCSTR name, HINSTANCE instance) {
    if (!name || IS_INTRESOURCE(name)) return nullptr;
    WindowClass* global = nullptr;
    for (auto& c : S().classes) {
        if (strcasecmp(c->name.c_str(), name) != 0) continue;
        if (c->wc.hInstance == instance) return c.get();
        if (c->wc.style & CS_GLOBALCLASS) global = c.get();
    }
    return global;
}

static void DestroyRecursive(Window* w);

} // namespace plat::user

using namespace plat;
using namespace plat::user;

extern "C" {

// Copies the description into a record of its own. The checks on the extra sizes matter later,
// when cbWndExtra becomes an element count.
BOOL RegisterClassA(const WNDCLASSA* wc) {
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc ||
        !*wc->lpszClassName || wc->cbWndExtra < 0 || wc->cbClsExtra < 0)
        return FALSE;
    for (auto& c : S().classes) {
        if (strcasecmp(c->name.c_str(), wc->lpszClassName) != 0) continue;
        // One name per instance; a global class name is taken for everyone.
        if (c->wc.hInstance == wc->hInstance || (c->wc.style & CS_GLOBALCLASS)) return FALSE;
    }
    auto c = std::make_unique<WindowClass>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    c->wc.lpszClassName = nullptr; // the caller's string need not outlive the call
    c->wc.lpszMenuName = nullptr;
    S().classes.push_back(std::move(c));
    // Nonzero on success: the first class registered returns 0xC001.
    return static_cast<BOOL>(0xC000 + S().classes.size());
}

// The instance must match exactly, even for a global class. Removal is refused while windows of
// the class live, since each of them points to this record.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    if (!className || IS_INTRESOURCE(className)) return FALSE;
    auto& cl = S().classes;
    for (auto it = cl.begin(); it != cl.end(); ++it) {
        WindowClass* c = it->get();
        if (strcasecmp(c->name.c_str(), className) != 0 || c->wc.hInstance != instance) continue;
        if (c->windows > 0) return FALSE;
        cl.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* out) {
    WindowClass* c = FindClass(className, instance);
    if (!c || !out) return FALSE;
    *out = c->wc;
    // The stored pointer was cleared at registration, so the record's own string is handed out; it
    // stays valid only until the class is unregistered.
    out->lpszClassName = c->name.c_str();
    return TRUE;
}

// Links the window into the tree first and then sends WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
// WM_SIZE and WM_MOVE, so handlers can already use the handle. Returns null if the class or parent
// is unknown, a handler refuses, or the window is gone by the end.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                     LPVOID param) {
    WindowClass* cls = FindClass(className, instance);
    if (!cls) return nullptr;
    Window* parentWin = nullptr;
    if (parent) {
        parentWin = Find(parent);
        if (!parentWin) return nullptr;
    }
    bool child = style & WS_CHILD;
    if (child && !parentWin) return nullptr;
    // A default place is the screen's corner; a default size 640 x 480 (nothing for a child).
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (y == CW_USEDEFAULT) y = 0;
    // A default width overrides the height as well, even one given explicitly.
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : 640;
        height = child ? 0 : 480;
    }
    if (height == CW_USEDEFAULT) height = child ? 0 : 480;
    width = std::max(0, width);
    height = std::max(0, height);

    // Until the record is linked, this pointer frees it on an early return, as when no handle is
    // left.
    auto owned = std::make_unique<Window>();
    Window* w = owned.get();
    State& st = S();
    if (!AssignHandle(st, w)) return nullptr;
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    // WS_VISIBLE is held back so that ShowWindow at the end sees a real change; with the bit
    // already set it would return without sending or painting anything.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->instance = instance;
    w->id = reinterpret_cast<LONG_PTR>(menuOrId);
    w->rect = RECT{x, y, x + width, y + height};
    // One element for every four bytes asked for: cbWndExtra of 8 gives two, reached at offsets 0
    // and 4.
    w->extra.assign(static_cast<size_t>(cls->wc.cbWndExtra) / 4, 0);
    InitScrollBars(w);
    if (child) {
        w->parent = parentWin;
        // Appending puts a child at the bottom of its siblings, while a top-level window appended
        // to its list becomes the topmost.
        parentWin->children.push_back(w);
    } else {
        // For a window without WS_CHILD the parent argument names an owner, and a child given
        // there is replaced by its top-level window.
        w->owner = parentWin ? TopOf(parentWin)->handle : nullptr;
        st.topLevels.push_back(w);
        CreateSurface(w);
    }
    ++cls->windows;
    st.windows[reinterpret_cast<uintptr_t>(w->handle)] = w;
    owned.release(); // owned by the table from here; freed through the graveyard
    HWND h = w->handle;
    // Has to follow the linking and CreateSurface: origin, surface and visible region are all
    // found through the parent chain.
    if (cls->wc.style & CS_OWNDC) {
        DCEntry e;
        e.own = true;
        e.dc = MakeSurfaceDC(h, TopOf(w)->surface.get(), ClientOriginInSurface(w),
                             VisibleClientRegion(w));
        w->dcs.push_back(e);
    }
    if (!child) NotifyTop(w, PLAT_TOP_CREATED);

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    // Handlers see the style as requested, including the WS_VISIBLE bit not yet set on the window.
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    // Zero from WM_NCCREATE refuses the window, whereas WM_CREATE refuses with -1. The handler may
    // have destroyed it already, hence the check before DestroyWindow.
    if (!CallProc(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (Find(h)) DestroyWindow(h);
        return nullptr;
    }
    if (!(w = Find(h))) return nullptr;
    w->created = true;
    // A copy is passed and what the handler writes to it is dropped; the client area comes from
    // Layout alone.
    RECT nc = w->rect;
    CallProc(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&nc));
    if (!(w = Find(h))) return nullptr;
    if (CallProc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (Find(h)) DestroyWindow(h);
        return nullptr;
    }
    if (!(w = Find(h))) return nullptr;
    RECT c = ClientRect(w);
    CallProc(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
    if (!(w = Find(h))) return nullptr;
    NcLayout l = Layout(w);
    CallProc(w, WM_MOVE, 0, MAKELPARAM(w->rect.left + l.client.left, w->rect.top + l.client.top));
    if (!(w = Find(h))) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
    return Find(h) ? h : nullptr;
}

BOOL IsWindow(HWND hwnd) {
    return Find(hwnd) != nullptr;
}

// Returns FALSE for an unknown window or one already being destroyed, which stops a handler that
// calls this again from WM_DESTROY.
BOOL DestroyWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || w->destroying) return FALSE;
    ++S().callDepth; // keep the records alive until the whole tree is gone
    // Owned top-level windows go first, as their owner's life ends.
    if (!w->parent) {
        // Handles are collected first, because each destruction edits topLevels and its handlers
        // may destroy others on the list.
        std::vector<HWND> owned;
        for (Window* t : S().topLevels)
            if (t->owner == hwnd) owned.push_back(t->handle);
        for (HWND o : owned)
            DestroyWindow(o);
    }
    // Handlers of the owned windows may have destroyed this one in the meantime.
    if ((w = Find(hwnd)) && !w->destroying) {
        // Must come before the teardown, while the window still has its place in the parent and
        // counts as visible.
        if (IsVisible(w) && w->parent) InvalidateParentArea(w);
        if (w->parent == nullptr && (w->style & WS_VISIBLE)) NotifyTop(w, PLAT_TOP_HIDDEN);
        DestroyRecursive(w);
    }
    if (--S().callDepth == 0) FlushGraveyard();
    return TRUE;
}

} // extern "C"

namespace plat::user {

// The parent hears WM_DESTROY before its children and WM_NCDESTROY after them. The caller must
// hold the call depth above zero, as DestroyWindow does, or the record could be freed midway.
static void DestroyRecursive(Window* w) {
    HWND h = w->handle;
    w->destroying = true;
    ForgetWindowInput(w);
    if (!(w = Find(h))) return;
    CallProc(w, WM_DESTROY, 0, 0);
    if (!(w = Find(h))) return;
    std::vector<HWND> kids;
    for (Window* c : w->children)
        kids.push_back(c->handle);
    for (HWND k : kids) {
        Window* c = Find(k);
        if (c && !c->destroying) DestroyRecursive(c);
    }
    if (!(w = Find(h))) return;
    CallProc(w, WM_NCDESTROY, 0, 0);
    if (!(w = Find(h))) return;
    // Children that a handler created meanwhile die with their parent all the same.
    while (!w->children.empty()) {
        Window* c = w->children.front();
        if (!c->destroying) {
            DestroyRecursive(c);
        } else {
            w->children.erase(w->children.begin());
        }
        if (!(w = Find(h))) return;
    }
    // Done after the last handler has run, so messages and timers that the handlers themselves
    // added go too.
    DropMessagesFor(h);
    KillTimersFor(h);
    FreeWindowDCs(w);
    State& st = S();
    if (w->parent) {
        auto& sib = w->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
    } else {
        auto& tl = st.topLevels;
        tl.erase(std::remove(tl.begin(), tl.end(), w), tl.end());
        // Sent before the handle is released, so the hook still receives a handle that resolves.
        NotifyTop(w, PLAT_TOP_DESTROYED);
    }
    if (st.active == h) st.active = nullptr;
    --w->cls->windows;
    st.windows.erase(reinterpret_cast<uintptr_t>(h));
    // From here Find no longer knows the handle, and the slot may go to the next window created.
    ReleaseHandle(st, h);
    // The graveyard takes over the ownership that CreateWindowExA released; frames still on the
    // stack can read the record until the flush.
    st.graveyard.emplace_back(w);
}

} // namespace plat::user

extern "C" {

// Holds the call depth just as CallProc does, but runs the given procedure instead of the window's
// own, and passes the handle on unchecked.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    ++S().callDepth;
    LRESULT r = proc(hwnd, msg, wParam, lParam);
    if (--S().callDepth == 0) FlushGraveyard();
    return r;
}

LONG_PTR GetWindowLongA(HWND hwnd, int index) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    if (index >= 0) {
        // Offsets count in steps of four though each element holds a full LONG_PTR: offset 4 is
        // element 1, and offset 6 is refused.
        if (index % 4 != 0 || static_cast<size_t>(index / 4) >= w->extra.size()) return 0;
        return w->extra[static_cast<size_t>(index / 4)];
    }
    switch (index) {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->parent ? w->parent->handle : w->owner);
    case GWL_STYLE: {
        // The scroll bar bits are rebuilt from the bars' present state, as the stored word does
        // not follow them.
        DWORD s = w->style & ~(WS_VSCROLL | WS_HSCROLL);
        if (w->bars[SB_VERT].visible) s |= WS_VSCROLL;
        if (w->bars[SB_HORZ].visible) s |= WS_HSCROLL;
        // Going through LONG sign-extends the word, so a style with the top bit set comes back
        // negative where LONG_PTR is wider.
        return static_cast<LONG_PTR>(static_cast<LONG>(s));
    }
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWL_USERDATA:
        return w->userData;
    case GWL_ID:
        return w->id;
    default:
        return 0;
    }
}

// Returns the previous value, so 0 can mean either failure or an old value of zero.
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    LONG_PTR old = GetWindowLongA(hwnd, index);
    if (index >= 0) {
        if (index % 4 != 0 || static_cast<size_t>(index / 4) >= w->extra.size()) return 0;
        w->extra[static_cast<size_t>(index / 4)] = value;
        return old;
    }
    switch (index) {
    case GWL_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    case GWL_HWNDPARENT:
        // Changes the owner of a top-level window only; for a child the call leaves the tree as it
        // is and still returns the parent.
        if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
        break;
    case GWL_STYLE: {
        // Scroll bars and visibility keep their own state; the rest of the word is stored.
        DWORD keep = WS_VSCROLL | WS_HSCROLL | WS_VISIBLE;
        // Writing 0 to a shown window therefore leaves it shown; ShowWindow is the way to change
        // that bit.
        w->style = (w->style & keep) | (static_cast<DWORD>(value) & ~keep);
        break;
    }
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        break;
    case GWL_USERDATA:
        w->userData = value;
        break;
    case GWL_ID:
        w->id = value;
        break;
    default:
        return 0;
    }
    return old;
}

HWND GetParent(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    return w->parent ? w->parent->handle : w->owner;
}

// Hides the two list orders from the caller: children are stored topmost first, top-level windows
// topmost last. With topLevels A, B, C, the next window after C is B, and A has none.
HWND GetWindow(HWND hwnd, UINT cmd) {
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    std::vector<Window*>& sibs = w->parent ? w->parent->children : S().topLevels;
    auto at = std::find(sibs.begin(), sibs.end(), w);
    switch (cmd) {
    case GW_CHILD:
        return w->children.empty() ? nullptr : w->children.front()->handle;
    case GW_HWNDNEXT:
        if (w->parent) return (at + 1 != sibs.end()) ? (*(at + 1))->handle : nullptr;
        return at != sibs.begin() ? (*(at - 1))->handle : nullptr; // top-levels: last is topmost
    case GW_HWNDPREV:
        if (w->parent) return at != sibs.begin() ? (*(at - 1))->handle : nullptr;
        return (at + 1 != sibs.end()) ? (*(at + 1))->handle : nullptr;
    case GW_HWNDFIRST:
        if (sibs.empty()) return nullptr;
        return w->parent ? sibs.front()->handle : sibs.back()->handle;
    case GW_HWNDLAST:
        if (sibs.empty()) return nullptr;
        return w->parent ? sibs.back()->handle : sibs.front()->handle;
    case GW_OWNER:
        return w->parent ? nullptr : w->owner;
    default:
        return nullptr;
    }
}

// Searches direct children only; if an id occurs twice, the one higher in the z-order is returned.
HWND GetDlgItem(HWND parent, int id) {
    Window* p = Find(parent);
    if (!p) return nullptr;
    for (Window* c : p->children)
        if (static_cast<int>(c->id) == id) return c->handle;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    Window* w = Find(hwnd);
    // A top-level window has no control id: its id field holds the menu argument from creation.
    if (!w || !w->parent) return 0;
    return static_cast<int>(w->id);
}

// Returns whether the window's own visible bit was set before, regardless of its ancestors. Asking
// for the state it already has sends no message.
BOOL ShowWindow(HWND hwnd, int cmd) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    bool was = w->style & WS_VISIBLE;
    bool show = cmd != SW_HIDE;
    if (was == show) return was;
    CallProc(w, WM_SHOWWINDOW, show, 0);
    if (!(w = Find(hwnd))) return was;
    if (show) {
        w->style |= WS_VISIBLE;
        // Visible regions depend on the style bit, so the device contexts are refreshed after it
        // changes, here and when hiding.
        RepointDCs(TopOf(w));
        if (IsVisible(w)) InvalidateWholeWindow(w);
        if (!w->parent) {
            NotifyTop(w, PLAT_TOP_SHOWN);
            if (cmd != SW_SHOWNA) S().active = hwnd;
        }
    } else {
        // Comes before the bit is cleared, since IsVisible would fail afterwards and the parent
        // would not repaint the spot.
        if (w->parent && IsVisible(w)) InvalidateParentArea(w);
        w->style &= ~WS_VISIBLE;
        RepointDCs(TopOf(w));
        if (!w->parent) {
            NotifyTop(w, PLAT_TOP_HIDDEN);
            if (S().active == hwnd) S().active = nullptr;
        }
    }
    return was;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && IsVisible(w);
}

// Sizes below zero become zero. Handlers may destroy the window along the way, which still counts
// as success.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    width = std::max(0, width);
    height = std::max(0, height);
    RECT old = w->rect;
    RECT oldClient = ClientRect(w);
    NcLayout oldL = Layout(w);
    bool moved = old.left != x || old.top != y;
    bool sized = (old.right - old.left) != width || (old.bottom - old.top) != height;
    if (!moved && !sized) return TRUE;
    // The area being left is invalidated while rect still holds the old place; the new place is
    // handled at the end.
    if (repaint && w->parent && IsVisible(w)) InvalidateParentArea(w);
    w->rect = RECT{x, y, x + width, y + height};
    if (!w->parent && sized) {
        // The surface is resized before RepointDCs, so that the device contexts are pointed at the
        // new pixels.
        ResizeSurface(w);
        NotifyTop(w, PLAT_TOP_RESIZED);
    }
    RepointDCs(TopOf(w));
    RECT nc = w->rect;
    CallProc(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&nc));
    if (!(w = Find(hwnd))) return TRUE;
    NcLayout l = Layout(w);
    // A child moved to (10,20) with a one-pixel border reports (11,21): WM_MOVE carries the client
    // corner, not the window's.
    if (moved || l.client.left != oldL.client.left || l.client.top != oldL.client.top)
        CallProc(w, WM_MOVE, 0, MAKELPARAM(x + l.client.left, y + l.client.top));
    if (!(w = Find(hwnd))) return TRUE;
    RECT c = ClientRect(w);
    if (c.right != oldClient.right || c.bottom != oldClient.bottom)
        CallProc(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
    if (!(w = Find(hwnd))) return TRUE;
    // A top-level window's pixels were reallocated, so all of it needs painting.
    if ((repaint || (!w->parent && sized)) && IsVisible(w)) InvalidateWholeWindow(w);
    return TRUE;
}

// Returns whether the window was disabled before, not whether the call succeeded. WM_ENABLE is
// sent only on a real change.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    bool wasDisabled = w->style & WS_DISABLED;
    if (wasDisabled == !enable) return wasDisabled;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        // A disabled window must not keep the keyboard or the mouse, nor may its descendants, so
        // both are taken away before WM_ENABLE is sent.
        if (IsDescendant(w, Find(S().focus))) SetFocus(nullptr);
        if ((w = Find(hwnd)) && IsDescendant(w, Find(S().capture))) ReleaseCapture();
        if (!(w = Find(hwnd))) return wasDisabled;
    }
    CallProc(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

// Looks at the window's own bit only; a disabled parent does not count.
BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = Find(hwnd);
    if (!w || !rect) return FALSE;
    *rect = ClientRect(w);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = Find(hwnd);
    if (!w || !rect) return FALSE;
    POINT o = WindowOriginOnScreen(w);
    *rect =
        RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

// Adds the client corner to the window's screen origin; ScreenToClient subtracts the same sum. On
// failure the point is left untouched.
BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
    Window* w = Find(hwnd);
    if (!w || !pt) return FALSE;
    POINT o = WindowOriginOnScreen(w);
    NcLayout l = Layout(w);
    pt->x += o.x + l.client.left;
    pt->y += o.y + l.client.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
    Window* w = Find(hwnd);
    if (!w || !pt) return FALSE;
    POINT o = WindowOriginOnScreen(w);
    NcLayout l = Layout(w);
    pt->x -= o.x + l.client.left;
    pt->y -= o.y + l.client.top;
    return TRUE;
}

} // extern "C"

namespace plat::user {

// The deepest shown window under a screen point; disabled children are passed through to
// their parent, a disabled top-level window takes the point itself.
Window* WindowAt(POINT pt) {
    auto& tl = S().topLevels;
    // Walks backwards because the last top-level window is the topmost.
    for (auto it = tl.rbegin(); it != tl.rend(); ++it) {
        Window* t = *it;
        if (!(t->style & WS_VISIBLE)) continue;
        RECT r;
        GetWindowRect(t->handle, &r);
        if (!PtInRect(&r, pt)) continue;
        Window* w = t;
        for (;;) {
            POINT o = WindowOriginOnScreen(w);
            NcLayout l = Layout(w);
            POINT c{pt.x - o.x - l.client.left, pt.y - o.y - l.client.top};
            RECT cr = ClientRect(w);
            // A point on the frame or a scroll bar belongs to w itself, so the descent ends here.
            if (!PtInRect(&cr, c)) break;
            Window* hit = nullptr;
            for (Window* k : w->children) {
                if (!(k->style & WS_VISIBLE) || (k->style & WS_DISABLED)) continue;
                // A child's rect is in w's client coordinates, as c is, so they compare directly.
                // The first match is the topmost child; since disabled ones are skipped, an
                // enabled sibling beneath can be hit instead.
                if (PtInRect(&k->rect, c)) {
                    hit = k;
                    break;
                }
            }
            if (!hit) break;
            w = hit;
        }
        return w;
    }
    return nullptr;
}

} // namespace plat::user

extern "C" {

HWND WindowFromPoint(POINT screenPt) {
    Window* w = WindowAt(screenPt);
    return w ? w->handle : nullptr;
}

// Goes through the window procedure, so a replaced procedure sees the change; null text is sent as
// an empty string.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    return CallProc(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

// The count returned is whatever the procedure answers to WM_GETTEXT; without room for even one
// character it is not asked.
int GetWindowTextA(HWND hwnd, LPSTR buffer, int max) {
    Window* w = Find(hwnd);
    if (!w || !buffer || max <= 0) return 0;
    return static_cast<int>(
        CallProc(w, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buffer)));
}

} // extern "C"
