// Rectangle calls and the small region arithmetic the window manager builds on.
#include "platform/user/window_state.h"

#include <algorithm>

extern "C" {

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) {
    if (!rect) return FALSE;
    *rect = RECT{0, 0, 0, 0};
    return TRUE;
}

// A null rectangle and one with swapped edges both count as empty.
BOOL IsRectEmpty(const RECT* rect) {
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top;
}

BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    // Computed apart from out, so out may be the same rectangle as a or b. When they do not
    // overlap, out is zeroed and FALSE returned.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *out = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *out = r;
    return TRUE;
}

BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    // An empty input is left out and does not stretch the result: {0, 0, 0, 0} with {10, 10, 20,
    // 20} gives {10, 10, 20, 20}, not a union that starts at 0.
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        *out = RECT{0, 0, 0, 0};
        return FALSE;
    }
    if (ea) {
        *out = *b;
        return TRUE;
    }
    if (eb) {
        *out = *a;
        return TRUE;
    }
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

// Negative values shrink and may swap the edges: 0 to 10 with dx -6 becomes 6 to 4, which the
// emptiness tests treat as empty.
BOOL InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

// Right and bottom are outside: {0, 0, 10, 10} contains 9 but not 10, so a point on a shared edge
// belongs to one of two adjoining rectangles.
BOOL PtInRect(const RECT* rect, POINT pt) {
    return rect && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top &&
           pt.y < rect->bottom;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
    if (!a || !b) return FALSE;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL CopyRect(LPRECT out, const RECT* src) {
    if (!out || !src) return FALSE;
    *out = *src;
    return TRUE;
}

} // extern "C"

namespace plat::user {

bool RectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

RECT RectIntersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Empty results are made all zero, so callers never see swapped edges.
    if (RectEmpty(r)) return RECT{0, 0, 0, 0};
    return r;
}

RECT RectOffset(RECT r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

// Up to four pieces of a that lie outside b.
static void CutOut(const RECT& a, const RECT& b, Region& out) {
    RECT i = RectIntersect(a, b);
    if (RectEmpty(i)) {
        out.push_back(a);
        return;
    }
    // The strips above and below take the full width, those at the sides only the rows between, so
    // the pieces never overlap. {0, 0, 10, 10} without {2, 3, 5, 6} leaves {0, 0, 10, 3}, {0, 6,
    // 10, 10}, {0, 3, 2, 6} and {5, 3, 10, 6}.
    if (a.top < i.top) out.push_back(RECT{a.left, a.top, a.right, i.top});
    if (i.bottom < a.bottom) out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
    if (a.left < i.left) out.push_back(RECT{a.left, i.top, i.left, i.bottom});
    if (i.right < a.right) out.push_back(RECT{i.right, i.top, a.right, i.bottom});
}

void RegionSubtract(Region& r, const RECT& cut) {
    if (RectEmpty(cut)) return;
    Region out;
    out.reserve(r.size() + 4);
    for (const RECT& a : r)
        CutOut(a, cut, out);
    r.swap(out);
}

void RegionSubtractRegion(Region& r, const Region& cut) {
    for (const RECT& c : cut)
        RegionSubtract(r, c);
}

// Only the parts of add that r does not cover yet are appended. This keeps the rectangles of a
// region disjoint, and adding the same area twice changes nothing.
void RegionAdd(Region& r, const RECT& add) {
    if (RectEmpty(add)) return;
    Region pieces{add};
    for (const RECT& a : r)
        RegionSubtract(pieces, a);
    r.insert(r.end(), pieces.begin(), pieces.end());
}

Region RegionIntersect(const Region& r, const RECT& with) {
    Region out;
    for (const RECT& a : r) {
        RECT i = RectIntersect(a, with);
        if (!RectEmpty(i)) out.push_back(i);
    }
    return out;
}

// Pairs every rectangle of a with every one of b. The result is disjoint as long as both inputs
// are.
Region RegionIntersectRegion(const Region& a, const Region& b) {
    Region out;
    for (const RECT& x : b) {
        Region part = RegionIntersect(a, x);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

void RegionOffset(Region& r, int dx, int dy) {
    for (RECT& a : r)
        a = RectOffset(a, dx, dy);
}

RECT RegionBounds(const Region& r) {
    RECT b{0, 0, 0, 0};
    // Needed because starting from the zero rectangle would pull the bounds to the origin; the
    // first non-empty piece sets them. An empty region gives all zeros.
    bool any = false;
    for (const RECT& a : r) {
        if (RectEmpty(a)) continue;
        if (!any) {
            b = a;
            any = true;
            continue;
        }
        b.left = std::min(b.left, a.left);
        b.top = std::min(b.top, a.top);
        b.right = std::max(b.right, a.right);
        b.bottom = std::max(b.bottom, a.bottom);
    }
    return b;
}

} // namespace plat::user
