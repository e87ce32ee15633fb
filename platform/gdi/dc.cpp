// Device contexts: on a window's surface (made by user/) or in memory on a bitmap, their
// selections and attributes.
#include "platform/gdi/gdi.h"

namespace plat::gdi {
namespace {

// Makes a list of rectangles disjoint, so that no pixel is drawn twice (XOR drawing relies on it).
std::vector<RECT> Disjoint(const std::vector<RECT>& in) {
    // Each incoming rectangle is cut against those already accepted in out, and only what lies
    // outside them is added. With {0,0,10,10} accepted, {5,5,15,15} leaves the strip {5,10,15,15}
    // below and {10,5,15,10} to the right. Empty or inverted input contributes nothing.
    std::vector<RECT> out;
    for (const RECT& r0 : in) {
        std::vector<RECT> pieces;
        if (r0.left < r0.right && r0.top < r0.bottom) pieces.push_back(r0);
        for (const RECT& o : out) {
            std::vector<RECT> next;
            for (const RECT& r : pieces) {
                if (r.right <= o.left || r.left >= o.right || r.bottom <= o.top ||
                    r.top >= o.bottom) {
                    next.push_back(r);
                    continue;
                }
                // The strips above and below keep the full width of r, while the side strips are
                // limited to the rows shared with o. That keeps the up to four pieces from
                // overlapping one another.
                if (r.top < o.top) next.push_back({r.left, r.top, r.right, o.top});
                if (r.bottom > o.bottom) next.push_back({r.left, o.bottom, r.right, r.bottom});
                LONG top = std::max(r.top, o.top), bottom = std::min(r.bottom, o.bottom);
                if (r.left < o.left) next.push_back({r.left, top, o.left, bottom});
                if (r.right > o.right) next.push_back({o.right, top, r.right, bottom});
            }
            pieces.swap(next);
        }
        out.insert(out.end(), pieces.begin(), pieces.end());
    }
    return out;
}

// Keeps selections paired: the old object is deselected before the new one is recorded and
// selected. Selecting the object already in the slot returns at once, so it is not counted twice.
void SelectInto(DC* dc, Object*& slot, Object* o) {
    if (slot == o) return;
    Deselect(slot);
    slot = o;
    if (o) Select(dc, o);
}

// A T*& cannot bind to an Object*&, so the slot goes through a local Object* and is written back.
// The cast back holds because the local ends up as either the old T or o.
template <class T> void SelectTyped(DC* dc, T*& slot, T* o) {
    Object* s = slot;
    SelectInto(dc, s, o);
    slot = static_cast<T*>(s);
}

// Going through SelectTyped makes this work both for a new DC and for one in use, whose current
// objects are deselected on the way. The bitmap, surface, origin and clip are left as they are.
void Defaults(DC* dc) {
    SelectTyped(dc, dc->brush, static_cast<Brush*>(Stock(WHITE_BRUSH)));
    SelectTyped(dc, dc->pen, static_cast<Pen*>(Stock(BLACK_PEN)));
    SelectTyped(dc, dc->font, DefaultDCFont());
    SelectTyped(dc, dc->palette, DefaultPalette());
    dc->textColor = 0;
    dc->bkColor = 0xFFFFFF;
    dc->bkMode = OPAQUE;
    dc->align = TA_LEFT | TA_TOP;
    dc->brushOrg = {0, 0};
}

// Must run before Unregister, as in FreeSurfaceDC and DeleteDC, so that the objects do not stay
// marked as selected by a DC that is gone. The slots are nulled so that none of them can be
// deselected a second time.
void ReleaseSelections(DC* dc) {
    Deselect(dc->brush);
    Deselect(dc->pen);
    Deselect(dc->font);
    Deselect(dc->palette);
    Deselect(dc->bitmap);
    dc->brush = nullptr;
    dc->pen = nullptr;
    dc->font = nullptr;
    dc->palette = nullptr;
    dc->bitmap = nullptr;
}

} // namespace

// The result is in surface coordinates. A memory DC ignores its clip list and gets the whole
// bitmap; a DC without a surface or pixels gets an empty list, so drawing loops over it do
// nothing. Cutting to the bounds only shrinks rectangles, so a disjoint clip stays disjoint.
std::vector<RECT> ClipRects(const DC* dc) {
    if (!dc->surface || !dc->surface->pixels) return {};
    RECT bounds{0, 0, dc->surface->width, dc->surface->height};
    if (dc->memory) return {bounds};
    std::vector<RECT> out;
    for (const RECT& c : dc->clip) {
        RECT p{std::max(c.left, bounds.left), std::max(c.top, bounds.top),
               std::min(c.right, bounds.right), std::min(c.bottom, bounds.bottom)};
        if (p.left < p.right && p.top < p.bottom) out.push_back(p);
    }
    return out;
}

// To be called after pixels have changed. Drawing on a memory DC is not reported, since its
// surface belongs to a bitmap and not to a window.
void Touched(DC* dc) {
    if (!dc->memory && dc->surface) plat::SurfaceTouched(dc->surface);
}

} // namespace plat::gdi

using namespace plat::gdi;

namespace plat {

// The clip is made disjoint here and in SetSurfaceDCGeometry, the two places that set it, so the
// drawing code can rely on that. The surface is kept by pointer and must be replaced through
// SetSurfaceDCGeometry if it changes.
HDC MakeSurfaceDC(HWND window, Surface* surface, POINT origin, const std::vector<RECT>& clip) {
    auto dc = std::make_unique<DC>();
    DC* raw = dc.get();
    raw->window = window;
    raw->surface = surface;
    raw->origin = origin;
    raw->clip = Disjoint(clip);
    Defaults(raw);
    return static_cast<HDC>(Register(std::move(dc)));
}

// Replaces only where the DC draws; selected objects and colours survive. Memory DCs are refused
// because their surface must stay that of the selected bitmap.
void SetSurfaceDCGeometry(HDC hdc, Surface* surface, POINT origin, const std::vector<RECT>& clip) {
    DC* dc = ToDC(hdc);
    if (!dc || dc->memory) return;
    dc->surface = surface;
    dc->origin = origin;
    dc->clip = Disjoint(clip);
}

void ResetDCState(HDC hdc) {
    if (DC* dc = ToDC(hdc)) Defaults(dc);
}

// The counterpart of MakeSurfaceDC. A memory DC is ignored here and goes through DeleteDC instead.
void FreeSurfaceDC(HDC hdc) {
    DC* dc = ToDC(hdc);
    if (!dc || dc->memory) return;
    ReleaseSelections(dc);
    Unregister(dc);
}

bool IsLiveDC(HDC hdc) {
    return ToDC(hdc) != nullptr;
}

HWND DCWindow(HDC hdc) {
    DC* dc = ToDC(hdc);
    return dc ? dc->window : nullptr;
}

// Works on the surface directly, with no DC, origin or clip list; r is half-open and is cut to the
// surface.
void FillSurface(Surface* s, RECT r, COLORREF c) {
    if (!s || !s->pixels) return;
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, s->width);
    r.bottom = std::min<LONG>(r.bottom, s->height);
    uint32_t p = ToPixel(c);
    if (r.left >= r.right || r.top >= r.bottom) return;
    // Taken only after the empty check, since an empty rectangle could index outside the pixels.
    uint32_t* row = &s->pixels[static_cast<size_t>(r.top) * s->width + r.left];
    for (LONG y = r.top; y < r.bottom; ++y, row += s->width)
        FillRun(row, r.right - r.left, p);
    // Counts the pixels after cutting: {-5,2,3,4} becomes {0,2,3,4} and adds 3 * 2 = 6.
    s->writes += static_cast<long>(r.right - r.left) * (r.bottom - r.top);
}

} // namespace plat

extern "C" {

// The argument is only checked: null is accepted, but a handle that is not a DC fails. The new DC
// starts on the shared default bitmap.
HDC CreateCompatibleDC(HDC hdc) {
    if (hdc && !ToDC(hdc)) return nullptr;
    auto dc = std::make_unique<DC>();
    DC* raw = dc.get();
    raw->memory = true;
    Defaults(raw);
    raw->bitmap = DefaultBitmap();
    Select(raw, raw->bitmap);
    // For a memory DC, surface always points into the selected bitmap, so the two change together
    // here and in SelectObject.
    raw->surface = &raw->bitmap->surface;
    return static_cast<HDC>(Register(std::move(dc)));
}

// Only memory DCs are deleted here; a window's DC goes back through ReleaseDC.
BOOL DeleteDC(HDC hdc) {
    DC* dc = ToDC(hdc);
    if (!dc || !dc->memory) return FALSE;
    ReleaseSelections(dc);
    Unregister(dc);
    return TRUE;
}

// The kind of the object decides which slot is replaced, and the object that was there is
// returned. Null means failure, and in that case nothing has been changed.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    DC* dc = ToDC(hdc);
    Object* o = Lookup(object);
    if (!dc || !o) return nullptr;
    Object* previous = nullptr;
    switch (o->kind) {
    case Kind::Brush:
        previous = dc->brush;
        SelectTyped(dc, dc->brush, static_cast<Brush*>(o));
        break;
    case Kind::Pen:
        previous = dc->pen;
        SelectTyped(dc, dc->pen, static_cast<Pen*>(o));
        break;
    case Kind::Font:
        previous = dc->font;
        SelectTyped(dc, dc->font, static_cast<Font*>(o));
        break;
    case Kind::Bitmap: {
        auto* bm = static_cast<Bitmap*>(o);
        // A bitmap lives in one memory DC at a time (the shared default excepted).
        if (!dc->memory || (bm->selected > 0 && !bm->stock && dc->bitmap != bm)) return nullptr;
        previous = dc->bitmap;
        SelectTyped(dc, dc->bitmap, bm);
        dc->surface = &bm->surface;
        break;
    }
    default: // palettes go through SelectPalette, DCs are not selectable
        return nullptr;
    }
    return previous ? reinterpret_cast<HGDIOBJ>(previous->handle) : nullptr;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
    DC* dc = ToDC(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->brushOrg;
    dc->brushOrg = {x, y};
    return TRUE;
}

BOOL GetBrushOrgEx(HDC hdc, LPPOINT out) {
    DC* dc = ToDC(hdc);
    if (!dc || !out) return FALSE;
    *out = dc->brushOrg;
    return TRUE;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    DC* dc = ToDC(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->textColor;
    // The resolved colour is stored, so GetTextColor and the next SetTextColor report that and not
    // necessarily the value passed in.
    dc->textColor = ResolveColor(color);
    return old;
}

COLORREF GetTextColor(HDC hdc) {
    DC* dc = ToDC(hdc);
    return dc ? dc->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    DC* dc = ToDC(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->bkColor;
    dc->bkColor = ResolveColor(color);
    return old;
}

COLORREF GetBkColor(HDC hdc) {
    DC* dc = ToDC(hdc);
    return dc ? dc->bkColor : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode) {
    DC* dc = ToDC(hdc);
    // Zero can report failure because neither valid mode is zero.
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

int GetBkMode(HDC hdc) {
    DC* dc = ToDC(hdc);
    return dc ? dc->bkMode : 0;
}

UINT SetTextAlign(HDC hdc, UINT align) {
    DC* dc = ToDC(hdc);
    // Zero would be ambiguous as an error, since TA_LEFT | TA_TOP is itself zero.
    if (!dc) return 0xFFFFFFFF; // GDI_ERROR
    UINT old = dc->align;
    dc->align = align;
    return old;
}

UINT GetTextAlign(HDC hdc) {
    DC* dc = ToDC(hdc);
    return dc ? dc->align : 0xFFFFFFFF;
}

// The colour answers are fixed and do not depend on the selected bitmap, so a DC holding a 1-bit
// bitmap also reports 32 bits. The size is that of the DC's surface, and an index not listed gives
// 0.
int GetDeviceCaps(HDC hdc, int index) {
    DC* dc = ToDC(hdc);
    if (!dc) return 0;
    switch (index) {
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case LOGPIXELSY:
    case 88: // LOGPIXELSX
        return 96;
    case 8: // HORZRES
        return dc->surface ? dc->surface->width : 0;
    case 10: // VERTRES
        return dc->surface ? dc->surface->height : 0;
    default:
        return 0;
    }
}

} // extern "C"
