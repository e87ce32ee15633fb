// Raster operations on surfaces: PatBlt, BitBlt, rectangles, pixels and the focus rectangle;
// bitmaps made empty or from bits.
#include "platform/gdi/gdi.h"

#include <cstring>

namespace plat::gdi {
namespace {

// Takes surface coordinates and checks nothing, so callers must first have cut x and y to the
// surface, through the clip rectangles or Visible.
inline uint32_t& At(Surface* s, LONG x, LONG y) {
    return s->pixels[static_cast<size_t>(y) * s->width + x];
}

// The operation's truth table is in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC.
uint8_t RopCode(DWORD rop) {
    return static_cast<uint8_t>(rop >> 16);
}
// The high half of the code holds the results for pattern bit 1 and the low half those for 0, so
// the pattern matters only if they differ. 0xF0 uses it; 0xCC does not.
bool UsesPattern(uint8_t r) {
    return ((r >> 4) & 0x0F) != (r & 0x0F);
}
// Compares results that differ only in the source bit, which are two places apart. For 0xCC that
// is 0x33 against 0x00, so the source is used; for 0x5A both sides are 0x12, so it is not.
bool UsesSource(uint8_t r) {
    return ((r >> 2) & 0x33) != (r & 0x33);
}

// Windows draws a rectangle given with a negative extent mirrored around its first pixel, which
// therefore stays inside.
void Normalize(int& pos, int& extent) {
    if (extent < 0) {
        // Position 10 with extent -4 becomes position 7 with extent 4, covering 7 to 10.
        pos += extent + 1;
        extent = -extent;
    }
}

} // namespace

// Combines pattern, source and destination for all bits of a pixel at once. The listed cases are
// shortcuts for common codes and agree with the general loop below.
uint32_t Rop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
    switch (rop) {
    case 0xCC:
        return s;
    case 0xF0:
        return p;
    case 0x00:
        return 0;
    case 0xFF:
        return 0xFFFFFF;
    case 0x55:
        return ~d & 0xFFFFFF;
    case 0x5A:
        return (p ^ d) & 0xFFFFFF;
    case 0x66:
        return (s ^ d) & 0xFFFFFF;
    case 0x88:
        return s & d;
    case 0xEE:
        return s | d;
    default:
        break;
    }
    // Bit i of the code is the result where pattern, source and destination have the bits of i,
    // pattern highest. Each set bit adds its combination: 0xC0 has bits 6 and 7, p & s & ~d and p
    // & s & d, which together make p & s.
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (rop >> i & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r & 0xFFFFFF;
}

// The rectangle is in DC coordinates and is moved by the origin before clipping. A missing or null
// brush leaves the surface alone and reports no change.
void FillWithBrush(DC* dc, RECT r, const Brush* b) {
    if (!b || b->style == Brush::Null) return;
    Surface* s = dc->surface;
    r = {r.left + dc->origin.x, r.top + dc->origin.y, r.right + dc->origin.x,
         r.bottom + dc->origin.y};
    bool touched = false;
    ForEachClipped(dc, r, [&](const RECT& p) {
        for (LONG y = p.top; y < p.bottom; ++y) {
            // The pointer is to column 0, so that both branches can index it by surface x.
            uint32_t* row = &At(s, 0, y);
            if (b->style == Brush::Solid) {
                plat::FillRun(row + p.left, p.right - p.left, ToPixel(b->color));
            } else {
                // The brush is sampled in DC coordinates, so its pattern is tied to the DC's
                // origin and not to the surface's corner.
                for (LONG x = p.left; x < p.right; ++x)
                    row[x] = BrushPixel(dc, b, x - dc->origin.x, y - dc->origin.y);
            }
        }
        s->writes += static_cast<long>(p.right - p.left) * (p.bottom - p.top);
        touched = true;
    });
    if (touched) Touched(dc);
}

// The brush lives only for this call and is never registered, so no handle is used up and the DC's
// selected brush stays as it is.
void FillSolid(DC* dc, RECT r, COLORREF c) {
    Brush b;
    b.color = c;
    FillWithBrush(dc, r, &b);
}

} // namespace plat::gdi

using namespace plat::gdi;
using plat::Surface;

namespace {

// The caller must have checked the DC and made sure that the operation does not use the source.
BOOL PatRop(DC* dc, int x, int y, int w, int h, DWORD rop) {
    Normalize(x, w);
    Normalize(y, h);
    uint8_t code = RopCode(rop);
    const Brush* b = dc->brush;
    if (UsesPattern(code) && (!b || b->style == Brush::Null))
        return TRUE; // the null brush draws nothing
    // A plain pattern copy does not need the old pixels, so it takes the fill path, which writes
    // solid brushes in runs.
    if (code == 0xF0) {
        FillWithBrush(dc, {x, y, x + w, y + h}, b);
        return TRUE;
    }
    Surface* s = dc->surface;
    RECT r{x + dc->origin.x, y + dc->origin.y, x + w + dc->origin.x, y + h + dc->origin.y};
    bool touched = false;
    ForEachClipped(dc, r, [&](const RECT& p) {
        for (LONG sy = p.top; sy < p.bottom; ++sy)
            for (LONG sx = p.left; sx < p.right; ++sx) {
                uint32_t& d = At(s, sx, sy);
                uint32_t pat =
                    UsesPattern(code) ? BrushPixel(dc, b, sx - dc->origin.x, sy - dc->origin.y) : 0;
                // Passing 0 for the source is harmless, because the result of these codes does not
                // depend on it.
                d = Rop3(code, pat, 0, d);
            }
        s->writes += static_cast<long>(p.right - p.left) * (p.bottom - p.top);
        touched = true;
    });
    if (touched) Touched(dc);
    return TRUE;
}

} // namespace

extern "C" {

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    DC* dc = ToDC(hdc);
    if (!dc) return FALSE;
    uint8_t code = RopCode(rop);
    if (UsesSource(code)) return FALSE; // PatBlt has no source
    return PatRop(dc, x, y, width, height, rop);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    DC* dd = ToDC(dest);
    if (!dd) return FALSE;
    uint8_t code = RopCode(rop);
    // Without a source in the operation, src is not looked at and may be null.
    if (!UsesSource(code)) return PatRop(dd, x, y, width, height, rop);
    DC* sd = ToDC(src);
    if (!sd || !sd->surface || !sd->surface->pixels) return FALSE;
    // A negative extent covers the same pixels as PatBlt would, the source moving with it.
    if (width < 0) {
        // Both positions move by the same amount, so the pixel pairs stay the same: x = 10, srcX =
        // 5, width = -4 becomes x = 7, srcX = 2, width = 4.
        srcX += width + 1;
        x += width + 1;
        width = -width;
    }
    if (height < 0) {
        srcY += height + 1;
        y += height + 1;
        height = -height;
    }
    Surface* ds = dd->surface;
    Surface* ss = sd->surface;
    // Source pixels outside the source surface are skipped, so the destination is limited to the
    // part whose source exists.
    LONG sx0 = srcX + sd->origin.x, sy0 = srcY + sd->origin.y;
    LONG dx0 = x + dd->origin.x, dy0 = y + dd->origin.y;
    // These four are offsets within the block, not positions. With sx0 = -3 the first three
    // columns have no source, so left is 3 and the destination starts at dx0 + 3.
    LONG left = std::max<LONG>(0, -sx0), top = std::max<LONG>(0, -sy0);
    LONG right = std::min<LONG>(width, ss->width - sx0),
         bottom = std::min<LONG>(height, ss->height - sy0);
    // Having nothing to copy counts as success.
    if (left >= right || top >= bottom) return TRUE;
    RECT r{dx0 + left, dy0 + top, dx0 + right, dy0 + bottom};
    bool monoSrc = sd->memory && sd->bitmap && sd->bitmap->Mono();
    bool monoDst = dd->memory && dd->bitmap && dd->bitmap->Mono();
    // The destination's colours are used to expand a 1-bit source; the other way round, the
    // source's background colour decides what becomes white.
    uint32_t fg = ToPixel(dd->textColor), bg = ToPixel(dd->bkColor);
    uint32_t srcBk = ToPixel(sd->bkColor);
    // Declared outside the lambda so that its storage is reused from row to row.
    std::vector<uint32_t> copy;
    // Means the same surface, whether or not the two areas really meet.
    bool overlap = ss == ds;
    const Brush* b = dd->brush;
    bool pattern = UsesPattern(code);
    // With a null brush the operation still runs, taking the pattern as 0, unlike PatRop, which
    // draws nothing.
    if (pattern && (!b || b->style == Brush::Null)) pattern = false;
    bool touched = false;
    // a plain copy between colour surfaces moves whole rows (memmove also copes with a
    // scroll within one row)
    const bool plainCopy = code == 0xCC && !monoSrc && !monoDst;
    ForEachClipped(dd, r, [&](const RECT& p) {
        LONG w = p.right - p.left;
        for (LONG i = 0; i < p.bottom - p.top; ++i) {
            // Rows are walked away from the overlap so a scroll on one surface reads unmodified
            // pixels.
            LONG row = overlap && dy0 - sy0 > 0 ? p.bottom - p.top - 1 - i : i;
            LONG dy = p.top + row;
            LONG sy = dy - dy0 + sy0;
            // Undoes the destination offset and applies the source one: p.left - dx0 is the column
            // within the block, and sx0 is where the block starts in the source.
            const uint32_t* srow =
                &ss->pixels[static_cast<size_t>(sy) * ss->width + (p.left - dx0 + sx0)];
            if (plainCopy) {
                std::memmove(&At(ds, p.left, dy), srow, static_cast<size_t>(w) * sizeof *srow);
                continue;
            }
            if (overlap) {
                // Within one row, a pixel already written could be read again as source further
                // on, so the row is copied first.
                copy.assign(srow, srow + w);
                srow = copy.data();
            }
            uint32_t* drow = &At(ds, p.left, dy);
            for (LONG k = 0; k < w; ++k) {
                // From 1 bit to colour, set pixels take the background colour and clear ones the
                // text colour. From colour to 1 bit, the source's background becomes white and the
                // rest black. Between surfaces of the same kind the value passes unchanged.
                uint32_t sv = srow[k];
                if (monoSrc && !monoDst)
                    sv = sv ? bg : fg;
                else if (monoDst && !monoSrc)
                    sv = sv == srcBk ? 0xFFFFFF : 0;
                uint32_t pv =
                    pattern ? BrushPixel(dd, b, p.left + k - dd->origin.x, dy - dd->origin.y) : 0;
                drow[k] = code == 0xCC ? sv : Rop3(code, pv, sv, drow[k]);
                // An operation can leave a mixed value, and 1-bit bitmaps must hold only 0 or
                // 0xFFFFFF.
                if (monoDst) drow[k] = drow[k] ? 0xFFFFFF : 0;
            }
        }
        ds->writes += static_cast<long>(w) * (p.bottom - p.top);
        touched = true;
    });
    if (touched) Touched(dd);
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DC* dc = ToDC(hdc);
    Brush* b = ResolveBrush(brush);
    if (!dc || !rect || !b) return 0;
    FillWithBrush(dc, *rect, b);
    return 1;
}

// The pen draws the outline inside the rectangle; with the null pen the filled interior is one
// pixel smaller on the right and bottom, as Windows has it.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = ToDC(hdc);
    if (!dc) return FALSE;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const Pen* pen = dc->pen;
    if (!pen || pen->null) {
        FillWithBrush(dc, {left, top, right - 1, bottom - 1}, dc->brush);
        return TRUE;
    }
    // The interior leaves out the one-pixel outline, so the brush does not paint under the pen.
    FillWithBrush(dc, {left + 1, top + 1, right - 1, bottom - 1}, dc->brush);
    if (right - left < 1 || bottom - top < 1) return TRUE;
    COLORREF c = pen->color;
    // The top and bottom rows take the full width and the sides only the rows between, so corners
    // are painted once. For {0,0,4,3} these are rows 0 and 2, then row 1 at x = 0 and x = 3. The
    // size tests skip an edge that would coincide with its opposite.
    FillSolid(dc, {left, top, right, top + 1}, c);
    if (bottom - top > 1) FillSolid(dc, {left, bottom - 1, right, bottom}, c);
    FillSolid(dc, {left, top + 1, left + 1, bottom - 1}, c);
    if (right - left > 1) FillSolid(dc, {right - 1, top + 1, right, bottom - 1}, c);
    return TRUE;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    DC* dc = ToDC(hdc);
    if (!dc) return CLR_INVALID;
    LONG sx = x + dc->origin.x, sy = y + dc->origin.y;
    // Visible has to come first, because At does not check its coordinates.
    return Visible(dc, sx, sy) ? ToColor(At(dc->surface, sx, sy)) : CLR_INVALID;
}

// Returns the colour really stored, which can differ from the one asked for: red on a 1-bit bitmap
// is stored and returned as black.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DC* dc = ToDC(hdc);
    if (!dc) return CLR_INVALID;
    LONG sx = x + dc->origin.x, sy = y + dc->origin.y;
    if (!Visible(dc, sx, sy)) return CLR_INVALID;
    uint32_t v = ToPixel(ResolveColor(color));
    if (dc->memory && dc->bitmap && dc->bitmap->Mono()) v = v == 0xFFFFFF ? 0xFFFFFF : 0;
    At(dc->surface, sx, sy) = v;
    ++dc->surface->writes;
    Touched(dc);
    return ToColor(v);
}

// Inverts every other pixel of the one-pixel outline (those with x + y even), each pixel once,
// so a second call restores the picture.
BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    DC* dc = ToDC(hdc);
    if (!dc || !rect) return FALSE;
    RECT r = *rect;
    if (r.left >= r.right || r.top >= r.bottom) return TRUE;
    // Without a surface or pixels this list is empty, so invert never touches s and count stays 0.
    std::vector<RECT> clip = ClipRects(dc);
    Surface* s = dc->surface;
    long count = 0;
    auto invert = [&](LONG x, LONG y) {
        // The test uses DC coordinates, so the dots stay the same wherever the DC's origin lies on
        // the surface.
        if (((x + y) & 1) != 0) return;
        LONG sx = x + dc->origin.x, sy = y + dc->origin.y;
        for (const RECT& c : clip)
            if (sx >= c.left && sx < c.right && sy >= c.top && sy < c.bottom) {
                At(s, sx, sy) ^= 0xFFFFFF;
                ++count;
                return;
            }
    };
    for (LONG x = r.left; x < r.right; ++x) {
        invert(x, r.top);
        // In a rectangle one pixel high, both rows are the same; inverting it twice would undo the
        // drawing.
        if (r.bottom - 1 > r.top) invert(x, r.bottom - 1);
    }
    // Starts and ends one row in, because the loop above has already done the corners.
    for (LONG y = r.top + 1; y < r.bottom - 1; ++y) {
        invert(r.left, y);
        if (r.right - 1 > r.left) invert(r.right - 1, y);
    }
    if (count) {
        s->writes += count;
        Touched(dc);
    }
    return TRUE;
}

// The DC is only checked, and the result is a 32-bit bitmap even if the DC holds a 1-bit one. A
// zero width or height gives the handle of the shared default bitmap instead of a new one.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    if ((hdc && !ToDC(hdc)) || width < 0 || height < 0 ||
        static_cast<int64_t>(width) * height > (1 << 26))
        return nullptr;
    if (width == 0 || height == 0) return reinterpret_cast<HBITMAP>(DefaultBitmap()->handle);
    return static_cast<HBITMAP>(Register(std::make_unique<Bitmap>(width, height, 32)));
}

// Bits come in rows padded to 16 bits, as Windows takes them: 1 bit (set = white) or 32 bits
// (blue, green, red, unused).
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, LPCVOID bits) {
    if (width <= 0 || height <= 0 || planes != 1 ||
        static_cast<int64_t>(width) * height > (1 << 26))
        return nullptr;
    if (bitsPerPixel != 1 && bitsPerPixel != 32 && bitsPerPixel != 24) return nullptr;
    // 24-bit input is accepted as well and stored as a 32-bit bitmap.
    auto bm =
        std::make_unique<Bitmap>(width, height, static_cast<WORD>(bitsPerPixel == 1 ? 1 : 32));
    if (bits) {
        const BYTE* src = static_cast<const BYTE*>(bits);
        // This padding is shorter than that of Stride: three pixels at 1 bit take 2 bytes here and
        // 4 in a DIB. Rows come top first, so y is not flipped.
        size_t stride = (static_cast<size_t>(width) * bitsPerPixel + 15) / 16 * 2;
        for (int y = 0; y < height; ++y) {
            const BYTE* row = src + stride * y;
            for (int x = 0; x < width; ++x) {
                uint32_t v;
                if (bitsPerPixel == 1)
                    v = (row[x / 8] >> (7 - x % 8) & 1) ? 0xFFFFFF : 0;
                else if (bitsPerPixel == 24)
                    v = row[x * 3 + 2] << 16 | row[x * 3 + 1] << 8 | row[x * 3];
                else
                    v = row[x * 4 + 2] << 16 | row[x * 4 + 1] << 8 | row[x * 4];
                bm->pixels[static_cast<size_t>(y) * width + x] = v;
            }
        }
    } else if (bitsPerPixel == 1) {
        // Without bits, a 1-bit bitmap starts out black.
        std::fill(bm->pixels.begin(), bm->pixels.end(), 0u);
    }
    return static_cast<HBITMAP>(Register(std::move(bm)));
}

} // extern "C"
